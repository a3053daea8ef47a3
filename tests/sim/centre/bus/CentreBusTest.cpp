// The centre publishes its picture on a three-node bus: a desktop reads it from the node it
// names, equal to the centre's own answers, goes on through another node when that one is
// killed, and a desktop the centre refuses gets no bus user.

#include "tests/platform/bus/BusClusterFixture.h"
#include "tests/support/CentreFixture.h"

namespace {

using namespace sim;

// Each test runs a simulated centre beside its own bus cluster and compares what a desktop mirrors
// from the bus with what the centre's backend answers directly. SetUp hands the cluster to the
// centre's options, and busDesk signs in a desktop that reads through chosen nodes. Time moves by
// a manual clock, so caughtUp has to step the centre until mirror and publisher stand at the same
// frame. It comes before expectCentresStatuses, which would otherwise compare two different
// moments.
class CentreBusTest : public CentreTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cluster.isRunning()) << m_cluster.error().toStdString();
        // The hook is set before the base SetUp runs, so that the centre starts with the bus
        // options in place.
        m_adjust = [this](SimCentreServiceOptions& o) {
            // The centre is given nodes 0 and 1 but not 2, so a test can kill node 2 without
            // touching a node the centre was told to use.
            o.busUrls = m_cluster.nodes()[0].url + u',' + m_cluster.nodes()[1].url;
            o.busCaFile = m_cluster.caFile();
            o.busKeyFile = m_cluster.folder() + QStringLiteral("/centre-account.key");
            o.centreId = QStringLiteral("bustest");
        };
        CentreTest::SetUp();
    }

    // A desktop that reads the bus through the nodes given, nearest first.
    host::RemoteOrvBackend& busDesk(int workNo, const QList<int>& nodes)
    {
        host::RemoteCentreOptions o = deskOptions(workNo, password());
        QStringList urls;
        // The order is kept in the joined string: {2, 1} gives node 2's address first and node 1's
        // as the one to fall back on.
        for (int n : nodes)
            urls << m_cluster.nodes()[n].url;
        o.busUrls = urls.join(u',');
        o.busCaFile = m_cluster.caFile();
        auto backend = std::make_unique<host::RemoteOrvBackend>(o);
        QString error;
        // A failed start is recorded but does not end the helper, which must still return a
        // reference to a stored desktop.
        EXPECT_TRUE(backend->start(10000, &error)) << error.toStdString();
        m_desks.push_back(std::move(backend));
        return *m_desks.back();
    }

    // Steps the centre until the desk's mirror holds the frame of the last step.
    bool caughtUp(host::RemoteOrvBackend& desk, int timeoutMs = 10000)
    {
        return eventually(
            [&] {
                quint64 seq = 0;
                m_clock->advance(250);
                onServer([&] {
                    m_service->centre().advance();
                    seq = m_service->server().push().lastSeq();
                });
                // The test is for equality, not for "at least": after a restart the mirror may
                // still hold frame 40 while the new publisher is at 3, and a >= would call that
                // caught up. If 200 ms pass without a match, the outer loop makes another step and
                // takes its new number.
                return eventually([&] { return desk.mirror().seq() == seq; },
                                  200); // a restarted centre counts anew
            },
            timeoutMs);
    }

    void expectCentresStatuses(host::RemoteOrvBackend& desk)
    {
        const QList<quint16> workNos = model([](CallCentreModel& m) {
            QList<quint16> out;
            for (const auto& a : m.topology().agents)
                out.append(a.workNo);
            return out;
        });
        // Asks in batches of 100; mid() shortens the last one, so 250 agents are asked as 100, 100
        // and 50.
        for (qsizetype start = 0; start < workNos.size(); start += 100) {
            std::vector<TAgentStatusRec> mine, theirs;
            ASSERT_TRUE(desk.queryAgentStatusEx2(workNos.mid(start, 100), mine));
            ASSERT_TRUE(m_service->backend()->queryAgentStatusEx2(workNos.mid(start, 100), theirs));
            ASSERT_EQ(mine.size(), theirs.size());
            for (size_t k = 0; k < mine.size(); ++k) {
                // The seconds in a status run on with time and the two answers are not taken at
                // one instant, so they are zeroed on both sides and the comparison covers the
                // remaining fields.
                mine[k].setStatusSeconds(0);
                theirs[k].setStatusSeconds(0);
                ASSERT_TRUE(mine[k] == theirs[k]) << mine[k].workNo();
            }
        }
    }

    bustest::BusCluster m_cluster;
};

