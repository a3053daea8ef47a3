/*
 * Runs a complete simulated call centre in one process and serves it to many desktops from one
 * address. The constructor only settles options; start() brings up the centre, then the trust
 * (accounts, throttle, tokens, SQL workers), the bus access, the TLS identity and the session
 * server, and last the bus publisher, because each stage uses what the earlier ones made. The
 * first failure leaves its reason in the error text and ends the start. The database is reached
 * two ways: as owner for the accounts, and through a narrower viewer connection for the desktops'
 * own SQL. With a bus, frames go from the server's push to the publisher, and a timer renews the
 * publisher's credentials.
 */
#include "sim/centre/SimCentreService.h"

#include "host/centre/CentreTls.h"
#include "platform/multicast/FeedKey.h"
#include "sim/db/SimDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace sim {

namespace {

// Desktops elsewhere reach a SQLite file only by its full name.
QString absoluteDbUrl(const QString& url)
{
    // PostgreSQL and invalid URLs pass through unchanged. A relative SQLite path is resolved
    // against the working directory: with /srv/demo as that directory, the file centre.db gives
    // sqlite:/srv/demo/centre.db.
    const DbUrl parsed = parseDbUrl(url);
    if (parsed.isPostgres() || !parsed.isValid())
        return url;
    return QStringLiteral("sqlite:") + QFileInfo(parsed.database).absoluteFilePath();
}

// A role name cannot be bound as a query parameter, so it is quoted into the statement text. Inner
// quotes are doubled: view"er becomes "view""er".
QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool SimCentreService::openViewerConnection(const QString& url, const QString& name, QString* error)
{
    const DbUrl parsed = parseDbUrl(url);
    if (parsed.isPostgres())
        return openDatabase(parsed, name, error);
    if (!parsed.isValid()) {
        *error = QStringLiteral("unknown database location for the viewers");
        return false;
    }
    // addDatabase registers the name even when the open below fails, so after a false return the
    // caller still has a connection name to remove. The connection belongs to the thread that runs
    // this.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(parsed.database);
    // With this flag SQLite itself refuses writes, whatever the statement says, and does not
    // create a missing file. The timeout lets a reader wait up to five seconds on a lock before it
    // gets an error.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    *error = parsed.displayText() + QStringLiteral(": ") + db.lastError().text();
    return false;
}

bool SimCentreService::openOwnerConnection(const QString& dbUrl, const QString& connectionName,
                                           QString* error)
{
    return openDatabase(parseDbUrl(dbUrl), connectionName, error);
}

SimCentreService::SimCentreService(SimCentreServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    // A reference into m_options, so the changes below are what start() later hands to the centre.
    SimCallCentreOptions& c = m_options.centre;
    if (c.backend.dbUrl.isEmpty())
        c.backend.dbUrl = defaultDbUrl(c.backend.programDir);
    // Comes after the default is filled in, so a default location is made absolute as well.
    c.backend.dbUrl = absoluteDbUrl(c.backend.dbUrl);
    c.backend.raiseHostEvents = false; // each desktop hears its own events through its session
    c.stepThread = true;               // stepping never holds up the desktops' sessions
    c.feedsFromParameters = m_options.feedsFromParameters;
    // Other centres on this machine share the groups: its datagrams carry a key of this run.
    if (c.feedsFromParameters && c.feedKey == 0)
        c.feedKey = platform::newFeedKey();
}

SimCentreService::~SimCentreService()
{
    // The order is spelled out because the members' own destruction, the reverse of their
    // declaration, would take the publisher before the server. The timer stops first, since its
    // renewal uses the publisher.
    m_busRenewal.stop();
    m_server.reset(); // the sessions sign out while the centre is there; no frame is made after it
    m_bus.reset();
    m_trust.reset(); // the SQL workers stop here
    m_centre.reset();
}

namespace {

// On PostgreSQL the viewer role may read the products' tables and nothing else: never the
// centre's accounts.
bool grantViewerRole(const QString& accountsConnection, const QString& ownerUrl, const QString& viewerUrl,
                     QString* error)
{
    // There is nothing to grant on SQLite, where the read-only open does the limiting, or when
    // viewer and owner are the same PostgreSQL user: revoking below would then hit the owner's own
    // rights.
    const DbUrl viewer = parseDbUrl(viewerUrl);
    const DbUrl owner = parseDbUrl(ownerUrl);
    if (!viewer.isPostgres() || !owner.isPostgres() || viewer.user == owner.user)
        return true;
    // Uses the accounts' connection because that one is logged in as the owner. The false keeps Qt
    // from trying to open it here; it must be open already.
    QSqlQuery q(QSqlDatabase::database(accountsConnection, false));
    const QString role = quotedIdentifier(viewer.user);
    for (const QString& table : schemaTables()) {
        if (!q.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, role))) {
            *error =
                QStringLiteral("could not let the viewer role read %1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    // In PostgreSQL every role also has what PUBLIC has, so revoking from the viewer alone could
    // leave the tables readable through PUBLIC.
    for (const char* table : {"CENTRE_ACCOUNT", "CENTRE_ROLERIGHT"}) {
        if (!q.exec(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2").arg(QLatin1String(table), role))) {
            *error =
                QStringLiteral("could not keep the viewer role from the accounts: ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<CentreTrust> SimCentreService::makeTrust(const TrustSettings& settings, QString* error)
{
    // Qt's connection names are shared by the whole process, and adding one twice replaces the
    // first. The counter gives each trust its own: centre-accounts-0, then centre-accounts-1.
    static std::atomic<int> serial{0};
    auto trust = std::make_shared<CentreTrust>();
    const QString connection = QStringLiteral("centre-accounts-%1").arg(serial.fetch_add(1));
    if (!openOwnerConnection(settings.ownerDbUrl, connection, error)) {
        QSqlDatabase::removeDatabase(connection);
        return nullptr;
    }
    trust->accountsConnection = connection;
    trust->accounts =
        std::make_shared<CentreAccounts>(connection, settings.configuredSupervisor, settings.hashCost);
    trust->throttle = std::make_shared<SignInThrottle>(settings.signIn);
    trust->tokens = std::make_shared<CtiTokens>();
    trust->logFile = settings.logFile;
    QString why;
    // The accounts are prepared before any password is seeded. An empty demo password skips the
    // seeding, and a negative result is the failure; zero is not.
    if (!trust->accounts->prepare(&why) ||
        (!settings.demoPassword.isEmpty() &&
         trust->accounts->seedPasswords(settings.demoPassword, &why) < 0)) {
        *error = QStringLiteral("centre accounts: ") + why;
        return nullptr;
    }
    const QString viewerUrl = settings.viewerDbUrl.isEmpty() ? settings.ownerDbUrl : settings.viewerDbUrl;
    // Runs before the SQL workers start, so the viewer role has its table rights by the time the
    // first statement arrives.
    if (!grantViewerRole(connection, settings.ownerDbUrl, viewerUrl, error))
        return nullptr;
    // The workers get a way to open connections, not a connection, because a Qt database
    // connection may be used only in the thread that made it. The URL is captured by value since
    // the function outlives this call.
    auto sql = std::make_shared<SqlWorkers>(
        [viewerUrl](const QString& name, QString* e) { return openViewerConnection(viewerUrl, name, e); },
        settings.sql);
    if (!sql->start(&why)) {
        *error = QStringLiteral("pass-through SQL: ") + why;
        return nullptr;
    }
    // Set only after the workers have started, so a trust that is returned always has running
    // ones.
    trust->sql = std::move(sql);
    return trust;
}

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
    TrustSettings trust;
    trust.ownerDbUrl = c.backend.dbUrl;
    trust.viewerDbUrl = m_options.viewerDbUrl;
    trust.configuredSupervisor = c.backend.config.supervisorWorkNo;
    trust.hashCost = m_options.hashCost;
    trust.demoPassword = m_options.demoPassword;
    trust.signIn = m_options.signIn;
    trust.sql = m_options.sql;
    trust.logFile = m_options.logFile;
    m_trust = makeTrust(trust, &m_error);
    if (!m_trust)
        return false;
    if (!m_options.busUrls.isEmpty()) {
        QString why;
        const auto endpoint = platform::BusEndpoint::parse(m_options.busUrls, m_options.busCaFile, &why);
        // The key file is read only once the endpoint has parsed, so why holds the first reason.
        // If both succeed why stays empty, and the message below falls back to the rule for centre
        // ids.
        auto signer = endpoint ? BusAccountSigner::fromFile(m_options.busKeyFile, &why) : std::nullopt;
        if (!endpoint || !signer || !platform::BusStream::validCentreId(m_options.centreId)) {
            m_error = QStringLiteral("the bus: ") +
                      (why.isEmpty() ? QStringLiteral("a centre id is 1 to 32 of A-Z a-z 0-9 _ -") : why);
            return false;
        }
        auto access = std::make_shared<CentreBus>();
        access->urls = endpoint->urls;
        access->centreId = m_options.centreId;
        access->signer = std::make_shared<const BusAccountSigner>(std::move(*signer));
        access->readerLifetime = m_options.busReaderLifetime;
        m_busAccess = access;
        m_busEndpoint = *endpoint;
        // Set before the server is built, so the first session already finds the bus in its trust.
        // A bus that is configured but unusable fails the whole start; there is no fallback to the
        // links.
        m_trust->bus = m_busAccess;
    }
    // The switch gets the same token store that the sessions reach through the trust, not a copy.
    // A centre without a CTI switch skips this.
    if (SimCtiSwitch* cti = m_centre->cti())
        cti->setDeskTokens(m_trust->tokens);
    CentreServerOptions server;
    server.addresses.ctiHost = c.interfaceAddress.toString();
    server.addresses.ctiPort = m_centre->ctiPort();
    server.trust = m_trust;
    server.programDir = c.backend.programDir;
    // When plain, the TLS configuration keeps its default and the fingerprint stays empty.
    if (!m_options.plain) {
        const QString folder = m_options.identityDir.isEmpty() ? c.backend.programDir : m_options.identityDir;
        if (folder.isEmpty()) {
            m_error = QStringLiteral("the centre's TLS key needs a program folder");
            return false;
        }
        host::centre::CentreIdentity identity;
        if (!host::centre::loadOrMakeIdentity(folder, identity, &m_error))
            return false;
        server.tls = host::centre::serverConfiguration(identity);
        m_fingerprint = host::centre::fingerprint(identity.certificate);
    }
    server.maxConnections = m_options.maxConnections;
    server.maxPerAddress = m_options.maxPerAddress;
    server.idleTimeoutMs = m_options.idleTimeoutMs;
    server.maxAnswerBytes = m_options.maxAnswerBytes;
    server.signInTimeoutMs = m_options.signInTimeoutMs;
    server.stallTimeoutMs = m_options.stallTimeoutMs;
    server.maxUnreadBytes = m_options.maxUnreadBytes;
    // On a bus the stream keeps the last keyframe and the frames after it: one every two minutes
    // bounds what a late reader catches up on.
    server.push.keyframeEverySteps = m_options.busUrls.isEmpty() ? 0 : 480;
    m_server = std::make_unique<CentreServer>(m_centre->backend(), server);
    if (!m_server->listen(m_options.listenAddress, m_options.listenPort)) {
        m_error = QStringLiteral("centre service on %1:%2: %3")
                      .arg(m_options.listenAddress.toString())
                      .arg(m_options.listenPort)
                      .arg(m_server->errorText());
        return false;
    }
    // The publisher comes last because startBus() connects to the server's push, which exists only
    // from here on.
    return !m_busAccess || startBus();
}

// Every frame the centre makes goes to the bus once, whoever is subscribed over a link.
bool SimCentreService::startBus()
{
    const platform::BusStream stream(m_busAccess->centreId);
    const auto user =
        m_busAccess->signer->mintPublisher(stream, QStringLiteral("monvista-centre"), std::chrono::hours(12));
    if (!user) {
        m_error = QStringLiteral("the bus: could not mint the centre's publishing user");
        return false;
    }
    // Kept so that renewals can be minted for this same user.
    m_busSeed = user->seed;
    platform::BusPublisher::Options o;
    o.endpoint = m_busEndpoint;
    o.credentials = {user->jwt, user->seed};
    o.centreId = m_busAccess->centreId;
    CentrePush* push = &m_server->push();
    // Asked for on the publisher's thread; the push takes it at its next step.
    m_bus = std::make_unique<platform::BusPublisher>(o, [push] { push->requestKeyframe(); });
    // The handler holds a bare pointer to the publisher, so m_bus must not be replaced while the
    // server's push can still emit frames.
    connect(push, &CentrePush::published, this,
            [bus = m_bus.get()](quint64 seq, qint64, const QByteArray& frame, bool keyframe) {
                if (keyframe)
                    bus->publishKeyframe(seq, frame);
                else
                    bus->publishFrame(seq, frame);
            });
    push->setAlwaysOn(true);
    m_bus->start();
    connect(&m_busRenewal, &QTimer::timeout, this, &SimCentreService::renewBusPublisher);
    // Renewing every six hours against a twelve-hour lifetime replaces the credentials when half
    // their time is left. Lengthen one only with the other in mind.
    m_busRenewal.start(int(std::chrono::milliseconds(std::chrono::hours(6)).count()));
    return true;
}

void SimCentreService::renewBusPublisher()
{
    // Passing the stored seed renews the existing user. If minting fails, the publisher keeps its
    // present credentials until the timer fires again.
    if (const auto user = m_busAccess->signer->mintPublisher(platform::BusStream(m_busAccess->centreId),
                                                             QStringLiteral("monvista-centre"),
                                                             std::chrono::hours(12), m_busSeed))
        m_bus->setCredentials({user->jwt, user->seed});
}

} // namespace sim
