// The CTI agent grid at 1,000 and 10,000 agents: start-up against filling a plain grid of as many
// rows, the main-thread cost of one notification against a hash update, and a loopback multicast
// flood of 20,000 notifications a second for 10 seconds.
#include "bench/common/BenchReport.h"
#include "platform/sql/AdoConnection.h"
#include "monvista_cti/multicast/cMonitorClass.h"
#include "platform/controls/OcxMain.h"
#include "platform/multicast/MulticastSender.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace {

// Maps an index to its extension by adding 80000, so index 0 is "80000" and index 9999 is "89999".
// Indexes from 10000 up therefore give "90000" and beyond, which no row of a 10,000-agent Staff
// table holds; the flood of new extensions relies on that gap.
QString extensionOf(int i)
{
    return QString::number(80000 + i);
}
// Index i names the same agent here as in extensionOf, so the Staff rows, the notifications and
// the hash all pair agent 10000 + i with extension 80000 + i.
QString agentOf(int i)
{
    return QString::number(10000 + i);
}

// A Staff table of `agents` online agents, one extension each.
struct StaffDatabase
{
    explicit StaffDatabase(int agents)
    {
        db.Open(dir.filePath("cc.db"));
        db.Execute("CREATE TABLE Staff (Staff_ID varchar(6), Agent_ID varchar(16), EXTENSION varchar(16), "
                   "StaffName varchar(32), WORKSTATUS varchar(16))");
        // One transaction holds all the inserts, so the rows are not committed one at a time,
        // which would make preparing 10,000 of them far slower.
        db.Execute("BEGIN");
        for (int i = 0; i < agents; ++i)
            db.Execute("INSERT INTO Staff VALUES (?, ?, ?, ?, ?)",
                       {QString::number(i), agentOf(i), extensionOf(i), QString("坐席%1").arg(i), "ONLINE"});
        db.Execute("COMMIT");
    }
    // Declared before the connection and so destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    platform::AdoConnection db;
};

// Made on first use, freed before the application object goes.
std::map<int, std::unique_ptr<StaffDatabase>> g_databases;

// The benchmark library may call a benchmark function several times while it settles the iteration
// count. Keeping one database per size in the map means the table is built once and later calls
// reuse it.
StaffDatabase& database(int agents)
{
    // Indexing adds an empty pointer for a size not seen before, and that empty pointer is what
    // the next test takes as first use.
    auto& d = g_databases[agents];
    if (!d)
        d = std::make_unique<StaffDatabase>(agents);
    return *d;
}

