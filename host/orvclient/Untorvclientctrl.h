#pragma once
// TOrvClient, the host's client component. Every operation forwards to the process-wide
// host::OrvBackend; without a backend an operation fails (false, empty, 0) and changes nothing.
// Safe to call from the data thread and the user-interface thread at the same time.

#include "host/orvclient/OrvBackend.h"
#include "host/orvclient/Unttypdef.h"
#include "platform/core/DataPacket.h"
#include "platform/widgets/WindowHandle.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

class QWidget;

class TOrvClient final : public QObject
{
    Q_OBJECT

public:
    explicit TOrvClient(QObject* owner = nullptr);
    ~TOrvClient() override;

    // --- database ----------------------------------------------------------------------------------
    // Text form: the statement is taken as written (only for texts without outside values).
    bool OpenBySQL(const QString& serverFlag, const QString& sql, const QString& extra,
                   platform::DataPacket& data, int flag1 = 1, int flag2 = -1);
    // Bound form: values reach the server as parameters of the "?" / ":name" placeholders.
    bool OpenBySQL(const QString& serverFlag, const QString& sql, const QVariantList& params,
                   platform::DataPacket& data);
    bool OpenByServerFlag(const QString& serverFlag, const QString& paramText, platform::DataPacket& data,
                          int flag1 = 1, int flag2 = -1);
    bool CommonMultiSQL(const QString& serverFlag, const QStringList& statements, bool inTransaction = true);
    bool CommonMultiSQL(const QString& serverFlag, const QList<host::SqlStatement>& statements,
                        bool inTransaction = true);
    bool StoreProcedure(const QString& name, const QString& paramText, QVariant& result);
    bool CallDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag = true);
    QString GetSysParam(const QString& paramClass, const QString& paramId);
    // An empty packet on failure.
    platform::DataPacket GetPublicData(const QString& name);
    bool QueryComponentEnable(const QString& actionName, bool& enabled);

    // --- agents and statistics ---------------------------------------------------------------------
    // count in: number of work numbers (at most 100); out: records filled into records[0 .. count-1].
    bool QueryAgentStatusEx2(int& count, const quint16* workNos, TAgentStatusRec* records);
    QString QueryAgentIPAddress(int workNo);
    bool QuerySysStatus(TDBCCC_SYSTEM_INFO& info);
    bool QueryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& info);

    // Skill list cursor: QueryAcdID loads the list, GetAcdIDByIdx selects, GetAcdID reads.
    bool QueryAcdID();
    int GetAcdNumber();
    bool GetAcdIDByIdx(int index);
    int GetAcdID();
    // buffer: kSkillQueueBufferSize bytes, laid out as the host's skill-queue buffer.
    bool QuerySkillQueueStat(int skillId, char* buffer, int size);
    bool QuerySkillInfoBySkillIdEx(int skillId);
    TSkillInfoEx GetSkillInfoEx();

    // Agent list cursor, as for the skills.
    bool QueryTotalAgentAbstractEx();
    int GetAgentAbstractNum();
    bool GetAgentAbstractByIdx(int index);
    TDBCCC_AGENT_ABSTRACT GetAgentAbstract();
    bool QueryTotalAgentAbstract(int& count, std::vector<TDBCCC_AGENT_ABSTRACT>& abstracts);

    // --- the supervisor's own desk -----------------------------------------------------------------
    bool GetIsSignin();
    bool GetIsTalking();
    QString GetWorkerNO();
    qint32 GetCallType();
    bool GetCallingInfo(TCallingInfo& info);

    // --- supervisor operations ---------------------------------------------------------------------
    bool MonitorPhone(int workNo);
    bool MonitorScreen(int workNo);
    bool ORVSCSendMsg(int workNo, const QString& text);
    bool BeListen(const QString& workNo);
    bool DoCCSForceFree(const QString& workNo);
    bool DoCCSForceBusy(const QString& workNo);
    bool DoCCSForceOut(const QString& workNo);
    qint16 CallInnerEx(const QString& workNo);
    bool DoCCSPhoneInsert();
    bool DoCCSForceGetPhone();
    bool ReleaseCall();
    bool StaffDoCCSPhoneRelease();
    bool SendCcsMessage(int targetWorkNo, const QByteArray& message);

    // --- host frame and log --------------------------------------------------------------------------
    void AddToWndList(QWidget* window);
    void RemoveFromWndList(QWidget* window);
    // An empty file name means the host's default log.
    void WriteLog(const QString& text, const QString& file = QString());
    // Format form: %s %d %u %x %% are replaced by the arguments in order.
    void WriteLog(const QString& format, const QVariantList& args, const QString& file);

    // --- raising the events (the host side) --------------------------------------------------------
    // Fires OnCalled and returns what the handler left in the out result.
    QVariant fireCalled(const QString& text, const QVariant& startParams);
    void fireReceiveMessage(int messageId, const QByteArray& data);
    void fireReleaseSuccess();
    void fireChangeAfterCCSMenuClick();

Q_SIGNALS:
    void OnCalled(TOrvClient* sender, const QString& text, const QVariant& startParams, QVariant& result);
    void OnReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data);
    void OnReleaseSuccess(TOrvClient* sender);
    void OnChangeAfterCCSMenuClick(TOrvClient* sender);

private:
    QMutex m_cursorLock; // guards the two cursors below
    QList<int> m_acdIds;
    int m_acdIndex = -1;
    TSkillInfoEx m_skillInfo;
    std::vector<TDBCCC_AGENT_ABSTRACT> m_abstracts;
    int m_abstractIndex = -1;
};
