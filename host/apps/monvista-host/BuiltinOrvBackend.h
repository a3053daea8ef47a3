/*
 * Declares a backend that needs neither network nor database and answers at once. Agent, skill and
 * system queries are computed in the source file, while calls with a fixed answer are settled
 * inline here. The force calls go through setStatus, and later status queries show their effect.
 * State that changes, the tick and the forced statuses, is shared under one mutex.
 */
#pragma once
// A small stand-in call centre for the host program until the simulated one is wired in: a fixed set
// of agents whose statuses move on with every query, no database. Window-list changes and log lines
// are handed to the host frame.

#include "host/orvclient/OrvBackend.h"

#include <QMutex>

#include <functional>

namespace host {

class BuiltinOrvBackend final : public OrvBackend
{
public:
    // Either function may be left empty; the backend then ignores that window change.
    struct FrameHooks
    {
        std::function<void(platform::WindowHandle)> windowAdded;
        std::function<void(platform::WindowHandle)> windowRemoved;
    };

    BuiltinOrvBackend(int agents, quint32 seed, FrameHooks hooks);

    bool openBySql(const QString&, const QString&, const QVariantList&, platform::DataPacket&) override;
    bool openByServerFlag(const QString&, const QString&, platform::DataPacket&) override;
    // Unlike the selects, which succeed with an empty packet, statements and procedures report
    // failure, so a caller is not told that something was stored.
    bool commonMultiSql(const QString&, const QList<SqlStatement>&, bool) override { return false; }
    bool storeProcedure(const QString&, const QString&, QVariant&) override { return false; }
    bool callDll(const QString&, const QVariant&, QVariant&, bool) override { return false; }
    QString getSysParam(const QString& paramClass, const QString& paramId) override;
    bool getPublicData(const QString&, platform::DataPacket&) override { return false; }
    bool queryComponentEnable(const QString&, bool& enabled) override;

    bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) override;
    QString queryAgentIPAddress(int workNo) override;
    bool querySysStatus(TDBCCC_SYSTEM_INFO& out) override;
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) override;
    bool queryAcdIds(QList<int>& skillIds) override;
    bool querySkillQueueStat(int skillId, QByteArray& buffer) override;
    bool querySkillInfo(int skillId, TSkillInfoEx& out) override;
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out) override;

    bool getIsSignin() override { return true; }
    bool getIsTalking() override { return false; }
    QString getWorkerNo() override { return QStringLiteral("9001"); }
    qint32 getCallType() override { return 0; }
    bool getCallingInfo(TCallingInfo&) override { return false; }

    bool monitorPhone(int) override { return true; }
    bool monitorScreen(int) override { return true; }
    bool orvscSendMsg(int, const QString&) override { return true; }
    bool beListen(const QString&) override { return false; }
    // Each force call maps to one fixed status: 1 for free, 7 for busy, 0 for out. It returns
    // false if the work number belongs to no agent.
    bool doCcsForceFree(const QString& workNo) override { return setStatus(workNo, 1); }
    bool doCcsForceBusy(const QString& workNo) override { return setStatus(workNo, 7); }
    bool doCcsForceOut(const QString& workNo) override { return setStatus(workNo, 0); }
    qint16 callInnerEx(const QString&) override { return 1; }
    bool doCcsPhoneInsert() override { return true; }
    bool doCcsForceGetPhone() override { return true; }
    bool releaseCall() override { return true; }
    bool staffDoCcsPhoneRelease() override { return true; }
    bool sendCcsMessage(int, const QByteArray&) override { return true; }

    void addToWndList(platform::WindowHandle window) override;
    void removeFromWndList(platform::WindowHandle window) override;
    void writeLog(const QString& text, const QString& file) override;

private:
    // Neither indexOf nor statusOf takes m_lock, because they are called by methods that already
    // hold it and a QMutex cannot be locked twice by one thread.
    int indexOf(int workNo) const;
    bool setStatus(const QString& workNo, quint16 status);
    quint16 statusOf(int index) const;

    // Must stay declared before m_forced, whose length is taken from it; members are initialised
    // in the order of declaration.
    const int m_agents;
    const quint32 m_seed;
    const FrameHooks m_hooks;
    // Guards m_tick and m_forced. The const members need no lock, as they do not change after
    // construction.
    mutable QMutex m_lock;
    quint32 m_tick = 0;
    // The type is wider than the 16-bit status, so -1 cannot collide with a real one. There is one
    // entry per agent, at the index that indexOf returns.
    QList<qint32> m_forced; // forced status per agent, -1 = none
};

} // namespace host
