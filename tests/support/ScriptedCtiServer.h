#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A CTI server for tests, speaking the line protocol of platform/cti/CtiProtocol.h on 127.0.0.1
// and a free port. It runs on a thread of its own, because the client waits for every reply on
// the caller's thread. Every request is recorded before it is answered. The two threads meet only
// through a standard mutex (not Qt's queued calls), so the thread sanitizer can follow them.
//
// Answers: the next reply queued for the request's op, else the op's default reply, else
// {"result":1}. The request's id is put into the reply. A reply holding "silent":true is not sent
// (to let a client time out); the events of a reply's "eventsBefore" array are sent just before it.
class ScriptedCtiServer final
{
public:
    ScriptedCtiServer();
    ~ScriptedCtiServer();
    ScriptedCtiServer(const ScriptedCtiServer&) = delete;
    ScriptedCtiServer& operator=(const ScriptedCtiServer&) = delete;

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }

    void enqueueReply(const QString& op, const QJsonObject& reply);
    void setDefaultReply(const QString& op, const QJsonObject& reply);

    // Sends to every connected client; the call returns once the bytes are written.
    void sendEvent(const QJsonObject& event);
    void sendRaw(const QByteArray& bytes);

    // Every request so far, as received: {"id","op","args"}.
    QList<QJsonObject> requests() const;
    QStringList ops() const;
    // The args of the last request of `op`, or an empty object.
    QJsonObject lastArgs(const QString& op) const;
    void clearRequests();

private:
    class Worker;
    void serve();
    // Runs `task` on the server thread and waits until it has run.
    void runOnServer(std::function<void(Worker&)> task);
    QJsonObject answerFor(const QJsonObject& request);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void(Worker&)>> m_tasks;
    qint64 m_tasksDone = 0;
    qint64 m_tasksPosted = 0;
    bool m_stopping = false;
    bool m_started = false;
    QHash<QString, QList<QJsonObject>> m_queued;
    QHash<QString, QJsonObject> m_defaults;
    QList<QJsonObject> m_requests;
    quint16 m_port = 0;
    std::thread m_thread;
};
