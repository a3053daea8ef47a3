#include "sim/centre/SimCentreService.h"

#include "host/centre/CentreTls.h"
#include "platform/multicast/FeedKey.h"
#include "sim/db/SimDatabase.h"

#include <QFileInfo>

namespace sim {

namespace {

// Desktops elsewhere reach a SQLite file only by its full name.
QString absoluteDbUrl(const QString& url)
{
    const DbUrl parsed = parseDbUrl(url);
    if (parsed.isPostgres() || !parsed.isValid())
        return url;
    return QStringLiteral("sqlite:") + QFileInfo(parsed.database).absoluteFilePath();
}

} // namespace

SimCentreService::SimCentreService(SimCentreServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    SimCallCentreOptions& c = m_options.centre;
    if (c.backend.dbUrl.isEmpty())
        c.backend.dbUrl = defaultDbUrl(c.backend.programDir);
    c.backend.dbUrl = absoluteDbUrl(c.backend.dbUrl);
    c.backend.raiseHostEvents = false; // each desktop hears its own events through its session
    c.feedsFromParameters = m_options.feedsFromParameters;
    // Other centres on this machine share the groups: its datagrams carry a key of this run.
    if (c.feedsFromParameters && c.feedKey == 0)
        c.feedKey = platform::newFeedKey();
}

SimCentreService::~SimCentreService()
{
    m_server.reset(); // the sessions sign out while the centre is there
    m_centre.reset();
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
    CentreServerOptions server;
    server.addresses.dbUrl = c.backend.dbUrl;
    server.addresses.ctiHost = c.interfaceAddress.toString();
    server.addresses.ctiPort = m_centre->ctiPort();
    server.addresses.ctiUser = c.ctiUser;
    server.addresses.ctiPassword = c.ctiPassword;
    server.viewerPassword = viewerPasswordOf(c.backend.config);
    server.programDir = c.backend.programDir;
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
    m_server = std::make_unique<CentreServer>(m_centre->backend(), server);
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
