/*
 * Runs the simulated call centre's model through hours of simulated time and checks what comes
 * out: repeatable histories, the shape of the generated topology, the order of agent statuses,
 * growing counters, and the messages and line states behind quality checks and supervisor calls. A
 * model is built from a config and a start time, then moved on by step() or advanceTo(). Agents
 * are addressed by index when their state is read but by work number when a request is made, so
 * the tests translate through the topology. Events pile up in the model until takeEvents() fetches
 * them.
 */
#include "sim/model/CallCentreModel.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace sim;

// Ten o'clock in the machine's own time zone: the instant differs from zone to zone, the time of
// day does not.
qint64 morning()
{
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
}

TEST(CallCentreModel, SameSeedSameHistory)
{
    SimConfig config;
    config.seed = 42;
    CallCentreModel a(config, morning());
    CallCentreModel b(config, morning());
    EXPECT_EQ(a.stateDigest(), b.stateDigest());
    // The digests are compared before and after the run, so both the starting state and 600 steps
    // of random choices must repeat under one seed.
    for (int i = 0; i < 600; ++i) {
        a.step();
        b.step();
    }
    EXPECT_EQ(a.stateDigest(), b.stateDigest());
    config.seed = 43;
    CallCentreModel c(config, morning());
    c.advanceTo(morning() + 600 * 1000);
    // 600 steps and an advance of 600,000 ms must end at the same moment, which makes one step one
    // second. It also rules out the time as the reason why the digests differ below.
    EXPECT_EQ(c.nowMs(), a.nowMs());
    EXPECT_NE(a.stateDigest(), c.stateDigest());
}

TEST(CallCentreModel, TopologyHasTheAdvertisedShape)
{
    SimConfig config;
    const Topology t = buildTopology(config);
    EXPECT_EQ(t.cities.size(), 2);
    EXPECT_EQ(t.offices.size(), 6);
    EXPECT_EQ(t.seats.size(), 300);
    EXPECT_EQ(t.agents.size(), 300);
    int emptySeats = 0, offDuty = 0, longNames = 0, jpegs = 0;
    std::set<QString> ips;
    for (const SimSeat& s : t.seats) {
        // A negative agent index marks a seat that nobody holds.
        emptySeats += s.agent < 0 ? 1 : 0;
        // The set drops duplicates, so it is as large as the seat list only if no address occurs
        // twice.
        ips.insert(s.ip);
    }
    for (const SimAgentProfile& a : t.agents) {
        offDuty += a.onDuty ? 0 : 1;
        longNames += a.name.size() > 4 ? 1 : 0;
        EXPECT_FALSE(a.skills.isEmpty());
        EXPECT_LE(a.skills.size(), 3);
    }
    for (const SimOffice& o : t.offices)
        jpegs += o.jpeg ? 1 : 0;
    EXPECT_EQ(ips.size(), t.seats.size()) << "every seat has its own PC address";
    EXPECT_GT(emptySeats, 0);
    EXPECT_GT(offDuty, 0);
    EXPECT_GT(longNames, 0);
    EXPECT_EQ(jpegs, 1);
    int qualifying = 0, others = 0;
    for (const SimSkill& s : t.skills) {
        // A skill qualifies when its name has at least two comma-separated parts and the first is
        // 普通语音电话. That word alone splits into one part and counts among the others.
        const QStringList parts = s.name.split(u',');
        if (parts.size() >= 2 && parts[0] == QStringLiteral("普通语音电话"))
            ++qualifying;
        else
            ++others;
    }
    EXPECT_GT(qualifying, 0);
    EXPECT_GT(others, 0);

    config.agents = 10000;
    const Topology big = buildTopology(config);
    EXPECT_EQ(big.offices.size(), 50);
    EXPECT_EQ(big.seats.size(), 10000);
    // The largest work number here, 11000, still fits the quint16 in which the tests hold work
    // numbers.
    EXPECT_EQ(big.agents.last().workNo, 11000);
}

