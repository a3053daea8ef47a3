#include "monvista/status/UnitDataThread.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"
#include "platform/core/HourglassCursor.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// Counts detached workers too, until their thread function is about to return.
std::atomic<int> g_runningWorkers{0};

const QString kTraceFile = QStringLiteral("C:\\MonitorDebug.txt");

[[noreturn]] void throwAgentIndex(int index)
{
    throw std::out_of_range(QStringLiteral("无效的座席索引(%1)").arg(index).toStdString());
}

[[noreturn]] void throwSkillIndex(int index)
{
    throw std::out_of_range(QStringLiteral("无效的技能队列索引(%1)").arg(index).toStdString());
}

} // namespace

// State shared by the refresh object's side and the worker. The worker owns `data` while a pass
// runs; the main thread reads it only during a delivery, while the worker waits for it.
struct TDataThreadShared
{
    std::mutex lock;
    std::condition_variable wake;  // the worker: a resume, the end of a delivery, a stop
    std::condition_variable ended; // the main thread: the worker has finished
    std::atomic<bool> terminated{false};
    bool resumeRequested = false;
    bool suspended = false;
    bool deliveryPending = false;
    bool deliveryDone = false;
    bool finished = false;
    std::atomic<int> passCounter{0};
    QObject* receiver = nullptr; // valid while not terminated
    TDataThread::Deliver deliver;
    std::shared_ptr<const std::atomic<int>> windowStyle;
    std::shared_ptr<const host::MonvistaContext> context;
    TPassData data;
};

namespace {

class Worker final
{
public:
    explicit Worker(std::shared_ptr<TDataThreadShared> shared) : m_s(std::move(shared)) {}

    void run()
    {
        try {
            execute();
        } catch (...) {
            // A pass must never take the process down; the thread just ends.
        }
    }

private:
    bool stopping() const { return m_s->terminated.load(std::memory_order_acquire); }

    void execute()
    {
        // A client of our own: it forwards to the same host backend, and an abandoned worker can
        // never outlive the client it calls.
        TOrvClient client;
        m_client = &client;
        TPassData& d = m_s->data;
        if (d.Count <= 0 || !host::orvClientOf(m_s->context.get()) || !client.GetIsSignin())
            return;
        while (!stopping()) {
            queryStatuses();
            if (m_s->passCounter.load() % kIPPassInterval == 0)
                queryIPs();
            d.SysInfo.clear();
            d.SysInfoRead = client.QuerySysStatus(d.SysInfo);
            d.CallStat.clear();
            client.QueryCallStatisticsInfo(d.CallStat);
            const int style = m_s->windowStyle ? m_s->windowStyle->load(std::memory_order_relaxed) : 0;
            if ((style == 1 || style == 2) && !stopping())
                querySkills();
            if (stopping() || !deliverAndSuspend())
                break;
            m_s->passCounter.fetch_add(1);
        }
    }

    void queryStatuses()
    {
        TPassData& d = m_s->data;
        // An agent the host does not answer for ends up with a cleared record instead of the one
        // from the previous pass.
        for (auto& rec : d.Statuses)
            rec.clear();
        std::vector<TAgentStatusRec> answer(kStatusBatchSize);
        try {
            for (int start = 0; start < d.Count && !stopping(); start += kStatusBatchSize) {
                // The last batch may be shorter: with batches of 100, 250 agents are asked as 100,
                // 100 and 50.
                const int size = std::min(kStatusBatchSize, d.Count - start);
                int filled = size;
                // A batch that fails is skipped and the next one is still tried; an exception ends
                // them all.
                if (!m_client->QueryAgentStatusEx2(filled, d.WorkNos.data() + start, answer.data()))
                    continue;
                // Capped at size, so a larger reported count cannot lead past the answer buffer.
                for (int r = 0; r < std::min(filled, size); ++r)
                    store(answer[std::size_t(r)]);
            }
        } catch (const std::exception&) {
            // ends the batching for this pass
        }
    }

