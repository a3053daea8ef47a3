// A desktop's mirror against the centre in-process, answer for answer, over many steps; how soon
// another desktop's operation reaches it; what a mirror does with frames that do not follow on.

#include "host/orvclient/CentreMirror.h"
#include "tests/sim/centre/RawCentreDesk.h"
#include "tests/support/CentreFixture.h"

#include <QRandomGenerator>

namespace {

using namespace sim;

// The records with their seconds in status apart: those may differ by the second the clocks
// round differently.
struct Seen
{
    std::vector<TAgentStatusRec> records;
    std::vector<quint32> seconds;
};

Seen statuses(host::OrvBackend& b, const QList<quint16>& workNos)
{
    Seen seen;
    for (qsizetype start = 0; start < workNos.size(); start += 100) {
        std::vector<TAgentStatusRec> batch;
        EXPECT_TRUE(b.queryAgentStatusEx2(workNos.mid(start, 100), batch));
        for (TAgentStatusRec& r : batch) {
            seen.seconds.push_back(r.statusSeconds());
            r.setStatusSeconds(0);
            seen.records.push_back(r);
        }
    }
    return seen;
}

class CentreMirrorTest : public CentreTest
{
protected:
    // One step of the model after `ms` and the desk's mirror caught up with its frame.
    void step(host::RemoteOrvBackend& desk, int ms)
    {
        m_clock->advance(ms);
        quint64 seq = 0;
        onServer([&] {
            m_service->centre().advance();
            seq = m_service->server().push().lastSeq();
        });
        ASSERT_TRUE(eventually([&] { return desk.mirror().seq() >= seq; })) << "frame " << seq;
    }

    // Every answer a data pass reads, from the desk and from the centre's own backend.
    void expectSameAnswers(host::RemoteOrvBackend& desk, const QList<quint16>& workNos)
    {
        host::OrvBackend& centre = *m_service->backend();
        const Seen mine = statuses(desk, workNos);
        const Seen theirs = statuses(centre, workNos);
        ASSERT_EQ(mine.records.size(), theirs.records.size());
        for (size_t i = 0; i < mine.records.size(); ++i) {
            ASSERT_TRUE(mine.records[i] == theirs.records[i]) << "agent " << workNos[qsizetype(i)];
            EXPECT_LE(std::abs(qint64(mine.seconds[i]) - qint64(theirs.seconds[i])), 1)
                << "seconds in status of " << workNos[qsizetype(i)];
        }
        for (quint16 w : workNos)
            ASSERT_EQ(desk.queryAgentIPAddress(w), centre.queryAgentIPAddress(w)) << w;
        TDBCCC_SYSTEM_INFO s1, s2;
        ASSERT_TRUE(desk.querySysStatus(s1) && centre.querySysStatus(s2));
        EXPECT_TRUE(s1 == s2);
        TDBCCC_CALL_STATIC_INFO c1, c2;
        ASSERT_TRUE(desk.queryCallStatisticsInfo(c1) && centre.queryCallStatisticsInfo(c2));
        EXPECT_TRUE(c1 == c2);
        QList<int> ids1, ids2;
        ASSERT_TRUE(desk.queryAcdIds(ids1) && centre.queryAcdIds(ids2));
        ASSERT_EQ(ids1, ids2);
        for (int id : ids1) {
            QByteArray q1, q2;
            ASSERT_TRUE(desk.querySkillQueueStat(id, q1) && centre.querySkillQueueStat(id, q2));
            EXPECT_EQ(q1, q2) << "queue of skill " << id;
            TSkillInfoEx i1, i2;
            ASSERT_TRUE(desk.querySkillInfo(id, i1) && centre.querySkillInfo(id, i2));
            EXPECT_TRUE(i1 == i2);
        }
        std::vector<TDBCCC_AGENT_ABSTRACT> a1, a2;
        ASSERT_TRUE(desk.queryTotalAgentAbstract(a1) && centre.queryTotalAgentAbstract(a2));
        EXPECT_TRUE(a1 == a2);
        const QString today = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).date().toString(Qt::ISODate);
        const QString range =
            today + u'~' +
            QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).date().addDays(1).toString(Qt::ISODate);
        for (const char* flag : {"ORV3_AM_GETSTATBYRNO0", "ORV3_AM_GETSTATBYRNO1"}) {
            platform::DataPacket p1, p2;
            ASSERT_TRUE(desk.openByServerFlag(QLatin1String(flag), range, p1));
            ASSERT_TRUE(centre.openByServerFlag(QLatin1String(flag), range, p2));
            EXPECT_EQ(p1.rows, p2.rows) << flag;
        }
    }

    QList<quint16> allWorkNos()
    {
        return model([](CallCentreModel& m) {
            QList<quint16> out;
            for (const auto& a : m.topology().agents)
                out.append(a.workNo);
            return out;
        });
    }
};

TEST_F(CentreMirrorTest, AMirrorAnswersEveryPassQueryAsTheCentreDoesOverManySteps)
{
    auto& desk = this->desk(1000);
    auto& other = this->desk(supervisor(1));
    const QList<quint16> workNos = allWorkNos();
    QRandomGenerator random(7);
    for (int k = 0; k < 60; ++k) {
        if (k % 6 == 3) { // another desktop acts between the steps
            const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
            if (idle)
                other.doCcsForceBusy(QString::number(idle));
        }
        step(desk, int(random.bounded(100, 4000)));
        expectSameAnswers(desk, workNos);
        if (HasFatalFailure())
            return;
    }
    onServer([&] { EXPECT_EQ(m_service->server().push().counters().skipped, 0u); });
}

