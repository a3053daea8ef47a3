#include "platform/bus/BusSubscriber.h"

#include "platform/bus/BusConnection.h"
#include "platform/bus/BusStream.h"

#include <QRandomGenerator>

#include <condition_variable>
#include <thread>

namespace platform {

namespace {

constexpr int pollMs = 200; // how soon the thread notices stop() while the stream is quiet
constexpr auto refusedPause = std::chrono::seconds(1);
constexpr int64_t nsPerMs = 1000 * 1000;
constexpr int heartbeatMs = 1000;

struct Header
{
    bool ok = false;
    quint64 seq = 0;
    QByteArray epoch;
};

Header readHeader(natsMsg* message)
{
    Header out;
    const char* seq = nullptr;
    const char* epoch = nullptr;
    if (natsMsgHeader_Get(message, "Monvista-Seq", &seq) != NATS_OK ||
        natsMsgHeader_Get(message, "Monvista-Epoch", &epoch) != NATS_OK || !seq || !epoch)
        return out;
    out.seq = QByteArray(seq).toULongLong(&out.ok);
    out.epoch = QByteArray(epoch);
    out.ok = out.ok && !out.epoch.isEmpty();
    return out;
}

} // namespace

struct BusSubscriber::Impl
{
    Options options;
    Deliver deliver;
    BusStream stream;
    BusConnection connection;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    mutable std::mutex statusLock;
    Status current;

    // The thread's own state.
    bool haveMirror = false;
    bool waiting = false; // the frames after lastSeq are gone: only a keyframe helps
    QByteArray epoch;
    quint64 lastSeq = 0;
    quint64 nextStreamSeq = 0;                // the stream message to read next (0: from the start)
    natsSubscription* subscription = nullptr; // on our own inbox
    bool resuming = false;                    // after a lost node or consumer
    QByteArray consumerName;

    enum class Outcome
    {
        Resubscribe,
        Gap,
        Stop,
    };

    Impl(Options o, Deliver d)
        : options(std::move(o)), deliver(std::move(d)), stream(options.centreId),
          connection(options.endpoint, options.credentials, options.name)
    {
        // The requests that matter pass their own wait (requestOptions); this is for the rest.
        connection.setRequestWait(1000);
    }

    bool stopRequested()
    {
        std::lock_guard guard(lock);
        return stopping;
    }
    // A request's wait: short at first, so that a consumer placed on a node just lost is asked
    // for again soon (the cluster goes on placing some there for a few seconds); longer after a
    // time-out, up to 2 s, so that many readers joining a busy cluster at once do not keep asking
    // faster than it answers.
    int requestWait = 1000;
    jsOptions requestOptions() const
    {
        jsOptions o;
        jsOptions_Init(&o);
        o.Wait = requestWait;
        return o;
    }
    void settle(bool answered) { requestWait = answered ? 1000 : std::min(requestWait * 3 / 2, 2000); }
    // The pause before asking again, spread so that readers that failed together do not return
    // together.
    std::chrono::milliseconds retryPause() const
    {
        return std::chrono::milliseconds(100 + QRandomGenerator::global()->bounded(requestWait / 2));
    }

    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock guard(lock);
        return !changed.wait_for(guard, time, [this] { return stopping; });
    }
    template <typename F>
    void updateStatus(F&& change)
    {
        std::lock_guard guard(statusLock);
        change(current);
    }

    void run();
    bool ensureConnected();
    bool fetchKeyframe();
    bool subscribe();
    void dropSubscription(bool deleteConsumer);
    Outcome consume();
    bool handle(natsMsg* message); // false: a gap
    bool handleStored(natsMsg* message, quint64 streamSeq, const QByteArray& subject);
    bool catchUp();
    void hand(BusFrameKind kind, const Header& header, natsMsg* message);
};

BusSubscriber::BusSubscriber(Options options, Deliver deliver)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(deliver)))
{
}

