// What a seat-map desktop receives on its centre link from starting to its first painted seat map,
// at 300 and 10,000 agents: on its first start (an empty program folder) and on its second (the
// pictures and floor plans of the first start still there). A real monvista-centre and a real
// monvista-host, with a relay between them that counts the bytes (TLS included) each way; each
// figure is printed beside the one measured before the files travelled compressed and by hash.
// A third start over plain TCP shows what the second start's bytes are: the relay reads the
// remote-objects messages and prints the largest, each with what zlib would make of it.
#include "bench/common/BenchReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const int kSizes[] = {300, 10000};
const QString kPassword = QStringLiteral("bench-centre-files");

// Bytes centre -> desktop with the files sent whole (and skipped by size and SHA-1), measured by
// this bench before they travelled packed: 2027-01-01, release build, loopback, TLS.
struct Reference
{
    double firstStart;
    double secondStart;
};
const std::map<int, Reference> kReference = {
    {300, {7.264e6, 0.0872e6}},
    {10000, {160.981e6, 2.386e6}},
};

QString binary(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Relays every connection to the centre and counts what passes each way. Lives on its own thread,
// so the counts run on while the bench waits for a process.
class Relay final : public QObject
{
public:
    explicit Relay(quint16 centrePort) : m_centrePort(centrePort) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &Relay::onConnection);
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

    std::atomic<qint64> toDesktop{0};
    std::atomic<qint64> toCentre{0};

    // With plain TCP: each message to the desktop, as its kind, its length and its length packed.
    struct Message
    {
        quint16 kind;
        qsizetype bytes;
        qsizetype packed;
    };
    void readMessages(bool on) { m_read = on; }
    std::vector<Message> messages() const
    {
        std::lock_guard guard(m_lock);
        return m_messages;
    }

private:
    void onConnection()
    {
        while (QTcpSocket* desk = m_server->nextPendingConnection()) {
            auto* centre = new QTcpSocket(desk);
            centre->connectToHost(QHostAddress::LocalHost, m_centrePort);
            auto unread = std::make_shared<QByteArray>();
            auto pump = [this, unread](QTcpSocket* from, QTcpSocket* to, std::atomic<qint64>& counter) {
                const QByteArray bytes = from->readAll();
                counter += bytes.size();
                to->write(bytes);
                if (m_read && &counter == &toDesktop)
                    takeMessages(*unread, bytes);
            };
            // What the desktop sends before the centre's side is up waits in the desktop's socket.
            connect(centre, &QTcpSocket::connected, desk, [=, this] { pump(desk, centre, toCentre); });
            connect(desk, &QTcpSocket::readyRead, centre, [=, this] {
                if (centre->state() == QAbstractSocket::ConnectedState)
                    pump(desk, centre, toCentre);
            });
            connect(centre, &QTcpSocket::readyRead, desk, [=, this] { pump(centre, desk, toDesktop); });
            connect(desk, &QTcpSocket::disconnected, desk, &QObject::deleteLater);
            connect(centre, &QTcpSocket::disconnected, desk, [desk] { desk->disconnectFromHost(); });
        }
    }

    // A message: a little-endian length, a 16-bit kind, the content.
    void takeMessages(QByteArray& unread, const QByteArray& bytes)
    {
        unread += bytes;
        while (unread.size() >= 6) {
            const qsizetype length = qFromLittleEndian<quint32>(unread.constData());
            if (unread.size() < 4 + length)
                return;
            const Message m{qFromLittleEndian<quint16>(unread.constData() + 4), length,
                            qCompress(unread.mid(4, length)).size()};
            unread.remove(0, 4 + length);
            std::lock_guard guard(m_lock);
            m_messages.push_back(m);
        }
    }

    quint16 m_centrePort;
    QTcpServer* m_server = nullptr;
    std::atomic<bool> m_read{false};
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
};

// Waits for a line starting with `prefix` on the process's standard output; the rest of it.
QByteArray waitForLine(QProcess& process, QByteArray& out, const QByteArray& prefix, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed() + ' '; // never empty when found
        }
        const bool more = process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
        if (!more && process.state() == QProcess::NotRunning)
            break;
    }
    return {};
}

struct Figures
{
    double firstStart = 0, secondStart = 0, firstMs = 0, secondMs = 0;
    std::vector<Relay::Message> secondMessages;
};
std::map<int, Figures> g_figures;

class CentreProcess final
{
public:
    CentreProcess(int agents, const QString& dir, bool plain)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MONVISTA_CENTRE_DEMO_PASSWORD"), kPassword);
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("--agents"),      QString::number(agents),
                         QStringLiteral("--program-dir"), dir,
                         QStringLiteral("--listen"),      QStringLiteral("127.0.0.1:0")};
        if (plain)
            args.append(QStringLiteral("--insecure-plain"));
        m_process.start(binary(QStringLiteral("monvista-centre")), args);
        QByteArray out;
        const QByteArray where = waitForLine(m_process, out, "listening on ", 300000).trimmed();
        m_port = quint16(where.mid(where.lastIndexOf(':') + 1).toUInt());
    }
    ~CentreProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill(); // our own child
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Starts the desktop in `dir` through the relay; the bytes to the desktop up to its first
// painted seat map, below 0 when it never painted.
double bytesToFirstPaint(Relay& relay, quint16 relayPort, const QString& dir, double* ms, bool plain = false)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MONVISTA_QUIT_AT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("MONVISTA_PASSWORD"), kPassword);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 before = relay.toDesktop;
    QElapsedTimer clock;
    clock.start();
    QStringList args{QStringLiteral("--centre"),      QStringLiteral("127.0.0.1:%1").arg(relayPort),
                     QStringLiteral("--worker"),      QStringLiteral("1000"),
                     QStringLiteral("--program-dir"), dir,
                     QStringLiteral("--log-dir"),     dir + QStringLiteral("/log")};
    if (plain)
        args.append(QStringLiteral("--insecure-plain"));
    process.start(binary(QStringLiteral("monvista-host")), args);
    QByteArray out;
    const bool painted = !waitForLine(process, out, "first paint", 300000).isEmpty();
    const qint64 bytes = relay.toDesktop - before;
    *ms = double(clock.elapsed());
    if (!process.waitForFinished(30000))
        process.kill(); // our own child, stuck after it painted
    return painted ? double(bytes) : -1;
}

