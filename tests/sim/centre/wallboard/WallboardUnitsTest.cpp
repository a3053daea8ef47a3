// The wallboard's parts that need no browser: the sign-in throttle, the sessions' time-outs, the
// per-user settings and the feed's one encoding per step.

#include "sim/servers/SimOrvBackend.h"
#include "sim/centre/wallboard/WallboardAccounts.h"
#include "sim/centre/wallboard/WallboardFeed.h"
#include "sim/centre/wallboard/WallboardSessions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The parts are called directly, without a server or a socket between. The throttle and the
// sessions run on real time, so those tests sleep or leave room in their bounds, while the feed
// runs on a manual clock and moves when step() is called. In the feed test the backend's advanced
// signal drives update(), and the frames are then checked against the model itself. The two
// addresses here let the throttle test tell a worker's failures from an address's.
const QHostAddress kHere(QStringLiteral("127.0.0.1"));
const QHostAddress kThere(QStringLiteral("127.0.0.2"));

TEST(WallboardThrottle, BlocksAfterFreeFailuresPerWorkerAndAddress)
{
    // Two failures are free and the wait is capped at four seconds: the third failure costs 1 s,
    // the fourth 2 s, and later ones at most 4 s.
    sim::BackoffThrottle t(2, 4s);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.retryAfter(QStringLiteral("1000"), kHere), 0ms);
        t.failed(QStringLiteral("1000"), kHere);
    }
    EXPECT_EQ(t.retryAfter(QStringLiteral("1000"), kHere), 0ms) << "the free failures cost nothing";
    t.failed(QStringLiteral("1000"), kHere);
    const auto first = t.retryAfter(QStringLiteral("1000"), kHere);
    // The wait is counted down from the failure, so a little less than the full second may be left
    // by now.
    EXPECT_GT(first, 900ms);
    EXPECT_LE(first, 1000ms);
    // The same worker from elsewhere, and another worker from here, wait too.
    EXPECT_GT(t.retryAfter(QStringLiteral(" 1000 "), kThere), 0ms);
    EXPECT_GT(t.retryAfter(QStringLiteral("1001"), kHere), 0ms);
    // Neither this worker nor this address has failed, which shows that the two are counted apart.
    EXPECT_EQ(t.retryAfter(QStringLiteral("1001"), kThere), 0ms);
    t.failed(QStringLiteral("1000"), kHere);
    EXPECT_GT(t.retryAfter(QStringLiteral("1000"), kThere), 1500ms) << "each further failure doubles";
    // Fourteen failures by the end of this loop; doubling without a cap would be far beyond four
    // seconds.
    for (int i = 0; i < 10; ++i)
        t.failed(QStringLiteral("1000"), kHere);
    EXPECT_LE(t.retryAfter(QStringLiteral("1000"), kThere), 4000ms) << "never longer than the cap";
    // kThere never failed itself and waited because of the worker's count, so a success has to
    // clear that count, while the one of kHere stays.
    t.succeeded(QStringLiteral("1000"), kThere);
    EXPECT_EQ(t.retryAfter(QStringLiteral("1000"), kThere), 0ms);
    EXPECT_GT(t.retryAfter(QStringLiteral("1000"), kHere), 0ms) << "the guessing address stays blocked";
}

TEST(WallboardSessions, TokensAreRandomAndTimeOutUnlessAPageIsOpen)
{
    // 200 ms without use, 600 ms of life in all, and at most two sessions.
    sim::WallboardSessions sessions(200ms, 600ms, 2);
    sim::WallboardAccount a;
    a.ok = true;
    a.workNo = 1000;
    const QByteArray first = sessions.open(a).token;
    sim::WallboardSession& second = sessions.open(a);
    EXPECT_NE(first, second.token);
    EXPECT_NE(second.token, second.csrf);
    EXPECT_GE(second.token.size(), 43);
    EXPECT_EQ(sessions.find("forged"), nullptr);
    second.pages = 1;
    // Copied, because the session behind the reference may be gone once it has expired, and its
    // token is still needed for comparison.
    const QByteArray kept = second.token;
    // Past the idle limit of 200 ms but well within the 600 ms of life, so the open page alone
    // decides which session survives.
    QThread::msleep(250);
    EXPECT_EQ(sessions.find(first), nullptr) << "idle too long";
    ASSERT_NE(sessions.find(kept), nullptr) << "an open page keeps it in use";
    EXPECT_TRUE(sessions.expire().isEmpty());
    // Together with the first sleep this makes 650 ms, past the longest life even with a page
    // open.
    QThread::msleep(400);
    EXPECT_EQ(sessions.expire(), QList<QByteArray>{kept}) << "the longest life ends it anyway";
    // The oldest makes room when there are too many.
    const QByteArray x = sessions.open(a).token, y = sessions.open(a).token, z = sessions.open(a).token;
    // Three were opened where two fit, so x made room for z.
    EXPECT_EQ(sessions.count(), 2);
    EXPECT_EQ(sessions.find(x), nullptr);
    EXPECT_NE(sessions.find(z), nullptr);
    Q_UNUSED(y);
}

