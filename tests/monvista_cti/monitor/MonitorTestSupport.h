/*
 * Records what the monitor handlers ask of a soft phone and of a screen viewer, and lets a test
 * choose whether those requests succeed. Each soft phone method passes through one private
 * function that writes the call down as text and returns the preset answer. The viewer is created
 * and destroyed by the code under test, so its records go to a separate log that the test owns.
 */
#pragma once

// Stand-ins the monitor handler tests route operations to: a soft phone that records its calls
// and a screen view window that records how it was connected.

#include "monvista_cti/monitor/ScreenViewWindow.h"

#include <QObject>
#include <QStringList>

class RecordingSoftPhone final : public QObject
{
    Q_OBJECT
public:
    // Methods that return bool hand this value back; the void ones discard it, so changing it must
    // make no difference to their callers.
    bool answer = true;
    QStringList calls;

    // Q_INVOKABLE makes the method callable by name through the meta-object. The DN comes first
    // here, the reverse of the control's signals, which pass the agent first.
    Q_INVOKABLE bool TakeOver(const QString& dn, const QString& agentId)
    {
        return note("TakeOver", {dn, agentId});
    }
    Q_INVOKABLE void ForceHangup() { note("ForceHangup", {}); }
    Q_INVOKABLE void ForceAgentNotReady(const QString& dn, const QString& agentId)
    {
        note("ForceAgentNotReady", {dn, agentId});
    }
    Q_INVOKABLE void ForceAgentReady(const QString& dn, const QString& agentId)
    {
        note("ForceAgentReady", {dn, agentId});
    }
    Q_INVOKABLE void Intercept(const QString& dn) { note("Intercept", {dn}); }
    Q_INVOKABLE bool ForceAgentLogout(const QString& dn, const QString& agentId)
    {
        return note("ForceAgentLogout", {dn, agentId});
    }
    Q_INVOKABLE bool Listen(const QString& dn) { return note("Listen", {dn}); }
    Q_INVOKABLE bool BargeIn(const QString& dn) { return note("BargeIn", {dn}); }
    Q_INVOKABLE void Logout() { note("Logout", {}); }
    Q_INVOKABLE void MakeCall(const QString& number) { note("MakeCall", {number}); }

private:
    // Builds one line per call, for example "TakeOver(8002,A2)", or "Logout()" when there are no
    // arguments.
    bool note(const char* name, const QStringList& args)
    {
        calls << QString::fromLatin1(name) + QLatin1Char('(') + args.join(QLatin1Char(',')) +
                     QLatin1Char(')');
        return answer;
    }
};

// Held by reference in each view, so it must outlive them; it still has the counts after a view is
// destroyed.
struct ScreenViewLog
{
    QStringList inits; // "server|port|password"
    int shown = 0;
    int made = 0;
    bool initResult = true;
};

class RecordingScreenView final : public ScreenViewWindow
{
public:
    explicit RecordingScreenView(ScreenViewLog& log) : m_log(log) { ++m_log.made; }
    bool Init(const QString& vServer, qint32 vPort, const QString& vPWD) override
    {
        m_log.inits << vServer + QLatin1Char('|') + QString::number(vPort) + QLatin1Char('|') + vPWD;
        return m_log.initResult;
    }
    void showModal() override { ++m_log.shown; }

private:
    ScreenViewLog& m_log;
};
