/*
 * Turns the wallboard's command-line options into a running HTTPS server. The options are added to
 * the parser first, then read() checks the address after parsing, and startWallboard() comes last
 * because it takes its backend and sign-in data from the centre service. The TLS configuration is
 * settled before the server is made, so a bad certificate stops the start early. Failures travel
 * back as text in *error, with false or null as the result.
 */
#include "apps/monvista-centre/WallboardStart.h"

#include "host/centre/CentreTls.h"
#include "platform/core/LogFile.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace centre {

namespace {

QByteArray readAll(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return {};
    }
    // Takes at most 1,048,576 bytes. Unlike a failed open, a failed read or an empty file leaves
    // *error as it was, which is why the caller has a text of its own.
    return f.read(1 << 20);
}

} // namespace

bool wallboardTls(const QString& certFile, const QString& keyFile, const QString& programDir,
                  QSslConfiguration& out, QString* error)
{
    const QString &cert = certFile, &key = keyFile;
    // True when exactly one of the two is given; both or neither pass.
    if (cert.isEmpty() != key.isEmpty()) {
        *error = QStringLiteral("--web-cert and --web-key go together");
        return false;
    }
    if (cert.isEmpty()) {
        // The centre's own identity, the one its desktops pin: one certificate for the centre.
        host::centre::CentreIdentity identity;
        if (!host::centre::loadOrMakeIdentity(programDir, identity, error))
            return false;
        out = host::centre::serverConfiguration(identity);
        // For the server side this means that a browser is not asked for a certificate of its own.
        out.setPeerVerifyMode(QSslSocket::VerifyNone);
        return true;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readAll(cert, error), QSsl::Pem);
    const QByteArray keyBytes = readAll(key, error);
    // QSslKey must be told the algorithm and is null when the key is of another kind, so EC is
    // tried first and then RSA on the same bytes.
    QSslKey privateKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (privateKey.isNull())
        privateKey = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || privateKey.isNull()) {
        // A file that would not open has already left its reason here; a file that opened but held
        // no usable PEM has not.
        if (error->isEmpty())
            *error = QStringLiteral("the wallboard's certificate or key cannot be read");
        return false;
    }
    out = QSslConfiguration::defaultConfiguration();
    // The PEM file may hold intermediate certificates too; the server's own must come first.
    out.setLocalCertificateChain(chain);
    out.setPrivateKey(privateKey);
    out.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

WallboardCommandLine::WallboardCommandLine(host::HostOptionParser& parser)
    : m_web(QStringLiteral("web"),
            QStringLiteral("Serve the wallboard page over HTTPS there (a port alone: on 127.0.0.1; port 0: "
                           "any free port)"),
            QStringLiteral("ADDR:PORT")),
      m_cert(QStringLiteral("web-cert"),
             QStringLiteral(
                 "The page's certificate (PEM); default: a self-signed one made in the program folder"),
             QStringLiteral("FILE")),
      m_key(QStringLiteral("web-key"), QStringLiteral("The key of --web-cert (PEM)"), QStringLiteral("FILE"))
{
    parser.addOption(m_web);
    parser.addOption(m_cert);
    parser.addOption(m_key);
}

bool WallboardCommandLine::read(const QCommandLineParser& parser, WallboardSettings& out,
                                QString* error) const
{
    out.certFile = parser.value(m_cert);
    out.keyFile = parser.value(m_key);
    // Without --web the certificate options are still copied, but the address is neither parsed
    // nor checked.
    out.wanted = parser.isSet(m_web);
    if (!out.wanted)
        return true;
    QString where = parser.value(m_web);
    if (!where.contains(u':')) // a port alone: on this machine only
        where = QStringLiteral("127.0.0.1:") + where;
    QString why;
    if (!host::parseHostPort(where, true, out.where, &why)) {
        *error = QStringLiteral("--web: ") + why;
        return false;
    }
    // QHostAddress reads numeric addresses and looks nothing up, so "localhost" is refused here.
    if (QHostAddress(out.where.host).isNull()) {
        *error = QStringLiteral("--web takes a local address, not a name");
        return false;
    }
    return true;
}

std::unique_ptr<sim::WallboardServer> startWallboard(sim::SimCentreService& service,
                                                     const WallboardSettings& web, const QString& programDir,
                                                     const QString& logFile, QString* error)
{
    sim::WallboardOptions o;
    if (!wallboardTls(web.certFile, web.keyFile, programDir, o.ssl, error))
        return nullptr;
    o.address = QHostAddress(web.where.host);
    o.port = web.where.port;
    o.settingsPath = QDir(programDir).filePath(QStringLiteral("CFG/WallboardSettings.json"));
    // The path is captured by value because the callback can run after this function has returned.
    o.log = [logFile](const QString& line) {
        platform::appendLogLine(logFile, QStringLiteral("wallboard: ") + line);
    };
    auto backend = service.backend();
    // The accounts and the throttle are the page's only way to the centre's sign-in.
    // The page's tries count with the desktops' in the one throttle of the centre.
    const std::shared_ptr<sim::CentreTrust> trust = service.trust();
    // The supervisor check comes first, so the password of a worker who may not supervise is not
    // even compared. The lambda shares ownership of the trust object, which keeps the accounts
    // alive as long as the sign-in can be called.
    auto accounts = std::make_shared<sim::StaffRoleAccounts>(
        backend, [trust](quint16 workNo, const QString& password) {
            return trust->accounts->maySupervise(workNo) && trust->accounts->checkPassword(workNo, password);
        });
    auto throttle = std::make_shared<sim::CentreThrottle>(trust->throttle);
    auto server = std::make_unique<sim::WallboardServer>(backend, accounts, throttle, o, programDir);
    if (!server->start(error))
        return nullptr;
    return server;
}

} // namespace centre
