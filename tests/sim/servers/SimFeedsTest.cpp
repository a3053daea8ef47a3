/*
 * Checks what a simulated call centre sends to desktops: agent notifications and break requests as
 * multicast datagrams, waiting figures through the queue port, and the parameters that desktops
 * read. The fixture tests start a centre, receive with the client components and compare the
 * arrivals with the centre's model. The plain tests need no network: they step a model themselves
 * and pass the datagrams of SimNotifier or SimAuxDesk straight to the monitor or the decoder. Two
 * clocks matter: simulated time makes the centre send, and real time in the Qt event loop lets the
 * datagrams arrive, so tests first advance and then wait.
 */
#include "monvista_cti/multicast/cMonitorClass.h"
#include "platform/controls/OcxMain.h"
#include "platform/controls/VantrelQueue.h"
#include "platform/core/Ansi.h"
#include "platform/core/DataPacket.h"
#include "platform/multicast/MulticastSender.h"
#include "platform/multicast/NotifyObject.h"
#include "platform/sql/AdoConnection.h"
#include "sim/servers/SimDatagrams.h"
#include "sim/servers/SimQueueFeed.h"
#include "tests/sim/servers/SimCentreFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace sim;

namespace {

// Multicast addresses from the range for local use, one for each feed; the tests also take
// separate ports through multicastPort().
const QString kNotifyGroup = QStringLiteral("239.255.42.61");
const QString kAuxGroup = QStringLiteral("239.255.42.62");

// One ChangeAgentID signal, kept for later searching. SetUp fills it by position, so the order of
// the fields must match the braces there.
struct ChangeSeen
{
    QString agentId, extension, ani, dnis;
    qint16 reportId;
};
// Five of the seven values of RecordAgentID, also filled by position. The flag is "1" when a
// recording starts and "0" when it ends.
struct RecordSeen
{
    QString agentId, flag, channel, dn, guid;
};

// The notifications as the CTI monitor component receives them, over real loopback multicast.
class NotificationTest : public SimCentreTest
{
protected:
    void SetUp() override
    {
        SimCallCentreOptions o = baseOptions();
        o.notifyGroup = kNotifyGroup;
        o.notifyPort = multicastPort(0);
        start(o);
        // Set before InitMultiCastAgent, which reports a failure through this callback; the flag
        // turns it into something the test can assert on.
        m_monitor.setMessageBox([this](int) { m_initFailed = true; });
        // Both signals are connected before the monitor joins the group, so nothing it receives
        // goes unrecorded.
        QObject::connect(&m_monitor, &cMonitorClass::ChangeAgentID, &m_monitor,
                         [this](const QString& id, const QString& ext, const QString& ani,
                                const QString& dnis, qint16 report) {
                             m_changes.append({id, ext, ani, dnis, report});
                         });
        QObject::connect(&m_monitor, &cMonitorClass::RecordAgentID, &m_monitor,
                         [this](const QString& id, const QString& flag, const QString& channel,
                                const QString& dn, const QString&, const QString&, const QString& guid) {
                             m_records.append({id, flag, channel, dn, guid});
                         });
        m_monitor.InitMultiCastAgent(kNotifyGroup, o.notifyPort);
        ASSERT_FALSE(m_initFailed);
        // Without this second, a test's own change would be part of the first picture and not go
        // out as a change.
        seconds(1); // the first pass only takes the picture
    }

    // Runs the event loop for up to three real seconds, because the signals are delivered there.
    // Changes that arrived before the call count as well, and of several matches the latest is
    // returned. The result is empty on a time-out, so callers check it before use.
    std::optional<ChangeSeen> waitForChange(const QString& agentId, qint16 report)
    {
        std::optional<ChangeSeen> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const ChangeSeen& c : m_changes) {
                    if (c.agentId == agentId && c.reportId == report)
                        found = c;
                }
                return found.has_value();
            },
            3000);
        return found;
    }

    cMonitorClass m_monitor;
    bool m_initFailed = false;
    QList<ChangeSeen> m_changes;
    QList<RecordSeen> m_records;
};

