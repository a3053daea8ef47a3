// Real-time quality checks on the monitor window's side: the host's QC messages, the request
// time-out, the status line, the host's release event, the spot check and its host right.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/officemap/UnitOfficeMapOperations.h"
#include "monvista/officemap/UnitOfficeMapQc.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>
#include <QtEndian>

namespace {

// Runs a live quality check from the supervisor's side, from the host's answer to a request until
// the call is released or the request lapses. OrvClientReceiveMessage unpacks a binary record,
// keeps its serial number in SerialNo and passes on listed work numbers; handleQcMessage then
// starts or ends the check. OnLineEva is the shared state: 0 means no check is running, and
// ShowCheckMsg sets it together with the status label. RtQcWorkNo holds the agent being checked
// and has to be set before that label is built. The spot check and its right stand apart from this
// message path.
constexpr int kRecordHead = 12; // work number, sender, message ID
// The field starts at offset 12, so a record that carries it in full has at least 12 + 18 = 30
// bytes.
constexpr int kSerialWidth = 18;
// Counted in ticks of TimerRequestEvt, not in a unit of time.
constexpr int kRequestLapse = 60;
const QString kRightPhoneMonitor = QStringLiteral("actPhoneMonitor");

// The serial number field: text up to the first zero byte, at most 18 characters.
QString serialFrom(const QByteArray& record)
{
    // mid() copes with a short record: one of exactly 12 bytes gives an empty field, one of 20
    // bytes gives the 8 that are there.
    QByteArray field = record.mid(kRecordHead, kSerialWidth);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return QString::fromLatin1(field);
}

} // namespace

void TfrmAgentFigure::log(const QString& text) const
{
    if (TOrvClient* client = orvClient())
        client->WriteLog(text);
}

void TfrmAgentFigure::setupQc()
{
    // m_qc is filled in before its address is handed over, so that whoever reads the state finds
    // the timer and the label in place.
    m_qc.TimerRequestEvt = TimerRequestEvt;
    m_qc.LbCheckMsg = LbCheckMsg;
    SetQcRequestState(&m_qc);
    connect(TimerRequestEvt, &QTimer::timeout, this, &TfrmAgentFigure::TimerRequestEvtTimer);
    connect(actRandomCheck, &QAction::triggered, this, &TfrmAgentFigure::actRandomCheckExecute);
}

void TfrmAgentFigure::OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data)
{
    Q_UNUSED(sender);
    Q_UNUSED(messageId); // the record carries the ID as well
    TOrvClient* client = orvClient();
    if (!client || client->GetIsTalking())
        return;
    if (data.size() < kRecordHead)
        return; // not a QC message record
    const quint32 workNo = qFromLittleEndian<quint32>(data.constData());
    const quint32 id = qFromLittleEndian<quint32>(data.constData() + 8);
    SerialNo = serialFrom(data);
    if (workNo == 0 || !QcStaffListed(SendMsgStaffList, workNo))
        return;
    handleQcMessage(workNo, id);
}

// 303 starts a check and 305 ends one; 202 and 304 only leave log lines, and other IDs are
// ignored.
void TfrmAgentFigure::handleQcMessage(quint32 workNo, quint32 messageId)
{
    const QString number = QString::number(workNo);
    switch (messageId) {
    case 202:
        log(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" :") + number +
            QStringLiteral("QueryBeCheckStatus"));
        log(QStringLiteral("SerialNo :") + SerialNo);
        break;
    case 303:
        log(QStringLiteral("被质检工号请求应答,工号: ") + number + QStringLiteral("录音流水号: ") + SerialNo);
        log(QStringLiteral("CCC_MSG_AnswerRequest SendMsgStaffList: ") + SendMsgStaffList);
        answerRequest(workNo);
        break;
    case 304:
        log(QStringLiteral("被质检工号应答成功,工号: ") + number + QStringLiteral("录音流水号: ") + SerialNo);
        log(QStringLiteral("CCC_MSG_AnswerSuc SendMsgStaffList: ") + SendMsgStaffList);
        break;
    case 305:
        releaseChecked(workNo);
        break;
    default:
        break;
    }
}

void TfrmAgentFigure::answerRequest(quint32 workNo)
{
    if (OnLineEva != 0) {
        log(QStringLiteral("正在在线实时质检，该消息被抛弃！"));
        return;
    }
    if (!orvClient()->MonitorPhone(int(workNo))) {
        log(QStringLiteral("由于其它原因，在线实时质检启动失败"));
        return;
    }
    log(QStringLiteral("在线实时质检启动！"));
    TimerRequestEvt->stop();
    RtQcWorkNo = int(workNo);
    ShowCheckMsg(OnLineEva + 1);
    StartRtEvaluation();
}

