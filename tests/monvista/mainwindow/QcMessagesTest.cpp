// The monitor window's real-time QC side: the host's QC messages, the request time-out, the
// release event and the spot check's right.

#include "monvista/officemap/UnitOfficeMapQc.h"
#include "platform/core/VariantArray.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QtEndian>

using ::testing::_;
using ::testing::Return;

namespace {

// Builds the 30-byte message body: the work number at offsets 0 and 4, the message id at 8, each
// as a little-endian 32-bit value, and the serial from offset 12.
QByteArray qcRecord(quint32 workNo, quint32 messageId, const QByteArray& serial)
{
    // Zero-filled first, so a short or empty serial leaves zero bytes behind it.
    QByteArray r(30, '\0');
    qToLittleEndian<quint32>(workNo, r.data());
    qToLittleEndian<quint32>(workNo, r.data() + 4);
    qToLittleEndian<quint32>(messageId, r.data() + 8);
    // At most 18 bytes are copied, because 12 + 18 fills the record exactly; a longer serial is
    // cut instead of running past the end.
    std::copy_n(serial.constData(), std::min<qsizetype>(serial.size(), 18), r.data() + 12);
    return r;
}

// Exactly 18 characters, so it fills the serial field with no zero byte after it and shows that
// the reader does not depend on a terminator.
const QByteArray kSerial = "202405061030150001";

} // namespace

// Drives an open monitor window by calling its handlers directly and records what it sends to the
// backend. The recorders are ON_CALL defaults, so they keep working after a test verifies and
// clears its expectations halfway.
class QcMessages : public MonitorTest
{
protected:
    void SetUp() override
    {
        // The window opens before the recorders are set, so texts logged while it opens do not
        // reach m_log.
        w = open();
        ASSERT_NE(w, nullptr);
        ON_CALL(*m_backend, writeLog(_, _)).WillByDefault([this](const QString& text, const QString&) {
            m_log << text;
        });
        // Keeps the input of each call and reports success; the output argument stays untouched.
        ON_CALL(*m_backend, callDll(_, _, _, _))
            .WillByDefault([this](const QString&, const QVariant& in, QVariant&, bool) {
                m_dllIn << in;
                return true;
            });
    }
    // A request pending for the agents, as an office map leaves it.
    void pending(const QString& list, const QString& type = QStringLiteral("1"))
    {
        w->SendMsgStaffList = list;
        w->FEvaType = type;
        // The wait count starts again at 0, so a test that counts ticks can rely on the full
        // number.
        w->FRequestWait = 0;
        w->TimerRequestEvt->start();
    }
    void message(quint32 workNo, quint32 id, const QByteArray& serial = kSerial)
    {
        // As the bridge forwards the host's event.
        w->OrvClientReceiveMessage(m_client.get(), int(id), qcRecord(workNo, id, serial));
    }
    // Puts one agent under real-time QC.
    void answered(quint32 workNo)
    {
        // The expectation has to stand before the message is sent, because the handler asks for
        // the monitoring before message() returns.
        EXPECT_CALL(*m_backend, monitorPhone(int(workNo))).WillOnce(Return(true));
        message(workNo, 303);
        ASSERT_EQ(w->OnLineEva, 1);
    }

    TfrmAgentFigure* w = nullptr;
    QStringList m_log;
    QVariantList m_dllIn;
};

TEST_F(QcMessages, AnAnswerMonitorsThePhoneAndOpensTheEvaluation)
{
    pending(QStringLiteral("1001,1002"));
    answered(1002);
    EXPECT_FALSE(w->TimerRequestEvt->isActive());
    EXPECT_EQ(w->RtQcWorkNo, 1002);
    EXPECT_EQ(w->SerialNo, QString::fromLatin1(kSerial));
    EXPECT_EQ(w->LbCheckMsg->text(), QStringLiteral("正在人工实时质检【1002】"));
    ASSERT_EQ(m_dllIn.size(), 1);
    // The serial, the work number and the request type "1" are the entries that come from the
    // request and its answer.
    const QVariant expected = platform::varArrayOf(
        {"4", "人工实时考评", 0, "0", "1", "0", QString::fromLatin1(kSerial), "1002", "", "0"});
    EXPECT_EQ(m_dllIn[0].toList(), expected.toList());
    // QVariant compares numbers across numeric types, so list equality alone would accept another
    // numeric type here.
    EXPECT_EQ(m_dllIn[0].toList()[2].typeId(), QMetaType::Int);
    EXPECT_TRUE(m_log.contains(QStringLiteral("在线实时质检启动！")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("载入动态库成功,动态库: Gradewell.dll录音流水号: ") +
                               QString::fromLatin1(kSerial)));
}

