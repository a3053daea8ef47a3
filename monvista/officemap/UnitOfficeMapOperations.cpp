// Supervisor operations of the office map's agent menu: listen, monitor the screen, insert,
// intercept, release, force idle, busy or out, internal call and notice. Each one that the host
// carries out is announced in the monitor window's status line and the host's default log; a host
// refusal ends it silently.
#include "monvista/officemap/UnitOfficeMapOperations.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/HostLink.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "platform/widgets/WindowHandle.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

// Status line of the monitor window, and the host's default log.
void Announce(OperationStatusLine* line, TOrvClient* client, const QString& text)
{
    if (line)
        line->ShowOperationText(text);
    client->WriteLog(text);
}

} // namespace

void SetQcItemEnabled(QAction* item, bool on)
{
    if (!item)
        return;
    item->setEnabled(on);
}

void TfrmOfficeMap::connectOperations()
{
    connect(m_popAgent, &QMenu::aboutToShow, this, &TfrmOfficeMap::popAgentPopup);
    connect(m_pmAutoQE, &QMenu::aboutToShow, this, &TfrmOfficeMap::PmAutoQEPopup);
    const struct
    {
        const char* item;
        void (TfrmOfficeMap::*handler)();
    } handlers[] = {
        {"pmiListen_old", &TfrmOfficeMap::pmiListenClick},
        {"pmiMonitor_old", &TfrmOfficeMap::pmiMonitorClick},
        {"pmiInsert_old", &TfrmOfficeMap::pmiInsertClick},
        {"pmiGetPhone_old", &TfrmOfficeMap::pmiGetPhoneClick},
        {"N2_old", &TfrmOfficeMap::N2Click},
        {"pmiForceFree_old", &TfrmOfficeMap::pmiForceFreeClick},
        {"pmiForceBusy_old", &TfrmOfficeMap::pmiForceBusyClick},
        {"pmiForceOut_old", &TfrmOfficeMap::pmiForceOutClick},
        {"pmiInCall_old", &TfrmOfficeMap::pmiInCallClick},
        {"NSendNotice_old", &TfrmOfficeMap::NSendNoticeClick},
    };
    for (const auto& h : handlers)
        if (QAction* item = menuItem(h.item))
            connect(item, &QAction::triggered, this, h.handler);
}

QAction* TfrmOfficeMap::menuItem(const char* name) const
{
    for (QMenu* menu : {m_popAgent, m_pmAutoQE})
        if (auto* item = menu->findChild<QAction*>(QString::fromLatin1(name)))
            return item;
    return nullptr;
}

quint16 TfrmOfficeMap::targetWorkNo() const
{
    return quint16(m_popAgent->property("Tag").toUInt());
}

// Steps shared by both menus: the call type enables listening and rules on the automatic check.
void TfrmOfficeMap::applyCallType()
{
    TOrvClient* client = host::orvClient();
    const qint32 callType = client ? client->GetCallType() : 0;
    if (QAction* listen = menuItem("pmiListen_old"))
        listen->setEnabled(true);
    SetQcItemEnabled(menuItem("pmiAutoEva"), (callType & kCallTypeNoAutoCheck) == 0);
}

void TfrmOfficeMap::popAgentPopup()
{
    applyCallType();
    TOrvClient* client = host::orvClient();
    for (const TAgentItemRight& entry : kAgentItemRights) {
        bool enabled = false;
        if (client)
            client->QueryComponentEnable(QString::fromLatin1(entry.right), enabled);
        if (QAction* item = menuItem(entry.item))
            item->setEnabled(enabled);
    }
    if (QAction* getPhone = menuItem("pmiGetPhone_old"))
        SetQcItemEnabled(menuItem("itemImm"), getPhone->isEnabled());
    // No right guards the notice.
    if (QAction* notice = menuItem("NSendNotice_old"))
        notice->setEnabled(true);
}

void TfrmOfficeMap::PmAutoQEPopup()
{
    applyCallType();
}

void TfrmOfficeMap::pmiListenClick()
{
    TOrvClient* client = host::orvClient();
    if (!client || !RefreshData)
        return;
    const quint16 workNo = targetWorkNo();
    const QString workNoText = QString::number(workNo);
    if (client->BeListen(workNoText) &&
        !QuesDlg(QStringLiteral("业务代表【%1】已经被监听，是否继续执行监听").arg(workNoText),
                 qintptr(platform::handleOf(this))))
        return;
    if (client->MonitorPhone(workNo))
        Announce(StatusLine, client, QStringLiteral("监听,被质检工号: ") + workNoText);
}

void TfrmOfficeMap::pmiMonitorClick()
{
    TOrvClient* client = host::orvClient();
    if (!client || !RefreshData)
        return;
    const quint16 workNo = targetWorkNo();
    if (client->MonitorScreen(workNo))
        Announce(StatusLine, client, QStringLiteral("监视,被质检工号: ") + QString::number(workNo));
}

void TfrmOfficeMap::pmiInsertClick()
{
    TOrvClient* client = host::orvClient();
    const quint16 workNo = targetWorkNo();
    if (!client || !RefreshData || workNo == 0)
        return;
    if (client->DoCCSPhoneInsert())
        Announce(StatusLine, client, QStringLiteral("插入,被插入工号: ") + QString::number(workNo));
}

void TfrmOfficeMap::pmiGetPhoneClick()
{
    TOrvClient* client = host::orvClient();
    const quint16 workNo = targetWorkNo();
    if (!client || !RefreshData || workNo == 0)
        return;
    if (client->DoCCSForceGetPhone())
        Announce(StatusLine, client, QStringLiteral("拦截,被拦截工号: ") + QString::number(workNo));
}

// Releases the supervisor's own call; needs no status data.
void TfrmOfficeMap::N2Click()
{
    TOrvClient* client = host::orvClient();
    if (client && client->ReleaseCall())
        Announce(StatusLine, client, QStringLiteral("挂机释放"));
}

// The figures show the office as it stands after the operation before the status line tells of it.
void TfrmOfficeMap::forceOperation(bool (TOrvClient::*op)(const QString&), const QString& announcement)
{
    TOrvClient* client = host::orvClient();
    if (!client || !RefreshData)
        return;
    const QString workNoText = QString::number(targetWorkNo());
    if (!(client->*op)(workNoText))
        return;
    RefreshOffice();
    Announce(StatusLine, client, announcement + workNoText);
}

void TfrmOfficeMap::pmiForceFreeClick()
{
    forceOperation(&TOrvClient::DoCCSForceFree, QStringLiteral("强制示闲,被示闲工号: "));
}

void TfrmOfficeMap::pmiForceBusyClick()
{
    forceOperation(&TOrvClient::DoCCSForceBusy, QStringLiteral("强制示忙,被示忙工号: "));
}

void TfrmOfficeMap::pmiForceOutClick()
{
    forceOperation(&TOrvClient::DoCCSForceOut, QStringLiteral("强制签出,被签出工号: "));
}

void TfrmOfficeMap::pmiInCallClick()
{
    TOrvClient* client = host::orvClient();
    if (!client || !RefreshData)
        return;
    const QString workNoText = QString::number(targetWorkNo());
    if (client->CallInnerEx(workNoText) == 0)
        return;
    RefreshOffice();
    Announce(StatusLine, client, QStringLiteral("内部呼叫，工号: ") + workNoText);
}

void TfrmOfficeMap::NSendNoticeClick()
{
    TOrvClient* client = host::orvClient();
    if (client && RefreshData)
        client->ORVSCSendMsg(targetWorkNo(), QString());
}
