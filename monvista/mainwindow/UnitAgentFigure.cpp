/*
 * Carries the monitor window from construction to teardown. The constructor builds the controls
 * before FormCreate, which uses them and loads the configuration; InitMonitor then fetches the
 * work numbers and stops if the window has closed meanwhile. An ordinary close runs through
 * closeEvent, FormCloseQuery and FormClose, while the destructor covers a window freed without
 * one. m_closed keeps the two paths from both running FreeMonitor.
 */
#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/host/HostLink.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/widgets/WindowMessage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {
constexpr int kWmUpdateRights = platform::userMessage(1001);
} // namespace

TfrmAgentFigure::TfrmAgentFigure(QObject* owner, std::shared_ptr<host::MonvistaContext> context)
    : QMainWindow(host::applicationWindow(), Qt::Window), m_owner(owner), m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmAgentFigure"));
    setWindowTitle(QStringLiteral("座席监控"));
    buildLayout();
    setupQc();
    FormCreate();
}

TfrmAgentFigure::~TfrmAgentFigure()
{
    // Freed without a close (the bridge went first): the thread and the maps still go.
    if (!m_closed)
        FreeMonitor();
    if (m_context->monitorWindow() == this)
        m_context->setMonitorWindow(nullptr);
    // m_qc dies with this window, so a registered pointer to it must not outlive it; a state
    // registered by another window stays.
    if (QcRequestState() == &m_qc)
        SetQcRequestState(nullptr);
    // An MDI child leaves its frame behind otherwise.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWidget(nullptr);
        sub->deleteLater();
    }
}

void TfrmAgentFigure::FormCreate()
{
    SetWindowStyle(0);
    ApplyWindowStyle(0);
    FAgentLabelStyle = lsName;
    FOfficeLabelStyle = lsName;
    FSavedLabelStyle = lsName;
    FStatusVisible = true;
    FEditing = false;
    FEditAllowed = true;
    RefreshTimer->stop();

    // The database object comes first because the configuration holds raw pointers to it and to
    // the context; FreeMonitor releases the two in reverse order.
    m_configDB = std::make_unique<TConfigDB>(m_context.get());
    m_config = std::make_unique<TConfigFile>();
    m_config->ConfigDB = m_configDB.get();
    m_config->Context = m_context.get();
    SetConfigFile(m_config.get());

    m_config->SetEditMode(false);
    m_configDB->LoadStatusNaming(FStatusNaming);
    m_configDB->LoadRoles(m_config->RoleNames);
    m_configDB->LoadStaffRoles(m_config->StaffRoles);
    m_configDB->LoadRoleImages(m_config->RoleImages);
    LbCheckMsg->clear();

    m_configDB->LoadOrgaNames(m_orgaNames);
    LoadConfiguration();
    bool numeric = false;
    const int disType = m_config->DisType.trimmed().toInt(&numeric);
    // DisType is text: "1" or " 2 " selects dtBitmap, while "0", an empty value or "abc" gives
    // dtDraw.
    FDisType = numeric && disType != 0 ? dtBitmap : dtDraw;
    FCentreFeature = true;
    connectCombos();
}

void TfrmAgentFigure::SetFormStyle(int style)
{
    // Every style but 0 is stored as 1. When the host has no MDI area, the window keeps its
    // present parent.
    m_formStyle = style == 0 ? 0 : 1;
    if (m_formStyle == 1) {
        if (QMdiArea* area = host::hostMdiArea())
            area->addSubWindow(this);
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Detached before the frame is released, because a QMdiSubWindow deletes the widget it
        // still holds.
        sub->setWidget(nullptr);
        sub->deleteLater();
    }
    // Qt hides a widget whose parent is set, so the window has to be shown again after this.
    setParent(host::applicationWindow(), Qt::Window);
}

void TfrmAgentFigure::ShowOperationText(const QString& text, bool paintNow)
{
    if (!LbCheckMsg)
        return;
    LbCheckMsg->setText(text);
    // repaint draws at once, so the text appears even if the caller keeps the event loop busy
    // afterwards.
    if (paintNow && LbCheckMsg->isVisible())
        LbCheckMsg->repaint();
}

