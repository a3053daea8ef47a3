/*
 * Answers the whole backend interface with fixed values and without any state. Calls that return
 * bool give false, those that return text give an empty string, and numeric ones give 0. Output
 * parameters are not written, so a caller finds in them what it passed in. As no call depends on
 * an earlier one, the methods can be called in any order, and a fuzz target sees the same answers
 * for each input unless it overrides a method.
 */
#include "fuzz/common/QuietOrvBackend.h"

namespace fuzz {

// The packet keeps its former content, so a caller must go by the result and not by the rows.
bool QuietOrvBackend::openBySql(const QString&, const QString&, const QVariantList&, platform::DataPacket&)
{
    return false;
}

bool QuietOrvBackend::openByServerFlag(const QString&, const QString&, platform::DataPacket&)
{
    return false;
}

bool QuietOrvBackend::commonMultiSql(const QString&, const QList<host::SqlStatement>&, bool)
{
    return false;
}

bool QuietOrvBackend::storeProcedure(const QString&, const QString&, QVariant&)
{
    return false;
}

bool QuietOrvBackend::callDll(const QString&, const QVariant&, QVariant&, bool)
{
    return false;
}

// There is no separate sign of failure here: the caller gets an empty string, as from a parameter
// without text.
QString QuietOrvBackend::getSysParam(const QString&, const QString&)
{
    return {};
}

bool QuietOrvBackend::getPublicData(const QString&, platform::DataPacket&)
{
    return false;
}

bool QuietOrvBackend::queryComponentEnable(const QString&, bool&)
{
    return false;
}

// The vector is not cleared, so records from an earlier use would still be in it after the false.
bool QuietOrvBackend::queryAgentStatusEx2(const QList<quint16>&, std::vector<TAgentStatusRec>&)
{
    return false;
}

QString QuietOrvBackend::queryAgentIPAddress(int)
{
    return {};
}

bool QuietOrvBackend::querySysStatus(TDBCCC_SYSTEM_INFO&)
{
    return false;
}

bool QuietOrvBackend::queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO&)
{
    return false;
}

bool QuietOrvBackend::queryAcdIds(QList<int>&)
{
    return false;
}

bool QuietOrvBackend::querySkillQueueStat(int, QByteArray&)
{
    return false;
}

bool QuietOrvBackend::querySkillInfo(int, TSkillInfoEx&)
{
    return false;
}

bool QuietOrvBackend::queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>&)
{
    return false;
}

bool QuietOrvBackend::getIsSignin()
{
    return false;
}

bool QuietOrvBackend::getIsTalking()
{
    return false;
}

QString QuietOrvBackend::getWorkerNo()
{
    return {};
}

// Zero is the fixed answer, and it does not depend on getIsTalking().
qint32 QuietOrvBackend::getCallType()
{
    return 0;
}

bool QuietOrvBackend::getCallingInfo(TCallingInfo&)
{
    return false;
}

bool QuietOrvBackend::monitorPhone(int)
{
    return false;
}

bool QuietOrvBackend::monitorScreen(int)
{
    return false;
}

bool QuietOrvBackend::orvscSendMsg(int, const QString&)
{
    return false;
}

bool QuietOrvBackend::beListen(const QString&)
{
    return false;
}

bool QuietOrvBackend::doCcsForceFree(const QString&)
{
    return false;
}

bool QuietOrvBackend::doCcsForceBusy(const QString&)
{
    return false;
}

bool QuietOrvBackend::doCcsForceOut(const QString&)
{
    return false;
}

// Unlike its neighbours this returns a number, so the refusal cannot be read as a bool here.
qint16 QuietOrvBackend::callInnerEx(const QString&)
{
    return 0;
}

bool QuietOrvBackend::doCcsPhoneInsert()
{
    return false;
}

bool QuietOrvBackend::doCcsForceGetPhone()
{
    return false;
}

bool QuietOrvBackend::releaseCall()
{
    return false;
}

bool QuietOrvBackend::staffDoCcsPhoneRelease()
{
    return false;
}

bool QuietOrvBackend::sendCcsMessage(int, const QByteArray&)
{
    return false;
}

// No handle is kept, so the removal below has nothing to look up and accepts handles that were
// never added.
void QuietOrvBackend::addToWndList(platform::WindowHandle)
{
}

void QuietOrvBackend::removeFromWndList(platform::WindowHandle)
{
}

void QuietOrvBackend::writeLog(const QString&, const QString&)
{
}

} // namespace fuzz
