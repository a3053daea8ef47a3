#pragma once

// What every session of a centre checks against: the accounts and rights, the sign-in throttle,
// the CTI tokens and the SQL workers. Owned by the centre's server; the sessions share it.

#include "sim/trust/CentreAccounts.h"
#include "sim/trust/CtiTokens.h"
#include "sim/trust/SignInThrottle.h"
#include "sim/trust/SqlWorkers.h"

#include <QString>

#include <memory>

namespace sim {

struct CentreTrust
{
    CentreTrust() = default;
    // Closes the accounts' connection (on the thread that opened it, where the trust goes).
    ~CentreTrust();
    CentreTrust(const CentreTrust&) = delete;
    CentreTrust& operator=(const CentreTrust&) = delete;

    std::shared_ptr<CentreAccounts> accounts;
    std::shared_ptr<SignInThrottle> throttle;
    std::shared_ptr<CtiTokens> tokens;
    std::shared_ptr<SqlWorkers> sql; // null: the pass-through answers nothing
    QString logFile;                 // refusals and sign-ins are written here; empty: not written
    QString accountsConnection;      // the accounts' own connection, removed with the trust

    // One line a refusal: who, what, on whom. Never a password.
    void logRefusal(quint16 workNo, const QString& operation, const QString& target) const;
    void log(const QString& line) const;
};

} // namespace sim
