#include "apps/monvista-centre/WallboardStart.h"

#include "platform/core/LogFile.h"
#include "sim/db/SimDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
    return f.read(1 << 20);
}

bool makeSelfSigned(const QString& cert, const QString& key, QString* error)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=monvista-centre wallboard"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make the wallboard's certificate: %1")
                     .arg(QString::fromLocal8Bit(openssl.readAllStandardError()).trimmed());
        QFile::remove(key);
        QFile::remove(cert);
        return false;
    }
    return QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

bool wallboardTls(const QString& certFile, const QString& keyFile, const QString& programDir,
                  QSslConfiguration& out, QString* error)
{
    QString cert = certFile, key = keyFile;
    if (cert.isEmpty() != key.isEmpty()) {
        *error = QStringLiteral("--web-cert and --web-key go together");
        return false;
    }
    if (cert.isEmpty()) {
        cert = QDir(programDir).filePath(QStringLiteral("wallboard-cert.pem"));
        key = QDir(programDir).filePath(QStringLiteral("wallboard-key.pem"));
        if ((!QFile::exists(cert) || !QFile::exists(key)) && !makeSelfSigned(cert, key, error))
            return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readAll(cert, error), QSsl::Pem);
    const QByteArray keyBytes = readAll(key, error);
    QSslKey privateKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (privateKey.isNull())
        privateKey = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || privateKey.isNull()) {
        if (error->isEmpty())
            *error = QStringLiteral("the wallboard's certificate or key cannot be read");
        return false;
    }
    out = QSslConfiguration::defaultConfiguration();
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
    o.log = [logFile](const QString& line) {
        platform::appendLogLine(logFile, QStringLiteral("wallboard: ") + line);
    };
    auto backend = service.backend();
    // The accounts and the throttle are the page's only way to the centre's sign-in.
    auto accounts = std::make_shared<sim::ViewerPasswordAccounts>(
        backend, sim::viewerPasswordOf(service.centre().options().backend.config));
    auto throttle = std::make_shared<sim::BackoffThrottle>();
    auto server = std::make_unique<sim::WallboardServer>(backend, accounts, throttle, o, programDir);
    if (!server->start(error))
        return nullptr;
    return server;
}

} // namespace centre