TEST_F(QcMessages, AutomaticTypeNamesTheAutomaticEvaluation)
{
    // Type "0" changes the caption, the evaluation's name and the fifth entry of the call, which
    // is "1" for the manual type.
    pending(QStringLiteral("1001"), QStringLiteral("0"));
    answered(1001);
    EXPECT_EQ(w->LbCheckMsg->text(), QStringLiteral("正在自动实时质检【1001】"));
    ASSERT_EQ(m_dllIn.size(), 1);
    EXPECT_EQ(m_dllIn[0].toList()[1].toString(), QStringLiteral("自动实时考评"));
    EXPECT_EQ(m_dllIn[0].toList()[4].toString(), QStringLiteral("0"));
}

// Messages that must change nothing: the supervisor in a call, a zero or unrequested work number.
TEST_F(QcMessages, MessagesOutsideAPendingRequestAreIgnored)
{
    // In the first row only the call in progress stands in the way, since 1001 is on the list. In
    // the others the supervisor is free and the number itself fails: 100, for example, is only the
    // beginning of 1001 and 1002.
    const struct
    {
        const char* list;
        quint32 workNo;
        bool talking;
    } cases[] = {
        {"1001", 1001, true},      {"1001", 0, false},
        {"1234", 12, false}, // a number inside another is not that agent
        {"1001,1002", 100, false}, {"", 1001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + std::string(" / ") + std::to_string(c.workNo));
        pending(QString::fromLatin1(c.list));
        EXPECT_CALL(*m_backend, getIsTalking()).WillRepeatedly(Return(c.talking));
        EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
        message(c.workNo, 303);
        EXPECT_EQ(w->OnLineEva, 0);
        // An ignored message does not use up the request, which goes on waiting for a proper
        // answer.
        EXPECT_TRUE(w->TimerRequestEvt->isActive());
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
    // Checked after the loop, so it covers every row at once.
    EXPECT_TRUE(m_dllIn.isEmpty());
}

TEST_F(QcMessages, ANumberIsFoundAnywhereInTheList)
{
    // The first "12" in this text lies inside 1234, so the search must go on past it to reach the
    // whole entry.
    pending(QStringLiteral("1234,12"));
    answered(12);
    EXPECT_EQ(w->RtQcWorkNo, 12);
}

TEST_F(QcMessages, ASecondAnswerDuringAnEvaluationIsDropped)
{
    pending(QStringLiteral("1001,1002"));
    answered(1001);
    // Newer expectations are matched first, so another monitorPhone call fails the test although
    // answered() allowed one before.
    EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
    message(1002, 303);
    EXPECT_EQ(w->RtQcWorkNo, 1001);
    EXPECT_EQ(m_dllIn.size(), 1);
    EXPECT_EQ(m_log.last(), QStringLiteral("正在在线实时质检，该消息被抛弃！"));
}

TEST_F(QcMessages, APhoneThatCannotBeMonitoredLeavesTheRequestPending)
{
    pending(QStringLiteral("1001"));
    // The window switches to the evaluation only after the host has agreed to monitor; a refusal
    // leaves OnLineEva at 0 and the timer running.
    EXPECT_CALL(*m_backend, monitorPhone(1001)).WillOnce(Return(false));
    message(1001, 303);
    EXPECT_EQ(w->OnLineEva, 0);
    EXPECT_TRUE(w->TimerRequestEvt->isActive());
    EXPECT_TRUE(m_dllIn.isEmpty());
    EXPECT_EQ(m_log.last(), QStringLiteral("由于其它原因，在线实时质检启动失败"));
}

TEST_F(QcMessages, AnAnswerWithoutSerialNumberOpensNoEvaluation)
{
    pending(QStringLiteral("1001"));
    // The phone is monitored even so; the missing serial stops only the step after it, the call
    // that opens the evaluation.
    EXPECT_CALL(*m_backend, monitorPhone(1001)).WillOnce(Return(true));
    EXPECT_CALL(*m_backend, callDll(_, _, _, _)).Times(0);
    message(1001, 303, QByteArray());
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("没有录音流水号")});
    EXPECT_EQ(m_log.last(), QStringLiteral("没有录音流水号"));
}

TEST_F(QcMessages, ReleaseEndsTheCheckOnlyForTheCheckedAgent)
{
    pending(QStringLiteral("1001,1002"));
    answered(1001);
    EXPECT_CALL(*m_backend, staffDoCcsPhoneRelease()).Times(0);
    // Each of these two messages is half right: 305 comes from an agent who is not being checked,
    // and 304 comes from the checked agent but is not the release message.
    message(1002, 305);
    message(1001, 304);
    EXPECT_EQ(w->OnLineEva, 1);
    EXPECT_EQ(w->SendMsgStaffList, QStringLiteral("1001,1002"));
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    // Work number and message id now both match, so the supervisor's line is released and the
    // request's list and caption are emptied.
    EXPECT_CALL(*m_backend, staffDoCcsPhoneRelease()).WillOnce(Return(true));
    message(1001, 305);
    EXPECT_EQ(w->OnLineEva, 0);
    EXPECT_EQ(w->SendMsgStaffList, QString());
    EXPECT_EQ(w->LbCheckMsg->text(), QString());
    // Nothing follows the colon because the list is cleared before the line is logged.
    EXPECT_EQ(m_log.last(), QStringLiteral("CCC_MSG_ReleaseSuc SendMsgStaffList: "));
}

