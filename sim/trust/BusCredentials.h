#pragma once

// The centre's side of the bus's sign-in. The bus runs in operator mode: its servers trust the
// centre's account, and the centre holds a signing key of that account (an ed25519 key in the
// nkey text form) with which it mints a user JWT for each desktop at sign-in (read only, for a
// limited time) and one for its own publisher. A desktop gets its JWT and its user's seed; it
// proves the key to the server by signing the server's nonce.
//
// Nkey text: base32 (RFC 4648, no padding) of a prefix byte naming the kind, the 32-byte key and
// a CRC-16 (XMODEM) of both, little-endian; a seed carries two prefix bytes (the seed mark and
// the kind). A JWT: base64url(header) "." base64url(claims) "." base64url(ed25519 signature of
// the first two parts), header {"typ":"JWT","alg":"ed25519-nkey"}.

#include "platform/bus/BusStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace sim {

enum class NKeyKind : quint8
{
    Operator = 14 << 3,
    Account = 0,
    User = 20 << 3,
};

class NKey final
{
public:
    static std::optional<NKey> generate(NKeyKind kind);
    // Null for text that is not a seed of that kind (length, alphabet, check sum, prefix).
    static std::optional<NKey> fromSeed(const QByteArray& seedText, NKeyKind kind);

    NKeyKind kind() const { return m_kind; }
    QByteArray publicKey() const; // text form
    QByteArray seed() const;      // text form: a secret
    QByteArray sign(const QByteArray& message) const;

    // The raw 32-byte public key in a public key's text form; null when it is not one of that kind.
    static std::optional<QByteArray> decodePublicKey(const QByteArray& text, NKeyKind kind);

private:
    NKey(NKeyKind kind, QByteArray seed);
    NKeyKind m_kind;
    QByteArray m_seed;      // 32 bytes
    QByteArray m_publicKey; // 32 bytes
    QByteArray m_secretKey; // libsodium's 64-byte form
};

// What a desktop (or the centre's publisher) is handed: its JWT and its seed.
struct BusUserCredentials
{
    QByteArray jwt;
    QByteArray seed;
    QByteArray publicKey;
    QDateTime expires;
};

class BusAccountSigner final
{
public:
    // The centre's account key file (scripts/bus-keys.py): line 1 the account's public key,
    // line 2 its signing key's seed. Null with the reason in *error.
    static std::optional<BusAccountSigner> fromFile(const QString& path, QString* error);
    static std::optional<BusAccountSigner> fromText(const QByteArray& accountPublicKey,
                                                    const QByteArray& signingSeed, QString* error);

    const QByteArray& accountPublicKey() const { return m_account; }
    QByteArray signingPublicKey() const { return m_signer.publicKey(); }

    // A desktop's user: reads its centre's stream, nothing else, until validFor has passed. With
    // the seed of a user minted before, a renewal for that same user (its inbox stays its own).
    std::optional<BusUserCredentials> mintReader(const platform::BusStream& stream, const QString& name,
                                                 std::chrono::seconds validFor,
                                                 const QByteArray& userSeed = {}) const;
    // The centre's own publisher: publishes its subjects and keeps its stream.
    std::optional<BusUserCredentials> mintPublisher(const platform::BusStream& stream, const QString& name,
                                                    std::chrono::seconds validFor,
                                                    const QByteArray& userSeed = {}) const;

    // The JWT of any user's claims, signed by this account's signing key (tests mint odd ones).
    QByteArray signUserJwt(const QByteArray& userPublicKey, const QString& name,
                           const platform::BusPermissions& permissions, const QJsonObject& limits,
                           const QDateTime& issued, const QDateTime& expires) const;

private:
    BusAccountSigner(QByteArray account, NKey signer);
    std::optional<BusUserCredentials> mint(const QString& name, const platform::BusStream& stream,
                                           bool publisher, std::chrono::seconds validFor,
                                           const QByteArray& userSeed) const;

    QByteArray m_account;
    NKey m_signer;
};

} // namespace sim