TEST(WallboardSettings, KeptPerUserOwnerOnlyAndChecked)
{
    QTemporaryDir dir;
    // The CFG folder does not exist yet, so the store has to create it when it saves.
    const QString path = dir.filePath(QStringLiteral("CFG/WallboardSettings.json"));
    QString error;
    {
        sim::WallboardSettingsStore store(path);
        EXPECT_EQ(store.settings(1000).value(QStringLiteral("green")).toInt(), 80);
        // Green must lie above amber and not above 100, both must be given, and a number in a
        // string is refused. The valid case runs first, so the values read back below also show
        // that the refused ones changed nothing.
        struct Case
        {
            QJsonObject in;
            bool ok;
        } cases[] = {
            {{{QStringLiteral("green"), 90}, {QStringLiteral("amber"), 70}}, true},
            {{{QStringLiteral("green"), 50}, {QStringLiteral("amber"), 70}}, false},
            {{{QStringLiteral("green"), 101}, {QStringLiteral("amber"), 70}}, false},
            {{{QStringLiteral("green"), QStringLiteral("90")}, {QStringLiteral("amber"), 70}}, false},
            {{{QStringLiteral("green"), 90}}, false},
        };
        for (const Case& c : cases)
            EXPECT_EQ(store.save(1000, c.in, &error), c.ok) << QJsonDocument(c.in).toJson().toStdString();
    }
    // A second store on the same path has to get its values from the file, not from the first
    // one's memory.
    sim::WallboardSettingsStore again(path);
    EXPECT_EQ(again.settings(1000).value(QStringLiteral("green")).toInt(), 90);
    EXPECT_EQ(again.settings(1000).value(QStringLiteral("amber")).toInt(), 70);
    EXPECT_EQ(again.settings(1012).value(QStringLiteral("green")).toInt(), 80) << "another user's own";
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

class WallboardFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::SimBackendOptions o;
        o.config.agents = 300;
        o.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("sim.db"));
        o.clock = m_clock;
        o.tickMs = 0;
        m_backend = std::make_shared<sim::SimOrvBackend>(o);
        ASSERT_TRUE(m_backend->isReady());
    }
    void step()
    {
        m_clock->advance(1000);
        m_backend->advance();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<sim::ManualClock> m_clock = std::make_shared<sim::ManualClock>(1'800'000'000'000);
    std::shared_ptr<sim::SimOrvBackend> m_backend;
};

TEST_F(WallboardFeedTest, AStepIsEncodedOnceAndCarriesOnlyTheSitesChanges)
{
    sim::WallboardFeed feed(m_backend, QString());
    // With feed as the context object the connection ends when the feed does. All is on one
    // thread, so update() has run by the time step() returns, and no event loop is needed.
    QObject::connect(m_backend.get(), &sim::SimOrvBackend::advanced, &feed, [&] { feed.update(); });
    const QList<quint16> mine{101, 102};
    const QJsonObject key = QJsonDocument::fromJson(feed.keyframe(mine)).object();
    ASSERT_EQ(key.value(QStringLiteral("sites")).toArray().size(), 2);
    QSet<int> sites;
    // The third value of an agent's row is his site.
    for (const QJsonValue a : key.value(QStringLiteral("agents")).toArray())
        sites.insert(a.toArray().at(2).toInt());
    EXPECT_EQ(sites, (QSet<int>{101, 102})) << "no agent of a site he may not see";
    EXPECT_EQ(key.value(QStringLiteral("alarm")).toArray().at(1).toInt(), 240);

    int changed = 0;
    // A step may change nobody at these sites, so steps are made until one does, up to 30.
    for (int i = 0; i < 30 && changed == 0; ++i) {
        step();
        const QByteArray f = feed.frame(mine);
        // Compares the addresses of the data, not the contents: equal pointers mean that both
        // calls share one buffer, and that the order in which the sites are named does not matter.
        EXPECT_EQ(f.constData(), feed.frame({102, 101}).constData()) << "one encoding for the same sites";
        const QJsonObject frame = QJsonDocument::fromJson(f).object();
        ASSERT_EQ(frame.value(QStringLiteral("seq")).toInteger(), qint64(feed.seq()));
        for (const QJsonValue a : frame.value(QStringLiteral("a")).toArray()) {
            const int workNo = a.toArray().at(0).toInt();
            const int status = a.toArray().at(1).toInt();
            // Looks up the agent's office by way of his seat. An agent without a seat gives 0,
            // which is not among the sites, so the check fails if such an agent is sent.
            EXPECT_TRUE(sites.contains(m_backend->withModel([&](const sim::CallCentreModel& m) {
                const sim::Topology& t = m.topology();
                const int seat = t.agents[t.agentIndexOf(quint16(workNo))].seat;
                EXPECT_EQ(m.agent(t.agentIndexOf(quint16(workNo))).status, status);
                return seat >= 0 ? int(t.offices[t.seats[seat].office].id) : 0;
            })));
            ++changed;
        }
    }
    EXPECT_GT(changed, 0);
    // A change forced on the model is in the next step's frame.
    const quint16 agent = m_backend->withModel([&](sim::CallCentreModel& m) {
        for (const QJsonValue a : key.value(QStringLiteral("agents")).toArray()) {
            const auto w = quint16(a.toArray().at(0).toInt());
            // Signing out an agent who is not signed in would change nothing, and no row would
            // appear in the next frame.
            if (m.agent(m.agentIndexOf(w)).status != sim::StatusNotSignedIn)
                return w;
        }
        return quint16(0);
    });
    const bool forced = m_backend->withModel([&](sim::CallCentreModel& m) { return m.forceOut(agent); });
    ASSERT_TRUE(forced);
    step();
    bool seen = false;
    // The row must carry status 0, so another change of the same agent would not pass for the
    // forced one.
    for (const QJsonValue a :
         QJsonDocument::fromJson(feed.frame(mine)).object().value(QStringLiteral("a")).toArray())
        seen = seen || (a.toArray().at(0).toInt() == agent && a.toArray().at(1).toInt() == 0);
    EXPECT_TRUE(seen);
}

} // namespace
