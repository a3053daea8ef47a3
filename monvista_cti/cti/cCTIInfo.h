#pragma once

// The component's one CTI session: opens the CTI server when the supervisor registers, registers
// the extension (DN) and, unless configured otherwise, signs the agent in; carries out the
// supervisor's operations on that DN and logs out when the monitor window unloads. Every refusal
// and error is shown in a message box of its own and reflected in the result.

#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FrmLogin;

namespace platform {
class ECTIApp;
class ECTIDN;
} // namespace platform

class cCTIInfo final : public QObject, public CtiSession
{
    Q_OBJECT
public:
    // Shows the login dialog modally; the product runs exec().
    using LoginRunner = std::function<void(FrmLogin& dialog)>;

    // The context is the add-in's (never null).
    explicit cCTIInfo(std::shared_ptr<MonvistaCtiContext> context, QObject* parent = nullptr);
    ~cCTIInfo() override;

    void setLoginRunner(LoginRunner runner);
    // How long a connect or a request may wait for the server (5 s unless set).
    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // 1 done, -1 failed.
    Q_INVOKABLE qint32 TakeOverAgent(const QString& vDN, const QString& vAgent);
    Q_INVOKABLE qint32 ForceAgentNotReady(const QString& vDN, const QString& vAgent);
    Q_INVOKABLE qint32 ForceAgentReady(const QString& vDN, const QString& vAgent);
    Q_INVOKABLE qint32 ForceAgentLogout(const QString& vDN, const QString& vAgent);
    Q_INVOKABLE qint32 Listen(const QString& vDN);
    Q_INVOKABLE qint32 MakeCall(const QString& vDesDN);
    Q_INVOKABLE qint32 Insert(const QString& vDN);
    Q_INVOKABLE qint32 DisconnectAgent(const QString& vDN);
    Q_INVOKABLE qint32 ForceDisconnectAgentByDN(const QString& vDN);
    // 1 after the request, -1 on an error.
    Q_INVOKABLE qint32 HangUp();
    // 1 registered, -1 not registered or cancelled. Never throws.
    Q_INVOKABLE qint32 OpenServer();
    // 1 logged out, -1 refused, 0 when no DN was registered or on an error.
    Q_INVOKABLE qint32 Logout() override;

    bool hasDn() const { return m_dn != nullptr; }
    platform::ECTIApp* server() const { return m_server.get(); }

    // SystemDB.ini in the component's own folder.
    QString systemDbPath() const;
    // One key of section "CTI" (empty when missing), read as the Windows call does.
    QString readSystemDb(const QString& key) const;

Q_SIGNALS:
    // Declared for the event interface; nothing here raises it.
    void AgentStatusTimeout(const QString& vAgentID, qint32 vStatus);

private:
    struct Credentials
    {
        QString agentId;
        QString password;
        QString group;
    };
    struct Settings
    {
        QString dn;
        qint32 dnType = 0;
        QString server;
        QString port;
        QString user;
        QString password;
        qint32 pbxType = 0;
        QString regAgent;
    };

    bool askCredentials(Credentials& credentials);
    Settings readSettings() const;
    qint32 openCtiServer(const Settings& settings);
    qint32 registerDn(const Settings& settings);
    qint32 registerAgent(const Credentials& credentials);
    void ECTIDN_OnEvent(const QJsonObject& pEvent);

    // Runs one DN request: 1 when accepted; -1 with text `textId` (titled or not) when refused,
    // -1 with "text:description" when it could not be carried out.
    qint32 dnOperation(int textId, bool titledRefusal, const std::function<bool(platform::ECTIDN&)>& request);
    // Runs a request whose answer is not examined: `done` after it, -1 on an error.
    qint32 uncheckedOperation(int textId, qint32 done, const std::function<void(platform::ECTIDN&)>& request);
    platform::ECTIDN& heldDn() const;
    void showTitled(int textId) const;

    std::shared_ptr<MonvistaCtiContext> m_context;
    std::unique_ptr<platform::ECTIApp> m_server;
    std::shared_ptr<platform::ECTIDN> m_dn;
    LoginRunner m_loginRunner;
    int m_timeoutMs;
};