// On the thread that made the centre (in-process hosts) and on a stepping thread of its own (a
// centre serving desktops).
class NotificationThreadsTest : public NotificationTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The constructor runs before SetUp, which already starts the centre, so the choice of thread
    // is made in time.
    NotificationThreadsTest() { m_stepThread = GetParam(); }
};
// Names the two variants in the test's name, where gtest would otherwise put 0 and 1.
INSTANTIATE_TEST_SUITE_P(Stepping, NotificationThreadsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnThread" : "MakersThread"; });

TEST_P(NotificationThreadsTest, AnAgentsChangeArrivesAsKind12)
{
    const quint16 idle = findAgent([](const AgentState& a) { return a.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    ASSERT_TRUE(model([&](CallCentreModel& m) { return m.forceBusy(idle); }));
    // One simulated second makes the centre compare the model with its last picture and send the
    // difference; waitForChange then gives the datagram real time to arrive.
    seconds(1);
    const auto change = waitForChange(QString::number(idle), StatusBusy);
    ASSERT_TRUE(change) << "no busy notification of agent " << idle;
    EXPECT_EQ(change->extension, extensionOf(idle));
    EXPECT_TRUE(change->ani.isEmpty() && change->dnis.isEmpty()) << "a busy agent has no call";
    EXPECT_GT(m_centre->notificationsSent(), 0);
}

TEST_F(NotificationTest, CallsCarryNumbersAndRecordingsStartAndEnd)
{
    const quint16 agent = findAgent(
        [](const AgentState& a) { return a.status == StatusTalking && a.call == CallKind::Inbound; });
    ASSERT_NE(agent, 0);
    // Read before the takeover, while the agent still has the call. The GUID expected for the
    // ended recording is derived from this serial.
    const QString serial = model([&](CallCentreModel& m) { return m.agent(m.agentIndexOf(agent)).serial; });
    // Taking the call away sends the agent into wrap-up and ends its recording, so one action
    // yields both notifications checked below.
    ASSERT_TRUE(model([&](CallCentreModel& m) { return m.takeOverCall(agent); }));
    seconds(1);
    const QString id = QString::number(agent);
    ASSERT_TRUE(waitForChange(id, StatusWrapUp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_records.isEmpty(); }, 3000));
    // A reference into the list, so it must not be used after m_records is cleared further down.
    const RecordSeen& ended = m_records.first();
    EXPECT_EQ(ended.agentId, id);
    EXPECT_EQ(ended.flag, "0");
    EXPECT_EQ(ended.dn, extensionOf(agent));
    EXPECT_EQ(ended.guid, SimNotifier::recordGuid(serial));
    // The usual text form of a GUID without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(ended.guid.size(), 36);

    // Within a few simulated minutes some inbound call starts: a ringing notification with the
    // caller and the hotline, then a recording that starts.
    m_changes.clear();
    m_records.clear();
    for (int i = 0; i < 120; ++i) {
        seconds(1);
        // Events are handled after every simulated second, so the datagrams of two minutes do not
        // pile up in the socket's receive buffer, which discards what does not fit.
        QCoreApplication::processEvents();
    }
    // Real time for the datagrams of the last step to come in.
    QTest::qWait(100);
    const auto ringing = std::find_if(m_changes.begin(), m_changes.end(),
                                      [](const ChangeSeen& c) { return c.reportId == StatusReserved; });
    // The search gives end() when no agent rang, so this must stand before the iterator is used.
    ASSERT_NE(ringing, m_changes.end());
    EXPECT_TRUE(ringing->dnis == "6581" || ringing->dnis == "6582") << ringing->dnis.toStdString();
    EXPECT_TRUE(ringing->ani.startsWith("13") && ringing->ani.size() == 11) << ringing->ani.toStdString();
    const auto started =
        std::find_if(m_records.begin(), m_records.end(), [](const RecordSeen& r) { return r.flag == "1"; });
    ASSERT_NE(started, m_records.end());
    EXPECT_EQ(started->guid.size(), 36);
}

// Leave statuses that run over their limit are reported once each, as kind 49.
TEST(SimNotifier, LeaveRunningOverIsReportedOnce)
{
    SimConfig config;
    // A fixed seed and a fixed start let the same hour play out on each run.
    config.seed = 7;
    const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
    CallCentreModel model(config, start);
    SimNotifier notifier;
    notifier.setAnnounceCycleMs(0); // the hour's state announcements would only slow this down
    cMonitorClass monitor;
    QList<QPair<QString, qint32>> timeouts;
    QObject::connect(&monitor, &cMonitorClass::AgentStatusTimeout, &monitor,
                     [&](const QString& id, qint32 status) {
                         timeouts.append({id, status});
                     });
    // The first scan only sets the picture that later scans compare with, so its result is
    // dropped.
    notifier.scan(model, QDateTime::fromMSecsSinceEpoch(start));
    for (int s = 0; s < 3600; ++s) {
        model.step();
        // The time comes from the model and not from the machine, so an hour passes as fast as the
        // steps can be computed. The monitor gets each datagram directly, as if it had come from
        // the network.
        for (const QByteArray& d : notifier.scan(model, QDateTime::fromMSecsSinceEpoch(model.nowMs())))
            monitor.handleDatagram(d, QStringLiteral("127.0.0.1"));
    }
    ASSERT_FALSE(timeouts.isEmpty()) << "an hour of 300 agents has some over-long break";
    QSet<QString> seen;
    for (const auto& [id, status] : timeouts) {
        EXPECT_TRUE(status == StatusResting || status == StatusStudying || status == StatusAdjusting)
            << status;
        // The agent ID arrives as text; an index below 0 would mean a report about an agent the
        // model does not have.
        const int i = model.agentIndexOf(quint16(id.toUInt()));
        ASSERT_GE(i, 0) << id.toStdString();
    }
    // One report per leave period: no more reports than leave periods that ran over.
    const int overLeave = [&] {
        int n = 0;
        for (int i = 0; i < model.agentCount(); ++i)
            n += model.agent(i).counters.overLeave;
        return n;
    }();
    // A report goes out while the agent is still on leave, so leave that is over its limit when
    // the hour ends is added to the periods already counted. With 4 counted and 1 still running
    // over, 5 reports pass and a sixth fails.
    int stillOver = 0;
    for (int i = 0; i < model.agentCount(); ++i) {
        // A status without a limit gives 0. Without the test for limit > 0, agents at work would
        // count as over their leave; an agent exactly at the limit does not count yet.
        const quint32 limit = CallCentreModel::leaveLimitSeconds(model.agent(i).status);
        stillOver += limit > 0 && model.secondsInStatus(i) > limit ? 1 : 0;
    }
    EXPECT_LE(timeouts.size(), overLeave + stillOver);
}

// Beside the changes, every signed-in agent's state goes out once per cycle, spread over it.
TEST(SimNotifier, EverySignedInAgentIsAnnouncedOncePerCycle)
{
    SimConfig config;
    config.seed = 3;
    const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
    CallCentreModel model(config, start);
    SimNotifier notifier;
    // Twelve scans of 250 ms make one cycle of 3000 ms, the base of the numbers below.
    notifier.setAnnounceCycleMs(3000);
    cMonitorClass monitor;
    QHash<QString, int> announced;
    QHash<QString, qint16> reported;
    QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &monitor,
                     [&](const QString& id, const QString&, const QString&, const QString&, qint16 report) {
                         ++announced[id];
                         reported[id] = report;
                     });
    QHash<QString, quint16> signedIn;
    for (int i = 0; i < model.agentCount(); ++i) {
        // Keyed by the agent's number as text, the form in which the signal delivers it, so the
        // two tables can be compared directly.
        if (model.agent(i).status != StatusNotSignedIn)
            signedIn.insert(QString::number(model.topology().agents[i].workNo), model.agent(i).status);
    }
    ASSERT_FALSE(signedIn.isEmpty());
    ASSERT_LT(signedIn.size(), model.agentCount()) << "the case needs some agent signed out";
    qsizetype largestScan = 0;
    // The model stands still: whatever arrives is an announcement.
    for (int step = 0; step <= 24; ++step) {
        // Only the time handed to the notifier moves, 250 ms a step. Steps 0 to 24 cover 6000 ms,
        // which is two full cycles.
        const auto datagrams = notifier.scan(model, QDateTime::fromMSecsSinceEpoch(start + step * 250));
        largestScan = qMax(largestScan, datagrams.size());
        for (const QByteArray& d : datagrams)
            monitor.handleDatagram(d, QStringLiteral("127.0.0.1"));
        // Twelve steps of 250 ms are 3000 ms, so each signed-in agent must have been heard exactly
        // once. The equal sizes show that none was left out, the loop that none came twice.
        if (step == 12) {
            EXPECT_EQ(announced.size(), signedIn.size()) << "after one cycle";
            for (auto it = announced.begin(); it != announced.end(); ++it)
                EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        }
    }
    EXPECT_EQ(announced.size(), signedIn.size());
    for (auto it = signedIn.begin(); it != signedIn.end(); ++it) {
        // An agent that was not announced at all reads as 0 here and fails like one announced too
        // often.
        EXPECT_EQ(announced.value(it.key()), 2) << it.key().toStdString();
        EXPECT_EQ(reported.value(it.key()), qint16(it.value())) << it.key().toStdString();
    }
    // A cycle has 12 scans, so one may carry a twelfth of the agents, plus one for the remainder:
    // for 300 agents 300 / 12 + 1 = 26. Sending everything in one burst would pass the counts
    // above but fail here.
    EXPECT_LE(largestScan, model.agentCount() / 12 + 1) << "announcements come in even slices";
}

// The CTI agent grid on the simulated centre: within 5 seconds every signed-in agent's row shows
// the agent's state by name, also for agents whose state has not changed since the start.
TEST_F(SimCentreTest, EverySignedInAgentsRowShowsItsStateWithinFiveSeconds)
{
    SimCallCentreOptions o = baseOptions();
    o.notifyGroup = kNotifyGroup;
    o.notifyPort = multicastPort(2);
    start(o);
    platform::AdoConnection db;
    // The grid works on the same database as the centre, so its rows and the model speak of the
    // same agents.
    ASSERT_TRUE(db.Open(o.backend.dbUrl)) << db.LastError().toStdString();
    platform::OcxMain grid;
    ASSERT_EQ(grid.StartMonitor(&db, QStringLiteral("S1")), 1) << grid.lastError().toStdString();
    cMonitorClass monitor;
    bool initFailed = false;
    monitor.setMessageBox([&](int) { initFailed = true; });
    // The signal and ChangeAgent take their values in different orders, so they are matched here
    // one by one.
    QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &grid,
                     [&](const QString& id, const QString& ext, const QString& ani, const QString& dnis,
                         qint16 report) { grid.ChangeAgent(ext, ani, report, id, QString(), dnis); });
    monitor.InitMultiCastAgent(kNotifyGroup, o.notifyPort);
    ASSERT_FALSE(initFailed);

    // Twenty steps of 250 ms are the five seconds allowed. The clock moves before advance(), which
    // works through the time gained, and processEvents() hands the arrivals to the grid.
    for (int step = 0; step < 20; ++step) {
        m_clock->advance(250);
        m_centre->advance();
        QCoreApplication::processEvents();
    }
    const QHash<int, QString> names = platform::OcxMain::defaultReportNames();
    QStringList wrong;
    const auto check = [&] {
        // Emptied at each attempt, so a failure lists the rows that were wrong at the last look
        // and not those that have caught up since.
        wrong.clear();
        model([&](CallCentreModel& m) {
            for (int i = 0; i < m.agentCount(); ++i) {
                const quint16 status = m.agent(i).status;
                if (status == StatusNotSignedIn)
                    continue;
                // An agent without a row gives a negative number. The text "no row" then stands in
                // for the cell, matches no status name and appears in the failure message.
                const int row = grid.rowOfExtension(m.topology().agents[i].extension);
                const QString shown =
                    row < 0 ? QStringLiteral("no row") : grid.cellText(row, platform::OcxMain::ColStatus);
                if (shown != names.value(status))
                    wrong << m.topology().agents[i].extension + QLatin1Char(':') + shown;
            }
        });
        return wrong.isEmpty();
    };
    // The simulated clock stands still now; the three real seconds only let datagrams already sent
    // arrive.
    EXPECT_TRUE(QTest::qWaitFor(check, 3000))
        << wrong.size() << " rows wrong, first " << wrong.mid(0, 5).join(QLatin1Char(' ')).toStdString();
}

