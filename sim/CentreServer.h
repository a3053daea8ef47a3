#pragma once

// The shared centre's service: every desktop that connects gets a session object of its own,
// served over Qt Remote Objects on that connection alone, so a session always knows which
// desktop calls and its events reach only that desktop. A connection that closes, or that
// sends what the protocol cannot read, takes its session (and the supervisor's line) with it.

#include "host/orvclient/MessageGate.h"
#include "sim/CentreSession.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QRemoteObjectHost;
class QTcpSocket;
class QTimer;

#include <functional>
#include <memory>

namespace sim {

struct CentreServerOptions
{
    CentreAddresses addresses;
    std::shared_ptr<const CentreTrust> trust; // accounts, rights, throttle, tokens, SQL workers
    QString programDir;                       // the shared pictures come from here; empty: none
    int maxConnections = 512;
    int signInTimeoutMs = 5000; // a connection that has not signed in by then is closed
    // The remote-objects layer waits for the rest of a message it cannot read yet. A connection
    // whose unread bytes see nothing new for this long, or outgrow the budget (or that announces a
    // message larger than it), is closed.
    int stallTimeoutMs = 3000;
    qint64 maxUnreadBytes = 8 * 1024 * 1024;
};

// Watches what a connection has sent but the layer above has not read: each new arrival restarts
// the stall timer while unread bytes remain; the fault hook runs once on a stall or on too much.
class UnreadWatch final : public QObject
{
public:
    UnreadWatch(host::wire::MessageGate* gate, int stallTimeoutMs, qint64 maxUnreadBytes,
                std::function<void()> fault, QObject* parent);

private:
    void onArrival();
    void onStall();
    void fail();

    host::wire::MessageGate* m_gate;
    qint64 m_maxUnread;
    std::function<void()> m_fault;
    QTimer* m_stall;
};

class CentreConnection final : public QObject
{
public:
    // Takes the socket and the session; no message of more than maxMessageBytes is let through.
    CentreConnection(QTcpSocket* socket, CentreSession* session, qint64 maxMessageBytes,
                     std::shared_ptr<const host::wire::GatePolicy> policy, QObject* parent);
    ~CentreConnection() override;
    bool serve();
    CentreSession* session() const { return m_session; }
    host::wire::MessageGate* gate() const { return m_gate; }
    bool dropped = false;

private:
    QTcpSocket* m_socket;
    host::wire::MessageGate* m_gate;
    CentreSession* m_session;
    QRemoteObjectHost* m_node;
};

class CentreServer final : public QObject
{
    Q_OBJECT

public:
    CentreServer(std::shared_ptr<SimOrvBackend> backend, CentreServerOptions options,
                 QObject* parent = nullptr);
    ~CentreServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorText() const { return m_server.errorString(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return m_connections; }
    int signedInCount() const { return int(m_signedIn->size()); }

    // The files desktops copy, read from the program folder (Image/ and SHOULI/).
    static QList<SharedFile> collectSharedFiles(const QString& programDir);

Q_SIGNALS:
    void connectionsChanged(int count);

private:
    void onNewConnection();
    void drop(CentreConnection* connection);

    std::shared_ptr<SimOrvBackend> m_backend;
    CentreServerOptions m_options;
    SignedInSet m_signedIn;
    std::shared_ptr<const QList<SharedFile>> m_files;
    std::shared_ptr<SnapshotCache> m_cache;
    std::shared_ptr<const host::wire::GatePolicy> m_policy =
        std::make_shared<host::wire::ReplicaMessages>(CentreSession::slotSignatures());
    QTcpServer m_server;
    int m_connections = 0;
    bool m_closing = false;
};

} // namespace sim