    // At the first monitored index with the record's work number; others are dropped.
    void store(const TAgentStatusRec& rec)
    {
        TPassData& d = m_s->data;
        int index = FindWorkNo(d.WorkNos.data(), d.Count, rec.workNo());
        if (index < 0)
            return;
        // The search can land on any of several equal numbers. In {5,7,7,7,9} it finds 7 at index
        // 2 and this steps back to 1.
        while (index > 0 && d.WorkNos[std::size_t(index - 1)] == rec.workNo())
            --index;
        d.Statuses[std::size_t(index)] = rec;
    }

    void queryIPs()
    {
        TPassData& d = m_s->data;
        for (int i = 0; i < d.Count && !stopping(); ++i) {
            quint32 ip = kInvalidIP;
            // Status 0 is an agent who is not signed in: no host call is spent on it and its
            // address becomes invalid. A failed query likewise costs only that one agent its
            // address.
            if (d.Statuses[std::size_t(i)].status() != 0) {
                try {
                    ip = StrToIP(m_client->QueryAgentIPAddress(d.WorkNos[std::size_t(i)]));
                } catch (const std::exception&) {
                    ip = kInvalidIP;
                }
            }
            d.IPs[std::size_t(i)] = ip;
        }
    }

    void querySkills()
    {
        TPassData& d = m_s->data;
        std::vector<char> buffer(kSkillQueueBufferSize, '\0');
        d.SkillsRead = m_client->QueryAcdID();
        // After a failed read the count and lists of the earlier pass stay in place; SkillsRead
        // tells the two cases apart.
        if (!d.SkillsRead)
            return;
        // A negative count must become 0 before the casts below, which would turn it into a huge
        // size.
        d.SkillCount = std::max(0, m_client->GetAcdNumber());
        // Every queue gets a default entry in all three lists, so a queue skipped in the loop
        // leaves its index valid and the lists aligned.
        d.SkillStats.assign(std::size_t(d.SkillCount), TSkillQueueStat());
        d.SkillDetails.assign(std::size_t(d.SkillCount), TSkillAgentList());
        d.SkillInfos.assign(std::size_t(d.SkillCount), TSkillInfoEx());
        for (int i = 0; i < d.SkillCount && !stopping(); ++i) {
            if (!m_client->GetAcdIDByIdx(i))
                continue;
            // The buffer is shared by all queues; zeroing it keeps one queue's bytes out of the
            // next one's lists.
            std::fill(buffer.begin(), buffer.end(), '\0');
            const int skillId = m_client->GetAcdID();
            if (m_client->QuerySkillQueueStat(skillId, buffer.data(), kSkillQueueBufferSize))
                splitSkillBuffer(buffer, d.SkillStats[std::size_t(i)], d.SkillDetails[std::size_t(i)]);
            try {
                if (m_client->QuerySkillInfoBySkillIdEx(m_client->GetAcdID()))
                    d.SkillInfos[std::size_t(i)] = m_client->GetSkillInfoEx();
            } catch (const std::exception& e) {
                m_client->WriteLog(QStringLiteral("-QuerySkillInfoBySkillIdEx Error：") +
                                       QString::fromUtf8(e.what()),
                                   kTraceFile);
            }
        }
    }

    // The statistics record at offset 2, then the six lists back to back, each as long as the
    // record says; every list is cut to its capacity and to the end of the buffer.
    static void splitSkillBuffer(const std::vector<char>& buffer, TSkillQueueStat& stat,
                                 TSkillAgentList& detail)
    {
        stat.assign(buffer.data() + kSkillQueueStatOffset, TSkillQueueStat::Size);
        std::size_t offset = kSkillQueueStatOffset + TSkillQueueStat::Size;
        for (int k = 0; k < TSkillAgentList::ListCount; ++k) {
            const std::size_t length = stat.listLength(k);
            // Counted in two-byte entries: 7 bytes left make room for 3.
            const std::size_t room = offset < buffer.size() ? (buffer.size() - offset) / 2 : 0;
            const std::size_t n = std::min({length, std::size_t(TSkillAgentList::capacity(k)), room});
            std::memcpy(detail.data() + TSkillAgentList::listOffset(k), buffer.data() + offset, n * 2);
            // The list runs past the end of the buffer, so no later list can start inside it.
            if (length > room)
                break;
            // Advances by the full length, not by the entries copied: a list of 300 with a
            // capacity of 200 copies 400 bytes, yet the next list starts 600 bytes on.
            offset += length * 2;
        }
    }