BusSubscriber::~BusSubscriber()
{
    stop();
}

void BusSubscriber::start()
{
    if (!m_impl->thread.joinable())
        m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}

void BusSubscriber::stop()
{
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->stopping = true;
    }
    m_impl->changed.notify_all();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->connection.close();
}

bool BusSubscriber::setCredentials(BusCredentials credentials)
{
    return m_impl->connection.setCredentials(std::move(credentials));
}

BusSubscriber::Status BusSubscriber::status() const
{
    std::lock_guard guard(m_impl->statusLock);
    Status out = m_impl->current;
    out.lastError = m_impl->connection.lastError();
    out.reconnections = m_impl->connection.reconnections();
    return out;
}

bool BusSubscriber::Impl::ensureConnected()
{
    if (connection.nats())
        return true;
    if (connection.connect()) {
        updateStatus([&](Status& s) {
            s.connected = true;
            s.refused = false;
            s.url = connection.connectedUrl();
        });
        return true;
    }
    const bool refused = connection.refused();
    updateStatus([&](Status& s) {
        s.connected = false;
        s.refused = refused;
    });
    return false;
}

void BusSubscriber::Impl::hand(BusFrameKind kind, const Header& header, natsMsg* message)
{
    const QByteArray bytes(natsMsg_GetData(message), natsMsg_GetDataLength(message));
    haveMirror = true;
    epoch = header.epoch;
    lastSeq = header.seq;
    if (kind == BusFrameKind::Keyframe)
        waiting = false;
    updateStatus([&](Status& s) {
        s.lastSeq = header.seq;
        ++(kind == BusFrameKind::Keyframe ? s.keyframes : s.frames);
    });
    deliver(kind, header.seq, bytes);
}

bool BusSubscriber::Impl::fetchKeyframe()
{
    const QByteArray name = stream.streamName().toUtf8();
    const QByteArray subject = stream.keyframeSubject().toUtf8();
    // Direct: any node with a copy answers, with the message as stored (no JSON around it).
    natsMsg* message = nullptr;
    jsDirectGetMsgOptions last;
    jsDirectGetMsgOptions_Init(&last);
    last.LastBySubject = subject.constData();
    jsOptions wait = requestOptions();
    const natsStatus s = js_DirectGetMsg(&message, connection.jetStream(), name.constData(), &wait, &last);
    settle(s == NATS_OK || s == NATS_NOT_FOUND);
    if (s == NATS_NOT_FOUND)
        return true; // no keyframe yet: the first one comes with the stream
    if (s != NATS_OK) {
        connection.setError(QStringLiteral("bus keyframe: %1").arg(natsErrorText(s)));
        return false;
    }
    const Header header = readHeader(message);
    const char* storedAt = nullptr;
    const quint64 streamSeq = natsMsgHeader_Get(message, "Nats-Sequence", &storedAt) == NATS_OK && storedAt
                                  ? QByteArray(storedAt).toULongLong()
                                  : natsMsg_GetSequence(message);
    if (header.ok) {
        const bool sameEpoch = haveMirror && header.epoch == epoch;
        if (!sameEpoch || header.seq > lastSeq) {
            hand(BusFrameKind::Keyframe, header, message);
            nextStreamSeq = streamSeq + 1;
        } else if (header.seq == lastSeq) {
            // The mirror stands where this keyframe does: the frames after it follow.
            waiting = false;
            nextStreamSeq = streamSeq + 1;
        }
        // An older keyframe: the next one in the stream will do (waiting stays).
    }
    natsMsg_Destroy(message);
    return true;
}