// Start-up: the control is created, shown and filled from the Staff table, then painted once.
void BM_StartMonitor(benchmark::State& state)
{
    const int agents = int(state.range(0));
    // Fetched before the loop, so creating the table is not part of the start-up time.
    StaffDatabase& d = database(agents);
    for (auto _ : state) {
        // A new control in each iteration makes each one a cold start. It is destroyed at the end
        // of the loop body, with the clock running again, so teardown is measured too, as it is
        // for the plain grid.
        platform::OcxMain control;
        control.resize(1000, 640);
        control.show();
        // A return value other than 1 ends the benchmark, because the time of a failed start would
        // say nothing about filling the grid.
        if (control.StartMonitor(&d.db, "bench") != 1) {
            state.SkipWithError("StartMonitor failed");
            return;
        }
        // repaint() paints at once, where update() would only post a request that this loop never
        // handles.
        control.repaint();
        // The check runs with the clock stopped. With 1,000 agents, extension "80999" has to be
        // found in row 999, which shows that the last agent arrived and that the row order follows
        // the table.
        state.PauseTiming();
        if (control.rowOfExtension(extensionOf(agents - 1)) != agents - 1)
            state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
}

// The yardstick: a plain grid of the same rows and cells, filled from memory, painted once.
void BM_PlainGridFill(benchmark::State& state)
{
    const int agents = int(state.range(0));
    for (auto _ : state) {
        // Nine columns are laid out but only the first three get items, so 10,000 rows mean 30,000
        // item allocations.
        QTableWidget grid(0, 9);
        grid.resize(1000, 640);
        grid.show();
        // The rows must exist before the items are set, because QTableWidget does not store an
        // item whose row is out of range. The grid owns the stored items and frees them with
        // itself.
        grid.setRowCount(agents);
        for (int i = 0; i < agents; ++i) {
            grid.setItem(i, 0, new QTableWidgetItem(extensionOf(i)));
            grid.setItem(i, 1, new QTableWidgetItem(agentOf(i)));
            grid.setItem(i, 2, new QTableWidgetItem(QString("坐席%1").arg(i)));
        }
        grid.repaint();
    }
}

// One notification on the main thread: the change handed to the control, and the repaint the
// event loop does between bursts (one turn every 64 notifications).
void BM_ChangeAgent(benchmark::State& state)
{
    const int agents = int(state.range(0));
    platform::OcxMain control;
    control.resize(1000, 640);
    control.show();
    control.StartMonitor(&database(agents).db, "bench");
    // Handles the events left over from showing and filling the grid, so the first timed
    // notifications do not pay for them.
    QApplication::processEvents();
    qint64 n = 0;
    for (auto _ : state) {
        // The stride 7919 shares no factor with 10,000, so all rows are visited once before any
        // comes round again: 0, 7919, 5838 and so on. Updates thus jump about the grid instead of
        // walking through neighbouring rows.
        const int i = int((n * 7919) % agents);
        // The status also moves on between visits: row 0 gets 0 % 11 = 0 at first and 10000 % 11 =
        // 1 the next time, so the new value differs from the stored one.
        control.ChangeAgent(extensionOf(i), "13800138000", int(n % 11), agentOf(i), QString(), "6581");
        // The mask is zero on every 64th notification, so the cost of one event loop turn is
        // spread over 64 of them in the reported mean.
        if ((++n & 63) == 0)
            QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

// The value kept per extension in the hash yardstick; the extension itself is the key and is not
// repeated here.
struct Row
{
    QString agent, ani, dnis;
    int report = 0;
};

// What the change itself must cost at least: the same values stored in a hash by extension.
void BM_HashUpdate(benchmark::State& state)
{
    const int agents = int(state.range(0));
    // Filled before timing, so the loop overwrites existing entries and never grows the table.
    QHash<QString, Row> rows;
    for (int i = 0; i < agents; ++i)
        rows.insert(extensionOf(i), Row{agentOf(i), {}, {}, 0});
    qint64 n = 0;
    for (auto _ : state) {
        // Same stride and same status sequence as BM_ChangeAgent, so both benchmarks touch the
        // extensions in the same order and their times can be set against each other.
        const int i = int((n * 7919) % agents);
        Row& row = rows[extensionOf(i)];
        // The counter is advanced only here, after the index has been taken from it, so index and
        // status come from the same n.
        row = Row{agentOf(i), "13800138000", "6581", int(n++ % 11)};
        // Makes the compiler treat the row as used, so the store cannot be dropped.
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}

// Counts the grid's paints and the longest wait of a 10 ms timer: what the user sees of a flood.
class FloodWatch final : public QObject
{
public:
    // Must live on the grid's thread, since the timer ticks only when that thread's event loop
    // turns. An idle loop gives gaps of about 10 ms; if one turn takes 80 ms, the next tick comes
    // late and the gap shows it.
    explicit FloodWatch(QWidget* viewport) : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
        m_timer.setInterval(10);
        // restart() returns the time since the previous tick and starts the next interval in the
        // same call, so no time falls between two measurements.
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this] { m_longestGapMs = qMax(m_longestGapMs, m_sinceTick.restart()); });
        // Started before the timer, because restart() needs a clock that is already running at the
        // first tick.
        m_sinceTick.start();
        m_timer.start();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            ++m_paints;
        // Returning false lets the event go on to the viewport; true would swallow the paint that
        // is being counted.
        return false;
    }
    qint64 paints() const { return m_paints; }
    qint64 longestGapMs() const { return m_longestGapMs; }

private:
    // Not owned, and only compared with the watched object. The floods declare the watch after the
    // control, so the watch goes first.
    QWidget* m_viewport;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_paints = 0;
    qint64 m_longestGapMs = 0;
};

// Builds one complete notification datagram of 102 bytes, with integers in little-endian order at
// fixed offsets. For i = 0 and report = 3 it holds 3 at offset 16, "10000" at 18 and "80000" at
// 38. The offsets must match what cMonitorClass reads, or the notification will not arrive as
// sent.
QByteArray kind12(int i, int report)
{
    // The zero fill also ends the strings: the copies below write no terminator, and the rest of
    // each field stays zero.
    QByteArray bytes(102, '\0');
    qToLittleEndian<quint16>(MonitorDatagram::kMagic, bytes.data());
    // The length field holds the size of the whole datagram, this header included, and must change
    // together with the array size above.
    qToLittleEndian<quint32>(102, bytes.data() + 2);
    qToLittleEndian<quint16>(MonitorDatagram::kChangeAgentKind, bytes.data() + 6);
    qToLittleEndian<qint16>(qint16(report), bytes.data() + 16);
    const QByteArray agent = agentOf(i).toLatin1();
    const QByteArray extension = extensionOf(i).toLatin1();
    // The agent field has 20 bytes before the extension starts at 38. The longest number used here
    // has six digits, so the copy stays inside it.
    std::memcpy(bytes.data() + 18, agent.constData(), size_t(agent.size()));
    std::memcpy(bytes.data() + 38, extension.constData(), size_t(extension.size()));
    std::memcpy(bytes.data() + 70, "13800138000", 11);
    std::memcpy(bytes.data() + 86, "6581", 4);
    return bytes;
}

// Sender, receiver and grid on this thread as in the host: 20,000 kind-12 datagrams a second for
// 10 seconds over loopback multicast (TTL 0), every one of them to reach the grid.
void BM_LoopbackFlood20kPerSecond(benchmark::State& state)
{
    constexpr int kAgents = 10000;
    constexpr qint64 kRate = 20000;
    constexpr qint64 kSeconds = 10;
    const QString group = QStringLiteral("239.255.77.14");
    quint16 port = 0;
    {
        // Binding to port 0 lets the system pick a free port. The probe closes at the end of this
        // block, which frees the port for the receiver. Each of the three floods also has a
        // multicast group of its own.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        port = probe.localPort();
    }
    // Two rounds with other statuses, so every datagram changes its row.
    std::vector<QByteArray> datagrams;
    // Agent 10 is sent status 10 in the first round and 0 in the second. The 20,000 datagrams make
    // one second of traffic and are then reused, so none has to be built while sending.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kAgents; ++i)
            datagrams.push_back(kind12(i, (i + round) % 11));
    }
    for (auto _ : state) {
        platform::OcxMain control;
        control.resize(1000, 640);
        control.show();
        control.StartMonitor(&database(kAgents).db, "bench");
        cMonitorClass monitor;
        qint64 received = 0;
        // The signal gives the agent first while ChangeAgent takes the extension first, hence the
        // reordering. With the control as context object, the connection ends when the control is
        // destroyed.
        QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &control,
                         [&](const QString& agent, const QString& extension, const QString& ani,
                             const QString& dnis, qint16 report) {
                             control.ChangeAgent(extension, ani, report, agent, QString(), dnis);
                             // Counted after ChangeAgent has returned, so the number stands for
                             // notifications the grid has taken, not just datagrams read from the
                             // socket.
                             ++received;
                         });
        // An empty handler is put in before InitMultiCastAgent, so it is already in place while
        // the group is being joined.
        monitor.setMessageBox([](int) {});
        monitor.InitMultiCastAgent(group, port);
        platform::MulticastSender sender;
        // The sender is started only if the receiver is listening. A machine without loopback
        // multicast skips the benchmark instead of reporting everything as lost.
        if (!monitor.receiver().isReceiving() || !sender.StartSend(group, port, 0)) {
            state.SkipWithError("loopback multicast unavailable");
            return;
        }
        // The grid is looked up by its object name and used without a null check, so the control
        // must have a table called "AgentGrid" by now.
        FloodWatch watch(control.findChild<QTableWidget*>("AgentGrid")->viewport());
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        while (sent < kRate * kSeconds) {
            // Works out how many datagrams should have gone by now: 5 ms gives 100. If an event
            // loop turn takes 50 ms, the next burst sends 1,000 and catches up, so the average
            // rate holds. Multiplying before dividing keeps the fraction, and qMin stops the total
            // at 200,000.
            const qint64 due = qMin(kRate * kSeconds, clock.nsecsElapsed() * kRate / 1000000000);
            // Every attempt counts as sent whatever send() returns, so a datagram that failed to
            // leave also appears under "lost".
            for (; sent < due; ++sent)
                sender.send(datagrams[size_t(sent) % datagrams.size()]);
            // Receiving, updating the grid and painting all happen in this call, on the same
            // thread as the sending.
            QApplication::processEvents();
        }
        // Taken before the drain, so waiting for stragglers does not lower the rates. What is
        // handled during the drain still counts in handled_per_s and paints_per_s.
        const qint64 sendingNs = clock.nsecsElapsed();
        QElapsedTimer drain;
        drain.start();
        // Gives datagrams still in the socket buffer up to two seconds to arrive, and ends as soon
        // as the counts agree.
        while (received < sent && drain.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        state.counters["sent"] = double(sent);
        state.counters["lost"] = double(sent - received);
        state.counters["handled_per_s"] = double(received) * 1e9 / double(sendingNs);
        state.counters["paints_per_s"] = double(watch.paints()) * 1e9 / double(sendingNs);
        state.counters["longest_gap_ms"] = double(watch.longestGapMs());
    }
}