void TfrmAgentFigure::InitMonitor()
{
    TOrvClient* client = orvClient();
    if (client)
        client->WriteLog(QStringLiteral("TfrmAgentFigure.InitMonitor sUseType = ") + sUseType);
    QueryAgentWorkNos();
    if (m_closed) // the supervisor may monitor nobody
        return;
    ApplyEditMode();
    nLoopPlay->setVisible(sUseType == QLatin1String("1"));
    // Both desktops show the status line: the operations of the maps say there what they did.
    PanelCheckMsg->setVisible(true);

    applyRandomCheckRight(true);

    // Without a client the parameter counts as not granted, and the centre controls are hidden.
    const bool centre =
        client && client->GetSysParam(QStringLiteral("QC"), QStringLiteral("6")) == QLatin1String("Y");
    setToolVisible(spdLoopPlay, centre);
    nLoopPlay->setVisible(centre);
    N8->menuAction()->setVisible(centre);
    pmiShowCenter->setVisible(centre);
    setToolVisible(Label3, centre);
    setToolVisible(cbWorkGroups, centre);
    pmiSelect->setVisible(centre);
    FCentreFeature = centre;
}

void TfrmAgentFigure::Show()
{
    if (m_closed)
        return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* target = frame ? frame : this;
    // The form opens maximised under either use type; an MDI child would otherwise be a thin strip.
    target->showMaximized();
    show();
    target->raise();
    target->activateWindow();
}

bool TfrmAgentFigure::event(QEvent* e)
{
    // The static_cast below is valid only once the event type has matched.
    if (e->type() == platform::WindowMessageEvent::eventType()) {
        if (static_cast<platform::WindowMessageEvent*>(e)->message() == kWmUpdateRights) {
            UpdateRandomCheck();
            return true;
        }
    }
    return QMainWindow::event(e);
}

bool TfrmAgentFigure::FormCloseQuery()
{
    if (!TimerLoopPlay->isActive())
        return true;
    InfoDlg(QStringLiteral("请首先停止循环播放，然后再关闭窗口"), -1);
    return false;
}

void TfrmAgentFigure::closeEvent(QCloseEvent* e)
{
    // A further close event after FormClose finds the parts already freed, so it is accepted and
    // nothing else runs.
    if (m_closed) {
        e->accept();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
    FormClose();
}

void TfrmAgentFigure::FormClose()
{
    // Set before the teardown, so that anything testing the flag meanwhile already sees the window
    // as closed.
    m_closed = true;
    FreeMonitor();
    // Leaves the host's window list, drops the client reference, marks the bridge closing, clears
    // the window reference, frees this window and posts the close request to the bridge.
    m_context->monitorWindowClosed(this);
}

void TfrmAgentFigure::FreeMonitor()
{
    disconnectCombos();
    // The callback is cut before the thread is stopped, so a pass that finishes meanwhile does not
    // call into a window being taken apart.
    if (FRefresh)
        FRefresh->OnRefresh = nullptr;
    SaveUserOptions();
    for (QTimer* timer : {TimerRequestEvt, RefreshTimer, TimerLoopPlay, TimerDelayChange, TimerOrv3})
        timer->stop();
    FRefresh.reset(); // stops the data thread, waiting at most its stop time
    m_searchAgent.reset();
    m_setting.reset();
    // The maps go after the data thread and before the configuration. A map already destroyed
    // elsewhere has left a null QPointer, and deleting null does nothing.
    for (auto& [id, map] : FOfficeMaps)
        delete map.data();
    FOfficeMaps.clear();
    FCurOfficeMap = nullptr;
    // Unregistered before m_config is freed, so the global pointer does not dangle; a
    // configuration registered by someone else is left alone.
    if (ConfigFile() == m_config.get())
        SetConfigFile(nullptr);
    m_config.reset();
    m_configDB.reset();
    FWorkGroups.clear();
    FPrevWorkGroups.clear();
    FSkillNames.clear();
    FPrevSkillNames.clear();
    m_orgaNames.clear();
}
