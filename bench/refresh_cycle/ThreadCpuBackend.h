/*
 * Most of the query methods reach the inner backend through inside(), which compares the calling
 * thread with the one that built the object and does its bookkeeping only when they differ. The
 * other methods forward directly and leave no trace in the figures. The results are read from
 * another thread while calls go on, so the clock id sits behind a mutex and the two totals are
 * atomic. The totals are not reset, so a reader takes them before and after a span and subtracts.
 */
#pragma once
// Forwards to another backend. Calls from the monitor's data thread (any thread other than the one
// that created this) note that thread's CPU clock and add up the CPU time it spends inside the
// backend, so a bench can split the data thread's cost into ours and the host's.

#include "host/orvclient/OrvBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <pthread.h>
#include <time.h>

// Reads a CPU clock in milliseconds: 2 s and 500,000,000 ns give 2500. Only the difference of two
// readings of the same clock is of use.
inline double threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class ThreadCpuBackend final : public host::OrvBackend
{
public:
    // Must be built on the thread whose calls are not to be counted, since its id is taken here.
    // The inner backend must not be null, because the overrides use it without a check.
    explicit ThreadCpuBackend(std::shared_ptr<host::OrvBackend> inner)
        : m_inner(std::move(inner)), m_owner(std::this_thread::get_id())
    {
    }

    // The data thread's CPU clock, once it has called; false before.
    bool dataThreadClock(clockid_t& clock) const
    {
        // The lock keeps the id and the flag a matching pair. The id can be read from another
        // thread, but only while the thread it belongs to is alive.
        std::lock_guard lock(m_mutex);
        clock = m_dataClock;
        return m_haveDataClock;
    }
    // Nanoseconds to milliseconds, so 2,500,000 gives 2.5. A call still running is not in the sum
    // until it returns.
    double insideMs() const { return double(m_insideNs.load()) / 1e6; }
    // Status passes started (one system-status query each).
    int passes() const { return m_passes.load(); }

    bool openBySql(const QString& f, const QString& s, const QVariantList& p,
                   platform::DataPacket& o) override
    {
        return inside([&] { return m_inner->openBySql(f, s, p, o); });
    }
    bool openByServerFlag(const QString& f, const QString& p, platform::DataPacket& o) override
    {
        return inside([&] { return m_inner->openByServerFlag(f, p, o); });
    }
    bool commonMultiSql(const QString& f, const QList<host::SqlStatement>& s, bool t) override
    {
        return inside([&] { return m_inner->commonMultiSql(f, s, t); });
    }
    bool storeProcedure(const QString& n, const QString& p, QVariant& r) override
    {
        return inside([&] { return m_inner->storeProcedure(n, p, r); });
    }
    bool callDll(const QString& l, const QVariant& i, QVariant& o, bool f) override
    {
        // Forwarded directly, so time spent here is not added to m_insideNs and the calling
        // thread's clock is not noted.
        return m_inner->callDll(l, i, o, f);
    }
    QString getSysParam(const QString& c, const QString& i) override
    {
        return inside([&] { return m_inner->getSysParam(c, i); });
    }
    bool getPublicData(const QString& n, platform::DataPacket& o) override
    {
        return inside([&] { return m_inner->getPublicData(n, o); });
    }
    bool queryComponentEnable(const QString& a, bool& e) override
    {
        return m_inner->queryComponentEnable(a, e);
    }
    bool queryAgentStatusEx2(const QList<quint16>& w, std::vector<TAgentStatusRec>& o) override
    {
        return inside([&] { return m_inner->queryAgentStatusEx2(w, o); });
    }
    QString queryAgentIPAddress(int w) override
    {
        return inside([&] { return m_inner->queryAgentIPAddress(w); });
    }
    bool querySysStatus(TDBCCC_SYSTEM_INFO& o) override
    {
        // Counted before the query runs, so a query that returns false counts as well. Queries
        // from the owner thread do not count.
        if (std::this_thread::get_id() != m_owner)
            ++m_passes;
        return inside([&] { return m_inner->querySysStatus(o); });
    }
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& o) override
    {
        return inside([&] { return m_inner->queryCallStatisticsInfo(o); });
    }
    bool queryAcdIds(QList<int>& ids) override
    {
        return inside([&] { return m_inner->queryAcdIds(ids); });
    }
    bool querySkillQueueStat(int id, QByteArray& b) override
    {
        return inside([&] { return m_inner->querySkillQueueStat(id, b); });
    }
    bool querySkillInfo(int id, TSkillInfoEx& o) override
    {
        return inside([&] { return m_inner->querySkillInfo(id, o); });
    }
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& o) override
    {
        return inside([&] { return m_inner->queryTotalAgentAbstract(o); });
    }
    // From here on the calls are plain forwards, outside the measurement on whichever thread they
    // come.
    bool getIsSignin() override { return m_inner->getIsSignin(); }
    bool getIsTalking() override { return m_inner->getIsTalking(); }
    QString getWorkerNo() override { return m_inner->getWorkerNo(); }
    qint32 getCallType() override { return m_inner->getCallType(); }
    bool getCallingInfo(TCallingInfo& o) override { return m_inner->getCallingInfo(o); }
    bool monitorPhone(int w) override { return m_inner->monitorPhone(w); }
    bool monitorScreen(int w) override { return m_inner->monitorScreen(w); }
    bool orvscSendMsg(int w, const QString& t) override { return m_inner->orvscSendMsg(w, t); }
    bool beListen(const QString& w) override { return m_inner->beListen(w); }
    bool doCcsForceFree(const QString& w) override { return m_inner->doCcsForceFree(w); }
    bool doCcsForceBusy(const QString& w) override { return m_inner->doCcsForceBusy(w); }
    bool doCcsForceOut(const QString& w) override { return m_inner->doCcsForceOut(w); }
    qint16 callInnerEx(const QString& w) override { return m_inner->callInnerEx(w); }
    bool doCcsPhoneInsert() override { return m_inner->doCcsPhoneInsert(); }
    bool doCcsForceGetPhone() override { return m_inner->doCcsForceGetPhone(); }
    bool releaseCall() override { return m_inner->releaseCall(); }
    bool staffDoCcsPhoneRelease() override { return m_inner->staffDoCcsPhoneRelease(); }
    bool sendCcsMessage(int t, const QByteArray& m) override { return m_inner->sendCcsMessage(t, m); }
    void addToWndList(platform::WindowHandle w) override { m_inner->addToWndList(w); }
    void removeFromWndList(platform::WindowHandle w) override { m_inner->removeFromWndList(w); }
    void writeLog(const QString& t, const QString& f) override { m_inner->writeLog(t, f); }

