#include "sim/centre/CentrePush.h"

#include "sim/centre/CentreSession.h"
#include "sim/servers/SimOrvBackend.h"

namespace sim {

CentrePush::CentrePush(std::shared_ptr<SimOrvBackend> backend, CentrePushOptions options, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_options(options)
{
    // The frame is made on the stepping thread, right after the step.
    m_backend->setStepObserver([this] { onStep(); });
}

CentrePush::~CentrePush()
{
    // A step running now finishes its frame; none starts after this.
    m_backend->setStepObserver(nullptr);
}

void CentrePush::setAlwaysOn(bool on)
{
    m_alwaysOn = on;
    m_active = on || !m_subscribers.isEmpty();
}

void CentrePush::subscribe(CentreSession* session, std::function<qint64()> pendingBytes)
{
    m_subscribers.insert(session, Subscriber{std::move(pendingBytes), true});
    m_keyframeWanted = true;
    m_active = true;
}

void CentrePush::unsubscribe(CentreSession* session)
{
    m_subscribers.remove(session);
    m_active = m_alwaysOn || !m_subscribers.isEmpty();
}

CentrePush::Counters CentrePush::counters() const
{
    std::lock_guard guard(m_countersLock);
    return m_counters;
}

void CentrePush::onStep()
{
    if (!m_active) {
        m_haveLast = false; // whoever subscribes next starts from a keyframe anyway
        return;
    }
    host::centre::CentrePicture now;
    m_backend->picture(now);
    const bool wanted = m_keyframeWanted.exchange(false);
    QByteArray frame, keyframe;
    ++m_seq;
    if (m_haveLast) {
        if (auto change = host::centre::encodeChange(m_seq, m_last, now))
            frame = std::move(*change);
    }
    const bool due = m_options.keyframeEverySteps > 0 && ++m_stepsSinceKeyframe >= m_options.keyframeEverySteps;
    if (frame.isEmpty() || wanted || due) {
        keyframe = host::centre::encodeKeyframe(m_seq, now);
        m_stepsSinceKeyframe = 0;
    }
    m_last = std::move(now);
    m_haveLast = true;
    {
        std::lock_guard guard(m_countersLock);
        m_counters.frames += frame.isEmpty() ? 0 : 1;
        m_counters.frameBytes += quint64(frame.size());
        m_counters.keyframes += keyframe.isEmpty() ? 0 : 1;
        m_counters.keyframeBytes += quint64(keyframe.size());
    }
    m_lastSeq = m_seq;
    QMetaObject::invokeMethod(
        this,
        [this, seq = m_seq, time = m_last.modelTimeMs, frame, keyframe] {
            deliver(seq, time, frame, keyframe);
        },
        Qt::QueuedConnection);
}

// A session that wants a keyframe and gets none this step waits for the next one, which it asks for.
void CentrePush::deliver(quint64 seq, qint64 modelTimeMs, const QByteArray& frame, const QByteArray& keyframe)
{
    if (!keyframe.isEmpty())
        Q_EMIT published(seq, modelTimeMs, keyframe, true);
    if (!frame.isEmpty())
        Q_EMIT published(seq, modelTimeMs, frame, false);
    quint64 skipped = 0;
    // A write may close a connection at once and so sign its session out: walk a copy.
    const QList<CentreSession*> sessions = m_subscribers.keys();
    for (CentreSession* session : sessions) {
        auto it = m_subscribers.find(session);
        if (it == m_subscribers.end())
            continue;
        Subscriber& s = it.value();
        if (s.pendingBytes && s.pendingBytes() > m_options.maxPendingBytes) {
            s.wantsKeyframe = true; // what it missed comes whole once it has caught up
            m_keyframeWanted = true;
            ++skipped;
            continue;
        }
        if (s.wantsKeyframe && keyframe.isEmpty()) {
            m_keyframeWanted = true;
            continue;
        }
        const bool whole = s.wantsKeyframe || frame.isEmpty();
        s.wantsKeyframe = false;
        session->push(whole ? keyframe : frame);
    }
    if (skipped) {
        std::lock_guard guard(m_countersLock);
        m_counters.skipped += skipped;
    }
}

} // namespace sim
