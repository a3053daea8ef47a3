#pragma once

// The shared centre's service: every desktop that connects gets a session object of its own,
// served over Qt Remote Objects on that connection alone, so a session always knows which
// desktop calls and its events reach only that desktop. A connection that closes, or that
// sends what the protocol cannot read, takes its session (and the supervisor's line) with it.

#include "host/centre/MessageGate.h"
#include "sim/centre/CentrePush.h"
#include "sim/centre/CentreSession.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

class QRemoteObjectHost;
class QTcpSocket;
class QTimer;

#include <functional>
#include <memory>
#include <optional>

namespace sim {

struct CentreServerOptions
{
    CentreAddresses addresses;
    std::shared_ptr<const CentreTrust> trust; // accounts, rights, throttle, tokens, SQL workers
    QString programDir;                       // the shared pictures come from here; empty: none
    // TLS with this configuration (the centre's key and certificate); none: plain TCP.
    std::optional<QSslConfiguration> tls;
    int maxConnections = 512;
    // Connections from one address, signed in or not: idle or hostile ones from one machine
    // never take every place.
    int maxPerAddress = 16;
    int signInTimeoutMs = 5000; // a connection that has not signed in by then is closed
    // A connection that sends nothing for this long is closed (a desktop beats every 2 s).
    int idleTimeoutMs = 8000;
    // No answer larger: a bigger one fails as a call does (the desktop takes up to 64 MB).
    qint64 maxAnswerBytes = 32 * 1024 * 1024;
    // The remote-objects layer waits for the rest of a message it cannot read yet. A connection
    // whose unread bytes see nothing new for this long, or outgrow the budget (or that announces a
    // message larger than it), is closed.
    int stallTimeoutMs = 3000;
    qint64 maxUnreadBytes = 8 * 1024 * 1024;
    CentrePushOptions push;
    // The link protocol this centre speaks (tests try other ones).
    int protocolVersion = host::centre::kLinkProtocolVersion;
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

// Accepts each connection as a socket that starts its TLS handshake at once (or stays plain), so
// the server counts it, and its address, from the first moment.
class CentreListener final : public QTcpServer
{
public:
    explicit CentreListener(std::optional<QSslConfiguration> tls) : m_tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::optional<QSslConfiguration> m_tls;
};

class CentreConnection final : public QObject
{
public:
    // Takes the socket and the session; no message of more than maxMessageBytes is let through.
    CentreConnection(QTcpSocket* socket, CentreSession* session, qint64 maxMessageBytes,
                     std::shared_ptr<const host::wire::GatePolicy> policy, QObject* parent);
    QHostAddress peer;
    ~CentreConnection() override;
    // Reads the desktop's hello first; done(true) once the session is served, done(false, why) when
    // the desktop is refused (the refusal is sent before the connection closes).
    void awaitHello(int version, std::function<void(bool, const QString&)> done);
    bool serve();
    void closeAfterWriting();
    CentreSession* session() const { return m_session; }
    host::wire::MessageGate* gate() const { return m_gate; }
    bool dropped = false;

private:
    void onHelloBytes();

    QTcpSocket* m_socket;
    int m_helloVersion = 0;
    std::function<void(bool, const QString&)> m_helloDone;
    QMetaObject::Connection m_helloReading;
    bool m_served = false;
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
    CentrePush& push() { return *m_push; }
    // The session a worker is signed in with; null when none.
    CentreSession* sessionOf(quint16 worker) const { return m_signedIn->value(worker); }

    // The files desktops copy, read from the program folder (Image/ and SHOULI/).
    static QList<SharedFile> collectSharedFiles(const QString& programDir);

Q_SIGNALS:
    void connectionsChanged(int count);
    // A connection refused or closed by the centre, with why (for the centre's log).
    void connectionDropped(const QString& peer, const QString& reason);

private:
    void onNewConnection();
    void watch(CentreConnection* connection, QTcpSocket* socket);
    void drop(CentreConnection* connection, const QString& reason = {});
    void onHello(CentreConnection* connection, bool ok, const QString& reason);

    std::shared_ptr<SimOrvBackend> m_backend;
    CentreServerOptions m_options;
    SignedInSet m_signedIn;
    std::shared_ptr<const QList<SharedFile>> m_files;
    CentrePush* m_push;
    std::shared_ptr<const host::wire::GatePolicy> m_policy =
        std::make_shared<host::wire::ReplicaMessages>(CentreSession::slotSignatures());
    CentreListener m_server;
    QHash<QHostAddress, int> m_perAddress;
    int m_connections = 0;
    bool m_closing = false;
};

} // namespace sim