bool BusSubscriber::Impl::subscribe()
{
    // Our own inbox first, then the consumer that pushes into it: nothing it sends is missed. The
    // consumer is ours to make and to let go, so that leaving it never waits on a lost node.
    const QByteArray name = stream.streamName().toUtf8();
    const QByteArray inbox = (connection.inboxPrefix() + QStringLiteral(".c") +
                              QString::number(QRandomGenerator::global()->generate64(), 16))
                                 .toUtf8();
    natsStatus s = natsConnection_SubscribeSync(&subscription, connection.nats(), inbox.constData());
    jsConsumerConfig config;
    jsConsumerConfig_Init(&config);
    config.DeliverSubject = inbox.constData();
    config.DeliverPolicy = nextStreamSeq > 0 ? js_DeliverByStartSequence : js_DeliverAll;
    config.OptStartSeq = nextStreamSeq;
    config.AckPolicy = js_AckNone;
    config.FlowControl = true;
    config.Heartbeat = heartbeatMs * nsPerMs;
    // A consumer left behind by a lost connection goes by itself.
    config.InactiveThreshold = 5000 * nsPerMs;
    config.MemoryStorage = true;
    config.Replicas = 1;
    jsConsumerInfo* info = nullptr;
    jsErrCode code = jsErrCode(0);
    if (s == NATS_OK) {
        jsOptions wait = requestOptions();
        s = js_AddConsumer(&info, connection.jetStream(), name.constData(), &config, &wait, &code);
        settle(s == NATS_OK);
    }
    if (s == NATS_OK && info && info->Name)
        consumerName = QByteArray(info->Name);
    jsConsumerInfo_Destroy(info);
    if (s != NATS_OK) {
        connection.setError(QStringLiteral("bus consumer: %1 (%2)").arg(natsErrorText(s)).arg(int(code)));
        dropSubscription(false);
        return false;
    }
    return true;
}

void BusSubscriber::Impl::dropSubscription(bool deleteConsumer)
{
    if (subscription) {
        natsSubscription_Unsubscribe(subscription);
        natsSubscription_Destroy(subscription);
        subscription = nullptr;
    }
    // Deleting waits for the answer: after a lost node (which may have held the consumer) it is
    // only let go, and its inactivity ends it.
    if (deleteConsumer && !consumerName.isEmpty() && connection.isConnected()) {
        jsOptions wait;
        jsOptions_Init(&wait);
        wait.Wait = 500;
        const QByteArray name = stream.streamName().toUtf8();
        js_DeleteConsumer(connection.jetStream(), name.constData(), consumerName.constData(), &wait, nullptr);
    }
    consumerName.clear();
}

bool BusSubscriber::Impl::handle(natsMsg* message)
{
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, message) != NATS_OK)
        return true;
    const quint64 streamSeq = meta->Sequence.Stream;
    jsMsgMetaData_Destroy(meta);
    return handleStored(message, streamSeq, QByteArray(natsMsg_GetSubject(message)));
}

bool BusSubscriber::Impl::catchUp()
{
    // Straight from any copy of the stream, message by message, while no consumer can be had
    // (for a few seconds after a lost node the cluster may place new ones there).
    const QByteArray name = stream.streamName().toUtf8();
    while (!stopRequested() && !waiting) {
        jsDirectGetMsgOptions next;
        jsDirectGetMsgOptions_Init(&next);
        next.Sequence = std::max<quint64>(nextStreamSeq, 1);
        jsOptions wait = requestOptions();
        natsMsg* message = nullptr;
        const natsStatus s =
            js_DirectGetMsg(&message, connection.jetStream(), name.constData(), &wait, &next);
        if (s != NATS_OK)
            return s == NATS_NOT_FOUND; // caught up (or purged: the consumer starts at what is left)
        const char* seq = nullptr;
        const char* subject = nullptr;
        natsMsgHeader_Get(message, "Nats-Sequence", &seq);
        natsMsgHeader_Get(message, "Nats-Subject", &subject);
        const quint64 streamSeq = seq ? QByteArray(seq).toULongLong() : 0;
        const bool inOrder =
            streamSeq >= next.Sequence && subject && handleStored(message, streamSeq, QByteArray(subject));
        natsMsg_Destroy(message);
        if (streamSeq < next.Sequence || !inOrder)
            return false;
    }
    return true;
}

