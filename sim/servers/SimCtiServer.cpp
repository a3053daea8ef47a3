/*
 * Serves newline-terminated JSON requests over TCP on a dedicated thread and bounds what a
 * connection can use up. SimCtiServer::listen() starts the thread and blocks until the worker
 * there reports a port or an error; close() raises a stop flag that the thread polls, then joins
 * it. In the worker, serve() cuts lines from a client's buffer, answer() passes each to
 * SimCtiSwitch::handle() and writes the reply, and sendEvents() then passes on the queued line
 * events. Both answer() and sendEvents() can end in drop(), which destroys the Client, so a
 * reference to one must not be used after that.
 */
#include "sim/servers/SimCtiServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace sim {

// Lives on the server thread: the listening socket and one session per client.
class CtiServerWorker final : public QObject
{
    Q_OBJECT

public:
    CtiServerWorker(std::shared_ptr<SimCtiSwitch> cti, const SimCtiServer::Limits& limits)
        : m_cti(std::move(cti)), m_limits(limits)
    {
    }

    bool listen(const QHostAddress& address, quint16 port, quint16* bound, QString* error)
    {
        m_server = new QTcpServer(this);
        m_server->setProxy(QNetworkProxy::NoProxy);
        connect(m_server, &QTcpServer::newConnection, this, &CtiServerWorker::accept);
        if (!m_server->listen(address, port)) {
            *error = m_server->errorString();
            return false;
        }
        *bound = m_server->serverPort();
        m_clock.start();
        m_sweep = new QTimer(this);
        connect(m_sweep, &QTimer::timeout, this, &CtiServerWorker::dropUnsignedAfterTimeout);
        // Sweeps four times per time-out, within 10 to 1000 ms: 10000 ms gives 2500, cut to 1000,
        // while 200 ms gives 50. A silent connection can outlive its limit by about one interval.
        m_sweep->start(std::clamp(m_limits.signInTimeoutMs / 4, 10, 1000));
        return true;
    }