// A supervisor's desk on the break group: hears requests and time-outs, sends answers.
class BreakRequestTest : public SimCentreTest
{
protected:
    // Called by each test as its first step and not from SetUp, because the tests differ in
    // whether a second supervisor answers. The centre, the receiver and the sender are not ready
    // before it.
    void startWith(bool secondSupervisor)
    {
        SimCallCentreOptions o = baseOptions();
        o.auxGroup = kAuxGroup;
        o.auxPort = multicastPort(1);
        o.aux.requestsPerAgentHour = 0; // only the requests the test asks for
        o.aux.secondSupervisor = secondSupervisor;
        // With equal bounds the delay is always 5 seconds, so a test knows how long to advance; a
        // share of 1.0 makes each of these answers an approval.
        o.aux.answerDelayMinSec = o.aux.answerDelayMaxSec = 5;
        o.aux.allowedShare = 1.0;
        start(o);
        // Chosen before StartReceive, so that the group is joined on the loopback interface.
        m_receiver.setInterfaceAddress(QHostAddress::LocalHost);
        QObject::connect(&m_receiver, &platform::NotifyObject::OnDataArrive, &m_receiver,
                         [this](const QByteArray& d) { m_heard.append(d); });
        ASSERT_TRUE(m_receiver.StartReceive(kAuxGroup, o.auxPort, 0)) << m_receiver.lastError().toStdString();
        ASSERT_TRUE(m_sender.StartSend(kAuxGroup, o.auxPort, 0)) << m_sender.lastError().toStdString();
        // A multicast datagram with a time to live of 0 does not leave the machine.
        ASSERT_EQ(m_sender.timeToLive(), 0);
    }

