#pragma once

// An OrvBackend that knows nothing: every query fails, every operation is refused. Fuzz targets
// derive from it and answer the few calls whose results they feed from the fuzz input.

#include "host/orvclient/OrvBackend.h"

namespace fuzz {

// Every method is marked override, so a changed signature in the base class breaks the build here
// instead of leaving a method that is no longer called. The class is not final, because targets
// derive from it.
class QuietOrvBackend : public host::OrvBackend
{
public:
    bool openBySql(const QString&, const QString&, const QVariantList&, platform::DataPacket&) override;
    bool openByServerFlag(const QString&, const QString&, platform::DataPacket&) override;
    bool commonMultiSql(const QString&, const QList<host::SqlStatement>&, bool) override;
    bool storeProcedure(const QString&, const QString&, QVariant&) override;
    bool callDll(const QString&, const QVariant&, QVariant&, bool) override;
    QString getSysParam(const QString&, const QString&) override;
    bool getPublicData(const QString&, platform::DataPacket&) override;
    bool queryComponentEnable(const QString&, bool&) override;
    bool queryAgentStatusEx2(const QList<quint16>&, std::vector<TAgentStatusRec>&) override;
    QString queryAgentIPAddress(int) override;
    bool querySysStatus(TDBCCC_SYSTEM_INFO&) override;
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO&) override;
    bool queryAcdIds(QList<int>&) override;
    bool querySkillQueueStat(int, QByteArray&) override;
    bool querySkillInfo(int, TSkillInfoEx&) override;
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>&) override;
    bool getIsSignin() override;
    bool getIsTalking() override;
    QString getWorkerNo() override;
    qint32 getCallType() override;
    bool getCallingInfo(TCallingInfo&) override;
    bool monitorPhone(int) override;
    bool monitorScreen(int) override;
    bool orvscSendMsg(int, const QString&) override;
    bool beListen(const QString&) override;
    bool doCcsForceFree(const QString&) override;
    bool doCcsForceBusy(const QString&) override;
    bool doCcsForceOut(const QString&) override;
    qint16 callInnerEx(const QString&) override;
    bool doCcsPhoneInsert() override;
    bool doCcsForceGetPhone() override;
    bool releaseCall() override;
    bool staffDoCcsPhoneRelease() override;
    bool sendCcsMessage(int, const QByteArray&) override;
    // These three return nothing, so a caller cannot tell that the call had no effect.
    void addToWndList(platform::WindowHandle) override;
    void removeFromWndList(platform::WindowHandle) override;
    void writeLog(const QString&, const QString&) override;
};

} // namespace fuzz