    // Hands the pass to the main thread, waits until it has been taken, then waits for the next
    // request. False when the thread was asked to end meanwhile. The queued call carries no data:
    // the main thread takes the pass from the shared state under its lock.
    bool deliverAndSuspend()
    {
        // Stop clears the receiver under this same lock, so once the check below has passed, the
        // receiver stays valid until the call is posted.
        std::unique_lock lk(m_s->lock);
        if (stopping())
            return false;
        m_s->deliveryPending = true;
        m_s->deliveryDone = false;
        QMetaObject::invokeMethod(m_s->receiver, "deliverPending", Qt::QueuedConnection);
        // Waiting releases the lock, which DeliverPending needs in order to take the pass.
        m_s->wake.wait(lk, [this] { return m_s->deliveryDone || stopping(); });
        if (stopping())
            return false;
        // Set only after the delivery is over, so a Refresh made from within OnRefresh finds the
        // thread not suspended and does nothing.
        m_s->suspended = true;
        m_s->wake.wait(lk, [this] { return m_s->resumeRequested || stopping(); });
        // Used up here; left set, it would let the next wait pass at once.
        m_s->resumeRequested = false;
        m_s->suspended = false;
        return !stopping();
    }

    std::shared_ptr<TDataThreadShared> m_s;
    TOrvClient* m_client = nullptr;
};

} // namespace

// The main-thread end of the deliveries: a queued call without arguments, so nothing the worker
// wrote travels through the event queue.
class TRefreshReceiver final : public QObject
{
    Q_OBJECT

public:
    explicit TRefreshReceiver(std::function<void()> deliver) : m_deliver(std::move(deliver)) {}

public Q_SLOTS:
    // The worker invokes this slot by its name as text, so renaming it must be done in both
    // places.
    void deliverPending() { m_deliver(); }

private:
    std::function<void()> m_deliver;
};

TDataThread::TDataThread(QObject* receiver, Deliver deliver,
                         std::shared_ptr<const std::atomic<int>> windowStyle,
                         std::shared_ptr<const host::MonvistaContext> context)
    : m_shared(std::make_shared<TDataThreadShared>())
{
    m_shared->receiver = receiver;
    m_shared->deliver = std::move(deliver);
    m_shared->windowStyle = std::move(windowStyle);
    m_shared->context = std::move(context);
}

TDataThread::~TDataThread()
{
    Stop();
}

// Works only before the first Resume, since afterwards the worker uses these arrays without a
// lock. The numbers must be ascending for FindWorkNo, and the array must hold at least the clamped
// count.
void TDataThread::SetWorkNos(const quint16* workNos, int count)
{
    if (m_started)
        return;
    TPassData& d = m_shared->data;
    d.Count = std::clamp(count, 0, kMaxMonitoredAgents + 1);
    d.WorkNos.assign(workNos, workNos + d.Count);
    d.IPs.assign(std::size_t(d.Count), kInvalidIP);
    d.Statuses.assign(std::size_t(d.Count), TAgentStatusRec());
}

// The first call starts the thread, later ones wake it for one more pass. A call while a pass is
// running is dropped, not remembered.
void TDataThread::Resume()
{
    if (!m_started) {
        m_started = true;
        // Counted before the thread exists, so RunningCount cannot miss one that is just starting.
        g_runningWorkers.fetch_add(1);
        // Captures the shared state and not this object, which may be gone before a detached
        // worker ends.
        m_thread = std::thread([shared = m_shared] {
            Worker(shared).run();
            {
                std::lock_guard lk(shared->lock);
                shared->finished = true;
            }
            shared->ended.notify_all();
            g_runningWorkers.fetch_sub(1);
        });
        return;
    }
    {
        std::lock_guard lk(m_shared->lock);
        if (!m_shared->suspended || m_shared->terminated.load())
            return;
        m_shared->resumeRequested = true;
    }
    m_shared->wake.notify_all();
}

