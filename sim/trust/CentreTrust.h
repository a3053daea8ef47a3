#pragma once

// What every session of a centre checks against: the accounts and rights, the sign-in throttle,
// the CTI tokens and the SQL workers. Owned by the centre's server; the sessions share it.

#include "sim/trust/BusCredentials.h"
#include "sim/trust/CentreAccounts.h"
#include "sim/trust/CtiTokens.h"
#include "sim/trust/SignInThrottle.h"
#include "sim/trust/SqlWorkers.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace sim {

// The bus a centre publishes its picture on, and what it mints desktops' readers with.
struct CentreBus
{
    QStringList urls;
    QString centreId;
    std::shared_ptr<const BusAccountSigner> signer;
    std::chrono::seconds readerLifetime{3600}; // renewed at half of it
};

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
    std::shared_ptr<const CentreBus> bus; // null: no bus, the picture goes over each link
    QString logFile;                 // refusals and sign-ins are written here; empty: not written
    QString accountsConnection;      // the accounts' own connection, removed with the trust

    // One line a refusal: who, what, on whom. Never a password.
    void logRefusal(quint16 workNo, const QString& operation, const QString& target) const;
    void log(const QString& line) const;
};

} // namespace sim
