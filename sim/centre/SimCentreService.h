#pragma once

// The simulated call centre as a server for many desktops: the whole centre (database, CTI
// server, notifications, break requests, queue feed) and the session service on one address.

#include "sim/centre/CentreServer.h"
#include "sim/servers/SimCallCentre.h"

#include "platform/bus/BusPublisher.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>

#include <memory>

namespace sim {

struct SimCentreServiceOptions
{
    // The feeds take their addresses from the centre's parameters and listen on
    // centre.interfaceAddress; the CTI server asks for ctiUser and ctiPassword.
    SimCallCentreOptions centre;
    // false: only the feeds set in centre run (benchmarks run none).
    bool feedsFromParameters = true;
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 listenPort = 0;
    // TLS with the key and certificate of identityDir, else of centre.backend.programDir (made
    // there at the first start), unless plain.
    bool plain = false;
    QString identityDir;
    int maxConnections = 512;
    int maxPerAddress = 16;
    int idleTimeoutMs = 8000;
    qint64 maxAnswerBytes = 32 * 1024 * 1024;
    // The desktops' pass-through SQL runs as this read-only account (empty: the centre's own
    // SQLite file opened read-only; on PostgreSQL the centre's own URL, which is refused when it
    // is a superuser's).
    QString viewerDbUrl;
    SqlLimits sql;
    SignInLimits signIn;
    HashCost hashCost = HashCost::Interactive;
    // At first start every supervisor account gets this password (the demo); empty: none.
    QString demoPassword;
    QString logFile; // sign-ins and refusals; empty: not written
    int signInTimeoutMs = 5000;
    int stallTimeoutMs = 3000;
    qint64 maxUnreadBytes = 8 * 1024 * 1024;
    // The bus the picture is published on (empty: none, each desktop gets it over its link): its
    // nodes (nearest first), their CA, the centre's account key file and the centre's id there.
    QString busUrls;
    QString busCaFile;
    QString busKeyFile;
    QString centreId = QStringLiteral("centre");
    std::chrono::seconds busReaderLifetime{3600};
};

class SimCentreService final : public QObject
{
    Q_OBJECT

public:
    explicit SimCentreService(SimCentreServiceOptions options, QObject* parent = nullptr);
    ~SimCentreService() override;

    // false with errorText() on the first failure.
    bool start();
    QString errorText() const { return m_error; }
    // Null without a bus.
    platform::BusPublisher* busPublisher() const { return m_bus.get(); }

    SimCallCentre& centre() { return *m_centre; }
    CentreServer& server() { return *m_server; }
    CentreAccounts& accounts() { return *m_trust->accounts; }
    // What every sign-in and operation is checked against; the wallboard shares it.
    std::shared_ptr<CentreTrust> trust() const { return m_trust; }
    std::shared_ptr<SimOrvBackend> backend() const { return m_centre->backend(); }
    QHostAddress address() const { return m_server->address(); }
    quint16 port() const { return m_server->port(); }
    // SHA-256 of the certificate desktops are offered (hex); empty when plain.
    QString certificateFingerprint() const { return m_fingerprint; }

    // Opens the centre's database as its owner on the calling thread (the accounts' connection
    // and the tools that set passwords).
    static bool openOwnerConnection(const QString& dbUrl, const QString& connectionName, QString* error);
    // The viewers' connection: PostgreSQL through its own account, SQLite as a read-only file.
    static bool openViewerConnection(const QString& dbUrl, const QString& connectionName, QString* error);

    struct TrustSettings
    {
        QString ownerDbUrl;  // the seeded database
        QString viewerDbUrl; // empty: the owner's URL (refused on PostgreSQL when a superuser's)
        quint16 configuredSupervisor = 1000;
        HashCost hashCost = HashCost::Interactive;
        QString demoPassword;
        SignInLimits signIn;
        SqlLimits sql;
        QString logFile;
    };
    // Accounts (prepared, demo passwords set), throttle, tokens and running SQL workers, on the
    // calling thread; null with the reason.
    static std::shared_ptr<CentreTrust> makeTrust(const TrustSettings& settings, QString* error);

private:
    bool startBus();
    void renewBusPublisher();

    SimCentreServiceOptions m_options;
    std::shared_ptr<CentreTrust> m_trust;
    std::unique_ptr<SimCallCentre> m_centre;
    std::unique_ptr<CentreServer> m_server;
    QString m_error;
    QString m_fingerprint;
    std::shared_ptr<const CentreBus> m_busAccess;
    platform::BusEndpoint m_busEndpoint;
    std::unique_ptr<platform::BusPublisher> m_bus; // before the server: its sessions' frames stop first
    QByteArray m_busSeed;                          // the publisher's user, for its renewals
    QTimer m_busRenewal;
};

} // namespace sim
