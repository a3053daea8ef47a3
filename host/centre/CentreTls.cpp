/*
 * Makes and loads the centre's TLS identity, and lets a desktop decide whether to accept the
 * certificate it is offered. On the centre, loadOrMakeIdentity creates the PEM files through
 * OpenSSL when both are absent, then reads them back through Qt, and serverConfiguration takes the
 * result. On the desktop, CentreTrust::load must run before clientConfiguration, because it fills
 * the CA list that goes into the configuration; judge then turns the offered certificate and the
 * handshake errors into a verdict. Its pinning branch rests on PinStore, which reopens its file on
 * each call and keeps only the path in memory.
 */
#include "host/centre/CentreTls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace host::centre {

namespace {

constexpr long kValidDays = 3650;

// Lets unique_ptr free an OpenSSL object through the function named in its type, so early returns
// in makeIdentity release the key, certificate and BIOs made so far.
template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Needs a memory BIO. The pointer it hands out belongs to the BIO, so the bytes are copied and
// outlive it.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// The value is in OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. The certificate is passed as both issuer and subject because it signs itself.
bool addExtension(X509* cert, int nid, const QByteArray& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not it was added.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// The names desktops may reach the centre by: this machine and loopback. A centre reached by
// another name is trusted through its pin, or given a certificate of its own.
QByteArray subjectAltNames()
{
    QByteArray names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    const QByteArray host = QSysInfo::machineHostName().toLatin1();
    if (!host.isEmpty() && !host.contains(',') && host != "localhost")
        names += ",DNS:" + host;
    return names;
}

// A P-256 key and a self-signed certificate for it, both in PEM.
bool makeIdentity(QByteArray& keyPem, QByteArray& certPem)
{
    Key key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    if (!key || !cert)
        return false;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    serial[0] &= 0x7F; // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    // The number is written into the certificate's own serial field, so bn can be freed straight
    // after; BN_free accepts null.
    const bool serialSet = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // The first step that fails stops the chain. Version 2 means X.509 v3, counted from zero,
    // which extensions need. Validity begins an hour ago, so a peer whose clock is slightly behind
    // still accepts it, and ends 3650 * 24 * 3600 = 315,360,000 seconds from now, which fits a
    // 32-bit long. Signing comes last because the signature covers the fields set before it.
    if (!serialSet || X509_set_version(cert.get(), 2) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600) ||
        X509_set_pubkey(cert.get(), key.get()) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("monvista-centre"), -1, -1,
                                   0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 ||
        !addExtension(cert.get(), NID_subject_alt_name, subjectAltNames()) ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return false;
    Bio keyBio(BIO_new(BIO_s_mem()));
    Bio certBio(BIO_new(BIO_s_mem()));
    if (!keyBio || !certBio ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certBio.get(), cert.get()) != 1)
        return false;
    keyPem = bioBytes(keyBio.get());
    certPem = bioBytes(certBio.get());
    return true;
}

// Written under a temporary name and renamed, the key readable by its owner only from the start.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
               QString* error)
{
    // Only commit replaces the file at path. After an earlier failure the old file stays as it was
    // and QSaveFile drops the temporary one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool readFile(const QString& path, QByteArray& out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    out = file.readAll();
    return true;
}

} // namespace

QString keyFileName()
{
    return QStringLiteral("centre-key.pem");
}

QString certificateFileName()
{
    return QStringLiteral("centre-cert.pem");
}

bool loadOrMakeIdentity(const QString& folder, CentreIdentity& out, QString* error)
{
    const QDir dir(folder);
    const QString keyPath = dir.filePath(keyFileName());
    const QString certPath = dir.filePath(certificateFileName());
    // With just one of the two present nothing is made or overwritten, and the read further down
    // fails naming the missing file.
    if (!QFile::exists(keyPath) && !QFile::exists(certPath)) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
        QByteArray keyPem, certPem;
        if (!makeIdentity(keyPem, certPem)) {
            *error = QStringLiteral("could not make the centre's key and certificate");
            return false;
        }
        if (!writeFile(keyPath, keyPem, kOwnerOnly, error) ||
            !writeFile(certPath, certPem, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther,
                       error))
            return false;
    }
    // Applies to a key just written as well as to one put there by hand, and comes before its
    // contents are read. With mode 0640 the group's read bit alone is enough to refuse.
    if (QFileInfo(keyPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        *error =
            QStringLiteral("%1 may be read by others; make it the owner's only (chmod 600)").arg(keyPath);
        return false;
    }
    QByteArray keyPem, certPem;
    if (!readFile(keyPath, keyPem, error) || !readFile(certPath, certPem, error))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    // QSslKey must be told the algorithm: elliptic curve is what makeIdentity produces, RSA covers
    // a pair supplied from elsewhere.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("%1 or %2 holds no usable key or certificate").arg(keyPath, certPath);
        return false;
    }
    // Set only once both files have parsed, so a failed call leaves out untouched. The first
    // certificate in the file is the one taken, so the centre's own must come first.
    out.certificate = chain.first();
    out.key = key;
    return true;
}

