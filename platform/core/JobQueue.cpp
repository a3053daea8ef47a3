#include "platform/core/JobQueue.h"

#include <QThread>

namespace platform {

JobQueue::JobQueue(QObject* parent) : QObject(parent)
{
}

// Often ended on another thread than its own, after that thread stopped: the lock orders the
// last drain before the end for the race checker too.
JobQueue::~JobQueue()
{
    std::lock_guard guard(m_lock);
    m_jobs.clear();
}

void JobQueue::post(std::function<void()> job)
{
    // Posted by name, so the posted call carries nothing of ours; under the lock, so that what
    // posting reads of this object is ordered before the drain (and before this object's end).
    std::lock_guard guard(m_lock);
    m_jobs.push_back(std::move(job));
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void JobQueue::run(const std::function<void()>& job)
{
    if (thread() == QThread::currentThread()) {
        job();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    post([&] {
        job();
        std::lock_guard guard(doneLock);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock guard(doneLock);
    doneChanged.wait(guard, [&] { return done; });
}

void JobQueue::drain()
{
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard guard(m_lock);
        jobs.swap(m_jobs);
    }
    for (const auto& job : jobs)
        job();
}

} // namespace platform