// A site carries a district of its own city in its name, and no two sites share a name; every role
// is one of the three the monitor's legend shows, with that legend's picture.
TEST(CallCentreModel, SitesAndRolesAgreeWithTheirCityAndTheLegend)
{
    const std::map<QString, QStringList> districts = {
        {QStringLiteral("广州中心"),
         {QStringLiteral("天河"), QStringLiteral("越秀"), QStringLiteral("番禺"), QStringLiteral("海珠")}},
        {QStringLiteral("深圳中心"),
         {QStringLiteral("南山"), QStringLiteral("福田"), QStringLiteral("宝安"), QStringLiteral("龙岗")}},
    };
    // The small and the large centre are both checked, since more sites per city means more
    // chances for a name to repeat.
    for (const int agents : {300, 10000}) {
        SimConfig config;
        config.agents = agents;
        const Topology t = buildTopology(config);
        std::set<QString> names;
        for (const SimOffice& o : t.offices) {
            EXPECT_TRUE(names.insert(o.name).second) << o.name.toStdString();
            // City ids count from 1 and the list from 0: cityId 2 is cities[1].
            const QString city = t.cities[o.cityId - 1].name;
            const QStringList& own = districts.at(city);
            EXPECT_TRUE(
                std::any_of(own.begin(), own.end(), [&o](const QString& d) { return o.name.startsWith(d); }))
                << o.name.toStdString() << " under " << city.toStdString();
        }
    }
    // Agents under the legend's own names; the supervising roles in the legend's 班长 picture.
    const std::map<QString, QString> legend = {
        {QStringLiteral("班长"), QStringLiteral("0")},   {QStringLiteral("质检员"), QStringLiteral("0")},
        {QStringLiteral("值班长"), QStringLiteral("0")}, {QStringLiteral("前台"), QStringLiteral("1")},
        {QStringLiteral("后台"), QStringLiteral("2")},
    };
    const Topology t = buildTopology(SimConfig{});
    std::set<int> used;
    for (const SimRole& r : t.roles) {
        // Stops at a role name that the legend lacks, because at() on the next line would throw
        // for it.
        ASSERT_TRUE(legend.count(r.name)) << r.name.toStdString();
        EXPECT_EQ(r.imageName, legend.at(r.name));
    }
    for (const SimAgentProfile& a : t.agents)
        used.insert(a.roleId);
    // Only distinct role ids are kept, so a role without agents leaves the set smaller than the
    // role list.
    EXPECT_EQ(used.size(), t.roles.size()) << "every role has agents";
}

// Every status change an agent makes in two busy hours is one the host's status cycle allows,
// and complete inbound cycles do happen.
TEST(CallCentreModel, AgentsFollowTheStatusCycle)
{
    // Each pair is the status before and the status after, as seen at the end of two consecutive
    // seconds. A status that comes and goes within one step is not seen, which is why the last
    // group of pairs is needed.
    const std::set<std::pair<int, int>> allowed = {
        {1, 2},
        {1, 3},
        {1, 7},
        {1, 8},
        {1, 9},
        {1, 10},
        {1, 0},
        {2, 4},
        {4, 5},
        {4, 7},
        {3, 5},
        {3, 1},
        {5, 6},
        {6, 1},
        {6, 7},
        {6, 0},
        {7, 1},
        {8, 1},
        {9, 1},
        {10, 1},
        {0, 1},
        // becoming idle and being offered a call in the same second
        {6, 2},
        {7, 2},
        {8, 2},
        {9, 2},
        {10, 2},
        {0, 2},
        {3, 2}};
    CallCentreModel m(SimConfig{}, morning());
    QVector<quint16> last(m.agentCount());
    // How far each agent has come along the cycle below: 0 when waiting for the 2 that follows
    // idle, -1 when off the path until the next 1.
    QVector<int> cycleStep(m.agentCount(), 0);
    // A full round takes five matching changes: 2 moves the step to 1, 4 to 2, 5 to 3, 6 to 4, and
    // the closing 1 to 5. The step then goes back to 0, as that closing 1 also opens the next
    // round. The index therefore stays at 5 or below.
    const int cycle[] = {1, 2, 4, 5, 6, 1};
    int completeCycles = 0;
    for (int i = 0; i < m.agentCount(); ++i)
        last[i] = m.agent(i).status;
    for (int t = 0; t < 7200; ++t) {
        m.step();
        for (int i = 0; i < m.agentCount(); ++i) {
            const quint16 now = m.agent(i).status;
            if (now == last[i])
                continue;
            EXPECT_TRUE(allowed.count({last[i], now})) << "agent " << i << ": " << last[i] << " -> " << now;
            if (cycleStep[i] >= 0 && now == cycle[cycleStep[i] + 1]) {
                if (++cycleStep[i] == 5) {
                    ++completeCycles;
                    cycleStep[i] = 0;
                }
            } else {
                // A change off the path drops the round. After 1, 2, 4, 7 the step is -1, and the
                // next 1 sets it to 0. A wrap-up that goes straight from 6 to 2 is not counted
                // either.
                cycleStep[i] = now == 1 ? 0 : -1;
            }
            last[i] = now;
        }
    }
    EXPECT_GT(completeCycles, 1000);
    const SystemSnapshot s = m.systemSnapshot();
    EXPECT_GT(s.answeredToday, 0u);
    // Strictly more calls offered than answered, so some calls must have gone without an answer.
    EXPECT_GT(s.offeredToday, s.answeredToday);
}

