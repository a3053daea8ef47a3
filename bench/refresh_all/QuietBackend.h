/*
 * Answers the host::OrvBackend interface from one fixed list of work numbers handed over at
 * construction. Only queryTotalAgentAbstract reads that list; the other overrides return constants
 * or do nothing, and leave their output arguments as the caller passed them. Callers therefore
 * have to go by the returned value, not by what the output holds. No call changes the object, so
 * its answers stay the same from pass to pass.
 */
#pragma once
// A host that knows the agents' work numbers and nothing else: every other query fails, the
// supervisor is signed out (so no timer starts a pass of its own) and nothing is logged.

#include "host/orvclient/OrvBackend.h"

#include <vector>

class QuietBackend final : public host::OrvBackend
{
public:
    // Takes the list by value and moves it in, so a caller passing a named vector keeps its own
    // copy.
    explicit QuietBackend(std::vector<quint16> workNos) : m_workNos(std::move(workNos)) {}

    // Appends one record per number, in list order, without clearing out first: a second call with
    // the same vector doubles the records. Only the work number is set, and an empty list still
    // returns true.
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out) override
    {
        for (quint16 no : m_workNos) {
            TDBCCC_AGENT_ABSTRACT a;
            a.setWorkNo(no);
            out.push_back(a);
        }
        return true;
    }

    bool openBySql(const QString&, const QString&, const QVariantList&, platform::DataPacket&) override
    {
        return false;
    }
    bool openByServerFlag(const QString&, const QString&, platform::DataPacket&) override { return false; }
    bool commonMultiSql(const QString&, const QList<host::SqlStatement>&, bool) override { return false; }
    bool storeProcedure(const QString&, const QString&, QVariant&) override { return false; }
    bool callDll(const QString&, const QVariant&, QVariant&, bool) override { return false; }
    QString getSysParam(const QString&, const QString&) override { return {}; }
    bool getPublicData(const QString&, platform::DataPacket&) override { return false; }
    bool queryComponentEnable(const QString&, bool&) override { return false; }
    // Failing here leaves the data thread's own pass without statuses; the refresh benchmark
    // delivers passes that carry them.
    bool queryAgentStatusEx2(const QList<quint16>&, std::vector<TAgentStatusRec>&) override { return false; }
    QString queryAgentIPAddress(int) override { return {}; }
    bool querySysStatus(TDBCCC_SYSTEM_INFO&) override { return false; }
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO&) override { return false; }
    bool queryAcdIds(QList<int>&) override { return false; }
    bool querySkillQueueStat(int, QByteArray&) override { return false; }
    bool querySkillInfo(int, TSkillInfoEx&) override { return false; }
    bool getIsSignin() override { return false; }
    bool getIsTalking() override { return false; }
    // A constant that is not looked up in m_workNos, and given even though getIsSignin returns
    // false.
    QString getWorkerNo() override { return QStringLiteral("9001"); }
    qint32 getCallType() override { return 0; }
    bool getCallingInfo(TCallingInfo&) override { return false; }
    bool monitorPhone(int) override { return false; }
    bool monitorScreen(int) override { return false; }
    bool orvscSendMsg(int, const QString&) override { return false; }
    bool beListen(const QString&) override { return false; }
    bool doCcsForceFree(const QString&) override { return false; }
    bool doCcsForceBusy(const QString&) override { return false; }
    bool doCcsForceOut(const QString&) override { return false; }
    qint16 callInnerEx(const QString&) override { return 0; }
    bool doCcsPhoneInsert() override { return false; }
    bool doCcsForceGetPhone() override { return false; }
    bool releaseCall() override { return false; }
    bool staffDoCcsPhoneRelease() override { return false; }
    bool sendCcsMessage(int, const QByteArray&) override { return false; }
    void addToWndList(platform::WindowHandle) override {}
    void removeFromWndList(platform::WindowHandle) override {}
    void writeLog(const QString&, const QString&) override {}

private:
    std::vector<quint16> m_workNos;
};
