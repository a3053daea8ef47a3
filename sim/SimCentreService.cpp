/*
 * Brings up a complete call centre for desktops that may run on other hosts, and takes it down
 * again. The constructor settles the database location; start() then runs the centre, builds what
 * sessions need to sign in and run SQL, and last opens the port they connect to. Accounts and
 * grants go through one owner connection, while pass-through SQL gets connections of its own from
 * openViewer. A step that fails leaves its text in m_error and returns false, and what already
 * runs stays up until the destructor takes it down in reverse order.
 */
#include "sim/SimCentreService.h"

#include "sim/SimDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace sim {

namespace {

// Desktops elsewhere reach a SQLite file only by its full name.
QString absoluteDbUrl(const QString& url)
{
    const DbUrl parsed = parseDbUrl(url);
    if (parsed.isPostgres() || !parsed.isValid())
        return url;
    // A relative path is resolved against the working directory of this process: data/sim.db under
    // /srv becomes sqlite:/srv/data/sim.db.
    return QStringLiteral("sqlite:") + QFileInfo(parsed.database).absoluteFilePath();
}

// The viewer role's connection: PostgreSQL through its own account, SQLite as a read-only file.
bool openViewer(const QString& url, const QString& name, QString* error)
{
    const DbUrl parsed = parseDbUrl(url);
    if (parsed.isPostgres())
        return openDatabase(parsed, name, error);
    if (!parsed.isValid()) {
        *error = QStringLiteral("unknown database location for the viewers");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(parsed.database);
    // A read-only open does not create a missing file, so a wrong path fails here instead of
    // yielding an empty database. The timeout lets a query wait up to 5 seconds for a lock held by
    // a writer.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    *error = parsed.displayText() + QStringLiteral(": ") + db.lastError().text();
    return false;
}

// Identifiers cannot be bound as query parameters, so the name is quoted and its inner quotes
// doubled: desk"a becomes "desk""a".
QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool SimCentreService::openOwnerConnection(const QString& dbUrl, const QString& connectionName,
                                           QString* error)
{
    return openDatabase(parseDbUrl(dbUrl), connectionName, error);
}

SimCentreService::SimCentreService(SimCentreServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    SimCallCentreOptions& c = m_options.centre;
    // The default has to be filled in before the path is made absolute, and both before start()
    // copies these options into the centre, so that the accounts and the viewers' fallback use the
    // same location.
    if (c.backend.dbUrl.isEmpty())
        c.backend.dbUrl = defaultDbUrl(c.backend.programDir);
    c.backend.dbUrl = absoluteDbUrl(c.backend.dbUrl);
    c.backend.raiseHostEvents = false; // each desktop hears its own events through its session
    c.feedsFromParameters = m_options.feedsFromParameters;
}

SimCentreService::~SimCentreService()
{
    m_server.reset(); // the sessions sign out while the centre is there
    m_trust.reset();  // the SQL workers stop here
    m_centre.reset();
    // The name stays empty when start() failed before startTrust() ran. The trust is released
    // first because its accounts work through this connection by name.
    if (!m_accountsConnection.isEmpty()) {
        {
            // The inner block ends the handle's life before removeDatabase, which otherwise warns
            // that the connection is still in use. Passing false keeps the lookup from opening a
            // closed connection.
            QSqlDatabase db = QSqlDatabase::database(m_accountsConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_accountsConnection);
    }
}

// Needs the started centre for its options and its CTI switch, and must finish before the server
// is given m_trust.
bool SimCentreService::startTrust()
{
    static std::atomic<int> serial{0};
    const SimCallCentreOptions& c = m_centre->options();
    // Qt replaces a connection that is added under an existing name, so the counter keeps several
    // services in one process apart: centre-accounts-0, then centre-accounts-1. The name is stored
    // before opening so that the destructor also cleans up after a failed open.
    m_accountsConnection = QStringLiteral("centre-accounts-%1").arg(serial.fetch_add(1));
    if (!openOwnerConnection(c.backend.dbUrl, m_accountsConnection, &m_error))
        return false;
    m_trust = std::make_shared<CentreTrust>();
    m_trust->accounts = std::make_shared<CentreAccounts>(
        m_accountsConnection, c.backend.config.supervisorWorkNo, m_options.hashCost);
    m_trust->throttle = std::make_shared<SignInThrottle>(m_options.signIn);
    m_trust->tokens = std::make_shared<CtiTokens>();
    m_trust->logFile = m_options.logFile;
    QString error;
    if (!m_trust->accounts->prepare(&error)) {
        m_error = QStringLiteral("centre accounts: ") + error;
        return false;
    }
    // An empty demo password skips the seeding; a negative result means it failed.
    if (!m_options.demoPassword.isEmpty() &&
        m_trust->accounts->seedPasswords(m_options.demoPassword, &error) < 0) {
        m_error = QStringLiteral("centre accounts: ") + error;
        return false;
    }
    if (!grantViewerRole())
        return false;
    const QString viewerUrl = m_options.viewerDbUrl.isEmpty() ? c.backend.dbUrl : m_options.viewerDbUrl;
    // The workers call this after startTrust() has returned, so the location is captured by value.
    auto sql = std::make_shared<SqlWorkers>(
        [viewerUrl](const QString& name, QString* why) { return openViewer(viewerUrl, name, why); },
        m_options.sql);
    if (!sql->start(&error)) {
        m_error = QStringLiteral("pass-through SQL: ") + error;
        return false;
    }
    m_trust->sql = std::move(sql);
    // Sessions and the switch share one token object, so the switch knows the tokens that sessions
    // are given. A centre without a switch skips this.
    if (SimCtiSwitch* cti = m_centre->cti())
        cti->setDeskTokens(m_trust->tokens);
    return true;
}

// On PostgreSQL the viewer role may read the products' tables and nothing else: never the
// centre's accounts.
bool SimCentreService::grantViewerRole()
{
    const DbUrl viewer = parseDbUrl(m_options.viewerDbUrl);
    const DbUrl owner = parseDbUrl(m_centre->options().backend.dbUrl);
    // There is nothing to grant unless both sides are PostgreSQL with different users. With the
    // same user, the revoke below would hit the owner's own rights.
    if (!viewer.isPostgres() || !owner.isPostgres() || viewer.user == owner.user)
        return true;
    QSqlQuery q(QSqlDatabase::database(m_accountsConnection, false));
    const QString role = quotedIdentifier(viewer.user);
    for (const QString& table : schemaTables()) {
        // The first failure ends the loop without undoing earlier grants; granting them again on
        // the next start does no harm.
        if (!q.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, role))) {
            m_error =
                QStringLiteral("could not let the viewer role read %1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    for (const char* table : {"CENTRE_ACCOUNT", "CENTRE_ROLERIGHT"}) {
        // A PostgreSQL role also holds whatever PUBLIC holds, so revoking from the role alone
        // could leave the account tables readable.
        if (!q.exec(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2").arg(QLatin1String(table), role))) {
            m_error =
                QStringLiteral("could not keep the viewer role from the accounts: ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

// The order matters: the trust needs a running centre, and the server needs both.
bool SimCentreService::start()
{
    m_centre = std::make_unique<SimCallCentre>(m_options.centre);
    if (!m_centre->start()) {
        m_error = m_centre->errorText();
        return false;
    }
    const SimCallCentreOptions& c = m_centre->options();
    // Desktops elsewhere find the queue feed at the centre's interface, not on their own host.
    if (!c.interfaceAddress.isLoopback() &&
        !m_centre->backend()->commonMultiSql(
            QStringLiteral("ORVSC_SELFSQL"),
            {{QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = ? WHERE PARAMETER_ID = 'QUEIP'"),
              {c.interfaceAddress.toString()}}},
            true)) {
        m_error = QStringLiteral("could not set the queue feed's address");
        return false;
    }
    if (!startTrust())
        return false;
    CentreServerOptions server;
    server.addresses.ctiHost = c.interfaceAddress.toString();
    // Asked of the running centre, since the port is known for certain once it has started.
    server.addresses.ctiPort = m_centre->ctiPort();
    server.trust = m_trust;
    server.programDir = c.backend.programDir;
    server.maxConnections = m_options.maxConnections;
    server.signInTimeoutMs = m_options.signInTimeoutMs;
    server.stallTimeoutMs = m_options.stallTimeoutMs;
    server.maxUnreadBytes = m_options.maxUnreadBytes;
    m_server = std::make_unique<CentreServer>(m_centre->backend(), server);
    // Listening comes last, so no desktop can connect before accounts, grants and SQL workers are
    // ready.
    if (!m_server->listen(m_options.listenAddress, m_options.listenPort)) {
        m_error = QStringLiteral("centre service on %1:%2: %3")
                      .arg(m_options.listenAddress.toString())
                      .arg(m_options.listenPort)
                      .arg(m_server->errorText());
        return false;
    }
    return true;
}

} // namespace sim
