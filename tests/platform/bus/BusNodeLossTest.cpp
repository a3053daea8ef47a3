// A reader loses the node it reads through (SIGKILL, as a crash or a cut cable would) while the
// centre publishes a frame every 10 ms: it goes on through the next node of its list within 5 s
// (timed to the first frame published after the kill), with every frame once, in order. The lost node holds
// neither the cluster's nor the stream's leadership here, so the cluster itself needs no election (that takes
// nats-server several seconds and is the cluster's matter, not the reader's).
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
using platform::BusFrameKind;

const QString centre = QStringLiteral("far");

QByteArray frameBytes(quint64 seq)
{
    return "frame " + QByteArray::number(seq) + QByteArray(2000, char('a' + seq % 26));
}

std::unique_ptr<platform::BusPublisher> publisherOn(const BusCluster& cluster, int node)
{
    platform::BusPublisher::Options options;
    options.endpoint = cluster.endpoint({node});
    options.credentials = cluster.publisher(centre);
    options.centreId = centre;
    auto publisher = std::make_unique<platform::BusPublisher>(options, nullptr);
    publisher->start();
    return publisher;
}

// The names of the cluster's meta leader and of the stream's leader.
QStringList leaders(const BusCluster& cluster)
{
    QStringList out;
    const QJsonObject jsz = QJsonDocument::fromJson(cluster.monitor(0, "/jsz")).object();
    out << jsz.value("meta_cluster").toObject().value("leader").toString();
    platform::BusConnection look(cluster.endpoint({0}), cluster.publisher(centre), QStringLiteral("look"));
    jsStreamInfo* info = nullptr;
    if (look.connect() &&
        js_GetStreamInfo(&info, look.jetStream(), "MONVISTA_far", nullptr, nullptr) == NATS_OK) {
        if (info->Cluster && info->Cluster->Leader)
            out << QString::fromUtf8(info->Cluster->Leader);
        jsStreamInfo_Destroy(info);
    }
    return out;
}

TEST(BusNodeLossTest, AReaderGoesOnThroughAnotherNodeWithEveryFrameOnceInOrder)
{
    BusCluster cluster;
    ASSERT_TRUE(cluster.isRunning()) << cluster.error().toStdString();

    // The stream is made first, so that its leader is known before the nodes get their parts.
    {
        auto maker = publisherOn(cluster, 0);
        maker->publishKeyframe(0, "before");
        ASSERT_TRUE(maker->waitIdle(10s)) << maker->stats().lastError.toStdString();
    }
    const QStringList leading = leaders(cluster);
    ASSERT_EQ(leading.size(), 2);
    int c = -1;
    for (int i = 0; i < 3 && c < 0; ++i)
        if (!leading.contains(cluster.nodes().at(i).name()))
            c = i;
    ASSERT_GE(c, 0);
    const int a = (c + 1) % 3;
    const int b = (c + 2) % 3;

    auto publisher = publisherOn(cluster, a);
    publisher->publishKeyframe(0, "picture");
    ASSERT_TRUE(publisher->waitIdle(10s));

    bustest::Recorder recorder;
    platform::BusSubscriber::Options options;
    options.endpoint = cluster.endpoint({c, b, a});
    options.credentials = cluster.reader(centre);
    options.centreId = centre;
    platform::BusSubscriber subscriber(options, [&](BusFrameKind kind, quint64 seq, const QByteArray& bytes) {
        recorder.add(kind, seq, bytes);
    });
    subscriber.start();
    ASSERT_TRUE(recorder.waitFor([](const QList<Delivery>& d) { return !d.isEmpty(); }, 10s))
        << subscriber.status().lastError.toStdString();
    EXPECT_EQ(subscriber.status().url, cluster.nodes().at(c).url);

    constexpr quint64 last = 300;
    std::atomic<bool> stop{false};
    std::atomic<quint64> published{0};
    std::thread steps([&] {
        for (quint64 seq = 1; seq <= last && !stop; ++seq) {
            publisher->publishFrame(seq, frameBytes(seq));
            published = seq;
            std::this_thread::sleep_for(10ms); // the centre's step pace, sped up
        }
    });
    const bool halfway = recorder.waitFor([](const QList<Delivery>& d) { return d.size() > 50; }, 10s);
    const auto killed = std::chrono::steady_clock::now();
    cluster.kill(c);
    // What the reader gets of frames queued after this came through another node.
    const quint64 publishedBeforeKill = published;
    const bool all =
        recorder.waitFor([](const QList<Delivery>& d) { return d.size() == qsizetype(last) + 1; }, 20s);
    stop = true;
    steps.join();
    ASSERT_TRUE(halfway);
    ASSERT_TRUE(all) << "got " << recorder.all().size() << "; "
                     << subscriber.status().lastError.toStdString();

    const QList<Delivery> got = recorder.all();
    ASSERT_EQ(got.front().kind, BusFrameKind::Keyframe);
    EXPECT_EQ(got.front().bytes, "picture");
    std::chrono::steady_clock::duration outage{};
    for (quint64 i = 1; i < quint64(got.size()); ++i) {
        ASSERT_EQ(got[i].kind, BusFrameKind::Frame) << i;
        ASSERT_EQ(got[i].seq, i) << "delivery " << i;
        ASSERT_EQ(got[i].bytes, frameBytes(i)) << i;
        if (got[i].seq == publishedBeforeKill + 2)
            outage = got[i].at - killed;
    }
    EXPECT_LT(outage, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(outage).count() << " ms";
    const auto status = subscriber.status();
    EXPECT_NE(status.url, cluster.nodes().at(c).url);
    EXPECT_GE(status.reconnections, 1);
    RecordProperty("outage_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(outage).count()));
    std::printf("reader back after %lld ms through %s (consumers made again %llu, reconnections %d, skipped "
                "%llu%s%s)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(outage).count()),
                qPrintable(status.url), static_cast<unsigned long long>(status.resubscribed),
                status.reconnections, static_cast<unsigned long long>(status.skipped),
                status.lastError.isEmpty() ? "" : "; last error: ", qPrintable(status.lastError));
}

} // namespace
