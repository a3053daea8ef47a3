// One centre's stream through a three-node bus cluster on this machine (scripts/bus-cluster.sh) to
// N subscribers in this process, spread over the nodes: a 5-KB frame every 250 ms and a 1-MB
// keyframe every 30 s, as a 10,000-agent centre sends them. Prints per N the freshness (publish
// call to the subscriber's callback, same clock) p50/p99 of the frames and of the keyframes, each
// node's CPU and this process's (the publisher and all subscribers) per second of wall time, and
// the figures at the first N beside each other N.
//
// MONVISTA_BENCH_SUBSCRIBERS the list of N (default 10,1000), MONVISTA_BENCH_SECONDS the measured
// time per N (default 35, so one keyframe falls inside it).

#include "bench/common/BenchReport.h"
#include "platform/bus/BusPublisher.h"
#include "platform/bus/BusSubscriber.h"
#include "sim/trust/BusCredentials.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both sizes are multiples of four, as stamped() needs to fill a payload completely.
constexpr int kFrameBytes = 5 * 1024;
constexpr int kKeyframeBytes = 1024 * 1024;
// Over the default 35 seconds this step gives 140 frames, the first at 0.25 s and the last at 35
// s.
constexpr auto kStep = 250ms;
constexpr auto kKeyframeEvery = 30s;

// The process ID is for reading the node's CPU time, the URL for the publisher and the subscribers
// to connect to.
struct Node
{
    qint64 pid = 0;
    QString url;
};

// Owns the running nodes and their folder. The destructor's body runs before dir is destroyed, so
// the stop script still finds the folder it was started with.
struct Cluster
{
    QTemporaryDir dir;
    std::vector<Node> nodes;
    QString ca;
    std::optional<sim::BusAccountSigner> signer;
    QString script = QStringLiteral(MONVISTA_SOURCE_DIR "/scripts/bus-cluster.sh");

    // Runs the script's start verb and reads its output by words: a five-word "node" line has the
    // process ID in word 3 and the URL in word 4, counting from 0, and a "bus-ca" line names the
    // CA file. True needs a loaded signer, three nodes and a CA file, so BM_Fanout can index nodes
    // 0 to 2 unchecked.
    bool start()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {script, QStringLiteral("start"), dir.path()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bus-cluster.sh: %s\n", p.readAllStandardError().constData());
            return false;
        }
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 5 && w[0] == "node")
                nodes.push_back({w[3].toLongLong(), QString::fromUtf8(w[4])});
            else if (w.size() == 2 && w[0] == "bus-ca")
                ca = QString::fromUtf8(w[1]);
        }
        QString error;
        signer = sim::BusAccountSigner::fromFile(dir.path() + "/centre-account.key", &error);
        return signer && nodes.size() == 3 && !ca.isEmpty();
    }
    // Also runs when start() has failed, so nodes that came up before the failure are asked to
    // stop as well.
    ~Cluster()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {script, QStringLiteral("stop"), dir.path()});
        p.waitForFinished(60000);
    }
};

// Null when the cluster could not be started; BM_Fanout then skips with an error.
std::unique_ptr<Cluster> g_cluster;

using bench::processCpuSeconds;

// User plus system time of all threads of this process, so the publisher and the subscribers are
// counted together and cannot be told apart.
double ownCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Random bytes with the send time written over the first eight. The steady clock is comparable
// here because sender and receivers share one process. The size must be a multiple of four, since
// the generator fills whole 32-bit words and a remainder would stay uninitialized.
QByteArray stamped(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    const qint64 now = Clock::now().time_since_epoch().count();
    std::memcpy(bytes.data(), &now, sizeof now);
    return bytes;
}

using bench::percentile;

struct Figures
{
    double frameP50 = 0, frameP99 = 0, keyP50 = 0, keyP99 = 0; // ms
    size_t frames = 0, keyframes = 0, expectedFrames = 0;
    std::vector<double> nodeCpu; // cores
    double ownCpu = 0;
    int resubscribed = 0;
    double joinSeconds = 0, joinCpu = 0;
};
// Ordered by N, so begin() is the smallest N that ran, whatever the order of the list. main's
// report takes it as the reference.
std::map<int, Figures> g_figures;

// The subscribers' callbacks append while the benchmark thread waits and reads, so both vectors
// are touched under lock only. withKeyframe is atomic so that the wait for joining can poll it
// without the lock.
struct Samples
{
    std::mutex lock;
    std::vector<double> frames, keyframes;
    std::atomic<int> withKeyframe{0};
};

