// QC dispatch from the office map: the check before a request, manual and automatic requests,
// withdrawing them, the immediate evaluation and the spot check; one round trip through the
// simulated call centre.

#include "OfficeMapFixture.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/officemap/UnitOfficeMapQc.h"
#include "platform/core/DataPacket.h"
#include "platform/core/VariantArray.h"
#include "sim/servers/SimOrvBackend.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"
#include "tests/support/HeldSimBackend.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gmock/gmock.h>

namespace {

using ::testing::_;
using ::testing::Return;

// Builds the 12-byte message a request is expected to send: sender, receiver and the number 301,
// each as a little-endian 32-bit integer at offsets 0, 4 and 8. For example, request(9001, 1001)
// gives 29 23 00 00, E9 03 00 00, 2D 01 00 00. The conversion keeps the expected bytes the same
// whatever the byte order of the machine.
QByteArray request(qint32 from, qint32 to)
{
    QByteArray m(12, '\0');
    qToLittleEndian(from, m.data());
    qToLittleEndian(to, m.data() + 4);
    qToLittleEndian(qint32(301), m.data() + 8);
    return m;
}

// Builds the array that the faked stored procedure hands back: its name, the supervisor's number,
// a result code, a text, the row count and the rows. The count is taken from the same list as the
// rows, so the two agree in every case built here. An empty list gives count 0 and a row set that
// has its column but no rows.
QVariant procedureResult(const QString& code, const QString& text, const QList<int>& workNos)
{
    platform::DataPacket rows;
    rows.fieldNames = {QStringLiteral("CCSWorkNo")};
    for (int no : workNos)
        rows.rows.append(QVariantList{no});
    return platform::varArrayOf({"ORVSC_P_QC_ONLINEAUTOGETWORKNO", "9001", code, text, int(workNos.size()),
                                 platform::toVariant(rows)});
}

// Joins the office map to a request state whose timer and status line belong to the fixture, so a
// test can read the pending list, the timer and the text directly after a menu action. What the
// map logs and sends is caught in m_log and m_sent instead of reaching a call centre.
class QcDispatchTest : public OfficeMapTest
{
protected:
    void SetUp() override
    {
        OfficeMapTest::SetUp();
        map->UseType = QStringLiteral("0"); // the QC desktop: its QC items are shown
        m_state.TimerRequestEvt = &m_timer;
        m_state.LbCheckMsg = &m_line;
        // The state is installed by address and m_state belongs to this fixture, so TearDown has
        // to take it out again before the fixture is destroyed.
        SetQcRequestState(&m_state);
        m_client = std::make_unique<TOrvClient>();
        context->setOrvClient(m_client.get());
        // 9001 is the supervisor in all these tests. It is the sender in each message, the
        // argument of the stored procedure and the agent whom the spot check must leave out.
        ON_CALL(*m_backend, getWorkerNo()).WillByDefault(Return(QStringLiteral("9001")));
        ON_CALL(*m_backend, writeLog(_, _)).WillByDefault([this](const QString& text, const QString&) {
            m_log << text;
        });
        // Returns true so that each send counts as a success; the order of m_sent is the order of
        // the calls.
        ON_CALL(*m_backend, sendCcsMessage(_, _)).WillByDefault([this](int to, const QByteArray& m) {
            m_sent.append({to, m});
            return true;
        });
    }
    void TearDown() override
    {
        // Both pointers lead to members of this fixture, so they are cleared here, while those
        // members still exist.
        context->setOrvClient(nullptr);
        SetQcRequestState(nullptr);
        OfficeMapTest::TearDown();
    }
    QAction* item(const char* name) const { return map->findChild<QAction*>(QLatin1String(name)); }
    // Stands in for a right click on an agent: the menu's Tag carries the work number, and the
    // action is triggered without opening the menu. The Tag has to be set first, because the
    // action takes its target from it.
    void requestFor(quint16 workNo)
    {
        map->popAgent()->setProperty("Tag", int(workNo));
        item("itemAll")->trigger();
    }
    // Agents signed in at seats of office 1 (10.0.1.x) and of office 2 (10.0.2.x).
    void seatAgents(const QList<quint16>& here, const QList<quint16>& elsewhere, quint16 status = 1)
    {
        std::vector<std::pair<quint32, TAgentStatusRec>> pass;
        int n = 0;
        for (quint16 no : here) {
            ++n;
            store.AddSeat(MakeSeat(1, Ip(10, 0, 1, n), 10 * n, 10));
            pass.push_back({Ip(10, 0, 1, n), MakeRecord(no, status)});
        }
        for (quint16 no : elsewhere) {
            ++n;
            store.AddSeat(MakeSeat(2, Ip(10, 0, 2, n), 10 * n, 10));
            pass.push_back({Ip(10, 0, 2, n), MakeRecord(no, status)});
        }
        // Merges both offices into a single pass in ascending order of work number, whatever order
        // the two lists had.
        std::sort(pass.begin(), pass.end(),
                  [](const auto& a, const auto& b) { return a.second.workNo() < b.second.workNo(); });
        deliver(pass);
        // Only office 1 is loaded. Agents of office 2 are in the delivered status data but not on
        // the map, which is the difference the duty check depends on.
        map->LoadOffice(office(1));
    }
    QList<int> sentTo() const
    {
        QList<int> to;
        for (const auto& [no, m] : m_sent)
            to << no;
        return to;
    }

    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    std::unique_ptr<TOrvClient> m_client;
    TQcRequestState m_state;
    QTimer m_timer;
    QLabel m_line;
    QStringList m_log;
    QList<std::pair<int, QByteArray>> m_sent;
};

TEST_F(QcDispatchTest, AManualRequestSendsTheMessageAndStartsTheTimer)
{
    // Starts at a value other than 0, so that the 0 expected below proves that the request
    // restarts the wait.
    m_state.FRequestWait = 33;
    requestFor(1001);
    requestFor(1002);
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_EQ(m_sent[0], std::make_pair(1001, request(9001, 1001)));
    EXPECT_EQ(m_sent[1].second.size(), 12);
    EXPECT_EQ(m_state.SendMsgStaffList, QStringLiteral("1001,1002"));
    // A manual request records type 1; the automatic dispatch further down records 0.
    EXPECT_EQ(m_state.FEvaType, QStringLiteral("1"));
    EXPECT_EQ(m_state.FRequestWait, 0);
    EXPECT_TRUE(m_timer.isActive());
    EXPECT_EQ(m_line.text(), QStringLiteral("完整监听,请求质检工号: 1001,1002"));
    EXPECT_EQ(m_log.last(), m_line.text());
}

TEST_F(QcDispatchTest, CancelDropsTheNewestRequestThenStopsTheTimer)
{
    requestFor(1001);
    requestFor(1002);
    // Takes 1002, the last number added, off the list. One request is still pending, so the timer
    // has to go on.
    item("pmiCancel")->trigger();
    EXPECT_EQ(m_state.SendMsgStaffList, QStringLiteral("1001"));
    EXPECT_TRUE(m_timer.isActive());
    EXPECT_EQ(m_line.text(), QStringLiteral("完整监听,请求质检工号: 1001"));
    // Another menu item with the same effect: it withdraws 1001, and with the list now empty the
    // timer stops.
    item("pmiCancelManual_old")->trigger();
    EXPECT_EQ(m_state.SendMsgStaffList, QString());
    EXPECT_FALSE(m_timer.isActive());
    // The line names the request withdrawn last rather than an empty list.
    EXPECT_EQ(m_line.text(), QStringLiteral("质检请求撤销, 工号: 1001"));
    item("pmiCancel")->trigger();
    EXPECT_EQ(m_line.text(), QStringLiteral("没有待撤销的质检请求"));
    // The two messages counted here are those of the requests at the start; three withdrawals have
    // added none.
    EXPECT_EQ(m_sent.size(), 2) << "withdrawing sends nothing";
}

TEST_F(QcDispatchTest, TenPendingRequestsRefuseAnotherUntilAllAreWithdrawn)
{
    // Fills the list up to its limit: 1001 to 1010 are ten numbers, all of which are accepted.
    for (quint16 no = 1001; no <= 1010; ++no)
        requestFor(no);
    ASSERT_EQ(QcStaffCount(m_state.SendMsgStaffList), 10);
    // Forgets the first ten messages, so that an empty m_sent below speaks for the eleventh
    // request alone.
    m_sent.clear();
    m_dialogs->clear();
    requestFor(1011);
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("已向【") + m_state.SendMsgStaffList +
                                              QStringLiteral("】发送了质检请求，60秒后撤销该请求")});
    // Copied before the withdrawal, which empties the list; the status line must still name all
    // ten numbers afterwards.
    const QString pending = m_state.SendMsgStaffList;
    item("pmiCancelAll")->trigger();
    EXPECT_FALSE(m_timer.isActive());
    EXPECT_EQ(m_line.text(), QStringLiteral("质检请求撤销, 工号: ") + pending);
    // The number refused before is accepted now, and the list starts afresh with it alone.
    requestFor(1011);
    EXPECT_EQ(sentTo(), QList<int>{1011});
    EXPECT_EQ(m_state.SendMsgStaffList, QStringLiteral("1011"));
}

