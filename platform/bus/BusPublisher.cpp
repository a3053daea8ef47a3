#include "platform/bus/BusPublisher.h"

#include "platform/bus/BusConnection.h"
#include "platform/bus/BusStream.h"

#include <QRandomGenerator>

#include <condition_variable>
#include <deque>
#include <thread>

namespace platform {

namespace {

struct Item
{
    BusFrameKind kind;
    quint64 seq;
    QByteArray bytes;
};

constexpr auto retryPause = std::chrono::milliseconds(200);
constexpr auto giveUpAfter = std::chrono::seconds(10);

} // namespace

struct BusPublisher::Impl
{
    Options options;
    std::function<void()> keyframeWanted;
    BusStream stream;
    QByteArray epoch;
    BusConnection connection;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<Item> queue;
    bool busy = false; // an item is being published
    bool stopping = false;
    bool awaitKeyframe = true; // nothing before the first keyframe; nothing after a gap until the next
    bool askKeyframe = true;   // the readers start from a keyframe: the first is asked for at once
    bool streamReady = false;
    Stats stats;
    std::thread thread;

    Impl(Options o, std::function<void()> wanted)
        : options(std::move(o)), keyframeWanted(std::move(wanted)), stream(options.centreId),
          epoch(QByteArray::number(QRandomGenerator::system()->generate64(), 16)),
          connection(options.endpoint, options.credentials, options.name)
    {
    }

    void run();
    bool ensureConnected();
    bool ensureStream();
    bool publish(const Item& item, quint64* streamSeq);
    void purgeBefore(quint64 streamSeq);
    void dropToKeyframe(bool wasKeyframe);
    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock guard(lock);
        return !changed.wait_for(guard, time, [this] { return stopping; });
    }
};

BusPublisher::BusPublisher(Options options, std::function<void()> keyframeWanted)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(keyframeWanted)))
{
}

BusPublisher::~BusPublisher()
{
    stop();
}

void BusPublisher::start()
{
    if (m_impl->thread.joinable())
        return;
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}

void BusPublisher::stop()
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

void BusPublisher::publishKeyframe(quint64 seq, QByteArray bytes)
{
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->queue.push_back({BusFrameKind::Keyframe, seq, std::move(bytes)});
    }
    m_impl->changed.notify_all();
}

void BusPublisher::publishFrame(quint64 seq, QByteArray bytes)
{
    {
        std::lock_guard guard(m_impl->lock);
        if (int(m_impl->queue.size()) >= m_impl->options.maxQueued) {
            // The bus is behind: what is queued is dropped, the next keyframe makes it whole.
            m_impl->stats.dropped += m_impl->queue.size() + 1;
            m_impl->queue.clear();
            m_impl->askKeyframe = m_impl->askKeyframe || !m_impl->awaitKeyframe;
            m_impl->awaitKeyframe = true;
        } else {
            m_impl->queue.push_back({BusFrameKind::Frame, seq, std::move(bytes)});
        }
    }
    m_impl->changed.notify_all();
}

bool BusPublisher::setCredentials(BusCredentials credentials)
{
    return m_impl->connection.setCredentials(std::move(credentials));
}

BusPublisher::Stats BusPublisher::stats() const
{
    std::lock_guard guard(m_impl->lock);
    Stats out = m_impl->stats;
    out.lastError = m_impl->connection.lastError();
    return out;
}

bool BusPublisher::waitIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_impl->lock);
    return m_impl->changed.wait_for(guard, timeout,
                                    [this] { return m_impl->queue.empty() && !m_impl->busy; });
}

bool BusPublisher::Impl::ensureConnected()
{
    if (connection.nats())
        return true;
    const bool ok = connection.connect();
    std::lock_guard guard(lock);
    stats.connected = ok;
    stats.url = connection.connectedUrl();
    return ok;
}

