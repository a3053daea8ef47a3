#pragma once
// The call centre behind TOrvClient. The host program installs one backend for the whole process;
// every TOrvClient operation forwards to it. Implementations must be thread-safe: the plug-in's data
// thread calls them while the user-interface thread does.

#include "host/centre/SqlStatement.h"
#include "host/orvclient/Unttypdef.h"
#include "platform/core/DataPacket.h"
#include "platform/widgets/WindowHandle.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace host {

class OrvBackend
{
public:
    virtual ~OrvBackend() = default;

    // --- database through the host's server -------------------------------------------------------
    // Runs a select for the server flag (e.g. "ORVSC_SELFSQL"); values are bound, never pasted in.
    virtual bool openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                           platform::DataPacket& out) = 0;
    // Runs the server's own query named by the flag (e.g. "ORVSC_AG_SELCITY") with its parameter text.
    virtual bool openByServerFlag(const QString& serverFlag, const QString& paramText,
                                  platform::DataPacket& out) = 0;
    // Runs every statement; with inTransaction, all or none.
    virtual bool commonMultiSql(const QString& serverFlag, const QList<SqlStatement>& statements,
                                bool inTransaction) = 0;
    // Result: a variant array (the procedure's return code, message, data packets ...).
    virtual bool storeProcedure(const QString& name, const QString& paramText, QVariant& result) = 0;
    // Loads the evaluation library by name and hands it the parameter array.
    virtual bool callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag) = 0;
    // System parameter text ("Y" = on); empty when unknown.
    virtual QString getSysParam(const QString& paramClass, const QString& paramId) = 0;
    virtual bool getPublicData(const QString& name, platform::DataPacket& out) = 0;
    virtual bool queryComponentEnable(const QString& actionName, bool& enabled) = 0;

    // --- agents and statistics ---------------------------------------------------------------------
    // At most 100 work numbers; fills one record per agent the server knows (possibly fewer, any order).
    virtual bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) = 0;
    // Dotted IP text of the agent's PC; empty when unknown.
    virtual QString queryAgentIPAddress(int workNo) = 0;
    virtual bool querySysStatus(TDBCCC_SYSTEM_INFO& out) = 0;
    virtual bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) = 0;
    virtual bool queryAcdIds(QList<int>& skillIds) = 0;
    // Fills the skill-queue buffer layout (kSkillQueueBufferSize bytes) for the skill.
    virtual bool querySkillQueueStat(int skillId, QByteArray& buffer) = 0;
    virtual bool querySkillInfo(int skillId, TSkillInfoEx& out) = 0;
    virtual bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out) = 0;

    // --- the supervisor's own desk -----------------------------------------------------------------
    virtual bool getIsSignin() = 0;
    virtual bool getIsTalking() = 0;
    virtual QString getWorkerNo() = 0;
    virtual qint32 getCallType() = 0;
    virtual bool getCallingInfo(TCallingInfo& out) = 0;

    // --- supervisor operations ---------------------------------------------------------------------
    virtual bool monitorPhone(int workNo) = 0;
    virtual bool monitorScreen(int workNo) = 0;
    virtual bool orvscSendMsg(int workNo, const QString& text) = 0;
    virtual bool beListen(const QString& workNo) = 0; // true = already listened to
    virtual bool doCcsForceFree(const QString& workNo) = 0;
    virtual bool doCcsForceBusy(const QString& workNo) = 0;
    virtual bool doCcsForceOut(const QString& workNo) = 0;
    virtual qint16 callInnerEx(const QString& workNo) = 0; // non-zero = done
    virtual bool doCcsPhoneInsert() = 0;
    virtual bool doCcsForceGetPhone() = 0;
    virtual bool releaseCall() = 0;
    virtual bool staffDoCcsPhoneRelease() = 0;
    // Sends raw message bytes to the client of the agent with that work number.
    virtual bool sendCcsMessage(int targetWorkNo, const QByteArray& message) = 0;

    // --- host frame ----------------------------------------------------------------------------------
    // Windows the plug-in registers with the host (its Window menu).
    virtual void addToWndList(platform::WindowHandle window) = 0;
    virtual void removeFromWndList(platform::WindowHandle window) = 0;
    // Appends one line to the log file; an empty file name means the host's default log. The name may
    // be written Windows-style ("C:\MonitorDebug.txt").
    virtual void writeLog(const QString& text, const QString& file) = 0;
};

// The process-wide backend; null until the host installs one (TOrvClient calls then fail quietly).
void setOrvBackend(std::shared_ptr<OrvBackend> backend);
std::shared_ptr<OrvBackend> orvBackend();

// Raising the component's events: a backend may call these from any thread. Every live TOrvClient
// gets the event on its own (user-interface) thread: at once when raised there, else queued.
// `data` of a message is the host's message record (e.g. the 30-byte QC message).
void raiseOrvReceiveMessage(int messageId, const QByteArray& data);
void raiseOrvReleaseSuccess();
void raiseOrvChangeAfterCcsMenuClick();

} // namespace host
