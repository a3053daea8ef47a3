#pragma once

// Where the bus is and how to sign in to it: what `--bus URL,URL` and `--bus-ca FILE` give, and the
// credentials the centre hands a desktop at sign-in (a user JWT and that user's seed).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

struct BusEndpoint
{
    QStringList urls; // nearest first: the connection tries them in this order
    QString caFile;   // the bus CA that signed the nodes' certificates

    // Null with the reason in *error: every URL nats://HOST:PORT or tls://HOST:PORT, a CA file that
    // can be read. TLS is always on; there is no plain bus.
    static std::optional<BusEndpoint> parse(const QString& urlList, const QString& caFile, QString* error);
};

struct BusCredentials
{
    QByteArray jwt;
    QByteArray seed; // a secret: never logged

    bool isEmpty() const { return jwt.isEmpty() || seed.isEmpty(); }
    // The user's public key, read from the JWT's subject (empty if the JWT cannot be read). The
    // server checks the JWT; this only names the user's own inbox.
    QString userPublicKey() const;
};

enum class BusFrameKind
{
    Keyframe,
    Frame,
};

} // namespace platform