// A hostile flood: 20,000 kind-12 datagrams a second for 5 seconds, each with an extension never
// seen before. The grid must stay bounded and the event loop keep turning (a 10 ms timer's gaps).
void BM_LoopbackFloodOfNewExtensions(benchmark::State& state)
{
    constexpr int kAgents = 10000;
    constexpr qint64 kRate = 20000;
    constexpr qint64 kSeconds = 5;
    const QString group = QStringLiteral("239.255.77.16");
    quint16 port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        port = probe.localPort();
    }
    for (auto _ : state) {
        platform::OcxMain control;
        control.resize(1000, 640);
        control.show();
        control.StartMonitor(&database(kAgents).db, "bench");
        cMonitorClass monitor;
        qint64 received = 0;
        QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &control,
                         [&](const QString& agent, const QString& extension, const QString& ani,
                             const QString& dnis, qint16 report) {
                             control.ChangeAgent(extension, ani, report, agent, QString(), dnis);
                             ++received;
                         });
        monitor.setMessageBox([](int) {});
        monitor.InitMultiCastAgent(group, port);
        platform::MulticastSender sender;
        if (!monitor.receiver().isReceiving() || !sender.StartSend(group, port, 0)) {
            state.SkipWithError("loopback multicast unavailable");
            return;
        }
        FloodWatch watch(control.findChild<QTableWidget*>("AgentGrid")->viewport());
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        // The second condition ends the run after 20 seconds even if the 100,000 datagrams have
        // not all gone, so a grid that slows the loop down cannot hold the benchmark for good.
        while (sent < kRate * kSeconds && clock.elapsed() < 4 * 1000 * kSeconds) {
            const qint64 due = qMin(kRate * kSeconds, clock.nsecsElapsed() * kRate / 1000000000);
            // Built at the moment of sending, since no extension repeats: the first is "90000" and
            // the last "189999". The cost of building them falls on this thread as well.
            for (; sent < due; ++sent)
                sender.send(kind12(kAgents + int(sent), 1)); // extensions 90000 and up: nobody's
            QApplication::processEvents();
        }
        // There is no drain here, so "handled" can be below "sent" simply because datagrams were
        // still waiting when the loop ended.
        state.counters["sent"] = double(sent);
        state.counters["handled"] = double(received);
        // Shows whether the grid stayed bounded: a row for each new extension on top of the 10,000
        // agents would make 110,000.
        state.counters["rows"] = double(control.findChild<QTableWidget*>("AgentGrid")->rowCount());
        state.counters["longest_gap_ms"] = double(watch.longestGapMs());
    }
}

