// Start-up of both host programs at 300, 1,000, 3,000 and 10,000 agents: the time from starting
// the process to the first painted agent grid (CTI host) or seat map (seat-map host), each beside
// a bare Qt program that starts and paints as many rows or seats, run in turn with it. A warm
// start: the simulated centre's database and pictures exist already (one untimed run first).
#include "bench/common/BenchReport.h"
#include "sim/db/SimPictures.h"
#include "sim/model/SimTopology.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each pairing of host and size becomes one benchmark, which starts the bare program and the host
// in turn as child processes and times each up to its first paint. The times go into global maps
// under a key made of program and agent count, and report() reads them back under the same key for
// medians, growth and limits. g_root holds one program folder per pairing; it must exist before
// the benchmarks run, and main drops it only after the report.
const int kSizes[] = {300, 1000, 3000, 10000};

struct Host
{
    const char* program;
    const char* shows;
};
// The order counts: index 0 gets the grid reference and the 12x check, index 1 the seats reference
// and the 8x check. Swapping the entries would pair the hosts with the wrong references.
const Host kHosts[] = {{"monvista-cti-host", "agent grid"}, {"monvista-host", "seat map"}};

std::unique_ptr<QTemporaryDir> g_root;
std::map<std::string, std::vector<double>> g_hostMs, g_referenceMs;
std::map<std::string, std::string> g_referenceWhat;

// Gives for example "monvista-host/1000". It names the benchmark as well as the map entries, so
// the two stay in step.
std::string key(int host, int agents)
{
    return std::string(kHosts[host].program) + '/' + std::to_string(agents);
}

