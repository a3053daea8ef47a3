// N headless mirror desktops on one shared 10,000-agent centre, which runs as a process of its
// own (this program, started again with MONVISTA_BENCH_CENTRE_CHILD=1), so that its CPU and memory
// are its alone. Per N: the data pass on a mirror beside the same pass on a centre in-process in
// this process (interleaved, second by second), the freshness of each change (the centre's step
// to the frame applied in a mirror), the bytes a desktop receives, the centre's CPU (cores) and
// its memory per desktop. Freshness runs from the moment the centre made a step's frame (its model
// changes at the step) to the moment a mirror has applied it; bytes are the frames' own.
//
// MONVISTA_BENCH_CLIENTS sets the list of N (default 1,10,100,200,1000), MONVISTA_BENCH_WINDOW_S
// the measured time per N (default 20 s), MONVISTA_BENCH_AGENTS the centre's size;
// MONVISTA_BENCH_PLAIN=1 runs the link without TLS (to see what TLS costs the centre per desktop).
// MONVISTA_BENCH_BUS=1 also starts a three-node bus cluster (scripts/bus-cluster.sh), has the
// centre publish on it and runs each N a second time with the desktops reading the bus (each from
// a node of its own, round the three), printing each node's CPU beside the centre's.

#include "bench/common/BenchReport.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Agents per status query: a centre of 10,000 takes 100 queries for one pass.
constexpr int kBatch = 100;
// Shared by both ends: the centre process sets it as its accounts' password and the desktops sign
// in with it.
const QString kBenchPassword = QStringLiteral("bench-supervisor-password");

// Unset, non-numeric, zero and negative values all give the fallback, so callers can divide by the
// result.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// The centre process inherits the environment, so it and the in-process reference come out at the
// same size.
int agents()
{
    return envInt("MONVISTA_BENCH_AGENTS", 10000);
}

// One desktop's pass, call for call as the monitor's data thread makes it.
struct Pass
{
    // statuses[i] belongs to workNos[i]; run() relies on the two having the same order and length.
    QList<quint16> workNos;
    std::vector<TAgentStatusRec> statuses;