// Saturation: a sender thread of our own sends as fast as it can for 3 seconds; the grid takes
// what it can on this thread, and the kernel drops the rest. How many a second reach the grid.
void BM_LoopbackSaturation(benchmark::State& state)
{
    constexpr int kAgents = 10000;
    const QString group = QStringLiteral("239.255.77.15");
    quint16 port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        port = probe.localPort();
    }
    std::vector<QByteArray> datagrams;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kAgents; ++i)
            datagrams.push_back(kind12(i, (i + round) % 11));
    }
    for (auto _ : state) {
        platform::OcxMain control;
        control.resize(1000, 640);
        control.show();
        control.StartMonitor(&database(kAgents).db, "bench");
        cMonitorClass monitor;
        // A plain integer is enough, because the handler runs on this thread; only the two atomics
        // below are shared with the sender.
        qint64 received = 0;
        QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &control,
                         [&](const QString& agent, const QString& extension, const QString& ani,
                             const QString& dnis, qint16 report) {
                             control.ChangeAgent(extension, ani, report, agent, QString(), dnis);
                             ++received;
                         });
        monitor.setMessageBox([](int) {});
        monitor.InitMultiCastAgent(group, port);
        if (!monitor.receiver().isReceiving()) {
            state.SkipWithError("loopback multicast unavailable");
            return;
        }
        std::atomic<bool> stop{false};
        // Relaxed access is enough for a counter and a flag that guard no other data, and join()
        // orders the final read of the total.
        std::atomic<qint64> sent{0};
        // The socket is made, used and destroyed inside the thread. The thread only reads the
        // datagram list, which must not change until join() has returned.
        std::thread sender([&] {
            platform::MulticastSender socket;
            // If the socket cannot start, the thread ends at once; the grid loop still runs its
            // three seconds and sent_per_s is 0.
            if (!socket.StartSend(group, port, 0))
                return;
            for (size_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                // Unlike in the paced flood, only datagrams that send() accepted are counted.
                if (socket.send(datagrams[i % datagrams.size()]))
                    sent.fetch_add(1, std::memory_order_relaxed);
            }
        });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QApplication::processEvents();
        // The flag must be set before join(), or the sender would never leave its loop and join()
        // would wait for ever. It also has to end before the locals it refers to go out of scope.
        stop = true;
        sender.join();
        const qint64 ns = clock.nsecsElapsed();
        state.counters["sent_per_s"] = double(sent.load()) * 1e9 / double(ns);
        state.counters["handled_per_s"] = double(received) * 1e9 / double(ns);
    }
}

} // namespace

