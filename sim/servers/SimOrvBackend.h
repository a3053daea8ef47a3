#pragma once

#include "host/centre/CentrePicture.h"
#include "host/orvclient/OrvBackend.h"
#include "sim/model/CallCentreModel.h"
#include "sim/model/SimClock.h"
#include "sim/db/SimDatabase.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

namespace sim {

struct SimBackendOptions
{
    SimConfig config;
    QString dbUrl;                // empty: the SQLite file "monvista-sim.db" in the program directory
    QString programDir;           // where the status pictures and floor plans go; empty: none are written
    std::shared_ptr<Clock> clock; // null: real time
    int tickMs = 250;             // how often the model catches up with the clock; 0: only by advance()
    // Raise the host events to this process's TOrvClients; a centre serving other desktops hands
    // them on through deskEvent() only.
    bool raiseHostEvents = true;
};

// One request handed to an evaluation library.
struct DllCall
{
    QString library;
    QVariant in;
};

// The host's call-centre services over the simulated centre and its database. Thread-safe: every
// call takes one lock; events are raised after it is released, on the thread that runs advance():
// with tickMs, the thread that made the backend (the in-process hosts' main thread); in a centre
// serving desktops, SimCallCentre's stepping thread. Receivers on another thread connect with a
// context object of theirs, so that the signals reach them queued.
class SimOrvBackend final : public QObject, public host::OrvBackend
{
    Q_OBJECT

public:
    explicit SimOrvBackend(const SimBackendOptions& options, QObject* parent = nullptr);
    ~SimOrvBackend() override;

    bool isReady() const { return m_ready; }
    QString lastError() const;

    // Steps the model to the clock's time and raises the host events it produced.
    void advance();
    // Called on the stepping thread after each step, once advanced() is out, with no lock of the
    // model held; setting another (or none) waits for a call under way. One observer at a time.
    void setStepObserver(std::function<void()> observer);

    // Runs f on the model under the lock (tests, tools).
    template <typename F>
    auto withModel(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(*m_model);
    }

    // Host rights refused to the supervisor (all others are granted); `who` as in the model
    // (0: the configured supervisor). Rights refused to 0 are refused to every supervisor.
    void setDeniedRights(const QStringList& rights, quint16 who = 0);
    bool rightGranted(const QString& actionName, quint16 who) const;

    // Everything a desktop's data pass reads, at one moment of the model (seconds in status left
    // zero: each status's start is given).
    void picture(host::centre::CentrePicture& out);

    // The desk of one supervisor of a shared centre: joins on sign-in, leaves (its line released).
    void addSupervisor(quint16 workNo);
    void removeSupervisor(quint16 workNo);
    // The supervisor operations of the OrvBackend for a named supervisor (0: the configured one).
    bool isSignedIn(quint16 who);
    bool isTalking(quint16 who);
    qint32 callType(quint16 who);
    bool callingInfo(quint16 who, TCallingInfo& out);
    bool monitorPhoneFor(quint16 who, int workNo);
    bool monitorScreenFor(quint16 who, int workNo);
    qint16 callInnerFor(quint16 who, const QString& workNo);
    bool phoneInsertFor(quint16 who);
    bool forceGetPhoneFor(quint16 who);
    bool releaseCallFor(quint16 who);
    // Replaces the stand-in evaluation library (which records and accepts "Gradewell.dll").
    void setDllHandler(std::function<bool(const QString&, const QVariant&, QVariant&)> handler);
    // The latest requests to the evaluation library, oldest first: a centre serving desktops for
    // days keeps only these, not every one.
    static constexpr int kDllCallsKept = 256;
    QList<DllCall> dllCalls() const;
    QList<platform::WindowHandle> windows() const;
    // Called (without the lock, on the caller's thread) when the plug-in registers or drops a window.
    void setWindowHooks(std::function<void(platform::WindowHandle)> added,
                        std::function<void(platform::WindowHandle)> removed);