TEST(CallCentreModel, CountersFollowTheAgentsDay)
{
    CallCentreModel m(SimConfig{}, morning());
    QVector<AgentCounters> before;
    // Keeps copies of the counters at the start, because only the growth during the hour is judged
    // and they need not begin at zero.
    for (int i = 0; i < m.agentCount(); ++i)
        before.append(m.agent(i).counters);
    m.advanceTo(m.nowMs() + 3600 * 1000);
    quint64 answered = 0, talk = 0, busy = 0, leave = 0, idle = 0;
    for (int i = 0; i < m.agentCount(); ++i) {
        const AgentCounters& a = m.agent(i).counters;
        const AgentCounters& b = before[i];
        EXPECT_GE(a.answered, b.answered);
        EXPECT_GE(a.talkSecs, b.talkSecs);
        answered += a.answered - b.answered;
        talk += a.talkSecs - b.talkSecs;
        busy += a.busy - b.busy;
        leave += a.leave - b.leave;
        idle += a.idle - b.idle;
    }
    EXPECT_GT(answered, 1000u);
    // The average call must last over a minute: 1,200 answered calls would need more than 72,000
    // seconds of talk.
    EXPECT_GT(talk, answered * 60) << "calls last minutes, not seconds";
    EXPECT_GT(busy, 0u);
    EXPECT_GT(leave, 0u);
    EXPECT_GT(idle, 0u);
}

// Returns the index of the first match, or -1 when there is none; callers turn the index into a
// work number through the topology. The predicate is a plain function pointer, so a lambda passed
// here cannot capture anything.
int findAgent(const CallCentreModel& m, bool (*pred)(const AgentState&))
{
    for (int i = 0; i < m.agentCount(); ++i) {
        if (pred(m.agent(i)))
            return i;
    }
    return -1;
}

// A QC request is answered when the agent's call is talking (303, 304 with the call's serial number),
// and 305 follows the release; a listening supervisor is released first.
TEST(CallCentreModel, QcRequestIsAnsweredAroundTheCall)
{
    SimConfig config;
    config.seed = 7;
    CallCentreModel m(config, morning());
    int answeredRequests = 0, ignored = 0;
    for (int round = 0; round < 20; ++round) {
        // Takes an agent with no request open, so that the messages of one round cannot mix with
        // those of an earlier one.
        const int i =
            findAgent(m, [](const AgentState& a) { return a.status == StatusIdle && a.qc == QcState::None; });
        ASSERT_GE(i, 0);
        const quint16 workNo = m.topology().agents[i].workNo;
        ASSERT_TRUE(m.requestQc(1000, workNo));
        QVector<ModelEvent> seen;
        QString serial;
        bool monitoring = false;
        // Waits up to 1,800 steps, half an hour of simulated time, and stops early once 305 has
        // come.
        for (int t = 0; t < 1800 && (seen.isEmpty() || seen.last().messageId != 305); ++t) {
            m.step();
            // Events are fetched after every step, so the agent's state checked below is that of
            // the second in which the message arose.
            for (const ModelEvent& e : m.takeEvents()) {
                // The release belongs to the supervisor's line and not to the request, so it stays
                // out of the list of seen messages. It is expected only while listening.
                if (e.kind == ModelEvent::Kind::ReleaseSuccess) {
                    EXPECT_TRUE(monitoring);
                    monitoring = false;
                    continue;
                }
                ASSERT_EQ(e.workNo, workNo);
                seen.append(e);
                if (e.messageId == 303) {
                    EXPECT_EQ(m.agent(i).status, StatusTalking);
                    serial = QString::fromLatin1(e.serial);
                    EXPECT_EQ(serial.size(), 18);
                    EXPECT_EQ(serial, m.agent(i).serial);
                    // Listening starts at 303, while the call is still talking. The flag has to be
                    // cleared by a release event before 305 arrives.
                    monitoring = m.monitorPhone(workNo);
                    EXPECT_TRUE(monitoring);
                }
                if (e.messageId == 305) {
                    EXPECT_FALSE(monitoring) << "the listening leg ends with the call, before 305";
                }
            }
        }
        // No message within the half hour counts as a request left unanswered, which is allowed
        // for some rounds. A request that did start must bring all three messages.
        if (seen.isEmpty()) {
            ++ignored;
            continue;
        }
        ASSERT_EQ(seen.size(), 3);
        EXPECT_EQ(seen[0].messageId, 303u);
        EXPECT_EQ(seen[1].messageId, 304u);
        EXPECT_EQ(seen[2].messageId, 305u);
        for (const ModelEvent& e : seen)
            EXPECT_EQ(QString::fromLatin1(e.serial), serial);
        ++answeredRequests;
    }
    EXPECT_GT(answeredRequests, 10);
    // With twenty rounds, this holds only if every round ended in one of the two ways.
    EXPECT_GT(ignored + answeredRequests, 19);
}

