#pragma once

// The pass-through SQL of the desktops, run apart from the serving thread: a few worker threads
// (owned here, started by start(), stopped cooperatively by the destructor), each with its own
// connection as the centre's read-only viewer role. Every statement has a time limit, a row cap
// and a byte cap; each ends with a clear error. Answers reach the caller by a queued call on its
// context object's thread, and are dropped when that object is gone. Made, used and destroyed on
// one thread (the centre's serving thread), which is also where the context objects live.

#include "platform/core/DataPacket.h"
#include "platform/core/JobQueue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

struct SqlLimits
{
    int timeLimitMs = 5000;
    int maxRows = 100000;
    qint64 maxBytes = 16 * 1024 * 1024;
    int workers = 2;
    int maxQueued = 64; // statements waiting beyond this are refused at once
};

class SqlWorkers final
{
public:
    // Opens a connection of the viewer role under the name, on the calling (worker) thread.
    using Opener = std::function<bool(const QString& connectionName, QString* error)>;
    using Done = std::function<void(bool ok, const platform::DataPacket& packet, const QString& error)>;

    SqlWorkers(Opener opener, SqlLimits limits);
    ~SqlWorkers();
    SqlWorkers(const SqlWorkers&) = delete;
    SqlWorkers& operator=(const SqlWorkers&) = delete;

    // Starts the workers and waits until each has its connection; false with the first error
    // (a connection that is a superuser's, or that can write, is an error).
    bool start(QString* error);
    const SqlLimits& limits() const { return m_limits; }

    // Queues one select; done runs on context's thread (not at all when context is gone first).
    void submit(const QString& sql, const QVariantList& params, QObject* context, Done done);

    // The checks every viewer connection must pass; public for the centre's start-up tests.
    static bool checkViewerConnection(const QString& connectionName, int timeLimitMs, QString* error);

private:
    struct Job
    {
        QString sql;
        QVariantList params;
        QPointer<QObject> context;
        Done done;
    };
    struct Worker;

    void run(Worker& worker);
    bool execute(Worker& worker, const Job& job, platform::DataPacket& out, QString* error);
    void reopenIfLost(Worker& worker);
    bool prepare(Worker& worker, QString* error);

    Opener m_opener;
    SqlLimits m_limits;
    // On the creating thread: the answers go through it, and the context is checked there.
    std::unique_ptr<platform::JobQueue> m_relay;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    // start() waits for every worker's connection.
    int m_opened = 0;
    QString m_openError;
    std::condition_variable m_openedChanged;
};

} // namespace sim
