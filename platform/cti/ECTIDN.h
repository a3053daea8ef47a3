#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class CtiConnection;

// A registered extension (DN) of a CTI session; created by ECTIApp::RegisterDN. Every request is
// synchronous and returns true when the CTI server accepted it, false when it refused; a request
// that could not be carried out (no connection, no reply in time, an error reply) throws CtiError.
// The wire form of each request is described in CtiProtocol.h.
class ECTIDN final : public QObject
{
    Q_OBJECT
public:
    ECTIDN(std::shared_ptr<CtiConnection> connection, const QString& dn);
    ~ECTIDN() override;

    QString dn() const { return m_dn; }

    bool RegisterAgent(const QString& agentId, const QString& agentPassword, const QString& agentGroup);
    bool AgentLogout(bool flag);
    bool AgentLogin(int mode, bool flag);
    bool PostLoginStateA(int state, bool flag);
    bool PostLoginStateB(int state, bool flag);
    bool MakeCall(const QString& destinationDn, const QVariant& callData, const QString& option, bool flag);
    bool DisconnectAgent(const QString& dn);
    bool HangUp();
    bool ForceDisconnectAgentByDN(const QString& dn);
    bool Listen(const QString& dn);
    bool Insert(const QString& dn);
    bool ForceAgentNotReady(const QString& dn, const QString& agentId);
    bool ForceAgentReady(const QString& dn, const QString& agentId);
    bool ForceAgentLogout(const QString& dn, const QString& agentId);
    bool TakeOverAgent(const QString& dn, const QString& agentId);

Q_SIGNALS:
    // An event the server addressed to this DN, as it arrived.
    void OnEvent(const QJsonObject& pEvent);

private:
    bool call(const QString& op, QJsonObject args);
    bool onDn(const QString& op, const QString& dn);
    bool onAgent(const QString& op, const QString& dn, const QString& agentId);
    void filterEvent(const QJsonObject& event);

    std::shared_ptr<CtiConnection> m_connection;
    QString m_dn;
};

} // namespace platform
