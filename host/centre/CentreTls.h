#pragma once

// TLS on the centre link. The centre keeps a private key (owner-only) and a self-signed
// certificate in its program folder, made at its first start. A desktop trusts the centre either
// by the certificate it pinned on its first connection (kept per centre address in a pin file of
// its program folder) or by CA certificates it was given; a pinned certificate that changes is
// refused. Plain TCP only when both sides are told so.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QString>

#include <optional>

namespace host::centre {

// The centre's identity, as read from (or made in) its folder.
struct CentreIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

// File names inside the centre's program folder.
QString keyFileName();
QString certificateFileName();

// Reads the key and certificate from the folder, making both when neither is there. A key file
// that others may read is refused. False with the reason.
bool loadOrMakeIdentity(const QString& folder, CentreIdentity& out, QString* error);

// The server side's TLS configuration (TLS 1.2 or later).
QSslConfiguration serverConfiguration(const CentreIdentity& identity);

// Lower-case hex SHA-256 of the certificate's DER form, as the centre prints it.
QString fingerprint(const QSslCertificate& certificate);

// The pins of one desktop: one line "HOST:PORT HEX" per centre. Written through a temporary file.
class PinStore final
{
public:
    explicit PinStore(QString file) : m_file(std::move(file)) {}
    std::optional<QString> pinned(const QString& centre) const;
    bool pin(const QString& centre, const QString& hex, QString* error) const;
    QString file() const { return m_file; }

private:
    QString m_file;
};

// What a desktop decides about the certificate a centre offered.
struct TrustVerdict
{
    enum Kind
    {
        Trusted,   // matches the pin, or verified against the given CA certificates
        PinnedNow, // first connection to this centre: pinned
        Changed,   // differs from the pinned one: refused
        Untrusted, // fails against the given CA certificates: refused
    };
    Kind kind = Untrusted;
    QString text; // for the status line and the log
};

// The desktop's side. With CA certificates the chain and host name must verify (errors as the
// handshake reported them); else the certificate must be the pinned one, or is pinned when none is.
class CentreTrust final
{
public:
    // caFile empty: pinning in pinFile.
    CentreTrust(QString pinFile, QString caFile);
    // False with the reason when the CA file cannot be read or holds no certificate.
    bool load(QString* error);
    // The client side's TLS configuration.
    QSslConfiguration clientConfiguration() const;
    TrustVerdict judge(const QString& centre, const QSslCertificate& offered,
                       const QList<QSslError>& errors) const;
    bool usesCa() const { return !m_caFile.isEmpty(); }

private:
    PinStore m_pins;
    QString m_caFile;
    QList<QSslCertificate> m_ca;
};

} // namespace host::centre
