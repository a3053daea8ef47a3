/*
 * Answers soft phone requests by announcing them: each method passes its own name and arguments to
 * report(), which emits requested(). No state is kept, so calls may come in any order and do not
 * affect one another.
 */
#include "apps/monvista-cti-host/CESoftPhone.h"

namespace host {

bool CESoftPhone::report(const char* operation, const QStringList& arguments)
{
    // Slots connected directly run before the request returns to its caller.
    Q_EMIT requested(QString::fromLatin1(operation), arguments);
    // The methods that return bool pass this on, so their callers see success whatever the
    // arguments were.
    return true;
}

bool CESoftPhone::TakeOver(const QString& dn, const QString& agentId)
{
    return report("TakeOver", {dn, agentId});
}

// Sends an empty argument list, so a receiver must go by the operation name before it reads
// arguments.
void CESoftPhone::ForceHangup()
{
    report("ForceHangup");
}

void CESoftPhone::ForceAgentNotReady(const QString& dn, const QString& agentId)
{
    report("ForceAgentNotReady", {dn, agentId});
}

void CESoftPhone::ForceAgentReady(const QString& dn, const QString& agentId)
{
    report("ForceAgentReady", {dn, agentId});
}

void CESoftPhone::Intercept(const QString& dn)
{
    report("Intercept", {dn});
}

bool CESoftPhone::ForceAgentLogout(const QString& dn, const QString& agentId)
{
    return report("ForceAgentLogout", {dn, agentId});
}

bool CESoftPhone::Listen(const QString& dn)
{
    return report("Listen", {dn});
}

bool CESoftPhone::BargeIn(const QString& dn)
{
    return report("BargeIn", {dn});
}

void CESoftPhone::Logout()
{
    report("Logout");
}

void CESoftPhone::MakeCall(const QString& number)
{
    report("MakeCall", {number});
}

} // namespace host