QSslConfiguration serverConfiguration(const CentreIdentity& identity)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(identity.certificate);
    c.setPrivateKey(identity.key);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate; in the handshake only the centre proves who it is.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

// The 32 digest bytes become 64 digits. judge compares them as plain text, so a pin typed in upper
// case would not match.
QString fingerprint(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

// Returns the first line of exactly two space-separated parts whose first is the centre; other
// lines are skipped, so the centre's name must contain no space. With no file yet there is no pin,
// which judge takes as a first connection.
std::optional<QString> PinStore::pinned(const QString& centre) const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine(4096).trimmed().split(' ');
        if (parts.size() == 2 && QString::fromUtf8(parts[0]) == centre)
            return QString::fromLatin1(parts[1]);
    }
    return std::nullopt;
}

// Rewrites the whole file: other centres' lines are kept, blank ones and this centre's old ones
// dropped, and the new line goes last. From "a:1 11" and "b:2 22", pinning a:1 to 33 leaves "b:2
// 22" then "a:1 33".
bool PinStore::pin(const QString& centre, const QString& hex, QString* error) const
{
    QByteArray kept;
    QFile old(m_file);
    if (old.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!old.atEnd()) {
            const QByteArray line = old.readLine(4096).trimmed();
            if (!line.isEmpty() && QString::fromUtf8(line.split(' ').value(0)) != centre)
                kept += line + '\n';
        }
    }
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    return writeFile(m_file, kept + centre.toUtf8() + ' ' + hex.toLatin1() + '\n', kOwnerOnly, error);
}

CentreTrust::CentreTrust(QString pinFile, QString caFile)
    : m_pins(std::move(pinFile)), m_caFile(std::move(caFile))
{
}

bool CentreTrust::load(QString* error)
{
    // In pinning mode there is nothing to read, and m_ca stays empty.
    if (m_caFile.isEmpty())
        return true;
    QByteArray pem;
    if (!readFile(m_caFile, pem, error))
        return false;
    m_ca = QSslCertificate::fromData(pem, QSsl::Pem);
    if (m_ca.isEmpty()) {
        *error = QStringLiteral("%1 holds no certificate").arg(m_caFile);
        return false;
    }
    return true;
}

QSslConfiguration CentreTrust::clientConfiguration() const
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Makes the handshake check the certificate and report what fails; those errors are what judge
    // expects.
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Pinning trusts no authority at all: only the one certificate.
    c.setCaCertificates(m_ca);
    return c;
}

// Although const, this may write the pin file. With a CA file the pins are neither read nor
// written and the handshake errors decide. Without one the errors are not consulted, since an
// empty CA list cannot vouch for a self-signed certificate, and the fingerprint decides.
TrustVerdict CentreTrust::judge(const QString& centre, const QSslCertificate& offered,
                                const QList<QSslError>& errors) const
{
    const QString hex = fingerprint(offered);
    if (offered.isNull())
        return {TrustVerdict::Untrusted, QStringLiteral("the centre offered no certificate")};
    if (usesCa()) {
        if (errors.isEmpty())
            return {TrustVerdict::Trusted,
                    QStringLiteral("certificate sha256 %1 verified by %2").arg(hex, m_caFile)};
        QStringList reasons;
        for (const QSslError& e : errors)
            reasons.append(e.errorString());
        return {TrustVerdict::Untrusted,
                QStringLiteral("the centre's certificate (sha256 %1) is not trusted by %2: %3")
                    .arg(hex, m_caFile, reasons.join(QStringLiteral("; ")))};
    }
    const std::optional<QString> pinned = m_pins.pinned(centre);
    if (pinned && *pinned == hex)
        return {TrustVerdict::Trusted, QStringLiteral("certificate sha256 %1 as pinned").arg(hex)};
    // The stored pin is left alone, so a changed certificate stays refused on later connections
    // too.
    if (pinned)
        return {TrustVerdict::Changed,
                QStringLiteral("the centre's certificate has changed (pinned sha256 %1, offered sha256 %2); "
                               "refused. If the centre really has a new certificate, remove its line from %3")
                    .arg(*pinned, hex, m_pins.file())};
    QString error;
    // Without a saved pin the next connection would look like the first again, so this one is
    // refused.
    if (!m_pins.pin(centre, hex, &error))
        return {TrustVerdict::Untrusted, QStringLiteral("could not pin the centre's certificate: ") + error};
    return {TrustVerdict::PinnedNow,
            QStringLiteral("first connection: pinned the centre's certificate sha256 %1 in %2")
                .arg(hex, m_pins.file())};
}

} // namespace host::centre