bool BusSubscriber::Impl::handleStored(natsMsg* message, quint64 streamSeq, const QByteArray& subject)
{
    nextStreamSeq = streamSeq + 1;
    const Header header = readHeader(message);
    const bool keyframe = subject == stream.keyframeSubject().toUtf8();
    const bool sameEpoch = haveMirror && header.epoch == epoch;
    auto skip = [this] { updateStatus([](Status& s) { ++s.skipped; }); };
    if (!header.ok) {
        skip();
        return true;
    }
    if (keyframe) {
        if (!sameEpoch || waiting || header.seq > lastSeq)
            hand(BusFrameKind::Keyframe, header, message);
        else
            skip();
        return true;
    }
    if (!sameEpoch || waiting) {
        // Frames of a newer centre before its keyframe, or after a gap: the keyframe comes.
        waiting = waiting || (haveMirror && !sameEpoch);
        skip();
        return true;
    }
    if (header.seq <= lastSeq) {
        skip();
        return true;
    }
    if (header.seq != lastSeq + 1) {
        waiting = true;
        skip();
        return false;
    }
    hand(BusFrameKind::Frame, header, message);
    return true;
}

BusSubscriber::Impl::Outcome BusSubscriber::Impl::consume()
{
    auto lastHeard = std::chrono::steady_clock::now();
    while (!stopRequested()) {
        if (connection.takeReconnected())
            return Outcome::Resubscribe; // what the old node pushed meanwhile is lost: read it again
        natsMsg* message = nullptr;
        const natsStatus s = natsSubscription_NextMsg(&message, subscription, pollMs);
        if (s == NATS_TIMEOUT) {
            // The consumer sends a heartbeat every second when there is nothing else: silence
            // means it is gone (its node lost, or the cluster let it go).
            if (std::chrono::steady_clock::now() - lastHeard > std::chrono::milliseconds(3 * heartbeatMs))
                return Outcome::Resubscribe;
            continue;
        }
        if (s != NATS_OK) {
            connection.setError(QStringLiteral("bus read: %1").arg(natsErrorText(s)));
            return Outcome::Resubscribe;
        }
        lastHeard = std::chrono::steady_clock::now();
        const char* status = nullptr;
        if (natsMsg_GetDataLength(message) == 0 && natsMsgHeader_Get(message, "Status", &status) == NATS_OK) {
            // A heartbeat, or a flow-control request the consumer waits for an answer to.
            const char* reply = natsMsg_GetReply(message);
            if (reply && *reply)
                natsConnection_Publish(connection.nats(), reply, nullptr, 0);
            natsMsg_Destroy(message);
            continue;
        }
        const bool inOrder = handle(message);
        natsMsg_Destroy(message);
        if (!inOrder)
            return Outcome::Gap;
    }
    return Outcome::Stop;
}

void BusSubscriber::Impl::run()
{
    while (!stopRequested()) {
        if (!ensureConnected()) {
            if (!pause(current.refused ? std::chrono::milliseconds(refusedPause) : retryPause()))
                break;
            continue;
        }
        updateStatus([&](Status& s) {
            s.connected = connection.isConnected();
            s.url = connection.connectedUrl();
        });
        if ((!haveMirror || waiting) && !fetchKeyframe()) {
            if (!pause(retryPause()))
                break;
            continue;
        }
        if (resuming)
            catchUp();
        if (!subscribe()) {
            // Meanwhile the frames come by direct reads.
            if (resuming)
                catchUp();
            if (!pause(retryPause()))
                break;
            continue;
        }
        resuming = false;
        const Outcome outcome = consume();
        dropSubscription(outcome != Outcome::Resubscribe);
        if (outcome == Outcome::Stop)
            break;
        resuming = outcome == Outcome::Resubscribe;
        updateStatus([](Status& s) { ++s.resubscribed; });
    }
    dropSubscription(true);
}

} // namespace platform
