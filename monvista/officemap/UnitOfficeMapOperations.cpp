// Supervisor operations of the office map's agent menu: listen, monitor the screen, insert,
// intercept, release, force idle, busy or out, internal call and notice. Each one says in the
// monitor window's status line that it started, before the host is asked, and then what came of it:
// what the host carried out is announced there and in the host's default log, a refusal or an
// operation that cannot run is said there too, so the line never keeps an earlier operation's text.
#include "monvista/officemap/UnitOfficeMapOperations.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "platform/widgets/WindowHandle.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

// Status line of the monitor window, and the host's default log.
void Announce(OperationStatusLine* line, TOrvClient* client, const QString& text)
{
    ShowStatusLine(line, text);
    if (client)
        client->WriteLog(text);
}

QString withWorkNo(const QString& text, const QString& workNoText)
{
    return workNoText.isEmpty() ? text : text + QStringLiteral("，工号: ") + workNoText;
}

} // namespace

void ShowStatusLine(OperationStatusLine* line, const QString& text, bool paintNow)
{
    if (line)
        line->ShowOperationText(text, paintNow);
}

void ShowOperationStarted(OperationStatusLine* line, const QString& verb, const QString& workNoText)
{
    ShowStatusLine(line, QStringLiteral("正在") + withWorkNo(verb, workNoText) + QStringLiteral(" …"), true);
}

void ShowOperationFailed(OperationStatusLine* line, TOrvClient* client, const QString& verb,
                         const QString& workNoText, const QString& reason)
{
    const QString text = withWorkNo(verb + QStringLiteral("失败"), workNoText) +
                         (reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
    ShowStatusLine(line, text);
    if (client)
        client->WriteLog(text);
}

void SetQcItemEnabled(QAction* item, bool on)
{
    if (!item)
        return;
    item->setEnabled(on);
}

void TfrmOfficeMap::connectOperations()
{
    // aboutToShow fires before the menu appears, so the items are ruled on afresh at each opening.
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
    // A name found in neither menu is skipped, so a menu may lack any of these items.
    for (const auto& h : handlers)
        if (QAction* item = menuItem(h.item))
            connect(item, &QAction::triggered, this, h.handler);
}

QAction* TfrmOfficeMap::menuItem(const char* name) const
{
    // The agent menu is searched first, so it wins if both menus hold the same name. findChild
    // also descends into nested children.
    for (QMenu* menu : {m_popAgent, m_pmAutoQE})
        if (auto* item = menu->findChild<QAction*>(QString::fromLatin1(name)))
            return item;
    return nullptr;
}

quint16 TfrmOfficeMap::targetWorkNo() const
{
    // The number comes from the menu's "Tag" property; when that is not set the result is 0. The
    // value is narrowed to 16 bits.
    return quint16(m_popAgent->property("Tag").toUInt());
}

// Steps shared by both menus: the call type enables listening and rules on the automatic check.
void TfrmOfficeMap::applyCallType()
{
    TOrvClient* client = orvClient();
    const qint32 callType = client ? client->GetCallType() : 0;
    if (QAction* listen = menuItem("pmiListen_old"))
        listen->setEnabled(true);
    SetQcItemEnabled(menuItem("pmiAutoEva"), (callType & kCallTypeNoAutoCheck) == 0);
}

void TfrmOfficeMap::popAgentPopup()
{
    applyCallType();
    TOrvClient* client = orvClient();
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
    // No host rights are asked here; this menu opens with the call type rules alone.
    applyCallType();
}

namespace {

const QString kNoHost = QStringLiteral("未连接主机");
const QString kNoStatusData = QStringLiteral("尚未取得座席状态");
const QString kNoWorkNo = QStringLiteral("没有工号");
const QString kRefused = QStringLiteral("主机未执行");

} // namespace

// Says that the operation started, or why it cannot: no host, no status data (when it needs them).
bool TfrmOfficeMap::beginOperation(const QString& verb, const QString& workNoText, bool needsData)
{
    if (!orvClient()) {
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kNoHost);
        return false;
    }
    if (needsData && !RefreshData) {
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kNoStatusData);
        return false;
    }
    ShowOperationStarted(StatusLine, verb, workNoText);
    return true;
}

void TfrmOfficeMap::pmiListenClick()
{
    const QString verb = QStringLiteral("监听");
    const quint16 workNo = targetWorkNo();
    const QString workNoText = QString::number(workNo);
    if (!beginOperation(verb, workNoText, true))
        return;
    TOrvClient* client = orvClient();
    if (client->BeListen(workNoText) &&
        !QuesDlg(QStringLiteral("业务代表【%1】已经被监听，是否继续执行监听").arg(workNoText),
                 qintptr(platform::handleOf(this)))) {
        ShowStatusLine(StatusLine, withWorkNo(QStringLiteral("已取消监听"), workNoText));
        return;
    }
    ShowOperationStarted(StatusLine, verb, workNoText);
    if (client->MonitorPhone(workNo))
        Announce(StatusLine, client, QStringLiteral("监听,被质检工号: ") + workNoText);
    else
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
}