// One run goes through fixed phases: publish a keyframe, join N subscribers, drop the samples of
// the joining, publish at a steady pace for the measured time, drain, read the CPU figures, and
// stop the subscribers before the samples are evaluated.
void BM_Fanout(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!g_cluster) {
        state.SkipWithError("no cluster");
        return;
    }
    // The integer reader yields 0 for an unset or non-numeric variable, so both fall back to 35
    // seconds, as does a negative value.
    const auto seconds =
        std::chrono::seconds(qEnvironmentVariableIntValue("MONVISTA_BENCH_SECONDS", nullptr) > 0
                                 ? qEnvironmentVariableIntValue("MONVISTA_BENCH_SECONDS")
                                 : 35);
    for (auto _ : state) {
        // The stream's name carries N, "bench10" or "bench1000", so the frames of one run do not
        // reach the subscribers of another.
        const QString centre = QStringLiteral("bench%1").arg(n);
        const platform::BusStream stream(centre);
        platform::BusPublisher::Options po;
        // The publisher knows the first node only; subscribers at home on the other two get their
        // frames through the cluster.
        po.endpoint.urls = {g_cluster->nodes[0].url};
        po.endpoint.caFile = g_cluster->ca;
        const auto pub = g_cluster->signer->mintPublisher(stream, "bench centre", std::chrono::hours(1));
        po.credentials = {pub->jwt, pub->seed};
        po.centreId = centre;
        platform::BusPublisher publisher(po, nullptr);
        publisher.start();
        quint64 seq = 0;
        // Published before anyone subscribes; the join phase below waits until keyframes have been
        // received N times.
        publisher.publishKeyframe(seq, stamped(kKeyframeBytes));
        publisher.waitIdle(30s);

        // Declared before the subscribers, whose callbacks hold a reference to it, so it is
        // destroyed after them on every way out of the loop.
        Samples samples;
        const auto joinStart = Clock::now();
        const double joinCpuStart = ownCpuSeconds();
        std::vector<std::unique_ptr<platform::BusSubscriber>> subscribers;
        for (int i = 0; i < n; ++i) {
            platform::BusSubscriber::Options so;
            // Subscribers take the nodes in turn as their first URL, with the other two behind it:
            // i = 4 has home 1 and lists nodes 1, 2, 0.
            const int home = i % 3;
            for (int k = 0; k < 3; ++k)
                so.endpoint.urls << g_cluster->nodes[size_t((home + k) % 3)].url;
            so.endpoint.caFile = g_cluster->ca;
            const auto reader = g_cluster->signer->mintReader(stream, "bench desk", std::chrono::hours(1));
            so.credentials = {reader->jwt, reader->seed};
            so.centreId = centre;
            subscribers.push_back(std::make_unique<platform::BusSubscriber>(
                so, [&samples](platform::BusFrameKind kind, quint64, const QByteArray& bytes) {
                    const qint64 now = Clock::now().time_since_epoch().count();
                    qint64 sent = 0;
                    if (bytes.size() >= qsizetype(sizeof sent))
                        std::memcpy(&sent, bytes.constData(), sizeof sent);
                    // Treats the clock's ticks as nanoseconds: a difference of 3,500,000 is 3.5
                    // ms.
                    const double ms = double(now - sent) / 1e6;
                    std::lock_guard guard(samples.lock);
                    if (kind == platform::BusFrameKind::Frame) {
                        samples.frames.push_back(ms);
                    } else {
                        samples.keyframes.push_back(ms);
                        ++samples.withKeyframe;
                    }
                }));
            subscribers.back()->start();
        }
        // Everyone has the first keyframe before the measured time starts.
        const auto joinBy = Clock::now() + 120s;
        // Gives up after 120 seconds and measures anyway; subscribers that joined too late then
        // show up as fewer delivered frames than expected.
        while (samples.withKeyframe < n && Clock::now() < joinBy)
            std::this_thread::sleep_for(100ms);
        const double joinSeconds = std::chrono::duration<double>(Clock::now() - joinStart).count();
        const double joinCpu = ownCpuSeconds() - joinCpuStart;
        {
            // Joining samples measure how long a subscriber took to arrive, not the freshness of
            // the stream, so they must not enter the percentiles.
            std::lock_guard guard(samples.lock);
            samples.frames.clear();
            samples.keyframes.clear();
        }

        // CPU baselines are taken after the join, whose cost is reported apart as joinCpu.
        std::vector<double> nodeBefore;
        for (const Node& node : g_cluster->nodes)
            nodeBefore.push_back(processCpuSeconds(node.pid));
        const double ownBefore = ownCpuSeconds();
        const auto begin = Clock::now();
        auto nextKeyframe = begin + kKeyframeEvery;
        auto next = begin;
        size_t frames = 0;
        while (Clock::now() - begin < seconds) {
            // Deadlines are counted from begin, not from the last publish. A late publish does not
            // shift the following ones; the loop catches up, because sleeping until a past moment
            // returns at once.
            next += kStep;
            std::this_thread::sleep_until(next);
            publisher.publishFrame(++seq, stamped(kFrameBytes));
            ++frames;
            if (Clock::now() >= nextKeyframe) {
                // The keyframe takes the sequence number of the frame just published and does not
                // advance it.
                publisher.publishKeyframe(seq, stamped(kKeyframeBytes));
                nextKeyframe += kKeyframeEvery;
            }
        }
        publisher.waitIdle(30s);
        // The last frames reach everyone.
        const auto drainBy = Clock::now() + 10s;
        // Ends when every expected delivery is in, 140 frames times 1000 subscribers being 140,000
        // samples, or after ten seconds. The inner block releases the lock before the sleep, as
        // the callbacks need it to add their samples.
        for (;;) {
            {
                std::lock_guard guard(samples.lock);
                if (samples.frames.size() >= frames * size_t(n) || Clock::now() > drainBy)
                    break;
            }
            std::this_thread::sleep_for(50ms);
        }
        // The wall time includes the drain, and so do the CPU readings below, so the quotient in
        // cores covers one span.
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();

        Figures f;
        for (size_t i = 0; i < g_cluster->nodes.size(); ++i)
            f.nodeCpu.push_back((processCpuSeconds(g_cluster->nodes[i].pid) - nodeBefore[i]) / wall);
        f.ownCpu = (ownCpuSeconds() - ownBefore) / wall;
        f.joinSeconds = joinSeconds;
        f.joinCpu = joinCpu;
        // Must be read before the stoppers destroy the subscribers.
        for (auto& s : subscribers)
            f.resubscribed += int(s->status().resubscribed);
        // Each stop waits for its thread and its consumer's deletion: many at once.
        std::vector<std::thread> stoppers;
        // Thread t resets the elements t, t + 32, t + 64 and so on. No two threads touch the same
        // element and the vector itself does not change, so no lock is needed. With 10
        // subscribers, 22 of the threads find nothing to do.
        for (size_t t = 0; t < 32; ++t)
            stoppers.emplace_back([&subscribers, t] {
                for (size_t i = t; i < subscribers.size(); i += 32)
                    subscribers[i].reset();
            });
        for (auto& t : stoppers)
            t.join();
        subscribers.clear();
        // By now the subscribers are destroyed, so the counts and the percentiles describe the
        // same set of samples.
        std::lock_guard guard(samples.lock);
        f.frames = samples.frames.size();
        f.keyframes = samples.keyframes.size();
        f.expectedFrames = frames * size_t(n);
        f.frameP50 = percentile(samples.frames, 0.5);
        f.frameP99 = percentile(samples.frames, 0.99);
        f.keyP50 = percentile(samples.keyframes, 0.5);
        f.keyP99 = percentile(samples.keyframes, 0.99);
        g_figures[n] = f;
    }
}