TEST(CallCentreModel, SupervisorLines)
{
    CallCentreModel m(SimConfig{}, morning());
    // Picks an inbound call that already has a serial number, as the supervisor's line is compared
    // with that serial below.
    const int talking = findAgent(m, [](const AgentState& a) {
        return a.status == StatusTalking && a.call == CallKind::Inbound && !a.serial.isEmpty();
    });
    ASSERT_GE(talking, 0);
    const quint16 workNo = m.topology().agents[talking].workNo;
    EXPECT_FALSE(m.insertIntoCall()) << "nothing to join";
    ASSERT_TRUE(m.monitorPhone(workNo));
    // The call type is a set of bits, so only the monitor bit is tested and others may be set.
    EXPECT_EQ(m.supervisorCallType() & kCallTypeMonitor, kCallTypeMonitor);
    EXPECT_EQ(m.supervisor().serial, m.agent(talking).serial);
    EXPECT_FALSE(m.monitorPhone(workNo)) << "one line at a time";
    // The order matters: joining needs a line that is already listening, and intercepting takes
    // the call from the agent, who goes to wrap-up while the supervisor keeps the line.
    EXPECT_TRUE(m.insertIntoCall());
    EXPECT_TRUE(m.interceptCall());
    EXPECT_EQ(m.agent(talking).status, StatusWrapUp);
    EXPECT_EQ(m.supervisor().line, SupervisorState::Line::Intercepted);
    EXPECT_TRUE(m.releaseSupervisorCall());
    // The first release has freed the line, so a second one has nothing to end and returns false.
    EXPECT_FALSE(m.releaseSupervisorCall());
    const QVector<ModelEvent> events = m.takeEvents();
    // Listening, joining and intercepting leave no event of their own, and the failed second
    // release adds none.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, ModelEvent::Kind::ReleaseSuccess);

    const int idle = findAgent(m, [](const AgentState& a) { return a.status == StatusIdle; });
    ASSERT_GE(idle, 0);
    const quint16 internalBefore = m.agent(idle).counters.internalCalls;
    ASSERT_TRUE(m.callInner(m.topology().agents[idle].workNo));
    // The counter and the status change within callInner() itself, before any step is taken.
    EXPECT_EQ(m.agent(idle).counters.internalCalls, internalBefore + 1);
    EXPECT_EQ(m.agent(idle).status, StatusAnswering);
    int released = 0;
    // Ends at the first release or after 200 steps. Adding up within a step would show two
    // releases in the same second as 2.
    for (int t = 0; t < 200 && released == 0; ++t) {
        m.step();
        for (const ModelEvent& e : m.takeEvents())
            released += e.kind == ModelEvent::Kind::ReleaseSuccess ? 1 : 0;
    }
    EXPECT_EQ(released, 1) << "the internal call ends and releases the supervisor";
    EXPECT_EQ(m.supervisor().line, SupervisorState::Line::Free);
}

} // namespace
