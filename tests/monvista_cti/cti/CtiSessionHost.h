#pragma once

// The host side of the CTI session's tests: a temporary folder that is the component's folder
// (SystemDB.ini goes there), a SQLite call-centre database with the tables the session and the
// monitor read, the host interface object over both, and a context of the add-in bound to it.
// Every host log line and message is kept.

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class FrmLogin;

class CtiSessionHost final
{
public:
    static constexpr const char* kUserName = "sup01";
    static constexpr const char* kCtiPassword = "CtiPw#Secret1";
    static constexpr const char* kAgentPassword = "AgentPw#Secret2";

    CtiSessionHost();
    ~CtiSessionHost();

    host::CtiHostInterface& hostInterface() { return *m_interface; }
    // The add-in's context over this host; the component's folder is folder().
    const std::shared_ptr<MonvistaCtiContext>& context() const { return m_context; }
    QString folder() const { return m_dir.path(); }

    void exec(const QString& sql, const QVariantList& params = {});
    void setParameter(const QString& id, const QString& value);
    // Writes section "CTI" of SystemDB.ini with these keys, nothing else.
    void writeSystemDb(const QMap<QString, QString>& keys);
    // A SystemDB.ini for a server on 127.0.0.1 at that port (DN 8001, type 3, PBX 7, group G1).
    QMap<QString, QString> ctiSettings(quint16 port) const;

    QStringList logLines() const { return m_lines; }
    QList<QPair<QString, int>> messages() const { return m_messages; }
    // Everything written to the host's log files.
    QString logFiles() const;
    void clearLog();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<host::CtiHostInterface> m_interface;
    std::shared_ptr<MonvistaCtiContext> m_context = std::make_shared<MonvistaCtiContext>();
    QStringList m_lines;
    QList<QPair<QString, int>> m_messages;
};

// What the login dialog held when it was shown.
struct LoginSeen
{
    QString name;
    QString group;
    int shown = 0;
};

// Confirms the login dialog with these texts (an empty agent ID keeps the name put in).
std::function<void(FrmLogin&)> confirmLogin(LoginSeen* seen, const QString& agentId, const QString& password);
// Cancels the login dialog.
std::function<void(FrmLogin&)> cancelLogin(LoginSeen* seen);