// A centre on the folder and a relay before it, for as long as this lives.
class RelayedCentre final
{
public:
    RelayedCentre(int agents, const QString& dir, bool plain)
        : m_centre(agents, dir, plain), m_relay(m_centre.port())
    {
        m_relay.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_relay, [this] { m_port = m_relay.listen(); }, Qt::BlockingQueuedConnection);
    }
    ~RelayedCentre()
    {
        QMetaObject::invokeMethod(
            &m_relay, [this] { qDeleteAll(m_relay.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool ok() const { return m_centre.port() != 0 && m_port != 0; }
    Relay& relay() { return m_relay; }
    quint16 port() const { return m_port; }

private:
    CentreProcess m_centre;
    QThread m_thread;
    Relay m_relay;
    quint16 m_port = 0;
};

void desktopStarts(benchmark::State& state, int agents)
{
    QTemporaryDir root;
    const QString centreDir = root.filePath(QStringLiteral("centre"));
    const QString deskDir = root.filePath(QStringLiteral("desk"));
    QDir().mkpath(deskDir);
    Figures f;
    {
        RelayedCentre centre(agents, centreDir, false);
        if (!centre.ok()) {
            state.SkipWithError("the centre did not start");
            return;
        }
        for (auto _ : state) {
            f.firstStart = bytesToFirstPaint(centre.relay(), centre.port(), deskDir, &f.firstMs);
            f.secondStart = bytesToFirstPaint(centre.relay(), centre.port(), deskDir, &f.secondMs);
            state.SetIterationTime(f.firstMs / 1e3);
        }
    }
    if (f.firstStart < 0 || f.secondStart < 0) {
        state.SkipWithError("the desktop did not paint its seat map");
        return;
    }
    // The same second start once more over plain TCP, its messages read.
    RelayedCentre plain(agents, centreDir, true);
    double ms = 0;
    plain.relay().readMessages(true);
    if (plain.ok() && bytesToFirstPaint(plain.relay(), plain.port(), deskDir, &ms, true) >= 0)
        f.secondMessages = plain.relay().messages();
    state.counters["first_start_MB"] = f.firstStart / 1e6;
    state.counters["second_start_MB"] = f.secondStart / 1e6;
    g_figures[agents] = f;
}

// What the second start's bytes are, by kind, and its largest messages.
void printMessages(int agents, std::vector<Relay::Message> messages)
{
    if (messages.empty())
        return;
    qsizetype answers = 0, events = 0, other = 0, packed = 0;
    for (const Relay::Message& m : messages) {
        (m.kind == 7 ? answers : m.kind == 6 ? events : other) += m.bytes;
        packed += m.packed;
    }
    std::printf(
        "  second start, %d agents, plain TCP: %zu messages, answers to calls %.3f MB, events (the "
        "pass-through SQL answers among them) %.3f MB, other %.3f MB; each packed with zlib: %.3f MB\n",
        agents, messages.size(), answers / 1e6, events / 1e6, other / 1e6, packed / 1e6);
    std::sort(messages.begin(), messages.end(),
              [](const Relay::Message& a, const Relay::Message& b) { return a.bytes > b.bytes; });
    for (size_t i = 0; i < std::min<size_t>(4, messages.size()); ++i)
        std::printf("    %s of %.3f MB (packed %.3f MB)\n", messages[i].kind == 7 ? "an answer" : "an event",
                    messages[i].bytes / 1e6, messages[i].packed / 1e6);
}

void printBytes(const char* what, int agents, double bytes, double reference, double targetMB)
{
    std::printf("%s, %d agents: %.3f MB | reference (files sent whole): %.3f MB", what, agents, bytes / 1e6,
                reference / 1e6);
    if (reference > 0)
        std::printf(" | ratio %.3g", bytes / reference);
    if (targetMB > 0)
        std::printf(" | target <= %.0f MB: %s", targetMB, bytes <= targetMB * 1e6 ? "met" : "MISSED");
    std::printf("\n");
}

void report()
{
    for (const auto& [agents, f] : g_figures) {
        const Reference ref = kReference.at(agents);
        const bool big = agents == 10000;
        printBytes("centre -> desktop, first start to first seat map", agents, f.firstStart, ref.firstStart,
                   big ? 16 : 0);
        printBytes("centre -> desktop, second start to first seat map", agents, f.secondStart,
                   ref.secondStart, big ? 1 : 0);
        std::printf("  start to first seat map: first %.0f ms, second %.0f ms\n", f.firstMs, f.secondMs);
        printMessages(agents, f.secondMessages);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int agents : kSizes)
        benchmark::RegisterBenchmark(("BM_DesktopStarts/" + std::to_string(agents)).c_str(),
                                     [agents](benchmark::State& state) { desktopStarts(state, agents); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) { report(); });
}