TEST_F(QcDispatchTest, NoRequestWhileTheSupervisorTalksOrWithoutStatusData)
{
    EXPECT_CALL(*m_backend, getIsTalking()).WillRepeatedly(Return(true));
    requestFor(1001);
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("当前有来话，不能发送质检请求")});
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    m_dialogs->clear();
    // The talking expectation has just been cleared, so what holds back this second request is the
    // lack of status data. It ends silently, without even a dialog.
    map->RefreshData = nullptr;
    requestFor(1001);
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_EQ(m_state.SendMsgStaffList, QString());
}

TEST_F(QcDispatchTest, AnEvaluationInProgressIsNamedButDoesNotStopTheRequest)
{
    // The number in the dialog comes from RtQcWorkNo, the agent being listened to, and not from
    // the agent now requested.
    m_state.OnLineEva = 1;
    m_state.RtQcWorkNo = 1005;
    requestFor(1001);
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("当前正在质检监听工号【1005】")});
    EXPECT_EQ(sentTo(), QList<int>{1001});
}

TEST_F(QcDispatchTest, AutomaticDispatchSendsTenRequestsToAgentsOnDutyHereInRowOrder)
{
    // Twelve agents are two more than one dispatch sends to, so the cut after ten shows.
    QList<quint16> here;
    for (quint16 no = 2001; no <= 2012; ++no)
        here << no;
    seatAgents(here, {3001, 3002});
    // Rows: agents of another office first, then the twelve of this one in reverse order.
    QList<int> rows = {3001, 3002, 4444};
    for (int i = here.size() - 1; i >= 0; --i)
        rows << here[i];
    EXPECT_CALL(*m_backend, storeProcedure(QString("ORVSC_P_QC_ONLINEAUTOGETWORKNO"), QString("9001"), _))
        .WillOnce([&](const QString&, const QString&, QVariant& out) {
            out = procedureResult("0", "成功", rows);
            return true;
        });
    // A manual request is left pending on purpose. The dispatch replaces the list instead of
    // adding to it, so 1001 is gone from the result below.
    m_state.SendMsgStaffList = QStringLiteral("1001");
    // The map menu rules on the item when it opens: bit 20 of the call type turns it off.
    EXPECT_CALL(*m_backend, getCallType()).WillOnce(Return(0x00100000)).WillOnce(Return(0));
    // Each opening of the menu asks for the call type once: the first answer has bit 20 set and
    // disables the item, the second is 0 and enables it again.
    Q_EMIT map->PmAutoQE()->aboutToShow();
    EXPECT_FALSE(item("pmiAutoEva")->isEnabled());
    Q_EMIT map->PmAutoQE()->aboutToShow();
    ASSERT_TRUE(item("pmiAutoEva")->isEnabled());
    item("pmiAutoEva")->trigger();
    // Ten numbers from 2012 down to 2003, in the order of the rows; 2002 and 2001 fall beyond the
    // limit. Sorting by work number would have picked 2001 to 2010 instead.
    EXPECT_EQ(sentTo(), QList<int>({2012, 2011, 2010, 2009, 2008, 2007, 2006, 2005, 2004, 2003}));
    EXPECT_EQ(m_state.SendMsgStaffList, QStringLiteral("2012,2011,2010,2009,2008,2007,2006,2005,2004,2003"));
    EXPECT_EQ(m_state.FEvaType, QStringLiteral("0"));
    EXPECT_TRUE(m_timer.isActive());
    EXPECT_EQ(m_line.text(), QStringLiteral("自动质检,请求质检工号: ") + m_state.SendMsgStaffList);
}