    // Looks through everything heard so far for up to three real seconds and returns the latest
    // datagram of the kind, or an empty array. The kind is a little-endian 16-bit number at offset
    // 6; shorter datagrams are skipped so that the read stays within the data.
    QByteArray waitForKind(quint16 kind)
    {
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QByteArray& d : m_heard) {
                    if (d.size() >= 8 && qFromLittleEndian<quint16>(d.constData() + 6) == kind)
                        found = d;
                }
                return !found.isEmpty();
            },
            3000);
        return found;
    }

    // Reads a text field of fixed width, counted in bytes. The slice must lie within the datagram:
    // offset + width may not exceed its size.
    static QString field(const QByteArray& d, int offset, int width)
    {
        return platform::Ansi::readField(QByteArrayView(d).sliced(offset, width));
    }

    // The answer as the break window builds it.
    void answer(const QByteArray& request, bool allowed)
    {
        // The answer has one byte more than the request, 847 against 846: the decision at offset
        // 18. The fields after it therefore move by one, from 18, 34, 40, 56 and 72 in the request
        // to 19, 35, 41, 57 and 73 here.
        m_sender.NewMessage(847);
        // 0xABCD is too large for a signed 16-bit number and becomes -21555; the two bytes sent
        // are the same.
        m_sender.PutInteger(qint16(0xABCD), 0);
        // The length in the header has to agree with the size given to NewMessage.
        m_sender.PutLong(847, 2);
        m_sender.PutInteger(65, 6);
        m_sender.PutDouble(datagram::oleDate(QDateTime::currentDateTime()), 8);
        m_sender.PutInteger(3, 16);
        m_sender.PutByte(allowed ? 1 : 0, 18);
        m_sender.PutText(field(request, 18, 16), 19, 16);
        m_sender.PutText(field(request, 34, 6), 35, 6);
        m_sender.PutText(field(request, 40, 16), 41, 16);
        m_sender.PutText(field(request, 56, 16), 57, 16);
        m_sender.PutText(field(request, 72, 6), 73, 6);
        // The last field ends exactly with the message: 335 + 512 = 847.
        m_sender.PutText(QStringLiteral("同意"), 335, 512);
        ASSERT_TRUE(m_sender.SendMessage());
    }

    quint16 idleAgent()
    {
        return findAgent([](const AgentState& a) { return a.status == StatusIdle; });
    }

    platform::NotifyObject m_receiver;
    platform::MulticastSender m_sender;
    QList<QByteArray> m_heard;
};

