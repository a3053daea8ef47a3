#pragma once

// A desktop's side of the bus: reads one centre's stream (BusStream) through the first node of
// its list that answers, and hands the mirror the last keyframe, then every frame after it in
// order, each once. On a lost node, libnats moves the connection to the next node of the list, and
// the subscriber resumes from the message after the last one it handed over; when the frames it
// needs are gone (purged behind a newer keyframe), it hands over that keyframe and goes on from
// it. A keyframe of another epoch (a restarted centre) is handed over as a fresh start.
//
// The consumer is an ephemeral push consumer the subscriber makes itself, into its own inbox, with
// flow control and a heartbeat each second; three seconds without a word make it ask for a new one.
//
// Threads: the subscriber owns one thread; it connects, asks for the keyframe, runs the consumer
// and calls deliver on that thread, in stream order. stop() (and the destructor) ask it to end and
// join it; it notices within a fifth of a second, or when a bus request in flight has its answer
// or its 2-s time-out. libnats' own threads are libnats' (BusConnection.h).

#include "platform/bus/BusEndpoint.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class BusSubscriber final
{
public:
    struct Options
    {
        BusEndpoint endpoint;
        BusCredentials credentials; // from the centre at sign-in
        QString centreId;
        QString name = QStringLiteral("monvista-desktop");
    };
    // kind, the frame's own sequence number, its bytes.
    using Deliver = std::function<void(BusFrameKind kind, quint64 seq, const QByteArray& bytes)>;
    struct Status
    {
        bool connected = false;
        bool refused = false; // the bus turned the credentials down
        QString url;
        QString lastError;
        quint64 lastSeq = 0;
        quint64 keyframes = 0;
        quint64 frames = 0;
        quint64 skipped = 0;      // repeats and frames of no use, not handed over
        quint64 resubscribed = 0; // consumers made again after a lost node or a gap
        int reconnections = 0;
    };

    BusSubscriber(Options options, Deliver deliver);
    ~BusSubscriber();
    BusSubscriber(const BusSubscriber&) = delete;
    BusSubscriber& operator=(const BusSubscriber&) = delete;

    void start();
    void stop();
    // A renewal of the credentials (same user, later expiry); false for another user's.
    bool setCredentials(BusCredentials credentials);
    Status status() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
