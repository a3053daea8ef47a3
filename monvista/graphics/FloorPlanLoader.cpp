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
    std::optional<QImage> picture;
};

FloorPlanLoader::FloorPlanLoader(QObject* receiver, std::function<QImage()> decode)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
    m_thread = std::thread([shared = m_shared, decode = std::move(decode)] {
        QImage picture = decode();
        {
            const std::lock_guard lk(shared->lock);
            shared->picture = std::move(picture);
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

std::optional<QImage> FloorPlanLoader::take()
{
    const std::lock_guard lk(m_shared->lock);
    std::optional<QImage> picture = std::move(m_shared->picture);
    m_shared->picture.reset();
    return picture;
}
