#pragma once

#include <QThread>

#include <functional>
#include <vector>

class QTimer;

namespace platform {
class JobQueue;
} // namespace platform

namespace sim {

// A thread of its own on which the simulated centre steps: every intervalMs it runs the step
// (0: only when asked through run()). Objects handed over with adopt() live on that thread and
// are deleted there when it stops. The destructor stops it cooperatively (a step under way ends
// first) and joins it. Jobs cross under a standard mutex (platform::JobQueue), which the race
// checker sees.
class ModelStepper final
{
public:
    ModelStepper(int intervalMs, std::function<void()> step);
    ~ModelStepper();
    ModelStepper(const ModelStepper&) = delete;
    ModelStepper& operator=(const ModelStepper&) = delete;

    // Starts the step timer (once); everything adopted before is ordered before the first step.
    void startTicking();
    // Ends the timer and the adopted objects on the stepping thread, after the step under way,
    // and joins the thread; once. The destructor calls it.
    void stop();
    // Runs f on the stepping thread and waits for it; at once when called there.
    void run(const std::function<void()>& f);
    // Runs f later on the stepping thread.
    void post(std::function<void()> f);
    // Moves o, which has no parent and lives on the calling thread, to the stepping thread.
    void adopt(QObject* o);
    bool onStepThread() const { return QThread::currentThread() == &m_thread; }

private:
    QThread m_thread;
    platform::JobQueue* m_home;
    const int m_intervalMs;
    const std::function<void()> m_step;
    QTimer* m_timer = nullptr;       // on the stepping thread
    std::vector<QObject*> m_adopted; // deleted on the stepping thread
    bool m_stopped = false;
};

} // namespace sim
