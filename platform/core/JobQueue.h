#pragma once

// Runs functions on the thread of this object. The functions are handed over under a standard
// mutex rather than inside Qt's posted events, whose locks a race checker cannot see: every
// write made before post() is then ordered before the job, for the checker as for the CPU.
// Make it before its thread starts, so that the start orders the object itself.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class JobQueue final : public QObject
{
    Q_OBJECT

public:
    explicit JobQueue(QObject* parent = nullptr);
    // Jobs not run yet are dropped.
    ~JobQueue() override;

    // From any thread; the job runs later on this object's thread.
    void post(std::function<void()> job);
    // Runs the job on this object's thread and waits for it; at once when called there.
    void run(const std::function<void()>& job);

private:
    Q_INVOKABLE void drain();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace platform
