/*
 * Runs a step function on a dedicated thread, driven by a timer there or by jobs passed through
 * the queue m_home. The timer is created and deleted inside such jobs, so it stays on the thread
 * that serves it.
 */
#include "sim/servers/ModelStepper.h"

#include "platform/core/JobQueue.h"

#include <QTimer>

namespace sim {

ModelStepper::ModelStepper(int intervalMs, std::function<void()> step)
    : m_home(new platform::JobQueue), m_intervalMs(intervalMs), m_step(std::move(step))
{
    m_thread.setObjectName(QStringLiteral("model-step"));
    m_home->moveToThread(&m_thread); // before the start, which orders it for the thread
    m_thread.start();
}

ModelStepper::~ModelStepper()
{
    stop();
    delete m_home; // its thread has stopped: nothing of it runs any more
}

void ModelStepper::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // run() waits, so the timer and the adopted objects are gone before quit() ends the event loop
    // that serves them.
    run([this] {
        delete m_timer;
        m_timer = nullptr;
        for (QObject* o : m_adopted)
            delete o;
        m_adopted.clear();
    });
    m_thread.quit();
    m_thread.wait();
}

void ModelStepper::startTicking()
{
    run([this] {
        if (m_timer || m_intervalMs <= 0)
            return;
        m_timer = new QTimer;
        m_timer->setInterval(m_intervalMs);
        // With the timer as context object, the step runs on the timer's thread.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { m_step(); });
        m_timer->start();
    });
}

void ModelStepper::run(const std::function<void()>& f)
{
    m_home->run(f);
}

void ModelStepper::post(std::function<void()> f)
{
    m_home->post(std::move(f));
}

void ModelStepper::adopt(QObject* o)
{
    // Qt refuses to move an object that has a parent.
    Q_ASSERT(!o->parent());
    o->moveToThread(&m_thread);
    m_adopted.push_back(o);
}

} // namespace sim