TEST_F(QcDispatchTest, AutomaticDispatchFailuresTellWhyAndSendNothing)
{
    // 2001 is on duty in the loaded office and 3001 in the other one; the cases below rely on this
    // difference.
    seatAgents({2001}, {3001});
    // Each case fails one stage later than the one before: the call itself, the result code, an
    // empty row set, and rows without an agent on duty here. The second case returns 2001, who
    // would qualify, so only its code 1 can be what stops the dispatch. In the last, 3001 sits in
    // the other office and 5555 is unknown.
    const struct
    {
        bool called;
        QVariant result;
        testsupport::DialogRecorder::Kind kind;
        QString text;
    } cases[] = {
        {false, {}, testsupport::DialogRecorder::Kind::Error, QStringLiteral("接口调用失败！")},
        {true, procedureResult("1", "质检员工号无效", {2001}), testsupport::DialogRecorder::Kind::Info,
         QStringLiteral("质检员工号无效")},
        {true, procedureResult("0", "成功", {}), testsupport::DialogRecorder::Kind::Info,
         QStringLiteral("没有符合条件的工号")},
        {true, procedureResult("0", "成功", {3001, 5555}), testsupport::DialogRecorder::Kind::Info,
         QStringLiteral("当前场所没有正在当班、需要您执行实时自动分派质检的工号！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        m_dialogs->clear();
        // Set anew for each case and verified at the end of the loop body; otherwise a used-up
        // WillOnce would reach into the next case.
        EXPECT_CALL(*m_backend, storeProcedure(_, _, _))
            .WillOnce([&c](const QString&, const QString&, QVariant& out) {
                out = c.result;
                return c.called;
            });
        map->pmiAutoEvaClick();
        ASSERT_EQ(m_dialogs->entries().size(), 1);
        EXPECT_EQ(m_dialogs->entries()[0].kind, c.kind);
        EXPECT_EQ(m_dialogs->entries()[0].text, c.text);
        EXPECT_TRUE(m_sent.isEmpty());
        EXPECT_EQ(m_state.SendMsgStaffList, QString());
        EXPECT_FALSE(m_timer.isActive());
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}

TEST_F(QcDispatchTest, AnAgentSignedOutHereIsNotOnDuty)
{
    seatAgents({2001}, {}, 0);
    EXPECT_FALSE(map->IsOnDutyHere(2001));
    // The same agent is delivered again with status 5, which counts as on duty just as status 1
    // does in the other tests.
    seatAgents({2001}, {}, 5);
    EXPECT_TRUE(map->IsOnDutyHere(2001));
    EXPECT_FALSE(map->IsOnDutyHere(2002)) << "not monitored at all";
}

TEST_F(QcDispatchTest, ImmediateEvaluationNeedsTheCallsSerialNumber)
{
    map->popAgent()->setProperty("Tag", 1001);
    // Without a serial number the library must not be called at all, not even with an empty value.
    EXPECT_CALL(*m_backend, callDll(_, _, _, _)).Times(0);
    map->itemImmClick();
    EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral("没有录音流水号")});
    EXPECT_EQ(m_log, QStringList{QStringLiteral("没有录音流水号")});
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    // From here on the host knows the current call, so the second click gets past the check that
    // stopped the first.
    EXPECT_CALL(*m_backend, getCallingInfo(_)).WillRepeatedly([](TCallingInfo& info) {
        info.setSerialNo(QStringLiteral("202405061030150001"));
        return true;
    });
    QVariant params;
    EXPECT_CALL(*m_backend, callDll(QString("Gradewell.dll"), _, _, true))
        .WillOnce([&params](const QString&, const QVariant& in, QVariant& out, bool) {
            // Kept for the comparison after the click. The false returned below makes the call
            // fail, which leads to the log line checked at the end.
            params = in;
            EXPECT_EQ(out.toList().size(), 2);
            return false;
        });
    map->itemImmClick();
    // Ten values in a fixed order: the serial number is at index 6 and the agent's number at index
    // 7, the positions the round trip below reads too.
    EXPECT_EQ(params.toList(), platform::varArrayOf({"4", "人工实时考评", 0, "0", "1", "0",
                                                     "202405061030150001", "1001", "", "0"})
                                   .toList());
    EXPECT_EQ(m_log.last(),
              QStringLiteral("载入动态库失败,动态库: Gradewell.dll录音流水号: 202405061030150001"));
}

TEST_F(QcDispatchTest, SpotCheckPicksOnlySignedInOtherAgentsNotStudying)
{
    // Only 1003 qualifies: 1001 has status 0 and is signed out, 1002 has status 9, and 9001 is the
    // supervisor.
    std::vector<std::pair<quint32, TAgentStatusRec>> pass = {{Ip(10, 0, 0, 1), MakeRecord(1001, 0)},
                                                             {Ip(10, 0, 0, 2), MakeRecord(1002, 9)},
                                                             {Ip(10, 0, 0, 3), MakeRecord(1003, 5)},
                                                             {Ip(10, 0, 0, 4), MakeRecord(9001, 1)}};
    for (int i = 1; i <= 4; ++i)
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, i), 40 * i, 40));
    deliver(pass);
    map->LoadOffice(office(1));
    // The choice is random, so it is repeated. If one wrong agent were as likely as 1003, twenty
    // draws would miss it about once in a million runs; a call for another number fails the test
    // at once.
    EXPECT_CALL(*m_backend, monitorPhone(1003)).Times(20).WillRepeatedly(Return(true));
    QString message;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(map->RandomCheck(message));
    EXPECT_EQ(map->SelectedAgent()->Status().workNo(), 1003);
    EXPECT_EQ(m_line.text(), QStringLiteral("监听,被质检工号: 1003"));
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    // The same candidate is found, but the host refuses to listen, so the message names the agent.
    EXPECT_CALL(*m_backend, monitorPhone(1003)).WillOnce(Return(false));
    EXPECT_FALSE(map->RandomCheck(message));
    EXPECT_EQ(message, QStringLiteral("对【1003】进行随机抽查失败"));

    // Index 2 is agent 1003, the only candidate. Once he is signed out nobody is left, and the
    // message differs from that of a refused call.
    pass[2].second.setStatus(0);
    deliver(pass);
    map->RefreshOffice();
    EXPECT_FALSE(map->RandomCheck(message));
    EXPECT_EQ(message, QStringLiteral("没有空闲坐席"));
}

