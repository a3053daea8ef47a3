#pragma once

// The centre's supervisor accounts and the rights of each role, in tables of the centre's own
// database: CENTRE_ACCOUNT (worker number, argon2id hash) and CENTRE_ROLERIGHT (role name, right,
// scope). A worker's role comes from the staff tables (T_PM_STAFFROLE, T_PM_ROLE); the configured
// supervisor, who is no member of the staff, has the role kSupervisorRole. A role may supervise
// when it holds a right. Used on the thread that opened the connection it is given.

#include "sim/trust/PasswordHash.h"

#include <QList>
#include <QSet>
#include <QString>

namespace sim {

class CentreAccounts final
{
public:
    enum class Grant
    {
        Refused,
        AnyAgent,
        PermittedAgents, // only the agents T_QC_CANEVTSTAFF gives this worker
    };

    static inline const QString kSupervisorRole = QStringLiteral("班长");

    // connectionName: an open connection to the centre's database, as its owner.
    CentreAccounts(QString connectionName, quint16 configuredSupervisor,
                   HashCost cost = HashCost::Interactive);

    // Creates the two tables when missing and seeds the rights table when it is empty.
    bool prepare(QString* error);

    // Empty when the worker is no member of the staff.
    QString roleOf(quint16 workNo) const;
    bool maySupervise(quint16 workNo) const;
    Grant grantOf(quint16 workNo, const QString& right) const;
    // QC permission table: may this worker check that agent?
    bool permitted(quint16 workNo, quint16 agent) const;
    QSet<quint16> permittedAgents(quint16 workNo) const;
    // Every worker whose role may supervise, the configured supervisor first.
    QList<quint16> supervisors() const;

    // Stores the hash of a new password; refuses a worker who may not supervise.
    bool setPassword(quint16 workNo, const QString& password, QString* error);
    // Always costs one hash check, whether or not the worker has an account.
    bool checkPassword(quint16 workNo, const QString& password) const;
    // Gives every supervisor that password when no account has one yet (the demo's first start);
    // the number of accounts set.
    int seedPasswords(const QString& password, QString* error);

private:
    bool exec(const QString& sql, const QVariantList& params, QString* error) const;

    QString m_connection;
    quint16 m_configured;
    HashCost m_cost;
};

} // namespace sim