// The library builds the result names from function and argument, such as "BM_StartMonitor/1000".
// The report in main looks them up by that text, so a new name or size must be changed there too.
BENCHMARK(BM_StartMonitor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainGridFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChangeAgent)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_HashUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
// One iteration, because the function runs for a fixed time by itself and reports through its
// counters; repeating it would only multiply the ten seconds.
BENCHMARK(BM_LoopbackFlood20kPerSecond)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoopbackFloodOfNewExtensions)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LoopbackSaturation)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin while it is being
    // constructed.
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        for (const char* agents : {"1000", "10000"}) {
            const std::string what = std::string("start-up, ") + agents + " agents";
            bench::printRatio(what.c_str(), recorder.ms(std::string("BM_StartMonitor/") + agents),
                              "plain grid of as many rows",
                              recorder.ms(std::string("BM_PlainGridFill/") + agents), "within 10x");
        }
        // Ten times the agents should take about ten times as long if start-up is linear. The
        // limit of 12 leaves a little room, while quadratic growth would come out near 100.
        bench::printRatio("start-up growth, 10,000 against 1,000 agents",
                          recorder.ms("BM_StartMonitor/10000"), "1,000 agents",
                          recorder.ms("BM_StartMonitor/1000"), "at most 12x");
        // The figure is in milliseconds, so 0.020 is 20 us: 0.015 is reported as met and 0.025 as
        // missed. Zero or less means there is no usable measurement, and no verdict is passed on.
        const double change = recorder.ms("BM_ChangeAgent/10000");
        bench::printRatio("one notification, 10,000 agents", change, "hash update",
                          recorder.ms("BM_HashUpdate/10000"),
                          change <= 0       ? nullptr
                          : change <= 0.020 ? "20 us: met"
                                            : "20 us: MISSED");
        // The map is global and would otherwise outlive the application object, which is local to
        // main.
        g_databases.clear();
    });
}
