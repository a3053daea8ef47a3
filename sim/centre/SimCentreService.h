#pragma once

// The simulated call centre as a server for many desktops: the whole centre (database, CTI
// server, notifications, break requests, queue feed) and the session service on one address.

#include "sim/centre/CentreServer.h"
#include "sim/servers/SimCallCentre.h"

#include <QHostAddress>
#include <QObject>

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
    int signInTimeoutMs = 5000;
    int stallTimeoutMs = 3000;
    qint64 maxUnreadBytes = 8 * 1024 * 1024;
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

    SimCallCentre& centre() { return *m_centre; }
    CentreServer& server() { return *m_server; }
    std::shared_ptr<SimOrvBackend> backend() const { return m_centre->backend(); }
    QHostAddress address() const { return m_server->address(); }
    quint16 port() const { return m_server->port(); }
    // SHA-256 of the certificate desktops are offered (hex); empty when plain.
    QString certificateFingerprint() const { return m_fingerprint; }

private:
    SimCentreServiceOptions m_options;
    std::unique_ptr<SimCallCentre> m_centre;
    std::unique_ptr<CentreServer> m_server;
    QString m_error;
    QString m_fingerprint;
};

} // namespace sim
