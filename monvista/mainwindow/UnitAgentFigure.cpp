#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/HostLink.h"
#include "platform/core/WindowMessage.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>

namespace {
constexpr int kWmUpdateRights = platform::userMessage(1001);
}

TfrmAgentFigure::TfrmAgentFigure(QObject* owner)
    : QMainWindow(host::applicationWindow(), Qt::Window), m_owner(owner)
{
    setObjectName(QStringLiteral("frmAgentFigure"));
    setWindowTitle(QStringLiteral("座席监控"));
    resize(790, 543);
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("sbVessel"));
    centre->setAutoFillBackground(true);
    QPalette pal = centre->palette();
    pal.setColor(QPalette::Window, QColor(0xC1, 0xC1, 0xC1));
    centre->setPalette(pal);
    setCentralWidget(centre);
}

TfrmAgentFigure::~TfrmAgentFigure()
{
    if (host::monitorWindow() == this)
        host::setMonitorWindow(nullptr);
    // An MDI child leaves its frame behind otherwise.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWidget(nullptr);
        sub->deleteLater();
    }
}

void TfrmAgentFigure::SetFormStyle(int style)
{
    m_formStyle = style == 0 ? 0 : 1;
    if (m_formStyle == 1) {
        if (QMdiArea* area = host::hostMdiArea())
            area->addSubWindow(this);
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWidget(nullptr);
        sub->deleteLater();
    }
    setParent(host::applicationWindow(), Qt::Window);
}

void TfrmAgentFigure::InitMonitor()
{
    if (TOrvClient* client = host::orvClient())
        client->WriteLog(QStringLiteral("TfrmAgentFigure.InitMonitor sUseType = ") + sUseType);
}

void TfrmAgentFigure::Show()
{
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* target = frame ? frame : this;
    const bool maximised = sUseType == QLatin1String("1");
    if (maximised)
        target->showMaximized();
    else
        target->show();
    show();
    target->raise();
    target->activateWindow();
}

void TfrmAgentFigure::OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data)
{
    if (sender)
        sender->WriteLog(QStringLiteral("TfrmAgentFigure.OrvClientReceiveMessage ID:%d Size:%d"),
                         {messageId, int(data.size())}, QString());
}

void TfrmAgentFigure::OrvClientReleaseSuccess(TOrvClient* sender)
{
    if (sender)
        sender->WriteLog(QStringLiteral("TfrmAgentFigure.OrvClientReleaseSuccess"));
}

void TfrmAgentFigure::UpdateRandomCheck()
{
    bool allowed = false;
    if (TOrvClient* client = host::orvClient())
        client->QueryComponentEnable(QStringLiteral("actPhoneMonitor"), allowed);
    m_randomCheckAllowed = allowed;
}

bool TfrmAgentFigure::event(QEvent* e)
{
    if (e->type() == platform::WindowMessageEvent::eventType()) {
        if (static_cast<platform::WindowMessageEvent*>(e)->message() == kWmUpdateRights) {
            UpdateRandomCheck();
            return true;
        }
    }
    return QMainWindow::event(e);
}

void TfrmAgentFigure::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (m_closed)
        return;
    m_closed = true;
    FreeMonitor();
    host::monitorWindowClosed(this);
}

void TfrmAgentFigure::FreeMonitor()
{
    // Nothing owned yet beyond the Qt children.
}