void TfrmOfficeMap::pmiMonitorClick()
{
    const QString verb = QStringLiteral("监视");
    const quint16 workNo = targetWorkNo();
    const QString workNoText = QString::number(workNo);
    if (!beginOperation(verb, workNoText, true))
        return;
    TOrvClient* client = orvClient();
    if (client->MonitorScreen(workNo))
        Announce(StatusLine, client, QStringLiteral("监视,被质检工号: ") + workNoText);
    else
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
}

// Insert and intercept act on the supervisor's own line towards the agent's call.
void TfrmOfficeMap::callOperation(bool (TOrvClient::*op)(), const QString& verb, const QString& announcement)
{
    const quint16 workNo = targetWorkNo();
    const QString workNoText = QString::number(workNo);
    if (!beginOperation(verb, workNoText, true))
        return;
    if (workNo == 0) {
        ShowOperationFailed(StatusLine, orvClient(), verb, QString(), kNoWorkNo);
        return;
    }
    TOrvClient* client = orvClient();
    if ((client->*op)())
        Announce(StatusLine, client, announcement + workNoText);
    else
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
}

void TfrmOfficeMap::pmiInsertClick()
{
    callOperation(&TOrvClient::DoCCSPhoneInsert, QStringLiteral("插入"), QStringLiteral("插入,被插入工号: "));
}

void TfrmOfficeMap::pmiGetPhoneClick()
{
    callOperation(&TOrvClient::DoCCSForceGetPhone, QStringLiteral("拦截"),
                  QStringLiteral("拦截,被拦截工号: "));
}

// Releases the supervisor's own call; needs no status data.
void TfrmOfficeMap::N2Click()
{
    const QString verb = QStringLiteral("挂机释放");
    if (!beginOperation(verb, QString(), false))
        return;
    TOrvClient* client = orvClient();
    if (client->ReleaseCall())
        Announce(StatusLine, client, verb);
    else
        ShowOperationFailed(StatusLine, orvClient(), verb, QString(), kRefused);
}

// The figures show the office as it stands after the operation before the status line tells of it.
void TfrmOfficeMap::forceOperation(bool (TOrvClient::*op)(const QString&), const QString& verb,
                                   const QString& announcement)
{
    const QString workNoText = QString::number(targetWorkNo());
    if (!beginOperation(verb, workNoText, true))
        return;
    TOrvClient* client = orvClient();
    if (!(client->*op)(workNoText)) {
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
        return;
    }
    RefreshOffice();
    Announce(StatusLine, client, announcement + workNoText);
}

void TfrmOfficeMap::pmiForceFreeClick()
{
    forceOperation(&TOrvClient::DoCCSForceFree, QStringLiteral("强制示闲"),
                   QStringLiteral("强制示闲,被示闲工号: "));
}

void TfrmOfficeMap::pmiForceBusyClick()
{
    forceOperation(&TOrvClient::DoCCSForceBusy, QStringLiteral("强制示忙"),
                   QStringLiteral("强制示忙,被示忙工号: "));
}

void TfrmOfficeMap::pmiForceOutClick()
{
    forceOperation(&TOrvClient::DoCCSForceOut, QStringLiteral("强制签出"),
                   QStringLiteral("强制签出,被签出工号: "));
}

void TfrmOfficeMap::pmiInCallClick()
{
    const QString verb = QStringLiteral("内部呼叫");
    const QString workNoText = QString::number(targetWorkNo());
    if (!beginOperation(verb, workNoText, true))
        return;
    TOrvClient* client = orvClient();
    if (client->CallInnerEx(workNoText) == 0) {
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
        return;
    }
    RefreshOffice();
    Announce(StatusLine, client, QStringLiteral("内部呼叫，工号: ") + workNoText);
}

void TfrmOfficeMap::NSendNoticeClick()
{
    const QString verb = QStringLiteral("发送通知");
    const quint16 workNo = targetWorkNo();
    const QString workNoText = QString::number(workNo);
    if (!beginOperation(verb, workNoText, true))
        return;
    if (orvClient()->ORVSCSendMsg(workNo, QString()))
        ShowStatusLine(StatusLine, withWorkNo(QStringLiteral("通知已发送"), workNoText));
    else
        ShowOperationFailed(StatusLine, orvClient(), verb, workNoText, kRefused);
}
