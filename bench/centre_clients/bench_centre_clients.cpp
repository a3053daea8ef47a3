// N headless supervisor desktops on one shared 10,000-agent centre, each running the monitor's
// data pass on a 12-second cycle (statuses in batches of 100, addresses every fifth pass, system
// status and call statistics, the skills), against the same pass on the centre in-process. Prints
// the pass latency (median, 99th percentile) per N beside the in-process pass, and the CPU the
// centre's serving thread and its model-stepping thread each used per second of wall time.
//
// MONVISTA_BENCH_CYCLE_MS shortens the cycle, MONVISTA_BENCH_PASSES sets the passes per desktop
// (default 5, so each desktop runs one address pass), MONVISTA_BENCH_CLIENTS the list of N.

#include "bench/common/BenchReport.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kAgents = 10000;
constexpr int kBatch = 100;
constexpr int kAddressEvery = 5;

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// One desktop's pass, call for call as the monitor's data thread makes it.
struct Pass
{
    QList<quint16> workNos;
    std::vector<TAgentStatusRec> statuses;

    bool run(host::OrvBackend& b, int passNo)
    {
        statuses.assign(size_t(workNos.size()), TAgentStatusRec());
        std::vector<TAgentStatusRec> answer;
        size_t got = 0;
        for (qsizetype start = 0; start < workNos.size(); start += kBatch) {
            if (b.queryAgentStatusEx2(workNos.mid(start, kBatch), answer)) {
                std::copy(answer.begin(), answer.end(), statuses.begin() + start);
                got += answer.size();
            }
        }
        if (passNo % kAddressEvery == 0) {
            for (size_t i = 0; i < statuses.size(); ++i) {
                if (statuses[i].status() != 0)
                    benchmark::DoNotOptimize(b.queryAgentIPAddress(workNos[qsizetype(i)]));
            }
        }
        TDBCCC_SYSTEM_INFO sys;
        TDBCCC_CALL_STATIC_INFO calls;
        b.querySysStatus(sys);
        b.queryCallStatisticsInfo(calls);
        QList<int> skills;
        if (b.queryAcdIds(skills)) {
            QByteArray buffer;
            TSkillInfoEx info;
            for (int id : skills) {
                b.querySkillQueueStat(id, buffer);
                b.querySkillInfo(id, info);
            }
        }
        return got == size_t(workNos.size());
    }
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The centre on a thread of its own, as a separate server would be.
const QString kBenchPassword = QStringLiteral("bench-supervisor-password");

class Centre final
{
public:
    Centre()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onServer([this] {
            sim::SimCentreServiceOptions o;
            o.centre.backend.config.agents = kAgents;
            o.centre.backend.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
            // The centre moves on in real time, as a running one does, so its figures change.
            o.centre.backend.tickMs = 250;
            o.feedsFromParameters = false;
            o.maxConnections = 1024;
            o.maxPerAddress = 1024; // every simulated desktop comes from this machine
            o.identityDir = m_dir.filePath(QStringLiteral("centre")); // its TLS key; no pictures
            o.demoPassword = kBenchPassword;
            // Desktops here sign in from one address at will; the throttle is not what is measured.
            o.signIn = {100000, 100000, 0, 0};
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
    void onServer(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    double serverCpuMs()
    {
        double ms = 0;
        onServer([&] { ms = threadCpuMs(); });
        return ms;
    }
    double stepCpuMs()
    {
        double ms = 0;
        m_service->centre().onStepThread([&] { ms = threadCpuMs(); });
        return ms;
    }
    bool ok() const { return m_ok; }
    quint16 port() const { return m_service->port(); }
    QString pinFile() const { return m_dir.filePath(QStringLiteral("desk-pins.txt")); }
    QList<quint16> supervisors()
    {
        QList<quint16> out;
        onServer([&] { out = m_service->accounts().supervisors(); });
        return out;
    }
    std::shared_ptr<sim::SimOrvBackend> backend() const { return m_service->backend(); }

private:
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<sim::SimCentreService> m_service;
    bool m_ok = false;
};

std::unique_ptr<Centre> g_centre; // made on first use, gone before the application

Centre& centre()
{
    if (!g_centre)
        g_centre = std::make_unique<Centre>();
    return *g_centre;
}

QList<quint16> allWorkNos()
{
    return centre().backend()->withModel([](sim::CallCentreModel& m) {
        QList<quint16> w;
        for (int i = 0; i < m.agentCount(); ++i)
            w.append(m.topology().agents[i].workNo);
        std::sort(w.begin(), w.end());
        return w;
    });
}

struct Figures
{
    double medianMs = 0, p99Ms = 0, serverCpuPerSecond = 0, stepCpuPerSecond = 0;
    int passes = 0, failed = 0;
};
std::map<std::pair<int, bool>, Figures> g_figures; // desktops, snapshots
Figures g_inProcess;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The same passes (addresses every fifth) straight on the centre's backend.
void BM_InProcessPass(benchmark::State& state)
{
    if (!centre().ok()) {
        state.SkipWithError("centre did not start");
        return;
    }
    Pass pass;
    pass.workNos = allWorkNos();
    std::vector<double> times;
    int passNo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!pass.run(*centre().backend(), passNo++))
            state.SkipWithError("records missing");
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    g_inProcess.medianMs = percentile(times, 0.5);
    g_inProcess.p99Ms = percentile(times, 0.99);
    g_inProcess.passes = int(times.size());
}

// N desktops, each signed in as its own supervisor, start spread over one cycle. Argument 2: 1 =
// each pass reads one snapshot of the centre (the remote backend's default), 0 = every query is
// its own remote call (the straightforward backend, measured for the ratio).
void BM_SharedCentrePass(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool snapshots = state.range(1) != 0;
    const int cycleMs = envInt("MONVISTA_BENCH_CYCLE_MS", 12000);
    const int passes = envInt("MONVISTA_BENCH_PASSES", kAddressEvery);
    const QList<quint16> workNos = allWorkNos();
    const QList<quint16> supervisors = centre().supervisors();
    if (supervisors.size() < n) {
        state.SkipWithError("fewer supervisors than desktops");
        return;
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<host::RemoteOrvBackend>> desks;
        for (int k = 0; k < n; ++k) {
            host::RemoteCentreOptions o;
            o.port = centre().port();
            o.workNo = QString::number(supervisors[k]);
            o.password = kBenchPassword;
            o.callTimeoutMs = 10000;
            o.pinFile = centre().pinFile();
            if (!snapshots)
                o.snapshotMaxAgeMs = 0;
            desks.push_back(std::make_unique<host::RemoteOrvBackend>(o));
            QString error;
            if (!desks.back()->start(10000, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        std::vector<std::vector<double>> times{size_t(n)};
        std::atomic<int> failed{0};
        const double cpuBefore = centre().serverCpuMs();
        const double stepBefore = centre().stepCpuMs();
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        threads.reserve(std::size_t(n));
        for (int k = 0; k < n; ++k) {
            threads.emplace_back([&, k] {
                Pass pass;
                pass.workNos = workNos;
                const qint64 offset = qint64(cycleMs) * k / n;
                for (int p = 0; p < passes; ++p) {
                    const qint64 due = offset + qint64(p) * cycleMs;
                    if (const qint64 wait = due - wall.elapsed(); wait > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                    QElapsedTimer t;
                    t.start();
                    if (!pass.run(*desks[size_t(k)], p))
                        ++failed;
                    times[size_t(k)].push_back(t.nsecsElapsed() / 1e6);
                }
            });
        }
        for (auto& t : threads)
            t.join();
        const double seconds = wall.elapsed() / 1e3;
        const double cpu = centre().serverCpuMs() - cpuBefore;
        const double stepCpu = centre().stepCpuMs() - stepBefore;
        std::vector<double> all;
        for (const auto& v : times)
            all.insert(all.end(), v.begin(), v.end());
        Figures& f = g_figures[{n, snapshots}];
        f.medianMs = percentile(all, 0.5);
        f.p99Ms = percentile(all, 0.99);
        f.serverCpuPerSecond = cpu / 1e3 / seconds;
        f.stepCpuPerSecond = stepCpu / 1e3 / seconds;
        f.passes = int(all.size());
        f.failed = failed;
        state.counters["p50_ms"] = f.medianMs;
        state.counters["p99_ms"] = f.p99Ms;
        state.counters["server_cpu_per_s"] = f.serverCpuPerSecond;
    }
}

// The centre with no desktop: what stepping its model costs by itself.
double g_idleCpuPerSecond = 0, g_idleStepCpuPerSecond = 0;
void BM_IdleCentre(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = centre().serverCpuMs();
        const double stepBefore = centre().stepCpuMs();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        g_idleCpuPerSecond = (centre().serverCpuMs() - before) / 5e3;
        g_idleStepCpuPerSecond = (centre().stepCpuMs() - stepBefore) / 5e3;
    }
    state.counters["server_cpu_per_s"] = g_idleCpuPerSecond;
}

BENCHMARK(BM_IdleCentre)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Enough passes that the 99th percentile is not simply the slowest one.
BENCHMARK(BM_InProcessPass)->Unit(benchmark::kMillisecond)->Iterations(400);

void clientCounts(benchmark::internal::Benchmark* b)
{
    const QList<QByteArray> list = qgetenv("MONVISTA_BENCH_CLIENTS").split(',');
    bool any = false;
    for (const QByteArray& item : list) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (ok && n > 0) {
            b->Args({n, 1});
            any = true;
        }
    }
    if (!any) {
        for (int n : {1, 10, 100, 200})
            b->Args({n, 1});
    }
    // Call by call only with few desktops: with many the address passes alone take minutes.
    for (int n : {1, 10})
        b->Args({n, 0});
}
BENCHMARK(BM_SharedCentrePass)
    ->Apply(clientCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        std::printf("centre with no desktop: CPU %.3f s per second, stepping %.4f s per second\n",
                    g_idleCpuPerSecond, g_idleStepCpuPerSecond);
        std::printf("in-process pass over %d passes: median %s, p99 %s\n", g_inProcess.passes,
                    bench::formatMs(g_inProcess.medianMs).c_str(),
                    bench::formatMs(g_inProcess.p99Ms).c_str());
        for (const auto& [key, f] : g_figures) {
            const auto [n, snapshots] = key;
            const std::string how = std::to_string(n) + (snapshots ? " desktops" : " desktops, call by call");
            bench::printRatio((how + ", pass p99").c_str(), f.p99Ms, "in-process p99", g_inProcess.p99Ms,
                              "ratio <= 5 at 200 desktops");
            bench::printRatio((how + ", pass median").c_str(), f.medianMs, "in-process median",
                              g_inProcess.medianMs);
            std::printf("%s: %d passes, %d incomplete, centre CPU %.3f s per second (target < 1), "
                        "stepping %.4f s per second\n",
                        how.c_str(), f.passes, f.failed, f.serverCpuPerSecond, f.stepCpuPerSecond);
            if (const auto before = g_figures.find({n, false}); snapshots && before != g_figures.end())
                bench::printRatio((how + ", p99 with pass snapshots").c_str(), f.p99Ms, "call by call",
                                  before->second.p99Ms);
        }
    });
    g_centre.reset();
    return code;
}
