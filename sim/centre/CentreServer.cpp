#include "sim/centre/CentreServer.h"

#include "host/centre/CentreWire.h"
#include "host/centre/LinkHello.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRemoteObjectHost>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace sim {

// One desktop's connection: the socket, the gate on it, the session and the node serving it
// through the gate. They go in the reverse order: the node stops serving before the session and
// the gate and socket it writes to.
CentreConnection::CentreConnection(QTcpSocket* socket, CentreSession* session, qint64 maxMessageBytes,
                                   std::shared_ptr<const host::wire::GatePolicy> policy, QObject* parent)
    : QObject(parent), m_socket(socket),
      m_gate(new host::wire::MessageGate(socket, maxMessageBytes, std::move(policy))), m_session(session),
      m_node(new QRemoteObjectHost)
{
    m_socket->setParent(nullptr);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
}

CentreConnection::~CentreConnection()
{
    if (m_served)
        m_node->disableRemoting(m_session);
    delete m_node;
    delete m_session;
    delete m_gate;
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
}

void CentreConnection::awaitHello(int version, std::function<void(bool, const QString&)> done)
{
    m_helloVersion = version;
    m_helloDone = std::move(done);
    m_helloReading = connect(m_socket, &QIODevice::readyRead, this, &CentreConnection::onHelloBytes);
    onHelloBytes();
}

// One line only: what follows it is the remote-objects layer's.
void CentreConnection::onHelloBytes()
{
    if (!m_socket->canReadLine() && m_socket->bytesAvailable() < host::centre::kHelloMaxBytes)
        return;
    disconnect(m_helloReading);
    auto done = std::exchange(m_helloDone, nullptr);
    const auto desktop = m_socket->canReadLine()
                             ? host::centre::readHello(m_socket->readLine(host::centre::kHelloMaxBytes + 1))
                             : std::nullopt;
    if (!desktop) {
        done(false, QStringLiteral("not a Monvista desktop"));
        return;
    }
    const bool same = *desktop == m_helloVersion;
    m_socket->write(host::centre::answerLine(m_helloVersion, same));
    if (!same) {
        done(false, host::centre::versionMismatch(*desktop, m_helloVersion));
        return;
    }
    const bool served = serve();
    done(served, QStringLiteral("could not serve the session"));
    if (served)
        m_gate->takeArrived();
}

void CentreConnection::closeAfterWriting()
{
    m_socket->disconnectFromHost();
}

// The node serves only once it has a connection; typed remoting lets the replica check the
// interface's signature.
bool CentreConnection::serve()
{
    m_gate->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    m_node->addHostSideConnection(m_gate);
    m_served = m_node->enableRemoting(m_session);
    return m_served;
}

UnreadWatch::UnreadWatch(host::wire::MessageGate* gate, int stallTimeoutMs, qint64 maxUnreadBytes,
                         std::function<void()> fault, QObject* parent)
    : QObject(parent), m_gate(gate), m_maxUnread(maxUnreadBytes), m_fault(std::move(fault)),
      m_stall(new QTimer(this))
{
    m_stall->setSingleShot(true);
    m_stall->setInterval(stallTimeoutMs);
    connect(m_stall, &QTimer::timeout, this, &UnreadWatch::onStall);
    // The gate tells once the layer has read what it could, so this sees what that reader left.
    connect(m_gate, &host::wire::MessageGate::taken, this, &UnreadWatch::onArrival);
}

void UnreadWatch::onArrival()
{
    const qint64 unread = m_gate->heldBytes();
    if (unread > m_maxUnread)
        fail();
    else if (unread > 0)
        m_stall->start();
    else
        m_stall->stop();
}

void UnreadWatch::onStall()
{
    if (m_gate->heldBytes() > 0)
        fail();
}

void UnreadWatch::fail()
{
    m_stall->stop();
    m_gate->disconnect(this);
    if (auto fault = std::exchange(m_fault, nullptr))
        fault();
}

void CentreListener::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = m_tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        tls->setSslConfiguration(*m_tls);
        tls->startServerEncryption(); // what the remote-objects layer writes waits for it
    }
    addPendingConnection(socket);
}