TEST_F(CentreBusTest, ADesktopReadsThePictureFromItsNodeAndGoesOnWhenTheNodeDies)
{
    // Node 2 is not in the centre's own list, so a picture read there has crossed the cluster.
    auto& desk = busDesk(1000, {2, 1});
    ASSERT_TRUE(caughtUp(desk)) << "nothing from the bus";
    EXPECT_TRUE(desk.pictureSource().startsWith(QStringLiteral("bus ") + m_cluster.nodes()[2].url))
        << desk.pictureSource().toStdString();
    int linkSubscribers = -1;
    // Counted while the bus desktop is the only one, before the link desktop below is opened.
    onServer([&] { linkSubscribers = m_service->server().push().subscriberCount(); });
    EXPECT_EQ(linkSubscribers, 0) << "the picture did not come over the link";
    auto& other = this->desk(supervisor(1)); // a desktop of the link beside it
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    // The change is made through the link desktop, so the bus desktop can learn of it only from
    // what the centre sends out.
    ASSERT_TRUE(other.doCcsForceBusy(QString::number(idle)));
    ASSERT_TRUE(caughtUp(desk));
    expectCentresStatuses(desk);

    m_cluster.kill(2);
    ASSERT_TRUE(caughtUp(desk, 15000)) << "the desktop did not go on through another node";
    EXPECT_TRUE(desk.pictureSource().startsWith(QStringLiteral("bus ") + m_cluster.nodes()[1].url))
        << desk.pictureSource().toStdString();
    expectCentresStatuses(desk);
}

TEST_F(CentreBusTest, AfterTheCentreRestartsTheDesktopResyncsFromItsNewKeyframe)
{
    auto& desk = busDesk(1000, {1});
    ASSERT_TRUE(caughtUp(desk));
    // The port is kept so that the restarted centre listens where the desktop already looks for
    // it.
    const quint16 port = m_port;
    stopService();
    startService(port); // a new publisher: its numbers start again
    ASSERT_TRUE(eventually([&] { return desk.isUp(); }, 10000)) << "signed in again";
    ASSERT_TRUE(caughtUp(desk, 15000)) << "no picture after the restart";
    expectCentresStatuses(desk);
}

TEST_F(CentreBusTest, OnlyASignedInDesktopGetsABusUserAndThatUserCannotPublish)
{
    host::RemoteCentreOptions o = deskOptions(1000, QStringLiteral("not the password"));
    o.busUrls = m_cluster.nodes()[0].url;
    o.busCaFile = m_cluster.caFile();
    host::RemoteOrvBackend refused(o);
    QString error;
    EXPECT_FALSE(refused.start(3000, &error));
    EXPECT_TRUE(refused.grant().busJwt.isEmpty() && refused.grant().busSeed.isEmpty());

    auto& desk = busDesk(1000, {0});
    const host::CentreGrant g = desk.grant();
    ASSERT_FALSE(g.busJwt.isEmpty());
    EXPECT_EQ(g.busCentre, QStringLiteral("bustest"));
    // A desktop's bus user may read but never publish the centre's frames.
    platform::BusPublisher::Options p;
    // The forged publisher uses the signed-in desktop's own credentials, so what is tested is the
    // rights of that user and not a failed login.
    p.endpoint = m_cluster.endpoint({0});
    p.credentials = {g.busJwt, g.busSeed};
    p.centreId = QStringLiteral("bustest");
    platform::BusPublisher forged(p, [] {});
    forged.start();
    forged.publishFrame(1'000'000, QByteArray("forged"));
    // The count is read after this wait of up to five seconds, so that zero does not just mean the
    // frame was not tried yet.
    forged.waitIdle(std::chrono::seconds(5));
    EXPECT_EQ(forged.stats().frames, 0u) << "a desktop published on the centre's stream";
}

} // namespace
