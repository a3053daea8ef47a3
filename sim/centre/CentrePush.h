#pragma once

// The centre's picture, pushed: each step of the model is encoded once into a change frame, on
// the thread that steps the model, and handed to every subscribed session on the serving thread.
// A session that subscribes gets a keyframe first (made at the next step), then the frames; one
// whose connection has more than maxPendingBytes unsent skips frames and gets a keyframe once it
// has caught up, so a slow desktop costs the centre no more than that.

#include "host/centre/CentrePicture.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace sim {

class CentreSession;
class SimOrvBackend;

struct CentrePushOptions
{
    // A keyframe at least this often even when nobody asks (for readers that join late on a bus,
    // who read the last keyframe and the frames after it); 0: only when one is asked for.
    int keyframeEverySteps = 0;
    qint64 maxPendingBytes = 4 * 1024 * 1024;
};

class CentrePush final : public QObject
{
    Q_OBJECT

public:
    // Lives on the serving thread; encodes on the thread that steps the backend (its step observer).
    CentrePush(std::shared_ptr<SimOrvBackend> backend, CentrePushOptions options, QObject* parent = nullptr);
    ~CentrePush() override;

    // Serving thread. pendingBytes tells how much of the session's connection is not sent yet.
    void subscribe(CentreSession* session, std::function<qint64()> pendingBytes);
    void unsubscribe(CentreSession* session);
    int subscriberCount() const { return int(m_subscribers.size()); }
    // Encodes every step even with no subscriber (a bus carries them on).
    void setAlwaysOn(bool on);
    // Any thread: a keyframe at the next step (a bus lost one).
    void requestKeyframe() { m_keyframeWanted = true; }

    struct Counters
    {
        quint64 frames = 0, keyframes = 0;
        quint64 frameBytes = 0, keyframeBytes = 0;
        quint64 skipped = 0; // frames a slow connection did not get
    };
    Counters counters() const;
    // The sequence number of the latest frame made (0: none yet).
    quint64 lastSeq() const { return m_lastSeq; }

Q_SIGNALS:
    // Serving thread, once per frame made (keyframes too), before the sessions get it.
    void published(quint64 seq, qint64 modelTimeMs, const QByteArray& frame, bool keyframe);

private:
    struct Subscriber
    {
        std::function<qint64()> pendingBytes;
        bool wantsKeyframe = true;
    };
    void onStep();
    void deliver(quint64 seq, qint64 modelTimeMs, const QByteArray& frame, const QByteArray& keyframe);

    std::shared_ptr<SimOrvBackend> m_backend;
    CentrePushOptions m_options;
    // The stepping thread's own.
    host::centre::CentrePicture m_last;
    bool m_haveLast = false;
    quint64 m_seq = 0;
    int m_stepsSinceKeyframe = 0;
    // Between the threads.
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_alwaysOn{false};
    std::atomic<bool> m_keyframeWanted{false};
    std::atomic<quint64> m_lastSeq{0};
    mutable std::mutex m_countersLock;
    Counters m_counters;
    // The serving thread's.
    QHash<CentreSession*, Subscriber> m_subscribers;
};

} // namespace sim