// Measured in the centre's time, which the test steps: a quarter-second step carries it.
TEST_F(CentreMirrorTest, AStateForcedByOneDesktopReachesAnothersMirrorWithinASecond)
{
    auto& acting = this->desk(1000);
    auto& watching = this->desk(supervisor(1));
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    const qint64 forcedAt = m_clock->nowMs();
    ASSERT_TRUE(acting.doCcsForceBusy(QString::number(idle)));
    qint64 seenAt = -1;
    for (int k = 0; k < 8 && seenAt < 0; ++k) {
        step(watching, 250);
        std::vector<TAgentStatusRec> recs;
        if (watching.queryAgentStatusEx2({idle}, recs) && recs.size() == 1 && recs[0].status() == StatusBusy)
            seenAt = watching.mirror().view()->picture->modelTimeMs;
    }
    ASSERT_GE(seenAt, 0) << "never shown";
    EXPECT_LE(seenAt - forcedAt, 1000);
}

// A desktop whose connection does not drain misses frames rather than piling them up on the
// centre, and is whole again from a keyframe once it has caught up.
TEST_F(CentreMirrorTest, ASlowDesktopSkipsFramesAndComesBackWithAKeyframe)
{
    auto& slow = this->desk(1000);
    auto& other = this->desk(supervisor(1));
    step(slow, 0); // caught up with every frame so far
    onServer([&] {
        sim::CentreSession* session = m_service->server().sessionOf(1000);
        ASSERT_NE(session, nullptr);
        m_service->server().push().subscribe(session, [] { return qint64(64) * 1024 * 1024; });
    });
    const quint64 before = slow.mirror().seq();
    for (int k = 0; k < 4; ++k)
        step(other, 1000);
    EXPECT_EQ(slow.mirror().seq(), before) << "no frame while its connection is full";
    onServer([&] {
        EXPECT_GE(m_service->server().push().counters().skipped, 4u);
        sim::CentreSession* session = m_service->server().sessionOf(1000);
        m_service->server().push().subscribe(session, [] { return qint64(0); }); // drained
    });
    step(other, 1000);
    step(slow, 1000);
    expectSameAnswers(slow, allWorkNos());
}

TEST_F(CentreMirrorTest, ADesktopOfAnotherLinkVersionIsToldBothVersions)
{
    host::RemoteCentreOptions old = deskOptions(1000, password());
    old.protocolVersion = host::centre::kLinkProtocolVersion - 1;
    host::RemoteOrvBackend desk(old);
    QString error;
    EXPECT_FALSE(desk.start(3000, &error));
    EXPECT_TRUE(
        error.contains(QStringLiteral("desktop speaks link protocol %1").arg(old.protocolVersion)) &&
        error.contains(QStringLiteral("centre link protocol %1").arg(host::centre::kLinkProtocolVersion)))
        << error.toStdString();
    EXPECT_EQ(signedInCount(), 0);

    QSslSocket raw; // and a connection that says something else entirely
    ASSERT_TRUE(connectEncrypted(raw, m_port));
    raw.write(QByteArray(200, 'x'));
    EXPECT_TRUE(raw.waitForDisconnected(3000)) << "not a Monvista desktop";
}

bool soon(const std::function<bool()>& pred)
{
    for (int waited = 0; waited < 5000 && !pred(); waited += 5)
        QThread::msleep(5);
    return pred();
}

// Frames that do not follow on: nothing is applied until a keyframe comes, which is asked for.
TEST(CentreMirror, AGapOrABrokenFrameAsksForAKeyframeAndKeepsThePicture)
{
    host::centre::CentrePicture p;
    p.workNos = {1001};
    p.statuses = QByteArray(host::centre::kStatusRecordSize, '\0');
    p.statusSinceMs = {0};
    p.ips = {0};
    p.abstracts = QByteArray(host::centre::kAbstractRecordSize, '\0');
    host::centre::CentrePicture q = p;
    q.statuses[100] = 3;
    q.modelTimeMs = 1000;
    std::atomic<int> asked{0};
    host::CentreMirror mirror;
    mirror.setKeyframeRequest([&] { ++asked; });
    mirror.receive(*host::centre::encodeChange(1, p, q)); // before any keyframe: dropped quietly
    mirror.receive(host::centre::encodeKeyframe(2, p));
    mirror.receive(*host::centre::encodeChange(4, p, q)); // 3 is missing
    mirror.receive(QByteArray("garbage"));
    mirror.receive(*host::centre::encodeChange(5, p, q)); // still waiting for a keyframe
    ASSERT_TRUE(soon([&] { return asked >= 2; }));
    auto view = mirror.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->seq, 2u);
    EXPECT_EQ(*view->picture, p);
    mirror.receive(host::centre::encodeKeyframe(6, q));
    mirror.receive(*host::centre::encodeChange(7, q, q));
    ASSERT_TRUE(soon([&] { return mirror.seq() == 7; }));
    EXPECT_EQ(mirror.view()->picture->statuses, q.statuses);
    EXPECT_EQ(view->picture->statuses, p.statuses) << "a view taken before stays as it was";
}

} // namespace