bool BusPublisher::Impl::ensureStream()
{
    if (streamReady)
        return true;
    int replicas = options.replicas;
    if (replicas <= 0) {
        char** servers = nullptr;
        int count = 0;
        // The URLs given and the nodes the server told of: 3 copies once there are three nodes.
        if (natsConnection_GetServers(connection.nats(), &servers, &count) == NATS_OK) {
            for (int i = 0; i < count; ++i)
                std::free(servers[i]);
            std::free(servers);
        }
        replicas = std::clamp(std::max(count, int(options.endpoint.urls.size())), 1, 3);
    }
    const QByteArray name = stream.streamName().toUtf8();
    const QByteArray key = stream.keyframeSubject().toUtf8();
    const QByteArray frame = stream.frameSubject().toUtf8();
    const char* subjects[] = {key.constData(), frame.constData()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = name.constData();
    config.Subjects = subjects;
    config.SubjectsLen = 2;
    config.Storage = js_FileStorage;
    config.Replicas = replicas;
    config.Retention = js_LimitsPolicy;
    config.Discard = js_DiscardOld;
    config.MaxMsgSize = 8 * 1024 * 1024;
    // Held back only as a bound: the purge after each keyframe keeps the stream small.
    config.MaxBytes = 1024LL * 1024 * 1024;
    config.Duplicates = 120LL * 1000 * 1000 * 1000;
    config.AllowDirect = true;
    jsStreamInfo* info = nullptr;
    jsErrCode code = jsErrCode(0);
    natsStatus s = js_AddStream(&info, connection.jetStream(), &config, nullptr, &code);
    if (s != NATS_OK && code == JSStreamNameExistErr)
        s = js_UpdateStream(&info, connection.jetStream(), &config, nullptr, &code);
    if (s != NATS_OK && info == nullptr && code != 0) {
        // An existing stream whose copies cannot change now still serves.
        s = js_GetStreamInfo(&info, connection.jetStream(), name.constData(), nullptr, &code);
    }
    if (s != NATS_OK) {
        connection.setError(QStringLiteral("cannot make the bus stream %1: %2 (%3)")
                                .arg(stream.streamName(), natsErrorText(s))
                                .arg(int(code)));
        return false;
    }
    {
        std::lock_guard guard(lock);
        stats.replicas = info && info->Config ? int(info->Config->Replicas) : replicas;
    }
    jsStreamInfo_Destroy(info);
    streamReady = true;
    return true;
}

bool BusPublisher::Impl::publish(const Item& item, quint64* streamSeq)
{
    const bool keyframe = item.kind == BusFrameKind::Keyframe;
    const QByteArray subject = (keyframe ? stream.keyframeSubject() : stream.frameSubject()).toUtf8();
    const QByteArray seq = QByteArray::number(item.seq);
    const QByteArray id = epoch + (keyframe ? "-k" : "-f") + seq;
    natsMsg* message = nullptr;
    natsStatus s = natsMsg_Create(&message, subject.constData(), nullptr, item.bytes.constData(),
                                  int(item.bytes.size()));
    if (s == NATS_OK)
        s = natsMsgHeader_Set(message, "Monvista-Seq", seq.constData());
    if (s == NATS_OK)
        s = natsMsgHeader_Set(message, "Monvista-Epoch", epoch.constData());
    jsPubOptions pub;
    jsPubOptions_Init(&pub);
    pub.MsgId = id.constData();
    pub.MaxWait = 2000;
    jsPubAck* ack = nullptr;
    jsErrCode code = jsErrCode(0);
    if (s == NATS_OK)
        s = js_PublishMsg(&ack, connection.jetStream(), message, &pub, &code);
    if (s == NATS_OK && ack)
        *streamSeq = ack->Sequence;
    else
        connection.setError(QStringLiteral("bus publish: %1").arg(natsErrorText(s)));
    jsPubAck_Destroy(ack);
    natsMsg_Destroy(message);
    return s == NATS_OK;
}

void BusPublisher::Impl::purgeBefore(quint64 streamSeq)
{
    jsOptions purge;
    jsOptions_Init(&purge);
    purge.Stream.Purge.Sequence = streamSeq;
    jsErrCode code = jsErrCode(0);
    const QByteArray name = stream.streamName().toUtf8();
    // A failed purge only leaves older messages a while longer: the next keyframe's purge takes them.
    const natsStatus s = js_PurgeStream(connection.jetStream(), name.constData(), &purge, &code);
    if (s != NATS_OK)
        connection.setError(QStringLiteral("bus purge: %1").arg(natsErrorText(s)));
}

void BusPublisher::Impl::dropToKeyframe(bool wasKeyframe)
{
    std::lock_guard guard(lock);
    ++stats.dropped;
    askKeyframe = askKeyframe || wasKeyframe || !awaitKeyframe;
    awaitKeyframe = true;
}

void BusPublisher::Impl::run()
{
    for (;;) {
        Item item;
        bool ask = false;
        {
            std::unique_lock guard(lock);
            busy = false;
            changed.notify_all();
            changed.wait(guard, [this] { return stopping || askKeyframe || !queue.empty(); });
            if (stopping)
                return;
            if (askKeyframe) {
                askKeyframe = false;
                ++stats.keyframesAsked;
                ask = true;
            }
        }
        if (ask && keyframeWanted)
            keyframeWanted();
        {
            std::unique_lock guard(lock);
            if (queue.empty())
                continue;
            item = std::move(queue.front());
            queue.pop_front();
            if (item.kind == BusFrameKind::Frame && awaitKeyframe) {
                ++stats.dropped;
                continue;
            }
            busy = true;
        }
        // The same message again until it is stored (its id makes a repeat harmless), or given up.
        const auto deadline = std::chrono::steady_clock::now() + giveUpAfter;
        quint64 streamSeq = 0;
        bool stored = false;
        while (!stored && std::chrono::steady_clock::now() < deadline) {
            stored = ensureConnected() && ensureStream() && publish(item, &streamSeq);
            if (!stored && !pause(retryPause))
                return;
        }
        {
            std::lock_guard guard(lock);
            stats.connected = connection.isConnected();
            stats.url = connection.connectedUrl();
        }
        if (!stored) {
            dropToKeyframe(item.kind == BusFrameKind::Keyframe);
            continue;
        }
        {
            std::lock_guard guard(lock);
            if (item.kind == BusFrameKind::Keyframe) {
                ++stats.keyframes;
                awaitKeyframe = false;
            } else {
                ++stats.frames;
            }
        }
        // Nothing is older than the stream's first message (and a purge below sequence 1 was seen
        // to take that message too).
        if (item.kind == BusFrameKind::Keyframe && streamSeq > 1)
            purgeBefore(streamSeq);
    }
}

} // namespace platform