// request -> the agent's desktop answers -> the monitor window listens and opens the evaluation.
TEST(QcRoundTrip, ARequestThroughTheSimulatedCentreStartsTheEvaluation)
{
    // Declared first and so destroyed last, after the backend variable that was given a database
    // in this directory.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto clock = testsupport::heldClock(QDate(2024, 5, 6));
    auto backend = testsupport::heldSimBackend(dir.filePath(QStringLiteral("centre.db")), clock);
    ASSERT_TRUE(backend->isReady()) << backend->lastError().toStdString();
    host::setOrvBackend(backend);
    // One step moves the clock by 1000 and then lets the centre catch up. The clock has to go
    // first, because the centre works from it.
    auto step = [&] {
        clock->advance(1000);
        backend->advance();
    };
    for (int i = 0; i < 600; ++i) // the morning's calls come in
        step();

    testsupport::ScopedDialogRecorder dialogs;
    TOrvClient client;
    const auto context = std::make_shared<host::MonvistaContext>();
    context->setOrvClient(&client);
    TfrmAgentFigure monitor(nullptr, context);
    context->setMonitorWindow(&monitor);
    // The link that closes the circle: an agent's answer reaches the client as a message, and the
    // monitor window acts on it.
    QObject::connect(&client, &TOrvClient::OnReceiveMessage, &monitor,
                     &TfrmAgentFigure::OrvClientReceiveMessage);
    TConfigFile store;
    SetConfigFile(&store);
    TRefresh refresh;
    {
        TfrmOfficeMap map(nullptr, context.get());
        map.RefreshData = &refresh;
        QAction* manual = map.findChild<QAction*>(QStringLiteral("itemAll"));
        ASSERT_NE(manual, nullptr);
        bool started = false;
        // A desktop may leave a request unanswered, so up to ten agents are tried before the test
        // gives up.
        for (int attempt = 0; attempt < 10 && !started; ++attempt) {
            // Takes the first agent who is on an inbound call and not already in a quality check.
            // The model is read inside withModel, and 0 says that nobody fits.
            const quint16 target = backend->withModel([](sim::CallCentreModel& m) -> quint16 {
                for (int i = 0; i < m.agentCount(); ++i)
                    if (m.agent(i).status == sim::StatusTalking &&
                        m.agent(i).call == sim::CallKind::Inbound && m.agent(i).qc == sim::QcState::None)
                        return m.topology().agents[i].workNo;
                return 0;
            });
            ASSERT_NE(target, 0);
            map.popAgent()->setProperty("Tag", int(target));
            manual->trigger();
            // The list holds this target alone, which also shows that a request lapsed in an
            // earlier attempt has left it.
            ASSERT_EQ(monitor.SendMsgStaffList, QString::number(target));
            // The timer's handler is called by hand once per step, so the wait keeps pace with the
            // clock of the simulation. 61 rounds are one more than the 60 seconds after which a
            // request is withdrawn; an answer ends the loop sooner by stopping the timer.
            for (int t = 0; t < 61 && monitor.TimerRequestEvt->isActive(); ++t) {
                step();
                monitor.TimerRequestEvtTimer();
            }
            started = monitor.OnLineEva == 1;
            if (!started) // this desktop never answered: the request lapsed
                continue;
            EXPECT_EQ(monitor.RtQcWorkNo, target);
            EXPECT_TRUE(backend->getIsTalking()) << "the supervisor listens";
            const QList<sim::DllCall> calls = backend->dllCalls();
            // One call over all attempts: requests that lapsed opened no evaluation.
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].library, QStringLiteral("Gradewell.dll"));
            EXPECT_EQ(calls[0].in.toList().value(6).toString(), monitor.SerialNo);
            EXPECT_EQ(monitor.SerialNo.size(), 18);
            EXPECT_EQ(calls[0].in.toList().value(7).toString(), QString::number(target));
        }
        EXPECT_TRUE(started);
    }
    // The objects registered here are locals of this test, so each registration is undone before
    // they are destroyed.
    SetConfigFile(nullptr);
    context->setMonitorWindow(nullptr);
    context->setOrvClient(nullptr);
    host::setOrvBackend(nullptr);
}

} // namespace
