#include "tests/support/ScriptedCtiServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

// Lives on the server thread; owns the listening socket and the client connections.
class ScriptedCtiServer::Worker final : public QObject
{
public:
    explicit Worker(ScriptedCtiServer& owner) : m_owner(owner) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

    void shutdown()
    {
        for (QTcpSocket* client : std::as_const(m_clients))
            client->abort();
        qDeleteAll(m_clients);
        m_clients.clear();
        delete m_server;
        m_server = nullptr;
    }

    void broadcast(const QByteArray& bytes)
    {
        for (QTcpSocket* client : std::as_const(m_clients)) {
            client->write(bytes);
            client->flush();
        }
    }

private:
    void accept()
    {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            client->setParent(nullptr);
            m_clients.append(client);
            connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                m_clients.removeOne(client);
                client->deleteLater();
            });
        }
    }

    void serve(QTcpSocket* client)
    {
        while (client->canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(client->readLine().trimmed()).object();
            QJsonObject reply = m_owner.answerFor(request);
            const QJsonArray before = reply.take(QStringLiteral("eventsBefore")).toArray();
            for (const QJsonValue& event : before)
                client->write(QJsonDocument(event.toObject()).toJson(QJsonDocument::Compact) + '\n');
            if (reply.value(QStringLiteral("silent")).toBool())
                continue;
            client->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            client->flush();
        }
    }

    ScriptedCtiServer& m_owner;
    QTcpServer* m_server = nullptr;
    QList<QTcpSocket*> m_clients;
};

ScriptedCtiServer::ScriptedCtiServer()
{
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

ScriptedCtiServer::~ScriptedCtiServer()
{
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_worker->shutdown();
            delete m_worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QJsonObject ScriptedCtiServer::answerFor(const QJsonObject& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonObject reply{{QStringLiteral("result"), 1}};
    if (auto queued = m_queued.find(op); queued != m_queued.end() && !queued->isEmpty())
        reply = queued->takeFirst();
    else if (auto fallback = m_defaults.constFind(op); fallback != m_defaults.constEnd())
        reply = *fallback;
    reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    return reply;
}

void ScriptedCtiServer::enqueueReply(const QString& op, const QJsonObject& reply)
{
    QMutexLocker lock(&m_mutex);
    m_queued[op].append(reply);
}

void ScriptedCtiServer::setDefaultReply(const QString& op, const QJsonObject& reply)
{
    QMutexLocker lock(&m_mutex);
    m_defaults.insert(op, reply);
}

void ScriptedCtiServer::sendEvent(const QJsonObject& event)
{
    sendRaw(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

void ScriptedCtiServer::sendRaw(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(
        m_worker, [this, bytes] { m_worker->broadcast(bytes); }, Qt::BlockingQueuedConnection);
}

QList<QJsonObject> ScriptedCtiServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList ScriptedCtiServer::ops() const
{
    QStringList result;
    for (const QJsonObject& request : requests())
        result.append(request.value(QStringLiteral("op")).toString());
    return result;
}

QJsonObject ScriptedCtiServer::lastArgs(const QString& op) const
{
    const QList<QJsonObject> all = requests();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->value(QStringLiteral("op")).toString() == op)
            return it->value(QStringLiteral("args")).toObject();
    }
    return {};
}

void ScriptedCtiServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}
