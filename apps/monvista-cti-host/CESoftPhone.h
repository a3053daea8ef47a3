#pragma once

// The soft phone of the supervisor's desktop ("ESoftPhone.CESoftPhone"), as a stand-in: it runs
// beside the host, so add-ins attach to it with GetObject, and it takes every request it is
// given. Each request is reported with its arguments; nothing is dialled.

#include <QObject>
#include <QString>
#include <QStringList>

namespace host {

class CESoftPhone final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kProgId = "ESoftPhone.CESoftPhone";

    using QObject::QObject;

    Q_INVOKABLE bool TakeOver(const QString& dn, const QString& agentId);
    Q_INVOKABLE void ForceHangup();
    Q_INVOKABLE void ForceAgentNotReady(const QString& dn, const QString& agentId);
    Q_INVOKABLE void ForceAgentReady(const QString& dn, const QString& agentId);
    Q_INVOKABLE void Intercept(const QString& dn);
    Q_INVOKABLE bool ForceAgentLogout(const QString& dn, const QString& agentId);
    Q_INVOKABLE bool Listen(const QString& dn);
    Q_INVOKABLE bool BargeIn(const QString& dn);
    Q_INVOKABLE void Logout();
    Q_INVOKABLE void MakeCall(const QString& number);

Q_SIGNALS:
    void requested(const QString& operation, const QStringList& arguments);

private:
    bool report(const char* operation, const QStringList& arguments = {});
};

} // namespace host