QString binary(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Milliseconds from starting the program to its "first paint" line; below 0 when it never came.
double timeToFirstPaint(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform chosen by the caller wins, so the same bench can also run on a real display.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MONVISTA_QUIT_AT_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the process, so the cost of creating it is part of the figure.
    clock.start();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    double ms = -1;
    QByteArray out;
    // Output is gathered across rounds because the line may arrive in pieces. The text is searched
    // before the process state is looked at, so a program that prints the line and exits at once
    // still counts. Without the line, the loop ends when the process has stopped or after about
    // 120 seconds.
    while (ms < 0 && clock.elapsed() < 120000) {
        const bool more = process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
        if (out.contains("first paint\n"))
            ms = double(clock.nsecsElapsed()) / 1e6;
        else if (!more && process.state() == QProcess::NotRunning)
            break;
    }
    if (!process.waitForFinished(30000))
        process.kill(); // our own child, stuck after it answered
    return ms;
}

// Takes a copy because it sorts. Five values give the third; an even count gives the upper of the
// middle two, so 1, 2, 3, 4 gives 3. The 0 for an empty list is what report() takes as "no
// figure".
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run
{
    QString program;
    QStringList args;
};

// The host's own command line, and the bare program's for the same rows or seats.
std::pair<Run, Run> commands(int host, int agents)
{
    // A folder for each host and size keeps the database of a 300-agent centre apart from that of
    // a 10,000-agent one.
    const QString dir = g_root->filePath(QStringLiteral("%1-%2").arg(kHosts[host].program).arg(agents));
    QDir().mkpath(dir); // the seat-map host expects its program folder to exist
    const Run hostRun{binary(QString::fromLatin1(kHosts[host].program)),
                      {QStringLiteral("--program-dir"), dir, QStringLiteral("--log-dir"), dir + "/log",
                       QStringLiteral("--agents"), QString::number(agents)}};
    sim::SimConfig config;
    config.agents = agents;
    const sim::Topology topology = sim::buildTopology(config);
    Run reference{binary(QStringLiteral("bench_startup_reference")), {}};
    if (host == 0) {
        // The reference gets as many rows as the topology has agents on duty, which can be fewer
        // than the agents asked for.
        const auto rows = std::count_if(topology.agents.begin(), topology.agents.end(),
                                        [](const sim::SimAgentProfile& a) { return a.onDuty; });
        reference.args = {QStringLiteral("grid"), QString::number(rows)};
        g_referenceWhat[key(host, agents)] = "bare grid of " + std::to_string(rows) + " rows";
    } else {
        // The reference draws the floor plan out of the host's own program folder, so the host
        // must have run there once before it. The untimed start in startToFirstPaint sees to that.
        const sim::SimOffice& first = topology.offices.first();
        reference.args = {QStringLiteral("seats"), QString::number(first.seatCount),
                          sim::storedNameToPath(first.mapFile, dir)};
        g_referenceWhat[key(host, agents)] =
            "bare map of " + std::to_string(first.seatCount) + " seats on the same floor plan";
    }
    return {hostRun, reference};
}

void startToFirstPaint(benchmark::State& state, int host, int agents)
{
    const auto [hostRun, reference] = commands(host, agents);
    // Untimed: the centre's database and pictures are made on the first start.
    if (timeToFirstPaint(hostRun.program, hostRun.args) < 0) {
        state.SkipWithError("the host did not paint");
        return;
    }
    for (auto _ : state) {
        // Taking turns within each iteration spreads a slow spell of the machine over both
        // programs instead of one.
        const double referenceMs = timeToFirstPaint(reference.program, reference.args);
        const double hostMs = timeToFirstPaint(hostRun.program, hostRun.args);
        if (referenceMs < 0 || hostMs < 0) {
            state.SkipWithError("a program did not paint");
            return;
        }
        // Stored only when both programs painted, so the two lists under a key stay equally long.
        g_referenceMs[key(host, agents)].push_back(referenceMs);
        g_hostMs[key(host, agents)].push_back(hostMs);
        // Manual time is in seconds: 850 ms is passed as 0.85. Only the host's time becomes the
        // benchmark's own figure.
        state.SetIterationTime(hostMs / 1e3);
    }
}

void registerAll()
{
    for (int host = 0; host < 2; ++host) {
        // The lambda copies host and agents because it runs long after this loop has ended.
        for (const int agents : kSizes)
            benchmark::RegisterBenchmark(
                ("BM_StartToFirstPaint/" + key(host, agents)).c_str(),
                [host, agents](benchmark::State& state) { startToFirstPaint(state, host, agents); })
                ->UseManualTime()
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
    }
}

void report()
{
    for (int host = 0; host < 2; ++host) {
        double previousHost = 0, previousReference = 0;
        int previousAgents = 0;
        for (const int agents : kSizes) {
            const std::string k = key(host, agents);
            const double hostMs = median(g_hostMs[k]);
            const double referenceMs = median(g_referenceMs[k]);
            const std::string what = std::string(kHosts[host].program) + ", start to first painted " +
                                     kHosts[host].shows + ", " + std::to_string(agents) + " agents (median)";
            const char* target = nullptr;
            // Only the seat map at 10,000 agents has this limit: with a reference of 100 ms, up to
            // 800 ms is met. Elsewhere target stays null.
            if (host == 1 && agents == 10000)
                target =
                    referenceMs > 0 && hostMs <= 8 * referenceMs ? "within 8x: met" : "within 8x: MISSED";
            bench::printRatio(what.c_str(), hostMs, g_referenceWhat[k].c_str(), referenceMs, target);
            // Needs a figure for this size and the one before it. For 1,000 to 3,000 agents the
            // agent factor is x3, and a host factor near that means growth in proportion.
            if (previousHost > 0 && hostMs > 0)
                std::printf("  growth %d -> %d agents (x%.3g agents): x%.3g, reference x%.3g\n",
                            previousAgents, agents, double(agents) / previousAgents, hostMs / previousHost,
                            referenceMs / previousReference);
            previousHost = hostMs;
            previousReference = referenceMs;
            previousAgents = agents;
        }
        // Looking up a key that never ran adds an empty list, whose median of 0 suppresses the
        // line below. With 400 ms at 1,000 agents, the CTI host may take up to 4,800 ms at 10,000.
        const double k1 = median(g_hostMs[key(host, 1000)]);
        const double k10 = median(g_hostMs[key(host, 10000)]);
        if (k1 > 0 && k10 > 0)
            std::printf("  %s: 10,000 against 1,000 agents x%.3g%s\n", kHosts[host].program, k10 / k1,
                        host == 0 ? (k10 <= 12 * k1 ? " (at most 12x: met)" : " (at most 12x: MISSED)") : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_root = std::make_unique<QTemporaryDir>();
    registerAll();
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        report();
        g_root.reset();
    });
}
