// Quality-check dispatch of the office map: manual and automatic requests, withdrawing them, and
// the library-level request state they change.

#include "monvista/officemap/UnitOfficeMapQc.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/officemap/UnitOfficeMapOperations.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/DataPacket.h"
#include "platform/core/VariantArray.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QtEndian>

namespace {

// Not owned. The state must outlive its registration here, so its owner has to set null before
// destroying it; users ask for it anew in each command instead of keeping the pointer.
TQcRequestState* g_qcState = nullptr;

constexpr int kMaxPending = 10;
constexpr qint32 kQcRequestCode = 301;
const QString kAutoProcedure = QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO");
const QString kManualAnnounce = QStringLiteral("完整监听,请求质检工号: ");
const QString kRequestVerb = QStringLiteral("发送质检请求");
const QString kAutoVerb = QStringLiteral("自动分派质检");
const QString kNoStatusData = QStringLiteral("尚未取得座席状态");
const QString kNoOwnWorkNo = QStringLiteral("工号无效");

void setCheckMsg(const TQcRequestState& state, const QString& text)
{
    if (state.LbCheckMsg)
        state.LbCheckMsg->setText(text);
}

void startRequestTimer(const TQcRequestState& state)
{
    // Starting a QTimer that already runs restarts its current interval. The seconds counted so
    // far are kept in FRequestWait, which CanRequestQC resets.
    if (state.TimerRequestEvt)
        state.TimerRequestEvt->start();
}

void stopRequestTimer(const TQcRequestState& state)
{
    if (state.TimerRequestEvt)
        state.TimerRequestEvt->stop();
}

bool requestTimerRuns(const TQcRequestState& state)
{
    // A missing timer counts as not running, and then the limit on pending requests does not
    // apply.
    return state.TimerRequestEvt && state.TimerRequestEvt->isActive();
}

// A decimal work number as the host's integer conversion takes it; false for anything else.
bool toWorkNo(const QString& text, qint32& out)
{
    bool ok = false;
    // Surrounding blanks are accepted: " 12 " gives 12, while "12a" and an empty text give false
    // and leave out at 0.
    out = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TQcRequestState* QcRequestState()
{
    return g_qcState;
}

void SetQcRequestState(TQcRequestState* state)
{
    g_qcState = state;
}

int QcStaffCount(const QString& list)
{
    // Counted without splitting: "101,102" has one comma and text after it, so 2; "101," gives 1;
    // an empty list gives 0.
    const int commas = int(list.count(QLatin1Char(',')));
    if (commas == 0)
        return list.isEmpty() ? 0 : 1;
    return commas + (list.endsWith(QLatin1Char(',')) ? 0 : 1);
}

bool QcStaffListed(const QString& list, quint32 workNo)
{
    const QString number = QString::number(workNo);
    // Whole items are compared, not a substring, so 10 is not found in "1001,1002".
    for (const QStringView item : QStringView(list).split(QLatin1Char(',')))
        if (item == number)
            return true;
    return false;
}

QString QcStaffAppend(const QString& list, quint32 workNo)
{
    const QString number = QString::number(workNo);
    return list.isEmpty() ? number : list + QLatin1Char(',') + number;
}

QByteArray QcRequestMessage(qint32 ownWorkNo, qint32 targetWorkNo)
{
    // Three 32-bit fields at offsets 0, 4 and 8, little-endian whatever the machine. Code 301 is
    // 0x12D, so the last four bytes are 2D 01 00 00. The receiver depends on this layout.
    QByteArray message(12, '\0');
    qToLittleEndian<qint32>(ownWorkNo, message.data());
    qToLittleEndian<qint32>(targetWorkNo, message.data() + 4);
    qToLittleEndian<qint32>(kQcRequestCode, message.data() + 8);
    return message;
}

QVariant QcEvaluationParams(const QString& evaType, const QString& serialNo, const QString& workNo)
{
    // Uses the same rule as FEvaType: "0" selects the automatic caption, any other value the
    // manual one.
    const QString caption =
        evaType == QLatin1String("0") ? QStringLiteral("自动实时考评") : QStringLiteral("人工实时考评");
    // The parameters are told apart by position alone, so the order and the count of ten must
    // stay. Counted from 0, the type is element 4, the serial number 6 and the work number 8th in
    // the row, element 7.
    return platform::varArrayOf({QStringLiteral("4"), caption, 0, QStringLiteral("0"), evaType,
                                 QStringLiteral("0"), serialNo, workNo, QString(), QStringLiteral("0")});
}

QVariant QcEvaluationResult()
{
    return platform::varArrayOf({QVariant(), QVariant()});
}

// --- the office map's side ----------------------------------------------------------------------

void TfrmOfficeMap::announce(const QString& text)
{
    if (TQcRequestState* state = QcRequestState())
        setCheckMsg(*state, text);
    if (TOrvClient* client = orvClient())
        client->WriteLog(text);
}

bool TfrmOfficeMap::CanRequestQC()
{
    TOrvClient* client = orvClient();
    TQcRequestState* state = QcRequestState();
    if (!client || !state)
        return false;
    if (client->GetIsTalking()) {
        InfoDlg(QStringLiteral("当前有来话，不能发送质检请求"));
        return false;
    }
    if (state->OnLineEva > 0)
        InfoDlg(QStringLiteral("当前正在质检监听工号【") + QString::number(state->RtQcWorkNo) +
                QStringLiteral("】"));
    if (requestTimerRuns(*state) && QcStaffCount(state->SendMsgStaffList) >= kMaxPending) {
        InfoDlg(QStringLiteral("已向【") + state->SendMsgStaffList + QStringLiteral("】发送了质检请求，") +
                QStringLiteral("60") + QStringLiteral("秒后撤销该请求"));
        return false;
    }
    setCheckMsg(*state, QString());
    if (!RefreshData)
        return false;
    state->FRequestWait = 0;
    return true;
}

bool TfrmOfficeMap::SendQCRequest(const QString& ownWorkNo, const QString& targetWorkNo) const
{
    TOrvClient* client = orvClient();
    qint32 own = 0;
    qint32 target = 0;
    const bool ownOk = toWorkNo(ownWorkNo, own);
    if (!ownOk || !toWorkNo(targetWorkNo, target)) {
        if (client)
            client->WriteLog(NotAnIntegerText(ownOk ? targetWorkNo : ownWorkNo));
        return false;
    }
    if (client)
        client->SendCcsMessage(target, QcRequestMessage(own, target));
    return true;
}

void TfrmOfficeMap::pmiFullListenClick()
{
    const quint16 target = quint16(m_popAgent->property("Tag").toUInt());
    const QString targetText = QString::number(target);
    ShowOperationStarted(StatusLine, kRequestVerb, targetText);
    if (!CanRequestQC()) {
        ShowOperationFailed(StatusLine, orvClient(), kRequestVerb, targetText,
                            RefreshData ? QString() : kNoStatusData);
        return;
    }
    TQcRequestState& state = *QcRequestState();
    ShowOperationStarted(StatusLine, kRequestVerb, targetText);
    if (!SendQCRequest(orvClient()->GetWorkerNO(), targetText)) {
        ShowOperationFailed(StatusLine, orvClient(), kRequestVerb, targetText, kNoOwnWorkNo);
        return;
    }
    state.FEvaType = QStringLiteral("1");
    state.SendMsgStaffList = QcStaffAppend(state.SendMsgStaffList, target);
    startRequestTimer(state);
    announce(kManualAnnounce + state.SendMsgStaffList);
}

void TfrmOfficeMap::pmiAutoEvaClick()
{
    ShowOperationStarted(StatusLine, kAutoVerb, QString());
    if (!CanRequestQC()) {
        ShowOperationFailed(StatusLine, orvClient(), kAutoVerb, QString(),
                            RefreshData ? QString() : kNoStatusData);
        return;
    }
    ShowOperationStarted(StatusLine, kAutoVerb, QString());
    TOrvClient* client = orvClient();
    TQcRequestState& state = *QcRequestState();
    const QString own = client->GetWorkerNO();
    QVariant result;
    if (!client->StoreProcedure(kAutoProcedure, own, result)) {
        ShowOperationFailed(StatusLine, orvClient(), kAutoVerb, QString(), QStringLiteral("接口调用失败"));
        ErrorDlg(QStringLiteral("接口调用失败！"));
        return;
    }
    if (platform::varArrayGet(result, 2).toString() != QLatin1String("0")) {
        const QString reason = platform::varArrayGet(result, 3).toString();
        ShowOperationFailed(StatusLine, orvClient(), kAutoVerb, QString(), reason);
        InfoDlg(reason);
        return;
    }
    platform::ClientDataSet rows;
    rows.setData(platform::dataPacketFrom(platform::varArrayGet(result, 5)));
    rows.open();
    if (!rows.active() || rows.isEmpty() || !rows.fieldNames().contains(QStringLiteral("CCSWorkNo"))) {
        ShowOperationFailed(StatusLine, orvClient(), kAutoVerb, QString(),
                            QStringLiteral("没有符合条件的工号"));
        InfoDlg(QStringLiteral("没有符合条件的工号"));
        return;
    }
    state.FEvaType = QStringLiteral("0");
    state.SendMsgStaffList.clear();
    int sent = 0;
    for (rows.first(); !rows.eof() && sent < kMaxPending; rows.next()) {
        const quint16 workNo = quint16(rows.fieldByName(QStringLiteral("CCSWorkNo")).toUInt());
        if (!IsOnDutyHere(workNo))
            continue;
        if (!SendQCRequest(own, QString::number(workNo)))
            break; // our own number is no number: nothing can be sent
        state.SendMsgStaffList = QcStaffAppend(state.SendMsgStaffList, workNo);
        ++sent;
    }
    if (state.SendMsgStaffList.isEmpty()) {
        ShowOperationFailed(StatusLine, orvClient(), kAutoVerb, QString(),
                            QStringLiteral("当前场所没有需要分派质检的工号"));
        InfoDlg(QStringLiteral("当前场所没有正在当班、需要您执行实时自动分派质检的工号！"));
        return;
    }
    startRequestTimer(state);
    announce(QStringLiteral("自动质检,请求质检工号: ") + state.SendMsgStaffList);
}

bool TfrmOfficeMap::IsOnDutyHere(quint16 workNo) const
{
    const TConfigFile* store = ConfigFile();
    if (!RefreshData || !store)
        return false;
    // An agent without an address is turned away before the seat search; otherwise a seat whose
    // address was invalid could match.
    const quint32 ip = RefreshData->GetIPByWorkNo(workNo);
    if (ip == kInvalidIP)
        return false;
    bool seated = false;
    // Office and address must both match, so an agent seated in another office does not count as
    // here.
    for (const AF_Seat& seat : store->Seats())
        if (seat.OfficeID == m_office.ID && seat.IP == ip) {
            seated = true;
            break;
        }
    TAgentStatusRec status;
    // The status record is fetched only for a seated agent. Status 0 counts as not on duty.
    return seated && RefreshData->GetStatusByWorkNo(workNo, status) && status.status() != 0;
}

void TfrmOfficeMap::pmiCancelClick()
{
    TQcRequestState* state = QcRequestState();
    if (!state)
        return;
    const int comma = int(state->SendMsgStaffList.lastIndexOf(QLatin1Char(',')));
    if (comma >= 0) {
        state->SendMsgStaffList.truncate(comma);
        setCheckMsg(*state, kManualAnnounce + state->SendMsgStaffList);
        return;
    }
    // The last request withdrawn: the line names it rather than an empty list.
    const QString withdrawn = state->SendMsgStaffList;
    state->SendMsgStaffList.clear();
    stopRequestTimer(*state);
    setCheckMsg(*state, withdrawn.isEmpty() ? QStringLiteral("没有待撤销的质检请求")
                                            : QStringLiteral("质检请求撤销, 工号: ") + withdrawn);
}

void TfrmOfficeMap::pmiCancelManualClick()
{
    pmiCancelClick();
}

void TfrmOfficeMap::pmiCancelAllClick()
{
    TQcRequestState* state = QcRequestState();
    if (!state)
        return;
    const QString withdrawn = state->SendMsgStaffList;
    state->SendMsgStaffList.clear();
    stopRequestTimer(*state);
    setCheckMsg(*state, withdrawn.isEmpty() ? QStringLiteral("没有待撤销的质检请求")
                                            : QStringLiteral("质检请求撤销, 工号: ") + withdrawn);
}