    // host::OrvBackend
    bool openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                   platform::DataPacket& out) override;
    bool openByServerFlag(const QString& serverFlag, const QString& paramText,
                          platform::DataPacket& out) override;
    bool commonMultiSql(const QString& serverFlag, const QList<host::SqlStatement>& statements,
                        bool inTransaction) override;
    bool storeProcedure(const QString& name, const QString& paramText, QVariant& result) override;
    bool callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag) override;
    QString getSysParam(const QString& paramClass, const QString& paramId) override;
    bool getPublicData(const QString& name, platform::DataPacket& out) override;
    bool queryComponentEnable(const QString& actionName, bool& enabled) override;

    bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) override;
    QString queryAgentIPAddress(int workNo) override;
    bool querySysStatus(TDBCCC_SYSTEM_INFO& out) override;
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) override;
    bool queryAcdIds(QList<int>& skillIds) override;
    bool querySkillQueueStat(int skillId, QByteArray& buffer) override;
    bool querySkillInfo(int skillId, TSkillInfoEx& out) override;
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out) override;

    bool getIsSignin() override;
    bool getIsTalking() override;
    QString getWorkerNo() override;
    qint32 getCallType() override;
    bool getCallingInfo(TCallingInfo& out) override;

    bool monitorPhone(int workNo) override;
    bool monitorScreen(int workNo) override;
    bool orvscSendMsg(int workNo, const QString& text) override;
    bool beListen(const QString& workNo) override;
    bool doCcsForceFree(const QString& workNo) override;
    bool doCcsForceBusy(const QString& workNo) override;
    bool doCcsForceOut(const QString& workNo) override;
    qint16 callInnerEx(const QString& workNo) override;
    bool doCcsPhoneInsert() override;
    bool doCcsForceGetPhone() override;
    bool releaseCall() override;
    bool staffDoCcsPhoneRelease() override;
    bool sendCcsMessage(int targetWorkNo, const QByteArray& message) override;

    void addToWndList(platform::WindowHandle window) override;
    void removeFromWndList(platform::WindowHandle window) override;
    void writeLog(const QString& text, const QString& file) override;

Q_SIGNALS:
    // After each advance(), once its host events are raised: on the thread that ran it, with no
    // lock held. A receiver connected with Qt::DirectConnection runs there, after each step and
    // before the next (what changed in a step can be read under withModel()); it must be quick.
    void advanced();
    // Every host event, with the supervisor it is for and the message record (empty for a release).
    void deskEvent(quint16 supervisor, int messageId, const QByteArray& record, bool release);
    // The rights of that supervisor changed (0: of every supervisor).
    void rightsChanged(quint16 supervisor);

private:
    void raise(const QVector<ModelEvent>& events);
    bool openStore(const SimBackendOptions& options);
    QSqlDatabase database();
    QString threadConnectionName() const;
    void reopenIfLost(QSqlDatabase& db);
    // Keeps the error and has the calling thread's connection checked before its next use.
    void statementFailed(const QString& error);
    bool select(const QString& sql, const QVariantList& params, platform::DataPacket& out,
                const QStringList& fieldNames = {});
    bool readOnlySelect(const QString& sql, const QVariantList& params, platform::DataPacket& out);
    host::centre::HotlineDay hotlineDay(int hotline) const;
    bool hotlineRows(int hotline, const QString& paramText, platform::DataPacket& out);
    bool permittedStaff(const QString& supervisorText, QVariant& result);
    bool autoQcWorkNos(const QString& supervisorText, QVariant& result);
    void recordServicePair(const QString& serial);
    const SkillSnapshot& skills();
    void buildStatusTemplates();
    void fillStatus(int index, TAgentStatusRec& rec) const;

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<CallCentreModel> m_model;
    QString m_connectionName;
    QSet<QString> m_threadConnections;
    QSet<QString> m_suspectConnections;
    bool m_ready = false;
    QString m_error;
    QHash<quint16, QStringList> m_deniedRights;
    bool m_raiseHostEvents = true;
    std::function<bool(const QString&, const QVariant&, QVariant&)> m_dllHandler;
    QList<DllCall> m_dllCalls;
    QList<platform::WindowHandle> m_windows;
    std::function<void(platform::WindowHandle)> m_windowAdded;
    std::function<void(platform::WindowHandle)> m_windowRemoved;
    std::vector<TAgentStatusRec> m_statusTemplates; // per agent: work number, name, work group
    std::vector<quint32> m_pcIps;                   // per agent, read once from the topology
    SkillSnapshot m_skillCache;
    quint64 m_skillCacheVersion = ~0ull;
    QTimer m_timer;
    std::mutex m_observerLock; // held while the observer runs
    std::function<void()> m_stepObserver;
};

} // namespace sim
