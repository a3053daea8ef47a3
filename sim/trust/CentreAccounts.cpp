/*
 * Decides which workers may supervise, what each may do to which agents, and whether their
 * password is right, all from database tables. A worker number leads to a role, the role to rows
 * in CENTRE_ROLERIGHT, and a row's scope either covers all agents or refers to the pairs in
 * T_QC_CANEVTSTAFF. prepare() has to run first, as it creates and fills the tables the other
 * methods query. Lookups treat a failed query like a missing row, so a database error grants
 * nothing from these tables.
 */
#include "sim/trust/CentreAccounts.h"

#include "sim/trust/CentreRights.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace sim {

namespace {

// Only this value is compared when a scope is read; grantOf() takes any other text as limited to
// permitted agents, so a mistyped scope narrows a right.
const QString kAny = QStringLiteral("ALL");
const QString kPermitted = QStringLiteral("QC");

// The seeded rights: the shift leaders everything, QC staff listening, screen view and QC, each
// only on the agents they may check, and releasing their own line after listening.
QList<QVariantList> seededRights()
{
    QList<QVariantList> rows;
    for (const QString& role : {QStringLiteral("班长"), QStringLiteral("值班长")}) {
        for (const QString& right : rights::all())
            rows.append({role, right, kAny});
    }
    for (const QString& right : {rights::kListen, rights::kScreen, rights::kQc})
        rows.append({QStringLiteral("质检员"), right, kPermitted});
    rows.append({QStringLiteral("质检员"), rights::kRelease, kAny});
    return rows;
}

// Returns false in every case so that callers can report and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

CentreAccounts::CentreAccounts(QString connectionName, quint16 configuredSupervisor, HashCost cost)
    : m_connection(std::move(connectionName)), m_configured(configuredSupervisor), m_cost(cost)
{
}

bool CentreAccounts::exec(const QString& sql, const QVariantList& params, QString* error) const
{
    // False stops Qt from opening the connection here; the owner of the named connection must have
    // opened it.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    bool ok = q.prepare(sql);
    // Values are bound to the question marks by position, so params must follow their order in the
    // SQL. After a failed prepare, nothing is bound or run.
    for (int i = 0; ok && i < params.size(); ++i)
        q.bindValue(i, params[i]);
    ok = ok && q.exec();
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

bool CentreAccounts::prepare(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QStringList tables = db.tables();
    // Databases differ in the case they report for unquoted names; PostgreSQL gives lower case. An
    // exact comparison would miss an existing table and try to create it again.
    auto has = [&tables](const QString& name) { return tables.contains(name, Qt::CaseInsensitive); };
    // Each statement alone: PostgreSQL cannot prepare DDL with values, and none has any.
    QSqlQuery q(db);
    if (!has(QStringLiteral("CENTRE_ACCOUNT")) &&
        !q.exec(
            QStringLiteral("CREATE TABLE CENTRE_ACCOUNT (WORKNO INTEGER PRIMARY KEY, PWHASH VARCHAR(255))")))
        return fail(error, q.lastError().text());
    if (!has(QStringLiteral("CENTRE_ROLERIGHT")) &&
        !q.exec(QStringLiteral(
            "CREATE TABLE CENTRE_ROLERIGHT (ROLENAME VARCHAR(50), RIGHTNAME VARCHAR(50), SCOPE VARCHAR(8))")))
        return fail(error, q.lastError().text());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM CENTRE_ROLERIGHT")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Any row at all means the rights were set up before, so later changes to them survive a
    // restart. A table that has been emptied is seeded again.
    if (q.value(0).toInt() > 0)
        return true;
    // All rows or none: a partly filled table would count as set up at the next start and never be
    // completed.
    db.transaction();
    for (const QVariantList& row : seededRights()) {
        if (!exec(
                QStringLiteral("INSERT INTO CENTRE_ROLERIGHT (ROLENAME, RIGHTNAME, SCOPE) VALUES (?, ?, ?)"),
                row, error)) {
            db.rollback();
            return false;
        }
    }
    return db.commit() || fail(error, db.lastError().text());
}

QString CentreAccounts::roleOf(quint16 workNo) const
{
    // The configured supervisor gets its role without a query, whatever the staff tables hold. For
    // others, a null string stands for both no role and a failed query.
    if (workNo == m_configured)
        return kSupervisorRole;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(
        QStringLiteral("SELECT r.ROLENAME FROM T_PM_STAFFROLE s JOIN T_PM_ROLE r ON r.ROLEID = s.ROLEID "
                       "WHERE s.STAFFNO = ?"));
    q.bindValue(0, int(workNo));
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool CentreAccounts::maySupervise(quint16 workNo) const
{
    const QString role = roleOf(workNo);
    if (role.isEmpty())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM CENTRE_ROLERIGHT WHERE ROLENAME = ?"));
    q.bindValue(0, role);
    // A role supervises as soon as it has one right of any kind; the role's name alone is not
    // enough.
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

CentreAccounts::Grant CentreAccounts::grantOf(quint16 workNo, const QString& right) const
{
    const QString role = roleOf(workNo);
    if (role.isEmpty() || right.isEmpty())
        return Grant::Refused;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT SCOPE FROM CENTRE_ROLERIGHT WHERE ROLENAME = ? AND RIGHTNAME = ?"));
    q.bindValue(0, role);
    q.bindValue(1, right);
    if (!q.exec() || !q.next())
        return Grant::Refused;
    // PermittedAgents is not yet a yes: the answer then depends on the agent, which permitted()
    // looks up.
    return q.value(0).toString() == kAny ? Grant::AnyAgent : Grant::PermittedAgents;
}

bool CentreAccounts::permitted(quint16 workNo, quint16 agent) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT 1 FROM T_QC_CANEVTSTAFF WHERE QCWORKNO = ? AND CCSWORKNO = ?"));
    q.bindValue(0, int(workNo));
    q.bindValue(1, int(agent));
    // The row's existence is the permission, for this one pair of supervisor and agent.
    return q.exec() && q.next();
}

QSet<quint16> CentreAccounts::permittedAgents(quint16 workNo) const
{
    QSet<quint16> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CCSWORKNO FROM T_QC_CANEVTSTAFF WHERE QCWORKNO = ?"));
    q.bindValue(0, int(workNo));
    if (q.exec()) {
        while (q.next())
            out.insert(quint16(q.value(0).toUInt()));
    }
    // A failed query gives the same empty set as a worker with no permitted agents.
    return out;
}

QList<quint16> CentreAccounts::supervisors() const
{
    // The configured supervisor comes first and is skipped in the loop so it can't appear twice:
    // with 1001 configured and rows 1000, 1001, 1002, the list is 1001, 1000, 1002. If the query
    // fails, it is the only entry.
    QList<quint16> out{m_configured};
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT DISTINCT s.STAFFNO FROM T_PM_STAFFROLE s JOIN T_PM_ROLE r ON r.ROLEID = "
                           "s.ROLEID JOIN CENTRE_ROLERIGHT g ON g.ROLENAME = r.ROLENAME ORDER BY s.STAFFNO")))
        return out;
    while (q.next()) {
        const quint16 w = quint16(q.value(0).toUInt());
        if (w != m_configured)
            out.append(w);
    }
    return out;
}