bool TDataThread::Suspended() const
{
    if (!m_started)
        return true;
    std::lock_guard lk(m_shared->lock);
    return m_shared->suspended;
}

// A thread that was never started counts as finished only once Stop has been called.
bool TDataThread::Finished() const
{
    if (!m_started)
        return m_shared->terminated.load();
    std::lock_guard lk(m_shared->lock);
    return m_shared->finished;
}

// Asks the worker to end and waits at most waitMs for it; a negative time counts as 0. False means
// it was still busy and has been detached. Further calls return true, as there is no thread left
// to join.
bool TDataThread::Stop(int waitMs)
{
    {
        std::lock_guard lk(m_shared->lock);
        // Set under the lock so that the worker cannot miss it between testing its wait condition
        // and falling asleep.
        m_shared->terminated.store(true, std::memory_order_release);
        m_shared->receiver = nullptr;
    }
    m_shared->wake.notify_all();
    if (!m_thread.joinable())
        return true;
    bool ended = false;
    {
        std::unique_lock lk(m_shared->lock);
        // std::thread has no join with a time limit, so the finished flag is awaited first; the
        // join after it is then brief.
        ended = m_shared->ended.wait_for(lk, std::chrono::milliseconds(std::max(0, waitMs)),
                                         [this] { return m_shared->finished; });
    }
    if (ended)
        m_thread.join();
    else
        m_thread.detach(); // finishes on its own with the data it owns
    return ended;
}

void TDataThread::DeliverPending()
{
    // The refresh event may stop and free this object; the shared state outlives it.
    const std::shared_ptr<TDataThreadShared> shared = m_shared;
    {
        std::lock_guard lk(shared->lock);
        if (shared->terminated.load() || !shared->deliveryPending)
            return; // a stopped or abandoned thread's results are dropped
        shared->deliveryPending = false;
    }
    // The worker waits until deliveryDone; only this thread can end that wait otherwise.
    if (shared->deliver)
        shared->deliver(shared->data);
    {
        std::lock_guard lk(shared->lock);
        shared->deliveryDone = true;
    }
    shared->wake.notify_all();
}

int TDataThread::RunningCount()
{
    return g_runningWorkers.load();
}

TRefresh::TRefresh()
    : m_receiver(std::make_unique<TRefreshReceiver>([this] {
          // A call already queued can arrive after StopThread, or after SetWorkNos has put a new
          // thread in place; the new thread's pending flag then decides whether there is anything
          // to deliver.
          if (m_thread)
              m_thread->DeliverPending();
      }))
{
}

TRefresh::~TRefresh()
{
    // The worker must be stopped before the receiver goes, since it posts its calls to that
    // object.
    StopThread();
    m_receiver.reset();
}

// Covers a worker that ended by itself. Refresh does not start another one; that takes a new
// SetWorkNos.
void TRefresh::forgetFinishedThread()
{
    if (m_thread && m_thread->Finished())
        m_thread.reset();
}

bool TRefresh::HasThread()
{
    forgetFinishedThread();
    return m_thread != nullptr;
}

void TRefresh::SetWorkNos(int count, const quint16* workNos)
{
    StopThread();
    m_data.Count = std::clamp(count, 0, kMaxMonitoredAgents);
    m_data.WorkNos.assign(workNos, workNos + m_data.Count);
    m_data.IPs.assign(std::size_t(m_data.Count), kInvalidIP);
    m_data.Statuses.assign(std::size_t(m_data.Count), TAgentStatusRec());
    if (m_data.Count <= 0)
        return;
    m_thread = std::make_unique<TDataThread>(
        m_receiver.get(), [this](const TPassData& data) { DeliverData(data); }, m_windowStyle, m_context);
    m_thread->SetWorkNos(m_data.WorkNos.data(), m_data.Count);
    m_thread->Resume();
}

