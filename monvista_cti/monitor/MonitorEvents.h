#pragma once

// FrmMain's handlers of the agent monitor control's events (the supervisor's picks) and of the
// multicast channel's notifications. Intrusive operations are confirmed first; an operation goes
// to the attached soft phone when there is one, else to the CTI session, and its outcome goes
// back to the control through the event's result argument.

#include "monvista_cti/monitor/ScreenViewWindow.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class MonvistaCtiContext;
class cCTIInfo;
struct FrmMainState;

class MonitorEvents final : public QObject
{
    Q_OBJECT
public:
    explicit MonitorEvents(FrmMainState& state, QObject* parent = nullptr);

    void setScreenViewFactory(ScreenViewFactory factory) { m_screenViewFactory = std::move(factory); }

    // Connects OcxMain1's events to the handlers below.
    void connectControl();
    // Connects mMonitorClassAgent's events to the notification handlers below.
    void connectMulticast();

    // The agent monitor control's events.
    void TakeOverRequest(const QString& agentId, const QString& dn, int& result);
    void HangUpRequest();
    void ForceNotReadyRequest(const QString& agentId, const QString& dn);
    void ForceReadyRequest(const QString& agentId, const QString& dn);
    void ForceDisconnectRequest(const QString& agentId, const QString& dn, int& result);
    void ForceLogoutRequest(const QString& agentId, const QString& dn, int& result);
    void ListenRequest(const QString& first, const QString& second, int& result);
    void BargeInRequest(const QString& agentId, const QString& dn, int& result);
    void RegisterRequest(bool registered);
    void MakeCallRequest(const QString& number);
    void ScreenViewRequest(const QString& agentId, const QString& dn, const QString& reserved);
    void EvaluateRequest(const QString& agentId, const QString& second, const QString& third,
                         const QString& fourth);

    // The multicast channel's notifications.
    void AgentStatusTimeout(const QString& vAgentID, qint32 vStatus);
    void ChangeAgentID(const QString& vAgentID, const QString& vExtension, const QString& vANI,
                       const QString& vDNIS, qint16 vReportID);
    void RecordAgentID(const QString& vAgentID, const QString& vFlag, const QString& vChannelID,
                       const QString& vDN, const QString& vANI, const QString& vDNIS,
                       const QString& vRecordGUID);
    // The control holds as many rows for extensions outside the staff list as it may.
    void UnknownExtensionLimitReached(int limit);

private:
    bool softPhoneAttached() const;
    cCTIInfo* session() const;
    // Yes/No question "A[agentId]B"; true on Yes.
    bool confirm(int textA, const QString& agentId, int textB) const;
    // A by-name call on the soft phone; true when it ran and answered true.
    bool softPhoneCall(const char* name, const QVariantList& args = {}) const;
    void softPhoneFailed(int textId) const;
    void startSingleEvaluation(const QString& argument, const QString& staffId);
    void startListEvaluation(const QString& argument, const QString& staffId);
    QString shownRecordAgent(const QString& vAgentID, const QString& vDN) const;

    MonvistaCtiContext& context() const;

    FrmMainState& m_state;
    ScreenViewFactory m_screenViewFactory;
};