    // Fetches the statuses in batches, then the address of each agent whose status is not 0, then
    // the system, call and skill figures. The result speaks for the statuses alone: true means as
    // many records came back as were asked for.
    bool run(host::OrvBackend& b)
    {
        statuses.assign(size_t(workNos.size()), TAgentStatusRec());
        std::vector<TAgentStatusRec> answer;
        size_t got = 0;
        // mid() shortens the last batch by itself: 250 agents are asked for as 100, 100 and 50.
        for (qsizetype start = 0; start < workNos.size(); start += kBatch) {
            // A failed batch keeps its default records and adds nothing to got, so the pass goes
            // on but counts as incomplete.
            if (b.queryAgentStatusEx2(workNos.mid(start, kBatch), answer)) {
                std::copy(answer.begin(), answer.end(), statuses.begin() + start);
                got += answer.size();
            }
        }
        for (size_t i = 0; i < statuses.size(); ++i) {
            if (statuses[i].status() != 0)
                benchmark::DoNotOptimize(b.queryAgentIPAddress(workNos[qsizetype(i)]));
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

// Database and identity files go into the caller's temporary folder, so each run starts with a new
// centre. The bus settings come from variables that CentreProcess::start() sets for the child;
// without a bus they are normally empty.
sim::SimCentreServiceOptions centreOptions(const QTemporaryDir& dir)
{
    sim::SimCentreServiceOptions o;
    o.centre.backend.config.agents = agents();
    o.centre.backend.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("centre.db"));
    o.centre.backend.tickMs = 250; // the centre moves on in real time, as a running one does
    o.feedsFromParameters = false;
    o.maxConnections = 4096;
    o.maxPerAddress = 4096; // every desktop here comes from this machine
    o.identityDir = dir.filePath(QStringLiteral("centre"));
    o.demoPassword = kBenchPassword;
    o.hashCost = sim::HashCost::Minimal; // a thousand sign-ins; the hash is not what is measured
    o.signIn = {100000, 100000, 0, 0};
    // The desktops read the same variable in mirrors(), so both ends of the link agree on whether
    // TLS is used.
    o.plain = qEnvironmentVariableIsSet("MONVISTA_BENCH_PLAIN");
    o.busUrls = qEnvironmentVariable("MONVISTA_BENCH_BUS_URLS");
    o.busCaFile = qEnvironmentVariable("MONVISTA_BENCH_BUS_CA");
    o.busKeyFile = qEnvironmentVariable("MONVISTA_BENCH_BUS_KEY");
    o.centreId = QStringLiteral("bench");
    return o;
}

// The centre process: serves until its standard input closes.
int runCentreChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the service, so the folder is removed only after the service has closed its
    // files in it.
    QTemporaryDir dir;
    sim::SimCentreService service(centreOptions(dir));
    // The error goes to standard output, because that is the channel where the parent looks for a
    // line starting with "error ".
    if (!service.start()) {
        std::printf("error %s\n", qPrintable(service.errorText()));
        return 1;
    }
    QStringList supervisors;
    for (quint16 w : service.accounts().supervisors())
        supervisors << QString::number(w);
    // CentreProcess::start() parses these two lines by their prefixes and waits for both, so a
    // change to the wording has to be made on both sides.
    std::printf("port %d\nsupervisors %s\n", service.port(), qPrintable(supervisors.join(u',')));
    // Standard output is a pipe here and therefore fully buffered; without the flush the parent
    // would wait for lines that are still in this process.
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        // A read of 0 bytes is the end of input, which comes when the parent closes the pipe and
        // also when the parent dies, so the centre does not outlive the benchmark. Bytes that do
        // arrive are discarded.
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

using bench::processCpuSeconds;

// The three bus nodes of scripts/bus-cluster.sh, in a folder of this run.
class BusNodes final
{
public:
    // Collects process IDs and URLs from the script's "node" lines, in the same order, and the CA
    // file from its "bus-ca" line. Success is judged by the number of URLs; the general message is
    // set only if the script left no error text of its own.
    bool start(QString* error)
    {
        const QStringList lines = script(QStringLiteral("start"), error);
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w.size() == 5 && w[0] == QLatin1String("node")) {
                m_pids.append(w[3].toLongLong());
                m_urls.append(w[4]);
            } else if (w.size() == 2 && w[0] == QLatin1String("bus-ca")) {
                m_ca = w[1];
            }
        }
        if (m_urls.size() != 3 && error->isEmpty())
            *error = QStringLiteral("the bus cluster did not start");
        return m_urls.size() == 3;
    }
    // No URLs means that no node was announced, and then there is nothing to stop. The folder is a
    // member and is removed after this body has run.
    ~BusNodes()
    {
        if (!m_urls.isEmpty()) {
            QString ignored;
            script(QStringLiteral("stop"), &ignored);
        }
    }
    const QStringList& urls() const { return m_urls; }
    QString caFile() const { return m_ca; }
    // Lies in the "cluster" subfolder that script() passes to the shell script, so the two paths
    // must change together.
    QString keyFile() const { return m_dir.filePath(QStringLiteral("cluster/centre-account.key")); }
    // Keeps the order of the nodes, so that callers can subtract two readings index by index.
    QList<double> cpuSeconds() const
    {
        QList<double> out;
        for (qint64 pid : m_pids)
            out.append(processCpuSeconds(pid));
        return out;
    }

private:
    // Returns the non-empty lines of standard output even after a failure, which is reported
    // through error alone. On success error is left as it was.
    QStringList script(const QString& verb, QString* error)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(MONVISTA_SOURCE_DIR "/scripts/bus-cluster.sh"), verb,
                                         m_dir.filePath(QStringLiteral("cluster"))});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QStringList m_urls;
    QList<qint64> m_pids;
    QString m_ca;
};

// Null without MONVISTA_BENCH_BUS. It has to be set before the centre process starts, since that
// is when the URLs and key file are handed over.
std::unique_ptr<BusNodes> g_bus;