class BreakRequestThreadsTest : public BreakRequestTest, public ::testing::WithParamInterface<bool>
{
protected:
    BreakRequestThreadsTest() { m_stepThread = GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Stepping, BreakRequestThreadsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnThread" : "MakersThread"; });

TEST_P(BreakRequestThreadsTest, RequestCarriesTheAgentAndAnAllowedAnswerSendsItResting)
{
    startWith(false);
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    ASSERT_TRUE(m_centre->sendBreakRequest(agent));
    EXPECT_FALSE(m_centre->sendBreakRequest(agent)) << "one waiting request per agent";
    // The datagram is kept because the answer is built from its fields.
    const QByteArray request = waitForKind(64);
    ASSERT_EQ(request.size(), 846);
    EXPECT_EQ(qFromLittleEndian<quint16>(request.constData()), 0xABCD);
    EXPECT_EQ(qFromLittleEndian<qint32>(request.constData() + 2), 846);
    EXPECT_EQ(qFromLittleEndian<qint16>(request.constData() + 16), 3);
    EXPECT_EQ(field(request, 18, 16), QString::number(agent));
    EXPECT_EQ(field(request, 34, 6), staffIdOf(agent));
    EXPECT_EQ(field(request, 40, 16), extensionOf(agent));
    EXPECT_FALSE(field(request, 334, 512).isEmpty()) << "a reason";

    // Created before the answer goes out, since a spy records only signals emitted after its
    // construction.
    QSignalSpy applied(m_centre.get(), &SimCallCentre::breakAnswerApplied);
    answer(request, true);
    ASSERT_TRUE(applied.wait(3000));
    // Read after the signal, when the answer has been applied; right after sending, the agent
    // could still be idle.
    EXPECT_EQ(statusOf(agent), StatusResting);
    EXPECT_TRUE(m_centre->auxDesk().pending().isEmpty());
}

TEST_F(BreakRequestTest, ARefusedAgentStaysAndOtherApplyTypesWaitForNothing)
{
    startWith(false);
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    ASSERT_TRUE(m_centre->sendBreakRequest(agent, 1));
    EXPECT_TRUE(m_centre->auxDesk().pending().isEmpty()) << "apply type 1 needs no answer";
    // Accepted for the same agent at once, which it would not be if the request before had been
    // left waiting.
    ASSERT_TRUE(m_centre->sendBreakRequest(agent));
    const QByteArray request = waitForKind(64);
    ASSERT_FALSE(request.isEmpty());
    answer(request, false);
    // A refusal does not change the agent's status, so there is no status to wait for. The request
    // leaving the waiting list shows that the answer was handled; the status is checked after
    // that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_centre->auxDesk().pending().isEmpty(); }, 3000));
    EXPECT_EQ(statusOf(agent), StatusIdle);
}

TEST_P(BreakRequestThreadsTest, TheSecondSupervisorAnswersForEveryone)
{
    startWith(true);
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    // Set up before the request, because here the answer comes from the centre itself and not from
    // a later step of the test.
    QSignalSpy applied(m_centre.get(), &SimCallCentre::breakAnswerApplied);
    ASSERT_TRUE(m_centre->sendBreakRequest(agent));
    // One second more than the fixed answer delay of 5.
    seconds(6);
    const QByteArray answer = waitForKind(65);
    ASSERT_EQ(answer.size(), 847) << "every window hears the other supervisor's answer";
    EXPECT_EQ(answer[18], char(1));
    // The staff ID lies at 34 in a request and one byte further in an answer, after the decision
    // at 18.
    EXPECT_EQ(field(answer, 35, 6), staffIdOf(agent));
    // The answer may have been applied while waitForKind ran the event loop. wait() reports only
    // signals that come after it is called, so the count is looked at first.
    ASSERT_TRUE(applied.count() == 1 || applied.wait(3000));
    EXPECT_EQ(statusOf(agent), StatusResting);
}

TEST(SimAuxDesk, ARestThatRunsOverIsReportedOnceAsKind66)
{
    SimConfig config;
    const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
    CallCentreModel model(config, start);
    SimAuxDesk::Options o;
    // With no requests from the desk, the rests seen here come from the model's own course of the
    // day.
    o.requestsPerAgentHour = 0;
    SimAuxDesk desk(o);
    QMap<QString, int> reports;
    for (int s = 0; s < 3600; ++s) {
        model.step();
        for (const QByteArray& d : desk.tick(model, QDateTime::fromMSecsSinceEpoch(model.nowMs()))) {
            const auto party = datagram::decodeBreakTimeout(d);
            ASSERT_TRUE(party);
            ASSERT_EQ(d.size(), 76);
            const int i = model.agentIndexOf(quint16(party->agentId.toUInt()));
            ASSERT_GE(i, 0);
            // The model is not stepped between tick() and these checks, so it still shows the
            // state that the report was made from.
            EXPECT_EQ(model.agent(i).status, StatusResting);
            // The report comes once the limit of 900 seconds, 15 minutes, has been passed, not
            // when it is reached.
            EXPECT_GT(model.secondsInStatus(i), 900u);
            EXPECT_EQ(party->staffId, model.topology().agents[i].staffId);
            // The key joins the agent and the moment its status began. Two rests of one agent are
            // thus counted apart, while a second report of the same rest brings its count to 2 and
            // fails below.
            reports[party->agentId + QString::number(model.agent(i).sinceMs)]++;
        }
    }
    // Without this, an hour with no long rest would pass the loop below unchecked.
    ASSERT_FALSE(reports.isEmpty());
    for (auto it = reports.begin(); it != reports.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST_F(SimCentreTest, QueueFeedServesTheQueueMonitor)
{
    SimCallCentreOptions o = baseOptions();
    o.queuePort = 0;
    start(o);
    platform::VantrelQueue control;
    // A queue name the centre does not know is asked for as well; it must not disturb the other
    // two and has to show 0 at the end.
    ASSERT_EQ(control.StartQueue(QStringLiteral("6581,6582,nosuch"), QStringLiteral("127.0.0.1"),
                                 m_centre->queuePort(), QStringLiteral("5"), QString(), 0),
              1);
    // Run the centre until calls queue on a hotline, then the control must show exactly the feed's figures.
    QueueFigures f1, f2;
    // Goes on for at most 600 simulated seconds and stops at the first waiting call. The clock is
    // not advanced after that, so the figures stay valid while the control catches up.
    for (int i = 0; i < 600 && f1.waiting + f2.waiting == 0; ++i) {
        seconds(1);
        // Both figures are taken in one call, so they belong to the same moment.
        model([&](CallCentreModel& m) {
            f1 = queueFigures(m, QStringLiteral("6581"));
            f2 = queueFigures(m, QStringLiteral("6582"));
        });
    }
    ASSERT_GT(f1.waiting + f2.waiting, 0) << "no call queued in ten minutes";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return control.waiting(QStringLiteral("6581")) == f1.waiting &&
                   control.waiting(QStringLiteral("6582")) == f2.waiting;
        },
        3000))
        << control.waiting(QStringLiteral("6581")) << "/" << f1.waiting << " "
        << control.waiting(QStringLiteral("6582")) << "/" << f2.waiting;
    EXPECT_EQ(control.waiting(QStringLiteral("nosuch")), 0);
}

} // namespace

