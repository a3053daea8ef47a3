/*
 * Serves queue figures to TCP clients as lines of JSON. A new connection gets an entry in
 * m_clients, a subscribe line read from it fills that entry's queue list, and subscribed() tells
 * the owner that figures are due. Only publish() writes to the sockets: it works out the figures
 * from the model and sends those that differ from the last ones sent. Each entry's sent and known
 * lists run parallel to its queues by index, so the three are replaced together.
 */
#include "sim/servers/SimQueueFeed.h"

#include "sim/model/CallCentreModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace sim {

namespace {

constexpr qint64 kMaxLine = 64 * 1024;
constexpr int kMaxQueues = 256;

} // namespace

QueueFigures queueFigures(const CallCentreModel& model, const QString& queue)
{
    const QString name = queue.trimmed();
    // -1 means the name is no hotline number, so skills are matched by ID or name instead.
    int hotline = -1;
    if (name == QLatin1String("6581"))
        hotline = 0;
    else if (name == QLatin1String("6582"))
        hotline = 1;
    QueueFigures f;
    const QVector<SimSkill>& skills = model.topology().skills;
    for (int s = 0; s < skills.size(); ++s) {
        const bool match = hotline >= 0 ? skills[s].hotline == hotline
                                        : (QString::number(skills[s].id) == name || skills[s].name == name);
        if (!match)
            continue;
        // Several skills can match: with 3 and 2 calls waiting for up to 40 and 75 seconds, the
        // result is 5 waiting and 75 seconds.
        f.waiting += model.queuedCalls(s);
        f.longestWaitSec = qMax(f.longestWaitSec, int(model.longestWaitSec(s)));
    }
    return f;
}

SimQueueFeed::SimQueueFeed(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SimQueueFeed::accept);
}

SimQueueFeed::~SimQueueFeed()
{
    // The sockets are children of the server and outlive m_clients during destruction; without
    // this, a late disconnected signal would erase from a map that is already gone.
    for (auto& [socket, client] : m_clients)
        socket->disconnect(this);
}

bool SimQueueFeed::listen(const QHostAddress& address, quint16 port)
{
    if (m_server->listen(address, port))
        return true;
    m_error = m_server->errorString();
    return false;
}

quint16 SimQueueFeed::port() const
{
    return m_server->serverPort();
}

void SimQueueFeed::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_clients.emplace(socket, Client{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_clients.erase(socket);
            // The socket is still emitting its signal here, so it can't be deleted directly.
            socket->deleteLater();
        });
    }
}

void SimQueueFeed::read(QTcpSocket* socket)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    bool changed = false;
    while (socket->canReadLine()) {
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine(kMaxLine)).object();
        const QJsonArray names = request.value(QStringLiteral("subscribe")).toArray();
        if (names.isEmpty())
            continue;
        Client& c = it->second;
        // A new subscription replaces the earlier one entirely. With known reset to false, the
        // next publish() sends even figures of zero, which equal a default QueueFigures.
        c.queues.clear();
        for (const auto& v : names) {
            if (v.isString() && c.queues.size() < kMaxQueues)
                c.queues << v.toString();
        }
        c.sent = QList<QueueFigures>(c.queues.size());
        c.known = QList<bool>(c.queues.size(), false);
        changed = true;
    }
    // What remains after the loop is an unfinished line. abort() can emit disconnected at once and
    // erase this client, so its entry must not be touched afterwards.
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort(); // no subscription is that long
    else if (changed)
        Q_EMIT subscribed();
}

void SimQueueFeed::publish(const CallCentreModel& model)
{
    for (auto& [socket, c] : m_clients) {
        for (int q = 0; q < c.queues.size(); ++q) {
            const QueueFigures f = queueFigures(model, c.queues[q]);
            if (c.known[q] && c.sent[q] == f)
                continue;
            c.known[q] = true;
            c.sent[q] = f;
            const QJsonObject line{{QStringLiteral("queue"), c.queues[q]},
                                   {QStringLiteral("waiting"), f.waiting},
                                   {QStringLiteral("longestWait"), f.longestWaitSec}};
            socket->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
    }
}

} // namespace sim