// Runs this same executable as the centre and owns it: start() waits until the child has announced
// its port and supervisors, and the destructor ends it by closing its standard input.
class CentreProcess final
{
public:
    bool start(QString* error)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable sends the child's main() into runCentreChild() instead of the benchmarks.
        env.insert(QStringLiteral("MONVISTA_BENCH_CENTRE_CHILD"), QStringLiteral("1"));
        if (g_bus) {
            env.insert(QStringLiteral("MONVISTA_BENCH_BUS_URLS"), g_bus->urls().join(u','));
            env.insert(QStringLiteral("MONVISTA_BENCH_BUS_CA"), g_bus->caFile());
            env.insert(QStringLiteral("MONVISTA_BENCH_BUS_KEY"), g_bus->keyFile());
        }
        m_process.setProcessEnvironment(env);
        // The child's errors pass straight through to this process's standard error, so standard
        // output carries the announcements alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        QElapsedTimer t;
        t.start();
        // Waits up to five minutes for both the port and the supervisors. Silence for a second is
        // no failure as long as the child is running; a child that has exited ends the wait.
        while (t.elapsed() < 300000 && (m_port == 0 || m_supervisors.isEmpty())) {
            // Buffered lines are asked for first: one read can bring in both announcements, and
            // waiting for new data would then miss the second one, which is already here.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) {
                if (m_process.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("port ")))
                m_port = quint16(line.mid(5).toUInt());
            else if (line.startsWith(QLatin1String("supervisors ")))
                for (const QString& w : line.mid(12).split(u','))
                    m_supervisors.append(quint16(w.toUInt()));
            else if (line.startsWith(QLatin1String("error ")))
                *error = line;
        }
        if (error->isEmpty() && m_port == 0)
            *error = QStringLiteral("the centre did not start");
        return m_port != 0;
    }
    ~CentreProcess()
    {
        // End of input is the child's signal to quit its event loop and shut down in order. It is
        // told to terminate only after a minute without success.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.terminate();
        m_process.waitForFinished(10000);
    }
    quint16 port() const { return m_port; }
    const QList<quint16>& supervisors() const { return m_supervisors; }
    // User and system CPU of the centre so far, in seconds.
    double cpuSeconds() const { return processCpuSeconds(m_process.processId()); }
    // Takes the resident size from the kernel's status text, which gives it in kB: "VmRSS: 51200
    // kB" comes out as 50 MB. Returns 0 if the process or the line is not there.
    double rssMb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0;
    }
    // One file for all desktops, in a temporary folder that goes away with this object.
    QString pinFile() const { return m_dir.filePath(QStringLiteral("desk-pins.txt")); }

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    // Zero until the child has announced its port; start() takes zero as failure.
    quint16 m_port = 0;
    QList<quint16> m_supervisors;
};

