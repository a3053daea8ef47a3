// What the centre's defences cost and hold, on a real centre over loopback with its defaults
// (argon2id at interactive cost, the sign-in throttle, two SQL workers with a 5 s limit):
// - password guesses for one worker checked in a minute by a client that tries as fast as the
//   centre answers, against the same client with the throttle off (what the hash alone allows);
// - another desktop's data pass (statuses of 300 agents in batches of 100, system status) while one
//   desktop's recursive SELECT runs to its time limit, against the same pass with nothing running.
//
// MONVISTA_BENCH_SECONDS sets how long the guessing runs (default 60).

#include "bench/common/BenchReport.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "platform/core/JobQueue.h"
#include "rep_CentreSession_replica.h"
#include "sim/centre/SimCentreService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRemoteObjectNode>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-supervisor-password");

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// A centre on a thread of its own, as monvista-centre runs it.
class Centre final
{
public:
    explicit Centre(bool throttled)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onServer([this, throttled] {
            sim::SimCentreServiceOptions o;
            o.centre.backend.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
            o.centre.backend.tickMs = 250;
            o.feedsFromParameters = false;
            o.demoPassword = kPassword;
            o.signInTimeoutMs = 600000; // the guessing client keeps its one connection
            if (!throttled)
                o.signIn = {1 << 30, 1 << 30, 0, 0};
            m_service = std::make_unique<sim::SimCentreService>(o);
            m_ok = m_service->start();
        });
    }
    ~Centre()
    {
        onServer([this] { m_service.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    void onServer(const std::function<void()>& f) { m_context.run(f); }
    bool ok() const { return m_ok; }
    quint16 port() const { return m_service->port(); }
    quint16 supervisor(int k)
    {
        quint16 w = 0;
        onServer([&] { w = m_service->accounts().supervisors().value(k); });
        return w;
    }

private:
    QTemporaryDir m_dir;
    QThread m_thread;
    platform::JobQueue m_context;
    std::unique_ptr<sim::SimCentreService> m_service;
    bool m_ok = false;
};

struct Guesses
{
    int checked = 0; // answered "wrong worker number or password"
    int throttled = 0;
    double seconds = 0;
    double perMinute() const { return seconds > 0 ? checked * 60.0 / seconds : 0; }
};

// One connection that asks the sign-in again the moment each answer comes.
Guesses guess(quint16 port, double seconds)
{
    Guesses g;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return g;
    QRemoteObjectNode node;
    node.addClientSideConnection(&socket);
    std::unique_ptr<CentreSessionReplica> replica(node.acquire<CentreSessionReplica>());
    if (!replica->waitForSource(3000))
        return g;
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; timer.elapsed() < seconds * 1000; ++k) {
        auto reply = replica->signIn(QStringLiteral("1000"), QStringLiteral("guess-%1").arg(k));
        if (!reply.waitForFinished(5000))
            break;
        const QString error = reply.returnValue().value(QStringLiteral("error")).toString();
        if (error.startsWith(QLatin1String("too many")))
            ++g.throttled;
        else
            ++g.checked;
    }
    g.seconds = timer.elapsed() / 1000.0;
    return g;
}

Guesses g_throttled, g_unthrottled;

void BM_GuessesForOneWorker(benchmark::State& state)
{
    const bool throttled = state.range(0) != 0;
    Centre centre(throttled);
    if (!centre.ok()) {
        state.SkipWithError("centre did not start");
        return;
    }
    // Without the throttle the figure is the hash's alone: a few seconds show it.
    const double seconds = throttled ? envInt("MONVISTA_BENCH_SECONDS", 60) : 5;
    for (auto _ : state)
        (throttled ? g_throttled : g_unthrottled) = guess(centre.port(), seconds);
    const Guesses& g = throttled ? g_throttled : g_unthrottled;
    state.counters["checked_per_min"] = g.perMinute();
    state.counters["throttled"] = g.throttled;
}

struct PassFigures
{
    double medianMs = 0, maxMs = 0;
    int passes = 0;
    QString slowError;
};
PassFigures g_quiet, g_beside;

using bench::percentile;

// Passes of one desktop for the given time, with or without another's slow statement beside them.
PassFigures passes(Centre& centre, bool slowBeside)
{
    host::RemoteCentreOptions o;
    o.port = centre.port();
    o.password = kPassword;
    o.workNo = QString::number(centre.supervisor(0));
    host::RemoteOrvBackend slow(o);
    o.workNo = QString::number(centre.supervisor(1));
    host::RemoteOrvBackend other(o);
    PassFigures f;
    QString error;
    if (!slow.start(10000, &error) || !other.start(10000, &error)) {
        f.slowError = error;
        return f;
    }
    std::vector<TDBCCC_AGENT_ABSTRACT> all;
    other.queryTotalAgentAbstract(all);
    QList<quint16> workNos;
    for (const auto& a : all)
        workNos.append(a.workNo());
    std::atomic<bool> running{slowBeside};
    std::thread statement;
    if (slowBeside) {
        statement = std::thread([&] {
            platform::DataPacket p;
            slow.openBySql(QStringLiteral("ORVSC_SELFSQL"),
                           QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                          "SELECT COUNT(*) FROM r"),
                           {}, p);
            f.slowError = host::RemoteOrvBackend::lastSqlError();
            running = false;
        });
    }
    std::vector<double> times;
    QElapsedTimer window;
    window.start();
    while (slowBeside ? running.load() : window.elapsed() < 5000) {
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < workNos.size(); i += 100) {
            std::vector<TAgentStatusRec> recs;
            other.queryAgentStatusEx2(workNos.mid(i, 100), recs);
        }
        TDBCCC_SYSTEM_INFO info;
        other.querySysStatus(info);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    if (statement.joinable())
        statement.join();
    f.medianMs = percentile(times, 0.5);
    f.maxMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    f.passes = int(times.size());
    return f;
}

void BM_PassBesideASlowStatement(benchmark::State& state)
{
    const bool beside = state.range(0) != 0;
    Centre centre(true);
    if (!centre.ok()) {
        state.SkipWithError("centre did not start");
        return;
    }
    for (auto _ : state)
        (beside ? g_beside : g_quiet) = passes(centre, beside);
    state.counters["median_ms"] = (beside ? g_beside : g_quiet).medianMs;
}

BENCHMARK(BM_GuessesForOneWorker)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PassBesideASlowStatement)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        std::printf("guesses checked for one worker: %.1f a minute with the throttle (%d checked, %d refused "
                    "unchecked, in %.0f s) | reference without it: %.0f a minute (%d in %.1f s)\n",
                    g_throttled.perMinute(), g_throttled.checked, g_throttled.throttled, g_throttled.seconds,
                    g_unthrottled.perMinute(), g_unthrottled.checked, g_unthrottled.seconds);
        bench::printRatio("another desktop's pass beside a slow statement, median", g_beside.medianMs,
                          "with nothing beside it", g_quiet.medianMs);
        std::printf("beside it: %d passes, the slowest %s; the statement ended: %s\n", g_beside.passes,
                    bench::formatMs(g_beside.maxMs).c_str(), qPrintable(g_beside.slowError));
    });
}