// Items that are not positive numbers are dropped: "10,x,1000" runs 10 and 1000.
void registerRuns()
{
    QByteArray list = qgetenv("MONVISTA_BENCH_SUBSCRIBERS");
    if (list.isEmpty())
        list = "10,1000";
    auto* bm = benchmark::RegisterBenchmark("BM_Fanout", BM_Fanout);
    for (const QByteArray& n : list.split(','))
        if (n.toInt() > 0)
            bm->Arg(n.toInt());
    bm->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    g_cluster = std::make_unique<Cluster>();
    // A failed start still lets the benchmark run, so that the failure appears in its report as a
    // skipped run.
    if (!g_cluster->start())
        g_cluster.reset();
    registerRuns();
    const int code = bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        const Figures* reference = g_figures.empty() ? nullptr : &g_figures.begin()->second;
        const int referenceN = g_figures.empty() ? 0 : g_figures.begin()->first;
        for (const auto& [n, f] : g_figures) {
            std::printf(
                "%d subscribers: frames %zu of %zu delivered, keyframes %zu, consumers made again %d\n", n,
                f.frames, f.expectedFrames, f.keyframes, f.resubscribed);
            std::printf("  freshness of a 5-KB frame: p50 %s, p99 %s (target p99 <= 1 s)\n",
                        bench::formatMs(f.frameP50).c_str(), bench::formatMs(f.frameP99).c_str());
            // A measured time under 30 seconds has no keyframe in it, and then there is no
            // percentile to print.
            if (f.keyframes)
                std::printf("  freshness of a 1-MB keyframe: p50 %s, p99 %s\n",
                            bench::formatMs(f.keyP50).c_str(), bench::formatMs(f.keyP99).c_str());
            std::printf("  node CPU (cores): %.3f %.3f %.3f; this process (publisher and subscribers) %.3f\n",
                        f.nodeCpu.at(0), f.nodeCpu.at(1), f.nodeCpu.at(2), f.ownCpu);
            // The smallest N is its own reference, so it gets no comparison line.
            if (reference && n != referenceN) {
                const std::string what = std::to_string(n) + " subscribers, frame p99";
                const std::string ref = std::to_string(referenceN) + " subscribers";
                bench::printRatio(what.c_str(), f.frameP99, ref.c_str(), reference->frameP99);
                double cpu = 0, refCpu = 0;
                for (double c : f.nodeCpu)
                    cpu += c;
                for (double c : reference->nodeCpu)
                    refCpu += c;
                std::printf("  all nodes' CPU %.3f cores against %.3f at %d subscribers\n", cpu, refCpu,
                            referenceN);
            }
        }
    });
    // Stops the nodes here, after the report, instead of leaving it to the destruction of globals.
    g_cluster.reset();
    return code;
}
