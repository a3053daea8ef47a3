/*
 * Runs a bus cluster for the tests through a shell script and gives them its addresses,
 * short-lived credentials and monitoring answers. The constructor reads the nodes and the CA file
 * from the script's output; if anything needed is missing, the node list is empty and the other
 * calls must not be used. Tests can share one cluster, which is started on first use and stopped
 * by a GoogleTest environment after the last test. Deliveries are collected in a recorder guarded
 * by a lock, so one thread can add while another waits.
 */
#include "BusClusterFixture.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace bustest {

namespace {

const QString script = QStringLiteral(MONVISTA_SOURCE_DIR "/scripts/bus-cluster.sh");

} // namespace

BusCluster::BusCluster()
{
    QProcess start;
    start.start(QStringLiteral("bash"), {script, QStringLiteral("start"), m_dir.path()});
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        m_error = QString::fromUtf8(start.readAllStandardError());
        return;
    }
    for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A line "node 1 pid 4711 <url>" gives node number 1, its process id and its address.
        // Other lines are ignored.
        if (words.size() == 5 && words[0] == "node" && words[2] == "pid")
            m_nodes.push_back({words[1].toInt(), words[3].toLongLong(), QString::fromUtf8(words[4])});
        else if (words.size() == 2 && words[0] == "bus-ca")
            m_caFile = QString::fromUtf8(words[1]);
    }
    // The key file is looked for in the folder handed to the script, so this must follow a
    // successful start.
    m_signer =
        sim::BusAccountSigner::fromFile(m_dir.path() + QStringLiteral("/centre-account.key"), &m_error);
    if (!m_signer || m_caFile.isEmpty())
        m_nodes.clear();
}

BusCluster::~BusCluster()
{
    // Also runs after a failed start. The folder still exists, as members are destroyed only after
    // this body.
    QProcess stop;
    stop.start(QStringLiteral("bash"), {script, QStringLiteral("stop"), m_dir.path()});
    stop.waitForFinished(60000);
}

// Takes positions in the node list, not node numbers, and keeps the caller's order of addresses.
platform::BusEndpoint BusCluster::endpoint(const QList<int>& nodeIndexes) const
{
    platform::BusEndpoint out;
    for (int index : nodeIndexes)
        out.urls << m_nodes.at(index).url;
    out.caFile = m_caFile;
    return out;
}

// Needs a cluster that started, since the signer is used unchecked. The credentials are minted
// anew at each call for ten minutes.
platform::BusCredentials BusCluster::reader(const QString& centreId) const
{
    const auto minted = m_signer->mintReader(platform::BusStream(centreId), QStringLiteral("test desk"),
                                             std::chrono::minutes(10));
    return {minted->jwt, minted->seed};
}

platform::BusCredentials BusCluster::publisher(const QString& centreId) const
{
    const auto minted = m_signer->mintPublisher(platform::BusStream(centreId), QStringLiteral("test centre"),
                                                std::chrono::minutes(10));
    return {minted->jwt, minted->seed};
}

// Returns the body of the answer, or nothing if the address file, the connection or the end of the
// headers is missing.
QByteArray BusCluster::monitor(int nodeIndex, const QByteArray& path) const
{
    QFile file(m_dir.path() + QStringLiteral("/node%1/monitor").arg(m_nodes.at(nodeIndex).number));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> hostPort = file.readAll().trimmed().split(':');
    QTcpSocket socket;
    socket.connectToHost(QString::fromLatin1(hostPort.value(0)), quint16(hostPort.value(1).toUInt()));
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // An HTTP/1.0 server normally closes the connection after its answer, which ends the loop;
    // otherwise two silent seconds do.
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : answer.mid(body + 4);
}

// SIGKILL can't be handled, so the node gets no orderly shutdown. Its entry stays in the list, and
// the positions of the others hold.
void BusCluster::kill(int nodeIndex) const
{
    ::kill(pid_t(m_nodes.at(nodeIndex).pid), SIGKILL);
}

namespace {

BusCluster* s_shared = nullptr;

class SharedClusterEnvironment final : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Stops the nodes through the destructor; if no test asked for the cluster, the pointer is
        // null and nothing happens.
        delete s_shared;
        s_shared = nullptr;
    }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object, so it
// is not deleted here.
[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new SharedClusterEnvironment);

} // namespace

BusCluster& sharedCluster()
{
    // A cluster that failed to start is kept as well, so later callers get the same failed one and
    // no second attempt.
    if (!s_shared)
        s_shared = new BusCluster;
    return *s_shared;
}

void Recorder::add(platform::BusFrameKind kind, quint64 seq, const QByteArray& bytes)
{
    {
        std::lock_guard guard(m_lock);
        m_deliveries.push_back({kind, seq, bytes, std::chrono::steady_clock::now()});
    }
    m_changed.notify_all();
}

// The condition is tested before waiting, so earlier deliveries count. It runs with the lock held
// and must not call back into the recorder.
bool Recorder::waitFor(const std::function<bool(const QList<Delivery>&)>& done,
                       std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return done(m_deliveries); });
}

QList<Delivery> Recorder::all() const
{
    std::lock_guard guard(m_lock);
    return m_deliveries;
}

} // namespace bustest