// The reference: the same centre in-process, stepping on a thread of its own.
class LocalCentre final
{
public:
    // m_context lives on m_thread, so whatever run() is given executes there. Building the backend
    // that way ties the Qt objects it creates to that thread's event loop.
    LocalCentre()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] {
            sim::SimBackendOptions o;
            o.config.agents = agents();
            o.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("local.db"));
            o.tickMs = 250;
            m_backend = std::make_shared<sim::SimOrvBackend>(o);
        });
    }
    // The backend is released on the thread that built it, and before quit(): once the event loop
    // has ended, a blocking call to it would never return.
    ~LocalCentre()
    {
        run([this] { m_backend.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Blocks until f has finished on m_thread, so f may capture locals by reference. Calling it
    // from m_thread itself would deadlock.
    void run(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    // The measuring thread calls the backend directly, not through run(), so the reference passes
    // carry no cost of switching threads.
    sim::SimOrvBackend& backend() { return *m_backend; }
    QList<quint16> workNos()
    {
        return m_backend->withModel([](sim::CallCentreModel& m) {
            QList<quint16> w;
            for (int i = 0; i < m.agentCount(); ++i)
                w.append(m.topology().agents[i].workNo);
            return w;
        });
    }

private:
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject m_context;
    std::shared_ptr<sim::SimOrvBackend> m_backend;
};

std::unique_ptr<CentreProcess> g_centre;
std::unique_ptr<LocalCentre> g_local;
// Taken once before any desktop connects; subtracting it leaves the memory that the desktops add.
double g_idleCentreRssMb = 0;

using bench::percentile;

// Pass and freshness times are in milliseconds. The local figures come from the in-process centre
// over the same window as the remote ones, so their ratio compares like with like.
struct Figures
{
    double passP50 = 0, passP99 = 0, localP50 = 0, localP99 = 0;
    double freshP50 = 0, freshP99 = 0;
    double bytesPerDeskMinute = 0, cores = 0, rssMb = 0, rssPerDeskKb = 0;
    int passes = 0, incomplete = 0;
    QList<double> nodeCores; // each bus node's, when the desktops read the bus
};
// Sorted by N first and false before true, so report() prints the mirror run of an N directly
// before its bus run.
std::map<std::pair<int, bool>, Figures> g_figures; // desktops, over the bus

// What one desktop's mirror saw while counting.
struct DeskStats
{
    // Guards the fields below: the frame hook writes them while mirrors() switches counting on and
    // off and collects the sums.
    std::mutex lock;
    bool counting = false;
    qint64 bytes = 0;
    std::vector<double> freshnessMs;
};

// Passes every second on a few desktops and, beside them, on the centre in-process.
void passLoop(host::OrvBackend& b, const QList<quint16>& workNos, const QElapsedTimer& window, qint64 untilMs,
              std::vector<double>& times, std::atomic<int>& incomplete)
{
    Pass pass;
    pass.workNos = workNos;
    // Starts are due at whole seconds of the shared window: 20 seconds give 20 passes, at 0 to 19
    // s. After a pass longer than a second the next one starts at once, with no pass skipped.
    for (qint64 due = 0; due < untilMs; due += 1000) {
        if (const qint64 wait = due - window.elapsed(); wait > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        // Timed from the actual start of the pass, so waiting for the due time is not counted.
        QElapsedTimer t;
        t.start();
        if (!pass.run(b))
            ++incomplete;
        times.push_back(t.nsecsElapsed() / 1e6);
    }
}

// Connects n desktops, waits until they hold a first view, then measures a window in which up to
// eight of them make passes while the others just receive. Frame counts, CPU and memory are
// collected before the desktops disconnect.
void mirrors(benchmark::State& state, int n, bool overBus)
{
    // Each desktop signs in as a supervisor of its own, so the centre's list of supervisors limits
    // n.
    if (n > g_centre->supervisors().size()) {
        state.SkipWithError(qPrintable(QStringLiteral("the centre has %1 supervisors, fewer than %2 desktops")
                                           .arg(g_centre->supervisors().size())
                                           .arg(n)));
        return;
    }
    const int windowS = envInt("MONVISTA_BENCH_WINDOW_S", 20);
    const QList<quint16> workNos = g_local->workNos();
    for (auto _ : state) {
        std::vector<std::unique_ptr<host::RemoteOrvBackend>> desks;
        std::vector<std::unique_ptr<DeskStats>> stats;
        for (int k = 0; k < n; ++k) {
            host::RemoteCentreOptions o;
            o.port = g_centre->port();
            o.workNo = QString::number(g_centre->supervisors()[k]);
            o.password = kBenchPassword;
            o.callTimeoutMs = 30000;
            o.pinFile = g_centre->pinFile();
            o.plain = qEnvironmentVariableIsSet("MONVISTA_BENCH_PLAIN");
            if (overBus) { // nearest first: round the three nodes
                QStringList urls = g_bus->urls();
                // Makes a different node the first one for successive desktops: with three nodes,
                // k = 4 rotates by 1 and gives nodes 1, 2, 0.
                std::rotate(urls.begin(), urls.begin() + k % urls.size(), urls.end());
                o.busUrls = urls.join(u',');
                o.busCaFile = g_bus->caFile();
            }
            desks.push_back(std::make_unique<host::RemoteOrvBackend>(o));
            // The hook keeps this raw pointer. It stays valid while stats grows, because the
            // vector moves the owning pointers and not the objects they point to.
            DeskStats* s = stats.emplace_back(std::make_unique<DeskStats>()).get();
            // Installed before start(), so it is in place when the first frame is applied. It
            // computes the age before taking the lock, so that waiting for the lock does not count
            // as staleness.
            desks.back()->mirror().setAppliedHook([s](const host::centre::FrameHeader& h, qsizetype bytes) {
                // From the step that made the frame (the model's own time counts whole seconds).
                const double fresh = double(QDateTime::currentMSecsSinceEpoch() - h.madeAtMs);
                std::lock_guard guard(s->lock);
                if (!s->counting)
                    return;
                // Bytes are counted for frames of every kind, freshness for Change frames only.
                s->bytes += bytes;
                if (h.kind == host::centre::FrameKind::Change)
                    s->freshnessMs.push_back(fresh);
            });
            QString error;
            if (!desks.back()->start(30000, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        QElapsedTimer waiting;
        waiting.start();
        // The 120 seconds are shared by all desktops, not granted to each one.
        for (const auto& d : desks) {
            while (!d->mirror().view() && waiting.elapsed() < 120000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // keyframes delivered, steady state
        // From here on the hooks record; frames applied during sign-in and settling were ignored.
        for (auto& s : stats) {
            std::lock_guard guard(s->lock);
            s->counting = true;
        }
        // The baselines are read right before the window starts, so the cost of signing in stays
        // out of the CPU figures.
        const double cpuBefore = g_centre->cpuSeconds();
        const QList<double> nodesBefore = g_bus ? g_bus->cpuSeconds() : QList<double>();
        QElapsedTimer window;
        window.start();
        const qint64 untilMs = qint64(windowS) * 1000;
        // With 1,000 desktops this makes nine measuring threads, eight on mirrors and one on the
        // in-process centre, which limits how much the measurement itself loads the machine.
        const int passing = std::min(n, 8);
        // Sized before the threads start, since each of them holds a reference to its own element.
        // The last element belongs to the in-process centre.
        std::vector<std::vector<double>> times(size_t(passing) + 1);
        std::atomic<int> incomplete{0};
        std::vector<std::thread> threads;
        threads.reserve(size_t(passing) + 1);
        for (int k = 0; k < passing; ++k)
            threads.emplace_back([&, k] {
                passLoop(*desks[size_t(k)], workNos, window, untilMs, times[size_t(k)], incomplete);
            });
        std::atomic<int> localIncomplete{0};
        threads.emplace_back(
            [&] { passLoop(g_local->backend(), workNos, window, untilMs, times.back(), localIncomplete); });
        for (auto& t : threads)
            t.join();
        // The last pass starts a second before the end and usually finishes early. Waiting out the
        // rest makes the frame and CPU figures cover the full window.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::max<qint64>(0, untilMs - window.elapsed())));
        const double seconds = window.elapsed() / 1e3;
        const double cpu = g_centre->cpuSeconds() - cpuBefore;
        Figures& f = g_figures[{n, overBus}];
        // Read on the mirror runs too whenever a bus is up, because the centre publishes on it in
        // both cases.
        if (g_bus) {
            const QList<double> nodesAfter = g_bus->cpuSeconds();
            for (qsizetype i = 0; i < nodesAfter.size() && i < nodesBefore.size(); ++i)
                f.nodeCores.append((nodesAfter[i] - nodesBefore[i]) / seconds);
        }
        // Must be read while the desktops are still connected, as their sessions are what this
        // figure is about.
        f.rssMb = g_centre->rssMb();
        std::vector<double> fresh, remote;
        qint64 bytes = 0;
        for (auto& s : stats) {
            std::lock_guard guard(s->lock);
            // Switched off under the same lock as the sums are read, so a frame that arrives now
            // is in neither the bytes nor the freshness.
            s->counting = false;
            fresh.insert(fresh.end(), s->freshnessMs.begin(), s->freshnessMs.end());
            bytes += s->bytes;
        }
        for (int k = 0; k < passing; ++k)
            remote.insert(remote.end(), times[size_t(k)].begin(), times[size_t(k)].end());
        f.passP50 = percentile(remote, 0.5);
        f.passP99 = percentile(remote, 0.99);
        f.localP50 = percentile(times.back(), 0.5);
        f.localP99 = percentile(times.back(), 0.99);
        f.freshP50 = percentile(fresh, 0.5);
        f.freshP99 = percentile(fresh, 0.99);
        // 2,000,000 bytes over 10 desktops and 20 seconds are 10,000 per desktop and second, or
        // 600,000 per minute.
        f.bytesPerDeskMinute = double(bytes) / n / seconds * 60;
        f.cores = cpu / seconds;
        // Growth over the idle centre, from MB to KB: 300 MB against 250 MB idle with 1,000
        // desktops is 51.2 KB each.
        f.rssPerDeskKb = (f.rssMb - g_idleCentreRssMb) * 1024 / n;
        f.passes = int(remote.size());
        f.incomplete = incomplete;
        state.counters["pass_p99_ms"] = f.passP99;
        state.counters["fresh_p99_ms"] = f.freshP99;
        state.counters["centre_cores"] = f.cores;
        // The desktops have to go while stats still exists, because their hooks write into it.
        // Left to the end of the scope, stats would be destroyed first, being declared later.
        desks.clear();
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the sessions go before the next N
    }
}

void report()
{
    for (const auto& [key, f] : g_figures) {
        const auto [n, overBus] = key;
        const std::string who =
            std::to_string(n) + (n == 1 ? " desktop" : " desktops") + (overBus ? " over the bus" : "");
        bench::printRatio((who + ", pass p99").c_str(), f.passP99, "in-process p99", f.localP99,
                          "<= 2 at 200 desktops");
        bench::printRatio((who + ", pass median").c_str(), f.passP50, "in-process median", f.localP50);
        std::printf("%s: freshness p50 %s, p99 %s (target p99 <= 1 s at 1,000)\n", who.c_str(),
                    bench::formatMs(f.freshP50).c_str(), bench::formatMs(f.freshP99).c_str());
        // The factor 0.6 turns a minute into 36 seconds: 900,000 bytes a minute are 0.54 MB in
        // that time.
        std::printf("%s: %.3f MB per desktop per minute, %.3f MB per 36 s (target <= 0.56)\n", who.c_str(),
                    f.bytesPerDeskMinute / 1e6, f.bytesPerDeskMinute * 0.6 / 1e6);
        std::printf("%s: centre CPU %.3f cores (target < 1 at 1,000), RSS %.1f MB, %.1f KB per desktop over "
                    "the %.1f MB idle centre (target <= 50)\n",
                    who.c_str(), f.cores, f.rssMb, f.rssPerDeskKb, g_idleCentreRssMb);
        std::printf("%s: %d passes on the mirrors, %d incomplete\n", who.c_str(), f.passes, f.incomplete);
        if (!f.nodeCores.isEmpty())
            std::printf("%s: bus nodes' CPU %.3f / %.3f / %.3f cores\n", who.c_str(), f.nodeCores.value(0),
                        f.nodeCores.value(1), f.nodeCores.value(2));
    }
    // How the centre's work grows with the desktops, on each path.
    for (const bool overBus : {false, true}) {
        // The map is sorted, so this becomes the smallest N on the path, and the larger ones are
        // compared with it.
        const Figures* first = nullptr;
        int firstN = 0;
        for (const auto& [key, f] : g_figures) {
            if (key.second != overBus)
                continue;
            if (!first) {
                first = &f;
                firstN = key.first;
            } else if (first->cores > 0) {
                // The desktop factor is an integer division: 200 against 10 prints 20x, and a
                // fraction would be cut off.
                std::printf("centre CPU%s at %d desktops / at %d: %.2fx for %dx the desktops\n",
                            overBus ? " (bus)" : "", key.first, firstN, f.cores / first->cores,
                            key.first / firstN);
            }
        }
    }
}

// Keeps the positive numbers in the order given: "10, x,200" gives 10 and 200. An unset variable
// or a list without a usable number gives the default list.
QList<int> clientCounts()
{
    QList<int> out;
    for (const QByteArray& item : qgetenv("MONVISTA_BENCH_CLIENTS").split(',')) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (ok && n > 0)
            out.append(n);
    }
    return out.isEmpty() ? QList<int>{1, 10, 100, 200, 1000} : out;
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before the application object is made, because the child creates its own and Qt
    // allows just one.
    if (qEnvironmentVariableIsSet("MONVISTA_BENCH_CENTRE_CHILD"))
        return runCentreChild(argc, argv);
    QCoreApplication app(argc, argv);
    QString error;
    // The bus comes up first, since the centre process is given its URLs, CA and key when it
    // starts.
    if (qEnvironmentVariableIsSet("MONVISTA_BENCH_BUS")) {
        g_bus = std::make_unique<BusNodes>();
        if (!g_bus->start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    g_centre = std::make_unique<CentreProcess>();
    if (!g_centre->start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_local = std::make_unique<LocalCentre>();
    // Lets the centre settle before its idle memory is taken as the baseline for all runs.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    g_idleCentreRssMb = g_centre->rssMb();
    for (int n : clientCounts()) {
        for (const bool overBus : {false, true}) {
            if (overBus && !g_bus)
                continue;
            // The benchmarks run later, inside runAndReport(), when this loop is over; n and
            // overBus are therefore captured by value.
            benchmark::RegisterBenchmark(
                ((overBus ? "BM_BusDesktops/" : "BM_MirrorDesktops/") + std::to_string(n)).c_str(),
                [n, overBus](benchmark::State& state) { mirrors(state, n, overBus); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    const int code = bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) { report(); });
    // Torn down before app is destroyed, as the threads and processes they own are Qt objects in
    // use. The centre goes before the bus it publishes on.
    g_local.reset();
    g_centre.reset();
    g_bus.reset();
    return code;
}