CentreServer::CentreServer(std::shared_ptr<SimOrvBackend> backend, CentreServerOptions options,
                           QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_options(std::move(options)),
      m_signedIn(std::make_shared<QHash<quint16, CentreSession*>>()),
      m_files(std::make_shared<const QList<SharedFile>>(collectSharedFiles(m_options.programDir))),
      m_push(new CentrePush(m_backend, m_options.push, this)), m_server(m_options.tls)
{
    // Every connection is let in at once and counted; the caps below close the extra ones.
    m_server.setMaxPendingConnections(1 << 20);
    connect(&m_server, &QTcpServer::newConnection, this, &CentreServer::onNewConnection);
}

CentreServer::~CentreServer()
{
    m_server.close();
    m_closing = true;
    // Sessions sign out while the backend is still there.
    // CentreConnection has no meta-object of its own, so findChildren would take every child for one.
    const QObjectList children = this->children();
    for (QObject* child : children)
        delete dynamic_cast<CentreConnection*>(child);
}

bool CentreServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

QList<SharedFile> CentreServer::collectSharedFiles(const QString& programDir)
{
    QList<SharedFile> files;
    if (programDir.isEmpty())
        return files;
    const QDir root(programDir);
    QList<QByteArray> contents;
    for (const QString& folder : {QStringLiteral("Image"), QStringLiteral("SHOULI")}) {
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (file.size() > host::wire::kMaxSharedFileBytes)
                continue; // no desktop would take it
            contents.append(file.readAll());
            SharedFile f;
            f.entry.path = root.relativeFilePath(file.fileName());
            f.entry.size = contents.last().size();
            files.append(f);
        }
    }
    // Packed once, here, by threads of this call's own: 150 MB of floor plans at 10,000 agents take
    // about a second on one core.
    std::atomic<qsizetype> next{0};
    SharedFile* const out = files.data();
    auto pack = [&, count = files.size()] {
        for (qsizetype i = next++; i < count; i = next++) {
            SharedFile& f = out[i];
            f.entry.sha256 = host::wire::contentHash(contents.at(i));
            f.packed = host::wire::packFile(contents.at(i));
            f.entry.packedSize = f.packed.size();
        }
    };
    std::vector<std::thread> packers(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8) - 1);
    for (std::thread& t : packers)
        t = std::thread(pack);
    pack();
    for (std::thread& t : packers)
        t.join();
    return files;
}

void CentreServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const QString refusal = m_connections >= m_options.maxConnections
                                    ? QStringLiteral("too many connections")
                                : m_perAddress.value(peer) >= m_options.maxPerAddress
                                    ? QStringLiteral("too many connections from that address")
                                    : QString();
        if (!refusal.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            Q_EMIT connectionDropped(peer.toString(), refusal);
            continue;
        }
        auto* session = new CentreSession(m_backend, m_options.addresses, m_options.trust, socket->peerAddress(),
                                          m_signedIn, m_files, m_push);

        auto* connection = new CentreConnection(socket, session, m_options.maxUnreadBytes, m_policy, this);
        session->setPendingBytes([gate = connection->gate()] { return gate->bytesToWrite(); });
        connection->peer = peer;
        ++m_perAddress[peer];
        watch(connection, socket);
        ++m_connections;
        Q_EMIT connectionsChanged(m_connections);
        connection->awaitHello(m_options.protocolVersion, [this, connection](bool ok, const QString& reason) {
            onHello(connection, ok, reason);
        });
    }
}

// A refused desktop hears why: the connection closes once the answer is out.
void CentreServer::onHello(CentreConnection* connection, bool ok, const QString& reason)
{
    if (ok)
        return;
    Q_EMIT connectionDropped(connection->peer.toString(), reason);
    connection->closeAfterWriting();
}

// The ways a connection goes: closed or failed (a TLS handshake too), a malformed message, bytes
// that stall, no sign-in in time, silence past the idle time.
void CentreServer::watch(CentreConnection* connection, QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, connection, [this, connection] { drop(connection); });
    connect(socket, &QTcpSocket::errorOccurred, connection, [this, connection, socket] {
        drop(connection,
             socket->error() == QAbstractSocket::RemoteHostClosedError ? QString() : socket->errorString());
    });
    host::wire::MessageGate* gate = connection->gate();
    gate->setAnswerLimit(m_options.maxAnswerBytes);
    connect(gate, &host::wire::MessageGate::refused, connection,
            [this, connection] { drop(connection, QStringLiteral("malformed message")); });
    connect(gate, &host::wire::MessageGate::answerTooLarge, connection, [this, connection](qint64 bytes) {
        Q_EMIT connectionDropped(
            connection->peer.toString(),
            QStringLiteral("an answer of %1 bytes was over the limit and failed instead").arg(bytes));
    });
    new UnreadWatch(
        gate, m_options.stallTimeoutMs, m_options.maxUnreadBytes,
        [this, connection] { drop(connection, QStringLiteral("stalled message")); }, connection);
    QTimer::singleShot(m_options.signInTimeoutMs, connection, [this, connection] {
        if (connection->session()->workNo() == 0)
            drop(connection, QStringLiteral("no sign-in in time"));
    });
    auto* idle = new QTimer(connection);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, connection,
            [this, connection] { drop(connection, QStringLiteral("silent past the idle time")); });
    connect(gate, &host::wire::MessageGate::taken, idle, qOverload<>(&QTimer::start));
    idle->start(m_options.idleTimeoutMs);
}

void CentreServer::drop(CentreConnection* connection, const QString& reason)
{
    if (m_closing || connection->dropped)
        return;
    connection->dropped = true;
    // At once, not when the connection is deleted: its CTI token dies with it, and the counts told
    // below are already right.
    connection->session()->signOut();
    connection->deleteLater();
    if (--m_perAddress[connection->peer] <= 0)
        m_perAddress.remove(connection->peer);
    --m_connections;
    if (!reason.isEmpty())
        Q_EMIT connectionDropped(connection->peer.toString(), reason);
    Q_EMIT connectionsChanged(m_connections);
}

} // namespace sim