void TfrmAgentFigure::releaseChecked(quint32 workNo)
{
    if (int(workNo) != RtQcWorkNo)
        return;
    orvClient()->StaffDoCCSPhoneRelease();
    log(QStringLiteral("被质检工号呼叫释放,工号: ") + QString::number(workNo) +
        QStringLiteral("录音流水号: ") + SerialNo);
    ShowCheckMsg(0);
    SendMsgStaffList.clear();
    LbCheckMsg->clear();
    log(QStringLiteral("CCC_MSG_ReleaseSuc SendMsgStaffList: ") + SendMsgStaffList);
}

void TfrmAgentFigure::StartRtEvaluation()
{
    TOrvClient* client = orvClient();
    if (SerialNo.isEmpty()) {
        InfoDlg(QStringLiteral("没有录音流水号"));
        log(QStringLiteral("没有录音流水号"));
        return;
    }
    if (!client)
        return;
    QVariant out = QcEvaluationResult();
    const bool loaded = client->CallDll(
        kQcEvaluationLibrary, QcEvaluationParams(FEvaType, SerialNo, QString::number(RtQcWorkNo)), out, true);
    log((loaded ? QStringLiteral("载入动态库成功,动态库: ") : QStringLiteral("载入动态库失败,动态库: ")) +
        kQcEvaluationLibrary + QStringLiteral("录音流水号: ") + SerialNo);
}

void TfrmAgentFigure::ShowCheckMsg(int count)
{
    OnLineEva = count;
    if (count < 1)
        LbCheckMsg->setText(QStringLiteral("当前未对任何工号进行实时质检"));
    else if (FEvaType == QLatin1String("0"))
        LbCheckMsg->setText(QStringLiteral("正在自动实时质检【") + QString::number(RtQcWorkNo) +
                            QStringLiteral("】"));
    else
        LbCheckMsg->setText(QStringLiteral("正在人工实时质检【") + QString::number(RtQcWorkNo) +
                            QStringLiteral("】"));
}

void TfrmAgentFigure::TimerRequestEvtTimer()
{
    QMutexLocker lock(&m_lock);
    if (FRequestWait <= kRequestLapse)
        ++FRequestWait;
    if (FRequestWait <= kRequestLapse)
        return;
    if (OnLineEva == 0) {
        FRequestWait = 0;
        // Unanswered requests have no checked number yet: the line names the pending ones.
        const QString text =
            QStringLiteral("质检请求撤销, 工号: ") +
            (RtQcWorkNo == 0 && !SendMsgStaffList.isEmpty() ? SendMsgStaffList : QString::number(RtQcWorkNo));
        LbCheckMsg->setText(text);
        log(text);
        RtQcWorkNo = 0;
        SendMsgStaffList.clear();
    }
    TimerRequestEvt->stop();
}

void TfrmAgentFigure::OrvClientReleaseSuccess(TOrvClient* sender)
{
    Q_UNUSED(sender);
    ShowCheckMsg(0);
    // A bare number in the log says nothing to whoever reads it.
    log(QStringLiteral("CCC_ReleaseSuccess OnLineEva: ") + QString::number(OnLineEva));
}

void TfrmAgentFigure::actRandomCheckExecute()
{
    const QString verb = QStringLiteral("抽检");
    ShowOperationStarted(this, verb, QString());
    TOrvClient* client = orvClient();
    TfrmOfficeMap* map = CurOfficeMap();
    if (!map || !client) {
        ShowOperationFailed(this, orvClient(), verb, QString(),
                            map ? QStringLiteral("未连接主机") : QStringLiteral("没有打开的场所"));
        return;
    }
    if (client->GetIsTalking() || !client->GetIsSignin()) {
        ShowOperationFailed(this, orvClient(), verb, QString(),
                            QStringLiteral("当前坐席不能对其他坐席进行监控"));
        InfoDlg(QStringLiteral("\n当前坐席不能对其他坐席进行监控"));
        return;
    }
    QString message;
    if (!map->RandomCheck(message)) {
        ShowOperationFailed(this, orvClient(), verb, QString(), message);
        InfoDlg(message);
    }
}

// At start-up the right decides alone; later (message 2025) only a change is applied, and never
// while loop play runs.
void TfrmAgentFigure::applyRandomCheckRight(bool fromInit)
{
    TOrvClient* client = orvClient();
    if (!client) {
        setCommandEnabled(actRandomCheck, false);
        return;
    }
    bool right = false;
    client->QueryComponentEnable(kRightPhoneMonitor, right);
    if (right == commandEnabled(actRandomCheck))
        return;
    setCommandEnabled(actRandomCheck, fromInit ? right : right && !m_loopPlaying);
}

void TfrmAgentFigure::UpdateRandomCheck()
{
    applyRandomCheckRight(false);
}
