#include "monvista/entry/UntAMMain.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "platform/core/Ansi.h"
#include "platform/core/VariantArray.h"
#include "platform/widgets/WindowMessage.h"

#include <QCloseEvent>

TfrmAMMain* frmAMMain = nullptr;

namespace {
constexpr int kWmUpdateRights = platform::userMessage(1001);
constexpr qsizetype kEntryTextBytes = 250;
} // namespace

TfrmAMMain::TfrmAMMain(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmAMMain"));
    setWindowTitle(QStringLiteral("座席位置图监控系统"));
    resize(123, 95);
    OrvClient = new TOrvClient(this);
    connect(OrvClient, &TOrvClient::OnCalled, this, &TfrmAMMain::OrvClientCalled);
    connect(OrvClient, &TOrvClient::OnReceiveMessage, this, &TfrmAMMain::OrvClientReceiveMessage);
    connect(OrvClient, &TOrvClient::OnReleaseSuccess, this, &TfrmAMMain::OrvClientReleaseSuccess);
    connect(OrvClient, &TOrvClient::OnChangeAfterCCSMenuClick, this,
            &TfrmAMMain::OrvClientChangeAfterCCSMenuClick);
    FormCreate();
}

TfrmAMMain::~TfrmAMMain()
{
    // Whatever happens to the monitor window, nobody may call a client that is gone.
    if (m_context->orvClient() == OrvClient)
        m_context->setOrvClient(nullptr);
    if (m_context->bridgeLink() == this)
        m_context->setBridgeLink(nullptr);
    if (frmAMMain == this)
        frmAMMain = nullptr;
}

void TfrmAMMain::FormCreate()
{
    m_monitorClosed = false;
    m_context->setOrvClient(OrvClient);
    m_context->setBridgeLink(this);
    m_windowList.clear();
}

bool TfrmAMMain::checkStartParams(const QVariant& startParams)
{
    if (platform::varIsEmpty(startParams) || platform::varIsNull(startParams)) {
        failStart(QStringLiteral("取初始化参数失败【空值】"));
        return false;
    }
    if (!platform::varIsArray(startParams)) {
        failStart(QStringLiteral("取初始化参数失败【非数组】"));
        return false;
    }
    // openMonitor reads elements 0, 1 and 2, so the last index must be at least 2; an array of two
    // elements has high bound 1 and is refused.
    if (platform::varArrayHighBound(startParams) < 2) {
        failStart(QStringLiteral("取初始化参数失败【数组长度错误】"));
        return false;
    }
    return true;
}

void TfrmAMMain::failStart(const QString& message)
{
    ErrorDlg(message, -1);
    if (OrvClient)
        OrvClient->WriteLog(message, QString());
    // A bad call while a monitor is open leaves that monitor and the bridge running.
    if (m_windowList.isEmpty())
        FormClose();
}

void TfrmAMMain::OrvClientCalled(TOrvClient* /*sender*/, const QString& /*text*/, const QVariant& startParams,
                                 QVariant& /*result*/)
{
    if (!checkStartParams(startParams))
        return;
    try {
        // An exception before the window is entered in the list closes the bridge; one after that,
        // say from InitMonitor, leaves it standing with its entry.
        openMonitor(startParams);
    } catch (...) {
        if (m_windowList.isEmpty())
            FormClose();
    }
}

void TfrmAMMain::openMonitor(const QVariant& startParams)
{
    const QString useType = platform::varArrayGet(startParams, 0).toString();
    const QString caption = platform::varArrayGet(startParams, 1).toString();
    const QString style = platform::varArrayGet(startParams, 2).toString();

    if (!m_windowList.isEmpty()) {
        TfrmAgentFigure* existing = m_windowList.first().form;
        if (existing && existing->windowTitle() != caption) {
            const QString text = QStringLiteral("注意，您已经打开一个实时监控座席状态窗口，不允许再打开了。");
            InfoDlg(text, -1);
            if (OrvClient)
                OrvClient->WriteLog(text, QString());
        }
        if (existing)
            existing->Show();
        return;
    }

    m_formStyle = style == QLatin1String("0") ? 0 : 1;
    auto* window = new TfrmAgentFigure(this, m_context);
    m_context->setMonitorWindow(window);
    m_windowList.append({window, platform::Ansi::leftBytes(caption, kEntryTextBytes),
                         platform::Ansi::leftBytes(useType, kEntryTextBytes)});
    window->setWindowTitle(caption);
    window->sUseType = useType;
    if (window->FormStyle() != m_formStyle)
        window->SetFormStyle(m_formStyle);
    if (TOrvClient* client = m_context->orvClient())
        client->AddToWndList(window);
    window->InitMonitor();
    window->Show();
}

void TfrmAMMain::OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data)
{
    if (TfrmAgentFigure* window = m_context->monitorWindow())
        window->OrvClientReceiveMessage(sender, messageId, data);
}

void TfrmAMMain::OrvClientReleaseSuccess(TOrvClient* sender)
{
    if (TfrmAgentFigure* window = m_context->monitorWindow())
        window->OrvClientReleaseSuccess(sender);
}

void TfrmAMMain::OrvClientChangeAfterCCSMenuClick(TOrvClient* /*sender*/)
{
    if (TfrmAgentFigure* window = m_context->monitorWindow())
        platform::postMessage(window, kWmUpdateRights, 0, 0);
}

bool TfrmAMMain::event(QEvent* e)
{
    if (e->type() == platform::WindowMessageEvent::eventType() &&
        static_cast<platform::WindowMessageEvent*>(e)->message() == platform::kWmClose) {
        FormClose();
        return true;
    }
    return QWidget::event(e);
}

void TfrmAMMain::closeEvent(QCloseEvent* e)
{
    e->accept();
    FormClose();
}

void TfrmAMMain::FormClose()
{
    if (m_closing)
        return;
    m_closing = true;
    TfrmAgentFigure* window = m_context->monitorWindow();
    if (TOrvClient* client = m_context->orvClient(); client && window)
        client->RemoveFromWndList(window);
    if (!m_monitorClosed && window)
        window->close();
    for (TWindowEntry& entry : m_windowList) {
        delete entry.form.data();
        entry.form = nullptr;
    }
    m_windowList.clear();
    if (frmAMMain == this)
        frmAMMain = nullptr;
    deleteLater();
}
