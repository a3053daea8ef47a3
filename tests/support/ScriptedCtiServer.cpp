/*
 * Runs a socket server on its own thread and answers newline-ended JSON requests from replies a
 * test has scripted. Requests travel from a client socket through the worker to answerFor, which
 * records them and picks the reply under the mutex. In the other direction, the test's thread
 * queues a task, the server thread's poll timer runs it, and a counter tells the waiting caller
 * that it is done. Sockets are touched on the server thread alone, while scripts, records and task
 * counters are shared under one mutex.
 */
#include "tests/support/ScriptedCtiServer.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Lives on the server thread; owns the listening socket and the client connections (closed ones
// included, until shutdown).
class ScriptedCtiServer::Worker final : public QObject
{
public:
    explicit Worker(ScriptedCtiServer& owner) : m_owner(owner) {}

    // Port 0 lets the system choose a free one; a result of 0 means that listening failed.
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
            // Qt makes the server the parent of each pending socket; clearing that leaves
            // m_clients as the sole owner, so shutdown deletes each one exactly once.
            client->setParent(nullptr);
            m_clients.append(client);
            connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
        }
    }

    void serve(QTcpSocket* client)
    {
        // One readyRead can bring several requests or just part of one; an unfinished line stays
        // buffered until its newline arrives.
        while (client->canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(client->readLine().trimmed()).object();
            QJsonObject reply = m_owner.answerFor(request);
            // Taking the key out keeps the script's own field off the wire. The events go out
            // before the silent check, so a silent reply can still deliver them.
            const QJsonArray before = reply.take(QStringLiteral("eventsBefore")).toArray();
            for (const auto& event : before)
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
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    // The flag covers a notification sent before this wait begins. The port is set before it and
    // not changed afterwards, so port() can read it without the lock.
    m_changed.wait(lock, [this] { return m_started; });
}

ScriptedCtiServer::~ScriptedCtiServer()
{
    {
        // The lock must be released before the join, because the poll needs it to see the flag.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_thread.join();
}

void ScriptedCtiServer::serve()
{
    // The loop comes first: it gives this thread the event dispatcher the sockets register with.
    QEventLoop loop;
    Worker worker(*this);
    const quint16 port = worker.listen();
    {
        const std::lock_guard lock(m_mutex);
        m_port = port;
        m_started = true;
    }
    m_changed.notify_all();

    // The server thread picks up work from the test's thread on a short poll.
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        std::deque<std::function<void(Worker&)>> tasks;
        bool stopping = false;
        {
            const std::lock_guard lock(m_mutex);
            // Tasks are swapped out and run unlocked, so new ones can be posted meanwhile. Reading
            // the stop flag under the same lock means that tasks taken with it still run before
            // the loop quits.
            tasks.swap(m_tasks);
            stopping = m_stopping;
        }
        for (const auto& task : tasks)
            task(worker);
        {
            const std::lock_guard lock(m_mutex);
            m_tasksDone += qint64(tasks.size());
        }
        m_changed.notify_all();
        if (stopping)
            loop.quit();
    });
    poll.start();
    loop.exec();
    worker.shutdown();
}

void ScriptedCtiServer::runOnServer(std::function<void(Worker&)> task)
{
    std::unique_lock lock(m_mutex);
    m_tasks.push_back(std::move(task));
    // Tasks run in posting order, so a count is enough: the third task posted gets ticket 3 and
    // waits until m_tasksDone reaches 3. Calling this from the server thread would block the poll
    // it waits for.
    const qint64 ticket = ++m_tasksPosted;
    m_changed.wait(lock, [&] { return m_tasksDone >= ticket; });
}

QJsonObject ScriptedCtiServer::answerFor(const QJsonObject& request)
{
    const std::lock_guard lock(m_mutex);
    m_requests.append(request);
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonObject reply{{QStringLiteral("result"), 1}};
    // Queued replies are used once each: with one queued and a default set, the first request gets
    // the queued reply and the second the default.
    if (auto queued = m_queued.find(op); queued != m_queued.end() && !queued->isEmpty())
        reply = queued->takeFirst();
    else if (auto fallback = m_defaults.constFind(op); fallback != m_defaults.constEnd())
        reply = *fallback;
    // Overwrites any id in the script; if the request had none, inserting the undefined value
    // removes the key.
    reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    return reply;
}

void ScriptedCtiServer::enqueueReply(const QString& op, const QJsonObject& reply)
{
    const std::lock_guard lock(m_mutex);
    m_queued[op].append(reply);
}

void ScriptedCtiServer::setDefaultReply(const QString& op, const QJsonObject& reply)
{
    const std::lock_guard lock(m_mutex);
    m_defaults.insert(op, reply);
}

void ScriptedCtiServer::sendEvent(const QJsonObject& event)
{
    sendRaw(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

void ScriptedCtiServer::sendRaw(const QByteArray& bytes)
{
    // No newline is added here, so a test can send partial or several lines.
    runOnServer([bytes](Worker& worker) { worker.broadcast(bytes); });
}

QList<QJsonObject> ScriptedCtiServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

QStringList ScriptedCtiServer::ops() const
{
    QStringList result;
    // requests() locks and returns a copy; holding the non-recursive mutex here as well would
    // deadlock.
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
    const std::lock_guard lock(m_mutex);
    // Queued and default replies stay in place.
    m_requests.clear();
}