private:
    // Runs f; on the data thread its CPU time counts as the host's.
    template <typename F>
    std::invoke_result_t<F> inside(F&& f)
    {
        // Without this early return a call from the owner would store its own clock as the data
        // thread's and add its time to the total.
        if (std::this_thread::get_id() == m_owner)
            return f();
        clockid_t clock{};
        // CLOCK_THREAD_CPUTIME_ID means whichever thread reads it, so the reader on another thread
        // needs this explicit id instead.
        pthread_getcpuclockid(pthread_self(), &clock);
        {
            // Stored again at each call, so the latest caller wins. The lock ends before f() runs,
            // so a slow backend call does not hold up dataThreadClock().
            std::lock_guard lock(m_mutex);
            m_dataClock = clock;
            m_haveDataClock = true;
        }
        // CPU time, not wall time: a wait for a lock or for the disk inside the backend adds next
        // to nothing.
        const double start = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        // Kept in a local so that the time can be added after f() has ended. This needs f to
        // return a value, so a void method cannot go through here.
        auto result = f();
        // Back to whole nanoseconds for the integer total: 0.25 ms adds 250,000.
        m_insideNs += qint64((threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - start) * 1e6);
        return result;
    }

    std::shared_ptr<host::OrvBackend> m_inner;
    std::thread::id m_owner;
    mutable std::mutex m_mutex;
    // Has a meaning only once m_haveDataClock is true; both are read and written under m_mutex.
    clockid_t m_dataClock{};
    bool m_haveDataClock = false;
    std::atomic<qint64> m_insideNs{0};
    std::atomic<int> m_passes{0};
};