    void shutDown()
    {
        for (auto& [socket, client] : m_clients) {
            // abort() emits disconnected, which would call drop() and erase from m_clients in the
            // middle of this loop, so the signals are cut first.
            socket->disconnect(this);
            socket->abort();
        }
        m_clients.clear();
        delete m_server; // the client sockets are its children
        m_server = nullptr;
    }

private:
    struct Client
    {
        SimCtiSwitch::Session session;
        QByteArray buffer;
        quint64 order = 0;        // accept order: the oldest unsigned connection goes first
        qint64 unsignedSince = 0; // ms on m_clock when it opened or signed out
        int failedSignIns = 0;
        bool held = false; // a refused sign-in waits before its reply
    };

    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // A full server admits a newcomer at the cost of an unsigned connection; when everyone
            // is signed in, the newcomer is turned away before it gets a Client.
            if (int(m_clients.size()) >= m_limits.maxConnections && !dropOldestUnsigned()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Qt stops reading from the kernel once this much waits, so a paused client is held
            // back by TCP itself.
            socket->setReadBufferSize(m_limits.maxRequestBytes);
            Client client;
            client.order = m_accepted++;
            client.unsignedSince = m_clock.elapsed();
            m_clients.emplace(socket, std::move(client));
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // Sent bytes may bring the backlog back under maxUnsentBytes; requests already
            // received would otherwise wait for a readyRead that need not come.
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        }
    }

    void drop(QTcpSocket* socket)
    {
        // Erasing first makes a second call for the same socket do nothing, which sendEvents()
        // relies on when it lists a socket twice. Deletion is deferred because drop() can run
        // inside one of the socket's own signals.
        if (m_clients.erase(socket) == 0)
            return;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    bool dropOldestUnsigned()
    {
        QTcpSocket* oldest = nullptr;
        quint64 order = 0;
        for (const auto& [socket, client] : m_clients) {
            if (!client.session.signedIn && (!oldest || client.order < order)) {
                oldest = socket;
                order = client.order;
            }
        }
        if (oldest)
            drop(oldest);
        return oldest != nullptr;
    }

    void dropUnsignedAfterTimeout()
    {
        const qint64 now = m_clock.elapsed();
        // Collected first, because drop() erases from the map being walked. A held client is
        // passed over, but its time keeps running, so a sweep after its refusal can still drop it.
        std::vector<QTcpSocket*> late;
        for (const auto& [socket, client] : m_clients) {
            if (!client.session.signedIn && !client.held &&
                now - client.unsignedSince >= m_limits.signInTimeoutMs)
                late.push_back(socket);
        }
        for (QTcpSocket* socket : late)
            drop(socket);
    }

    bool mayAnswer(QTcpSocket* socket, const Client& client) const
    {
        return !client.held && socket->bytesToWrite() <= m_limits.maxUnsentBytes;
    }

    // Answers the complete lines that wait, as long as the client takes its replies.
    void serve(QTcpSocket* socket)
    {
        auto it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        Client& client = it->second;
        while (mayAnswer(socket, client)) {
            const qsizetype end = client.buffer.indexOf('\n');
            if (end < 0) {
                if (socket->bytesAvailable() == 0)
                    return;
                // The buffer can pass the limit for a moment: with 64 KiB allowed, a 60 KiB
                // fragment plus a 64 KiB read makes 124 KiB. If a line end came with it, answer()
                // checks the length of the line instead.
                client.buffer += socket->read(m_limits.maxRequestBytes);
                if (client.buffer.indexOf('\n') < 0 && client.buffer.size() > m_limits.maxRequestBytes)
                    return drop(socket); // a line without end is not a client of ours
                continue;
            }
            const QByteArray line = client.buffer.left(end);
            client.buffer.remove(0, end + 1);
            if (!answer(socket, client, line))
                return;
        }
    }

    // False when the client is gone or must wait.
    bool answer(QTcpSocket* socket, Client& client, const QByteArray& line)
    {
        if (line.size() > m_limits.maxRequestBytes) {
            drop(socket);
            return false;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            return true;
        const QJsonObject request = doc.object();
        const bool wasSignedIn = client.session.signedIn;
        QJsonObject reply = m_cti->handle(client.session, request);
        // Echoes the request's id. Inserting an undefined value removes the key, so a request
        // without an id gets a reply without one.
        reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
        const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
        // Signing out, or a refused sign-in on a signed-in session, starts the time-out afresh;
        // counted from opening, an old connection would be dropped at the next sweep.
        if (wasSignedIn && !client.session.signedIn)
            client.unsignedSince = m_clock.elapsed();
        const bool refusedSignIn =
            request.value(QStringLiteral("op")).toString() == QLatin1String("OpenCTIServer") &&
            !client.session.signedIn;
        client.failedSignIns = refusedSignIn ? client.failedSignIns + 1 : 0;
        if (refusedSignIn) {
            holdReply(socket, client, text);
            return false;
        }
        socket->write(text);
        sendEvents();
        // sendEvents() may have dropped this very client, which leaves the caller's reference
        // dangling.
        return m_clients.contains(socket);
    }

    // Guessing passwords costs time: the refusal comes late, and nothing else is read meanwhile.
    void holdReply(QTcpSocket* socket, Client& client, const QByteArray& text)
    {
        client.held = true;
        // With a delay of 1000 ms, failures 1 to 4 in a row wait 1000, 2000, 4000 and 8000 ms;
        // later ones stay at 8000.
        const int doublings = std::min(client.failedSignIns - 1, 3);
        QTimer::singleShot(m_limits.failedSignInDelayMs << doublings, socket, [this, socket, text] {
            auto it = m_clients.find(socket);
            if (it == m_clients.end())
                return;
            it->second.held = false;
            socket->write(text);
            // serve() turned back the signals that came during the hold, so lines received
            // meanwhile are taken up here.
            serve(socket);
        });
    }

    // Events after the reply, each to the client that registered its extension; a client that
    // lets them pile up is dropped.
    void sendEvents()
    {
        // Drops wait until both loops are done, since they would invalidate the iteration.
        // takeEvents() empties the switch's queue, so an event whose extension no client here has
        // registered is gone.
        std::vector<QTcpSocket*> stuck;
        for (const QJsonObject& event : m_cti->takeEvents()) {
            const QString dn = event.value(QStringLiteral("dn")).toString();
            const QByteArray text = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
            for (auto& [other, c] : m_clients) {
                if (!c.session.dns.contains(dn))
                    continue;
                other->write(text);
                if (other->bytesToWrite() > m_limits.dropUnsentBytes)
                    stuck.push_back(other);
            }
        }
        for (QTcpSocket* socket : stuck)
            drop(socket);
    }

    std::shared_ptr<SimCtiSwitch> m_cti;
    const SimCtiServer::Limits m_limits;
    QTcpServer* m_server = nullptr;
    QTimer* m_sweep = nullptr;
    QElapsedTimer m_clock;
    quint64 m_accepted = 0;
    // serve() keeps a reference to one Client while sendEvents() erases others; an unordered_map
    // leaves such references valid, a flat container would not.
    std::unordered_map<QTcpSocket*, Client> m_clients;
};

SimCtiServer::SimCtiServer(std::shared_ptr<SimCtiSwitch> cti, const Limits& limits)
    : m_cti(std::move(cti)), m_limits(limits)
{
}

SimCtiServer::~SimCtiServer()
{
    close();
}

bool SimCtiServer::listen(const QHostAddress& address, quint16 port)
{
    close();
    m_stop.store(false);
    std::promise<ListenResult> started;
    std::future<ListenResult> result = started.get_future();
    m_thread = std::thread([this, address, port, started = std::move(started)]() mutable {
        serve(address, port, std::move(started));
    });
    // Blocks until the server thread has tried to listen. The port and error are stored here by
    // the caller, not by that thread.
    const ListenResult r = result.get();
    m_port = r.port;
    m_error = r.error;
    if (!r.ok)
        close();
    return r.ok;
}

// The server thread owns everything it touches; the only things shared with the caller are the
// start result (a promise) and the stop flag (an atomic), so nothing crosses through Qt's queues.
void SimCtiServer::serve(const QHostAddress& address, quint16 port, std::promise<ListenResult> started)
{
    QEventLoop loop;
    CtiServerWorker worker(m_cti, m_limits);
    ListenResult r;
    r.ok = worker.listen(address, port, &r.port, &r.error);
    const bool ok = r.ok;
    started.set_value(std::move(r));
    if (!ok)
        return;
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [this, &loop] {
        if (m_stop.load())
            loop.quit();
    });
    // close() therefore waits up to about 20 ms, plus the time of a request being served.
    stopCheck.start(kStopCheckMs);
    loop.exec();
    worker.shutDown();
}

void SimCtiServer::close()
{
    // Makes repeated calls harmless. Not to be called on the server thread, which cannot join
    // itself. m_error is kept, so errorText() still works after a failed listen().
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    m_thread.join();
    m_port = 0;
}

// Without the variable every call makes a new password, so a caller must keep the one it got.
// Three 32-bit words, each padded to eight hex digits, give 24 characters: 0x1f becomes 0000001f.
QString ctiRunPassword()
{
    const QByteArray fromEnv = qgetenv("MONVISTA_CTI_PASSWORD");
    if (!fromEnv.isEmpty())
        return QString::fromUtf8(fromEnv);
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    QString text;
    for (quint32 word : words)
        text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return text;
}

} // namespace sim

#include "SimCtiServer.moc"
