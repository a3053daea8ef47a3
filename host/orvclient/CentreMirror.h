#pragma once

// A desktop's copy of the centre's picture, kept up by the frames the centre pushes: a keyframe,
// then each step's change. Frames are applied on the mirror's own thread; readers on any thread
// get an unchanging view at one frame boundary. A frame that does not follow on (a gap, a
// malformed one) asks for a keyframe, and the picture stays as it was until one comes.

#include "host/centre/CentrePicture.h"
#include "platform/core/JobQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace host {

// Readers copy out of a view while they hold it and keep no list of it beyond (the lists share
// their data with the mirror's picture until it is written).
struct MirrorView
{
    std::shared_ptr<const centre::CentrePicture> picture;
    std::shared_ptr<const QHash<quint16, int>> agentIndex; // work number -> agent
    quint64 seq = 0;
};

class CentreMirror final
{
public:
    CentreMirror();
    ~CentreMirror();
    CentreMirror(const CentreMirror&) = delete;
    CentreMirror& operator=(const CentreMirror&) = delete;

    // Called (on the mirror's thread) when a keyframe is needed.
    void setKeyframeRequest(std::function<void()> request);
    // Called on the mirror's thread after each frame applied, with its size (benchmarks time them).
    void setAppliedHook(std::function<void(const centre::FrameHeader&, qsizetype bytes)> hook);
    // Any thread: the frame is applied later, on the mirror's thread, in the order given.
    void receive(const QByteArray& frame);
    // Any thread: from now on only a keyframe is taken (after a new sign-in). The picture is kept.
    void expectKeyframe();
    // Stops the thread; frames still queued are dropped. Called before whoever requests keyframes goes.
    void stop();

    // Null until the first keyframe.
    std::shared_ptr<const MirrorView> view();
    // The centre's clock now, from this desktop's clock and the offset the frames show.
    qint64 centreNowMs() const;
    // Since the last frame applied; -1 before the first.
    qint64 msSinceApplied() const;
    quint64 seq() const { return m_seq; }
    QString lastError() const;

private:
    void apply(const QByteArray& frame);
    void fail(const QString& error);
    void noteClock(qint64 modelTimeMs);

    QThread m_thread;
    platform::JobQueue* m_jobs;
    std::function<void()> m_requestKeyframe;
    std::function<void(const centre::FrameHeader&, qsizetype)> m_applied;
    QElapsedTimer m_clock; // this desktop's, started once

    mutable std::mutex m_lock; // what readers see
    centre::CentrePicture m_picture;
    std::shared_ptr<const QHash<quint16, int>> m_index;
    std::shared_ptr<const MirrorView> m_view; // made on the first read after a frame
    // The picture of the latest view: while a reader holds it, the next frame writes into copies.
    std::weak_ptr<const centre::CentrePicture> m_published;
    bool m_havePicture = false;
    QString m_error;
    std::deque<qint64> m_offsets; // centre time less local time, of the latest frames

    std::atomic<quint64> m_seq{0};
    std::atomic<bool> m_needKeyframe{true};
    std::atomic<qint64> m_offsetMs{0};
    std::atomic<qint64> m_appliedAt{-1};
};

} // namespace host