TEST_F(QcMessages, AnUnansweredRequestLapsesAfterSixtyOneTicks)
{
    pending(QStringLiteral("1001,1002"));
    for (int tick = 0; tick < 60; ++tick)
        w->TimerRequestEvtTimer();
    EXPECT_TRUE(w->TimerRequestEvt->isActive());
    EXPECT_EQ(w->SendMsgStaffList, QStringLiteral("1001,1002"));
    w->TimerRequestEvtTimer();
    EXPECT_FALSE(w->TimerRequestEvt->isActive());
    EXPECT_EQ(w->SendMsgStaffList, QString());
    EXPECT_EQ(w->FRequestWait, 0);
    // No request was answered, so no number was checked: the line names the requests that lapsed.
    EXPECT_EQ(w->LbCheckMsg->text(), QStringLiteral("质检请求撤销, 工号: 1001,1002"));
    EXPECT_EQ(m_log.last(), QStringLiteral("质检请求撤销, 工号: 1001,1002"));
}

TEST_F(QcMessages, ALapseDuringAnEvaluationOnlyStopsTheTimer)
{
    pending(QStringLiteral("1001,1002"));
    answered(1001);
    // The answer has stopped the timer, so it is started again to let a lapse fall into a running
    // evaluation.
    w->TimerRequestEvt->start(); // a further request of an office map
    for (int tick = 0; tick < 61; ++tick)
        w->TimerRequestEvtTimer();
    EXPECT_FALSE(w->TimerRequestEvt->isActive());
    // Outside an evaluation the same lapse empties the list and rewrites the caption; here both
    // must still describe agent 1001.
    EXPECT_EQ(w->SendMsgStaffList, QStringLiteral("1001,1002"));
    EXPECT_EQ(w->RtQcWorkNo, 1001);
    EXPECT_EQ(w->LbCheckMsg->text(), QStringLiteral("正在人工实时质检【1001】"));
}

TEST_F(QcMessages, TheHostsReleaseEventEndsTheEvaluation)
{
    pending(QStringLiteral("1001"));
    answered(1001);
    w->OrvClientReleaseSuccess(m_client.get());
    EXPECT_EQ(w->OnLineEva, 0);
    EXPECT_EQ(w->LbCheckMsg->text(), QStringLiteral("当前未对任何工号进行实时质检"));
    EXPECT_EQ(m_log.last(), QStringLiteral("CCC_ReleaseSuccess OnLineEva: 0")) << "no bare number in the log";
}

TEST_F(QcMessages, TheRequestStateIsSharedWithTheOfficeMapsWhileTheWindowLives)
{
    // The maps reach the window's own state object through a global pointer, not a copy. Closing
    // the window resets the pointer, so code that may run later must expect null.
    ASSERT_EQ(QcRequestState(), &w->QcState());
    EXPECT_EQ(QcRequestState()->TimerRequestEvt, w->TimerRequestEvt);
    EXPECT_EQ(QcRequestState()->LbCheckMsg, w->LbCheckMsg);
    closeWindow();
    EXPECT_EQ(QcRequestState(), nullptr);
}

// The spot check: the host right enables it; message 2025 applies a change; a busy supervisor is told.
TEST_F(MonitorTest, SpotCheckFollowsTheHostRightAndRefusesABusySupervisor)
{
    bool right = true;
    // The answer is set before the window opens, because the window asks for it on opening. The
    // lambda holds a reference to right, so later assignments change what the host replies.
    ON_CALL(*m_backend, queryComponentEnable(QString("actPhoneMonitor"), _))
        .WillByDefault([&right](const QString&, bool& enabled) {
            enabled = right;
            return true;
        });
    TfrmAgentFigure* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->actRandomCheck->isEnabled());
    right = false;
    // A changed right shows in the action only after this call asks the host again.
    w->UpdateRandomCheck();
    EXPECT_FALSE(w->actRandomCheck->isEnabled());
    right = true;
    w->UpdateRandomCheck();
    EXPECT_TRUE(w->actRandomCheck->isEnabled());

    // With a map on display, the refusals below come from the supervisor's state and not from a
    // missing map.
    w->ShowOfficeMap(1);
    ASSERT_NE(w->CurOfficeMap(), nullptr);
    // Either state is enough to refuse: in a call although signed in, or free but not signed in.
    for (const auto& [talking, signedIn] : {std::pair{true, true}, std::pair{false, false}}) {
        m_dialogs->clear();
        EXPECT_CALL(*m_backend, getIsTalking()).WillRepeatedly(Return(talking));
        EXPECT_CALL(*m_backend, getIsSignin()).WillRepeatedly(Return(signedIn));
        EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
        w->actRandomCheck->trigger();
        EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("\n当前坐席不能对其他坐席进行监控")});
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}
