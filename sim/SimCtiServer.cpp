/*
 * Serves a CTI switch to TCP clients as JSON objects, one per line, from a thread of its own.
 * SimCtiServer starts and stops that thread; CtiServerWorker lives on it with the listening socket
 * and the clients. Bytes gather in a client's buffer until a newline completes a request, the
 * switch answers it, and the events it raised then go to the clients registered for them. listen()
 * blocks until the thread reports its result, and close() sets a flag and joins.
 */
#include "sim/SimCtiServer.h"

#include "platform/cti/CtiProtocol.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unordered_map>

namespace sim {

// Lives on the server thread: the listening socket and one session per client.
class CtiServerWorker final : public QObject
{
    Q_OBJECT

public:
    explicit CtiServerWorker(std::shared_ptr<SimCtiSwitch> cti) : m_cti(std::move(cti)) {}

    bool listen(const QHostAddress& address, quint16 port, quint16* bound, QString* error)
    {
        m_server = new QTcpServer(this);
        // Without this, a proxy set for the whole application would also apply to the listening
        // socket.
        m_server->setProxy(QNetworkProxy::NoProxy);
        connect(m_server, &QTcpServer::newConnection, this, &CtiServerWorker::accept);
        if (!m_server->listen(address, port)) {
            *error = m_server->errorString();
            return false;
        }
        *bound = m_server->serverPort();
        return true;
    }

    void shutDown()
    {
        for (auto& [socket, client] : m_clients) {
            // abort() emits disconnected at once, and that handler erases from m_clients, which
            // would break this loop; so the signals are cut first.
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
        // Holds the start of a line whose newline has not arrived yet.
        QByteArray buffer;
    };

    void accept()
    {
        // One newConnection signal may stand for several waiting clients, so the queue is emptied.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_clients.emplace(socket, Client{});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_clients.erase(socket);
                // The socket is still emitting its signal here, so it is deleted later, from the
                // event loop.
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket* socket)
    {
        auto it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        Client& client = it->second;
        client.buffer += socket->readAll();
        // Complete lines are answered first and removed in one go. With "a\nb\nc" the ends are 1
        // and 3, start finishes at 4, and "c" stays for the next read.
        qsizetype start = 0;
        for (qsizetype end = client.buffer.indexOf('\n'); end >= 0;
             end = client.buffer.indexOf('\n', start)) {
            answer(socket, client, client.buffer.mid(start, end - start));
            start = end + 1;
        }
        client.buffer.remove(0, start);
        // Checked after the complete lines are gone, so many short requests arriving together do
        // not count against the limit. abort() has to stay last, because its disconnected handler
        // erases the entry client refers to.
        if (client.buffer.size() > platform::CtiProtocol::kMaxLineBytes)
            socket->abort(); // a line without end is not a client of ours
    }

    void answer(QTcpSocket* socket, Client& client, const QByteArray& line)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // A line that is not a JSON object gets no reply, and the connection stays open.
        if (!doc.isObject())
            return;
        const QJsonObject request = doc.object();
        QJsonObject reply = m_cti->handle(client.session, request);
        // The caller matches replies by this id. A request without one gets a reply without one,
        // since inserting an undefined value removes the key.
        reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        // Events after the reply, each to the client that registered its extension.
        for (const QJsonObject& event : m_cti->takeEvents()) {
            const QString dn = event.value(QStringLiteral("dn")).toString();
            for (auto& [other, c] : m_clients) {
                // Several clients may hold the same extension and each gets the event; if none
                // does, it is dropped.
                if (c.session.dns.contains(dn))
                    other->write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
            }
        }
    }

    std::shared_ptr<SimCtiSwitch> m_cti;
    QTcpServer* m_server = nullptr;
    std::unordered_map<QTcpSocket*, Client> m_clients;
};

SimCtiServer::SimCtiServer(std::shared_ptr<SimCtiSwitch> cti) : m_cti(std::move(cti))
{
}

SimCtiServer::~SimCtiServer()
{
    close();
}

bool SimCtiServer::listen(const QHostAddress& address, quint16 port)
{
    // Assigning over a thread that is still joinable would end the program, so an earlier run is
    // stopped first.
    close();
    m_stop.store(false);
    std::promise<ListenResult> started;
    std::future<ListenResult> result = started.get_future();
    m_thread = std::thread([this, address, port, started = std::move(started)]() mutable {
        serve(address, port, std::move(started));
    });
    const ListenResult r = result.get();
    m_port = r.port;
    m_error = r.error;
    if (!r.ok)
        close();
    return r.ok;
}

// The server thread owns everything it touches; the only things shared with the caller are the
// start result (a promise) and the stop flag (an atomic), so nothing crosses through Qt's queues.
void SimCtiServer::serve(QHostAddress address, quint16 port, std::promise<ListenResult> started)
{
    QEventLoop loop;
    // Created on this thread so that its sockets belong to it and their signals are handled by the
    // loop below.
    CtiServerWorker worker(m_cti);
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
    // The flag is polled every 20 ms, so close() usually waits about that long, plus any request
    // being handled.
    stopCheck.start(kStopCheckMs);
    loop.exec();
    worker.shutDown();
}

void SimCtiServer::close()
{
    // Makes a repeated close() harmless, as when the destructor follows an explicit call.
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    m_thread.join();
    m_port = 0;
}

} // namespace sim

#include "SimCtiServer.moc"