void TRefresh::Refresh()
{
    forgetFinishedThread();
    if (m_thread && m_thread->Suspended())
        m_thread->Resume();
}

void TRefresh::StopThread()
{
    // Stopping can block the main thread for up to StopWaitMs.
    platform::HourglassCursor hourglass;
    if (m_thread) {
        m_thread->Stop(StopWaitMs);
        m_thread.reset();
    }
}

void TRefresh::DeliverData(const TPassData& data)
{
    try {
        const std::size_t n = std::min<std::size_t>(std::size_t(m_data.Count), data.Statuses.size());
        std::copy_n(data.IPs.begin(), std::min(n, data.IPs.size()), m_data.IPs.begin());
        std::copy_n(data.Statuses.begin(), n, m_data.Statuses.begin());
        m_data.SysInfo = data.SysInfo;
        m_data.SysInfoRead = data.SysInfoRead;
        m_data.CallStat = data.CallStat;
        m_data.SkillCount = data.SkillCount;
        m_data.SkillsRead = data.SkillsRead;
        m_data.SkillStats = data.SkillStats;
        m_data.SkillDetails = data.SkillDetails;
        m_data.SkillInfos = data.SkillInfos;
    } catch (const std::exception& e) {
        if (TOrvClient* client = host::orvClientOf(m_context.get()))
            client->WriteLog(QStringLiteral("-SyncData Error：") + QString::fromUtf8(e.what()), kTraceFile);
    }
    if (OnRefresh)
        OnRefresh(this);
}

// A bad index throws std::out_of_range, whereas the lookups by address or work number return false
// and leave status unchanged.
void TRefresh::GetStatus(int index, TAgentStatusRec& status) const
{
    if (index < 0 || index >= m_data.Count)
        throwAgentIndex(index);
    status = m_data.Statuses[std::size_t(index)];
}

// Linear search for the first match; kInvalidIP finds the first agent without a known address.
int TRefresh::IndexOfIP(quint32 ip) const
{
    const auto it = std::find(m_data.IPs.begin(), m_data.IPs.end(), ip);
    return it == m_data.IPs.end() ? -1 : int(it - m_data.IPs.begin());
}

bool TRefresh::GetStatusByIP(quint32 ip, TAgentStatusRec& status) const
{
    const int index = IndexOfIP(ip);
    if (index < 0)
        return false;
    status = m_data.Statuses[std::size_t(index)];
    return true;
}

bool TRefresh::GetStatusByWorkNo(quint16 workNo, TAgentStatusRec& status) const
{
    const int index = FindWorkNo(m_data.WorkNos.data(), m_data.Count, workNo);
    if (index < 0)
        return false;
    status = m_data.Statuses[std::size_t(index)];
    return true;
}

quint32 TRefresh::GetIPByWorkNo(quint16 workNo) const
{
    const int index = FindWorkNo(m_data.WorkNos.data(), m_data.Count, workNo);
    // An unknown work number and an agent without an address give the same result.
    return index < 0 ? kInvalidIP : m_data.IPs[std::size_t(index)];
}

void TRefresh::GetSkillStat(int index, TSkillQueueStat& stat) const
{
    // The list size is tested as well because DeliverData sets the count before it copies the
    // lists, and a copy that throws would leave the two out of step.
    if (index < 0 || index >= m_data.SkillCount || std::size_t(index) >= m_data.SkillStats.size())
        throwSkillIndex(index);
    stat = m_data.SkillStats[std::size_t(index)];
}

void TRefresh::GetSkillDetail(int index, TSkillAgentList& detail) const
{
    if (index < 0 || index >= m_data.SkillCount || std::size_t(index) >= m_data.SkillDetails.size())
        throwSkillIndex(index);
    detail = m_data.SkillDetails[std::size_t(index)];
}

void TRefresh::GetSkillInfo(int index, TSkillInfoEx& info) const
{
    if (index < 0 || index >= m_data.SkillCount || std::size_t(index) >= m_data.SkillInfos.size())
        throwSkillIndex(index);
    info = m_data.SkillInfos[std::size_t(index)];
}

#include "UnitDataThread.moc"
