#pragma once

// The centre's side of the bus: every keyframe and change frame, once, into the centre's own
// JetStream stream (BusStream), replicated over the cluster. The stream keeps the last keyframe
// and the frames after it: once a keyframe is stored, everything older is purged.
//
// Each message carries the frame's sequence number (header Monvista-Seq) and the publisher's epoch
// (Monvista-Epoch, random per publisher: a restarted centre's numbers may start again), and its
// message id "<epoch>-<k|f><seq>" lets the stream drop a repeat of a publish that was retried.
//
// Threads: the publisher owns one thread, which connects, keeps the stream, and publishes from a
// queue in order; publishKeyframe/publishFrame only queue (any thread, never blocked by the bus).
// A frame that could not be stored (bus away, queue full) leaves a gap: the publisher then drops
// frames until the next keyframe and asks for one through keyframeWanted (called on its thread).
// The destructor stops and joins the thread; libnats' own threads are libnats' (BusConnection.h).

#include "platform/bus/BusEndpoint.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class BusPublisher final
{
public:
    struct Options
    {
        BusEndpoint endpoint;
        BusCredentials credentials; // the centre's publishing user
        QString centreId;
        int replicas = 0; // 0: 3 when the cluster has three nodes or more, else its node count
        QString name = QStringLiteral("monvista-centre");
        int maxQueued = 256; // frames waiting for the bus before the publisher drops to a keyframe
    };
    struct Stats
    {
        quint64 keyframes = 0;
        quint64 frames = 0;
        quint64 dropped = 0;
        quint64 keyframesAsked = 0;
        int replicas = 0;
        bool connected = false;
        QString url;
        QString lastError;
    };

    BusPublisher(Options options, std::function<void()> keyframeWanted);
    ~BusPublisher();
    BusPublisher(const BusPublisher&) = delete;
    BusPublisher& operator=(const BusPublisher&) = delete;

    void start();
    void stop();

    void publishKeyframe(quint64 seq, QByteArray bytes);
    void publishFrame(quint64 seq, QByteArray bytes);
    // A renewal of the credentials (same user, later expiry); false for another user's.
    bool setCredentials(BusCredentials credentials);

    Stats stats() const;
    // Until everything queued so far has been stored or dropped (tests, benches, shutdown).
    bool waitIdle(std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
