#pragma once
// The refresh object and its data thread. The thread collects one pass of agent statuses, PC
// addresses, system status, call statistics and (window styles 1 and 2) skill data through the host
// each time the refresh object asks for it, hands the results to the main thread and waits for the
// next request. The refresh object's arrays are written only on the main thread.

#include "host/orvclient/Unttypdef.h"

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TRefresh;

namespace host {
class MonvistaContext;
}

// Every 16-bit work number can be monitored: a centre of 10,000 agents counts all of them.
inline constexpr int kMaxMonitoredAgents = 65535;
inline constexpr int kStatusBatchSize = 100;
inline constexpr int kIPPassInterval = 5;
inline constexpr int kStopWaitMs = 10000;

// What one pass produces; the thread owns one, the refresh object copies it on delivery.
struct TPassData
{
    int Count = 0;
    std::vector<quint16> WorkNos;
    std::vector<quint32> IPs;
    std::vector<TAgentStatusRec> Statuses;
    TDBCCC_SYSTEM_INFO SysInfo;
    TDBCCC_CALL_STATIC_INFO CallStat;
    bool SysInfoRead = true; // false: the host's system status query failed this pass
    int SkillCount = 0;
    bool SkillsRead = true; // false: the host's skill list query failed this pass
    std::vector<TSkillQueueStat> SkillStats;
    std::vector<TSkillAgentList> SkillDetails;
    std::vector<TSkillInfoEx> SkillInfos;
};

struct TDataThreadShared;

// The worker. It runs on a thread of its own; stopping is cooperative: asked to end, it leaves at
// its next check. A worker that does not end in time is left to finish with the data it owns and
// its results are dropped; it is never killed.
class TDataThread final
{
public:
    using Deliver = std::function<void(const TPassData& data)>;

    // Created suspended. receiver: the main-thread object deliveries are queued to; windowStyle:
    // the monitor window's style, read on every pass; context: the plug-in's, whose client must
    // be there for a pass to start (the thread keeps it alive while it runs).
    TDataThread(QObject* receiver, Deliver deliver, std::shared_ptr<const std::atomic<int>> windowStyle,
                std::shared_ptr<const host::MonvistaContext> context);
    // Stops the thread (as Stop with the default wait) unless that was done.
    ~TDataThread();
    TDataThread(const TDataThread&) = delete;
    TDataThread& operator=(const TDataThread&) = delete;

    // Before the first Resume only.
    void SetWorkNos(const quint16* workNos, int count);
    // Starts a pass when the thread waits for one (the very first start included).
    void Resume();
    // True while the thread waits between passes.
    bool Suspended() const;
    // The thread ended by itself or after a stop.
    bool Finished() const;
    // Asks the thread to end and waits up to waitMs. True when it ended; false when it was left
    // running on its own (its results are dropped from then on).
    bool Stop(int waitMs = kStopWaitMs);

    // Main thread: hands a finished pass to the delivery callback while the worker waits for it.
    void DeliverPending();

    // Workers of the whole process still running, abandoned ones included.
    static int RunningCount();

private:
    std::shared_ptr<TDataThreadShared> m_shared;
    std::thread m_thread;
    bool m_started = false;
};

class TRefresh final
{
public:
    using RefreshEvent = std::function<void(TRefresh* sender)>;

    TRefresh();
    ~TRefresh();
    TRefresh(const TRefresh&) = delete;
    TRefresh& operator=(const TRefresh&) = delete;

    // Stops a running thread, keeps the first kMaxMonitoredAgents work numbers (sorted ascending by the
    // caller) and, when there are any, starts a new thread whose first pass runs at once.
    void SetWorkNos(int count, const quint16* workNos);
    // Starts a pass when the thread waits for one; nothing while a pass runs or without a thread.
    void Refresh();
    // Asks the thread to end, waits up to StopWaitMs, then lets it go; the thread is forgotten.
    void StopThread();
    // The delivery of a pass, on the main thread: copies the thread's results, then OnRefresh.
    void DeliverData(const TPassData& data);

    // Out of range throws std::out_of_range with "无效的座席索引(%d)".
    void GetStatus(int index, TAgentStatusRec& status) const;
    int IndexOfIP(quint32 ip) const;
    bool GetStatusByIP(quint32 ip, TAgentStatusRec& status) const;
    bool GetStatusByWorkNo(quint16 workNo, TAgentStatusRec& status) const;
    // kInvalidIP when the work number is not monitored.
    quint32 GetIPByWorkNo(quint16 workNo) const;
    // Out of range throws std::out_of_range with "无效的技能队列索引(%d)".
    void GetSkillStat(int index, TSkillQueueStat& stat) const;
    void GetSkillDetail(int index, TSkillAgentList& detail) const;
    void GetSkillInfo(int index, TSkillInfoEx& info) const;

    int Count() const { return m_data.Count; }
    int SkillCount() const { return m_data.SkillCount; }
    quint16 WorkNo(int index) const { return m_data.WorkNos.at(std::size_t(index)); }
    quint32 IP(int index) const { return m_data.IPs.at(std::size_t(index)); }
    const TDBCCC_SYSTEM_INFO& SysInfo() const { return m_data.SysInfo; }
    // Whether the last pass could read the system status and the skill list.
    bool SysInfoRead() const { return m_data.SysInfoRead; }
    bool SkillsRead() const { return m_data.SkillsRead; }
    const TDBCCC_CALL_STATIC_INFO& CallStat() const { return m_data.CallStat; }
    // Whether a thread is known (running a pass or waiting for the next).
    bool HasThread();

    // The monitor window's style (FWindowStyle); the thread reads it without a lock.
    void SetWindowStyle(int style) { m_windowStyle->store(style, std::memory_order_relaxed); }
    int WindowStyle() const { return m_windowStyle->load(std::memory_order_relaxed); }
    // The plug-in's context, handed to every thread started from then on; without one (or without
    // its client) a thread ends at once.
    void SetContext(std::shared_ptr<host::MonvistaContext> context) { m_context = std::move(context); }

    RefreshEvent OnRefresh;
    // How long StopThread waits for the thread before it lets it go.
    int StopWaitMs = kStopWaitMs;

private:
    void forgetFinishedThread();

    TPassData m_data;
    std::unique_ptr<QObject> m_receiver; // main-thread target of the deliveries
    std::shared_ptr<std::atomic<int>> m_windowStyle = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<host::MonvistaContext> m_context;
    std::unique_ptr<TDataThread> m_thread;
};