// A centre that takes its feeds from its parameters: a CTIIP it cannot send to leaves the
// notifications off with a warning instead of stopping the centre; its TCP servers take free
// ports, and the queue feed's port and the key of its datagrams are written where desktops read
// them.
TEST_F(SimCentreTest, FeedsFromParametersTakeFreePortsAndABadGroupOnlyWarns)
{
    // Reads through whichever centre m_centre holds at the time, so one has to be running. Unless
    // exactly one row is found, the text gives the number of rows, and a failed comparison shows
    // why.
    const auto parameter = [this](const QString& id) {
        platform::DataPacket p;
        EXPECT_TRUE(m_centre->backend()->openBySql(
            QStringLiteral("ORVSC_SELFSQL"),
            QStringLiteral("SELECT PARAMETERVALUE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"), {id}, p));
        return p.rows.size() == 1 ? p.rows.first().value(0).toString()
                                  : QStringLiteral("<%1 rows>").arg(p.rows.size());
    };
    start(baseOptions()); // seeds the database
    ASSERT_TRUE(m_centre->backend()->commonMultiSql(
        QStringLiteral("ORVSC_SELFSQL"),
        {{QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = 'bad' WHERE PARAMETER_ID = 'CTIIP'"),
          {}},
         {QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = NULL WHERE PARAMETER_ID = 'AUXIP'"),
          {}}},
        true));
    // The first centre is gone before the second one starts. The changed parameters outlive it in
    // the database, as the warnings below show.
    m_centre.reset();

    SimCallCentreOptions o = baseOptions();
    o.feedsFromParameters = true;
    o.feedKey = 0x1234;
    start(o);
    // Each warning names the parameters and the values found there. Comparing the whole list also
    // shows that nothing else was warned about.
    EXPECT_EQ(
        m_centre->warnings(),
        (QStringList{"agent notifications: CTIIP 'bad' and CTIPOR '18101' are no multicast group and port; "
                     "none are sent",
                     "break requests: AUXIP '' and AUXPOR '18103' are no multicast group and port; none "
                     "are sent"}));
    EXPECT_NE(m_centre->ctiPort(), 0);
    EXPECT_NE(m_centre->queuePort(), 0);
    // The port was chosen by the system at the start, so the parameter must hold the number in use
    // and not the one stored before.
    EXPECT_EQ(parameter(QStringLiteral("QUEPOT")), QString::number(m_centre->queuePort()));
    // The key is written in hexadecimal, filled up with zeros to 16 digits: 0x1234 becomes twelve
    // zeros and 1234.
    EXPECT_EQ(parameter(QStringLiteral("FEEDKY")), QStringLiteral("0000000000001234"));
    // Long enough for a working feed to send something, since signed-in agents are announced
    // within five seconds even when nothing changes.
    seconds(5);
    EXPECT_EQ(m_centre->notificationsSent(), 0);
}
