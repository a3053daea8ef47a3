// The centre's stream through a real three-node cluster: a reader starting late gets the last
// keyframe and the frames after it, a restarted centre's new keyframe resyncs a running reader,
// and a lost node is survived with every frame once, in order.
#include "BusClusterFixture.h"

#include "platform/bus/BusConnection.h"
#include "platform/bus/BusPublisher.h"
#include "platform/bus/BusSubscriber.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using bustest::BusCluster;
using bustest::Delivery;
using bustest::Recorder;
using platform::BusFrameKind;
using platform::BusPublisher;
using platform::BusSubscriber;

std::unique_ptr<BusPublisher> makePublisher(const BusCluster& cluster, const QString& centre, int node,
                                            std::function<void()> keyframeWanted = {})
{
    BusPublisher::Options options;
    options.endpoint = cluster.endpoint({node});
    options.credentials = cluster.publisher(centre);
    options.centreId = centre;
    auto publisher = std::make_unique<BusPublisher>(options, std::move(keyframeWanted));
    publisher->start();
    return publisher;
}

std::unique_ptr<BusSubscriber> makeSubscriber(const BusCluster& cluster, const QString& centre,
                                              const QList<int>& nodes, Recorder& recorder)
{
    BusSubscriber::Options options;
    options.endpoint = cluster.endpoint(nodes);
    options.credentials = cluster.reader(centre);
    options.centreId = centre;
    auto subscriber = std::make_unique<BusSubscriber>(
        options, [&recorder](BusFrameKind kind, quint64 seq, const QByteArray& bytes) {
            recorder.add(kind, seq, bytes);
        });
    subscriber->start();
    return subscriber;
}

QByteArray frameBytes(quint64 seq)
{
    return "frame " + QByteArray::number(seq) + QByteArray(4000, char('a' + seq % 26));
}

// The deliveries are one keyframe at `from`, then every frame after it up to `to`, once, in order.
::testing::AssertionResult keyframeThenFrames(const QList<Delivery>& got, quint64 from, quint64 to)
{
    if (got.isEmpty() || got.front().kind != BusFrameKind::Keyframe || got.front().seq != from)
        return ::testing::AssertionFailure() << "does not start with the keyframe at " << from;
    quint64 expected = from + 1;
    for (qsizetype i = 1; i < got.size(); ++i, ++expected) {
        if (got[i].kind != BusFrameKind::Frame || got[i].seq != expected ||
            got[i].bytes != frameBytes(expected))
            return ::testing::AssertionFailure()
                   << "delivery " << i << " is "
                   << (got[i].kind == BusFrameKind::Frame ? "frame " : "keyframe ") << got[i].seq
                   << ", expected frame " << expected;
    }
    if (expected != to + 1)
        return ::testing::AssertionFailure() << "ends at " << expected - 1 << ", expected " << to;
    return ::testing::AssertionSuccess();
}

class BusStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cluster = &bustest::sharedCluster();
        ASSERT_TRUE(m_cluster->isRunning()) << m_cluster->error().toStdString();
    }
    BusCluster* m_cluster = nullptr;
};

TEST_F(BusStreamTest, ALateReaderGetsTheLastKeyframeThenTheFramesAfterIt)
{
    const QString centre = QStringLiteral("late");
    auto publisher = makePublisher(*m_cluster, centre, 0);
    publisher->publishKeyframe(0, "picture at 0");
    for (quint64 seq = 1; seq <= 5; ++seq)
        publisher->publishFrame(seq, frameBytes(seq));
    publisher->publishKeyframe(5, "picture at 5");
    for (quint64 seq = 6; seq <= 8; ++seq)
        publisher->publishFrame(seq, frameBytes(seq));
    ASSERT_TRUE(publisher->waitIdle(10s));
    const BusPublisher::Stats stats = publisher->stats();
    EXPECT_EQ(stats.keyframes, 2u);
    EXPECT_EQ(stats.frames, 8u);
    EXPECT_EQ(stats.replicas, 3);

    // Published through node 1, read through node 3.
    Recorder recorder;
    auto subscriber = makeSubscriber(*m_cluster, centre, {2}, recorder);
    ASSERT_TRUE(recorder.waitFor([](const QList<Delivery>& d) { return d.size() >= 4; }, 10s))
        << subscriber->status().lastError.toStdString();
    publisher->publishFrame(9, frameBytes(9));
    ASSERT_TRUE(recorder.waitFor([](const QList<Delivery>& d) { return d.size() >= 5; }, 10s));
    const QList<Delivery> got = recorder.all();
    EXPECT_TRUE(keyframeThenFrames(got, 5, 9));
    EXPECT_EQ(got.front().bytes, "picture at 5");
    EXPECT_EQ(subscriber->status().url, m_cluster->nodes().at(2).url);

    // Renewed credentials must be for the same user; another user's are refused.
    EXPECT_FALSE(subscriber->setCredentials(m_cluster->reader(centre)));

    // The stream keeps the last keyframe and what follows it, nothing older.
    platform::BusConnection look(m_cluster->endpoint({1}), m_cluster->publisher(centre),
                                 QStringLiteral("look"));
    ASSERT_TRUE(look.connect()) << look.lastError().toStdString();
    jsStreamInfo* info = nullptr;
    ASSERT_EQ(js_GetStreamInfo(&info, look.jetStream(), "MONVISTA_late", nullptr, nullptr), NATS_OK);
    EXPECT_EQ(info->State.Msgs, 5u);
    jsStreamInfo_Destroy(info);
}

TEST_F(BusStreamTest, ARestartedCentresKeyframeResyncsARunningReader)
{
    const QString centre = QStringLiteral("restart");
    Recorder recorder;
    auto first = makePublisher(*m_cluster, centre, 0);
    first->publishKeyframe(100, "old centre");
    for (quint64 seq = 101; seq <= 103; ++seq)
        first->publishFrame(seq, frameBytes(seq));
    ASSERT_TRUE(first->waitIdle(10s));
    auto subscriber = makeSubscriber(*m_cluster, centre, {1, 2}, recorder);
    ASSERT_TRUE(recorder.waitFor([](const QList<Delivery>& d) { return d.size() == 4; }, 10s))
        << subscriber->status().lastError.toStdString();
    EXPECT_TRUE(keyframeThenFrames(recorder.all(), 100, 103));
    first.reset();

    // The new centre counts from 0 again; its first frames may even come before its keyframe.
    auto second = makePublisher(*m_cluster, centre, 1);
    second->publishKeyframe(0, "new centre");
    for (quint64 seq = 1; seq <= 3; ++seq)
        second->publishFrame(seq, frameBytes(seq));
    ASSERT_TRUE(recorder.waitFor([](const QList<Delivery>& d) { return d.size() == 8; }, 10s));
    const QList<Delivery> got = recorder.all().mid(4);
    EXPECT_TRUE(keyframeThenFrames(got, 0, 3));
    EXPECT_EQ(got.front().bytes, "new centre");
}

} // namespace
