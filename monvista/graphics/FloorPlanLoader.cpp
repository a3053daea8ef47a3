#include "monvista/graphics/FloorPlanLoader.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// How long dropping a loader waits for a decoding that is nearly done before letting it go.
constexpr auto kJoinWait = std::chrono::milliseconds(100);

} // namespace

struct FloorPlanLoader::Shared
{
    std::mutex lock;
    std::condition_variable finished;
    QObject* receiver = nullptr; // null once the owner let go
    bool done = false;
    std::optional<FloorPlan> plan;
};

FloorPlanLoader::FloorPlanLoader(QObject* receiver, std::function<FloorPlan()> decode)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
    m_thread = std::thread([shared = m_shared, decode = std::move(decode)] {
        FloorPlan plan = decode();
        {
            const std::lock_guard lk(shared->lock);
            shared->plan = std::move(plan);
            shared->done = true;
            if (shared->receiver)
                QMetaObject::invokeMethod(shared->receiver, "floorPlanReady", Qt::QueuedConnection);
        }
        shared->finished.notify_all();
    });
}

FloorPlanLoader::~FloorPlanLoader()
{
    std::unique_lock lk(m_shared->lock);
    m_shared->receiver = nullptr;
    const bool done = m_shared->finished.wait_for(lk, kJoinWait, [this] { return m_shared->done; });
    lk.unlock();
    if (done)
        m_thread.join();
    else
        m_thread.detach(); // finishes on its own with the data it owns
}

std::optional<FloorPlan> FloorPlanLoader::take()
{
    const std::lock_guard lk(m_shared->lock);
    std::optional<FloorPlan> plan = std::move(m_shared->plan);
    m_shared->plan.reset();
    return plan;
}