bool CentreAccounts::setPassword(quint16 workNo, const QString& password, QString* error)
{
    if (!maySupervise(workNo)) {
        if (error)
            *error =
                QStringLiteral("worker %1 is not a supervisor: only supervising roles sign in").arg(workNo);
        return false;
    }
    if (password.isEmpty()) {
        if (error)
            *error = QStringLiteral("the password is empty");
        return false;
    }
    // Hashing is slow on purpose, so it is done before the transaction opens.
    const QByteArray hash = hashPassword(password, m_cost);
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("the password could not be hashed");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Deleting and inserting covers both a first password and a change. The transaction keeps the
    // old hash if the insert fails; otherwise the worker would be left without an account.
    db.transaction();
    const bool ok =
        exec(QStringLiteral("DELETE FROM CENTRE_ACCOUNT WHERE WORKNO = ?"), {int(workNo)}, error) &&
        exec(QStringLiteral("INSERT INTO CENTRE_ACCOUNT (WORKNO, PWHASH) VALUES (?, ?)"),
             {int(workNo), QString::fromLatin1(hash)}, error);
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit() || fail(error, db.lastError().text());
}

bool CentreAccounts::checkPassword(quint16 workNo, const QString& password) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT PWHASH FROM CENTRE_ACCOUNT WHERE WORKNO = ?"));
    q.bindValue(0, int(workNo));
    // A worker without an account and a failed query both pass an empty hash on to
    // verifyPassword().
    const QByteArray stored = q.exec() && q.next() ? q.value(0).toString().toLatin1() : QByteArray();
    return verifyPassword(password, stored);
}

// One hash for all: hashing a thousand supervisors one by one would take minutes at first start.
int CentreAccounts::seedPasswords(const QString& password, QString* error)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM CENTRE_ACCOUNT")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    // Passwords are seeded only while there is no account at all, so existing ones are never
    // overwritten. The result is 0 when nothing was to be done, -1 on an error and otherwise the
    // number of accounts created.
    if (q.value(0).toInt() > 0 || password.isEmpty())
        return 0;
    const QString hash = QString::fromLatin1(hashPassword(password, m_cost));
    const QList<quint16> workers = supervisors();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // WORKNO is the primary key, so this relies on supervisors() listing nobody twice. After a
    // rollback the table is still empty, and a later call can try again.
    db.transaction();
    for (quint16 w : workers) {
        if (!exec(QStringLiteral("INSERT INTO CENTRE_ACCOUNT (WORKNO, PWHASH) VALUES (?, ?)"), {int(w), hash},
                  error)) {
            db.rollback();
            return -1;
        }
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return -1;
    }
    return int(workers.size());
}

} // namespace sim
