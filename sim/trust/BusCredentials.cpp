/*
 * Creates and reads ed25519 keys in nkey text form and uses an account's signing key to issue user
 * JWTs. Text input passes through base32Decode() and checkedBody() before a key is built from it,
 * and output takes the opposite path through withCrc() and base32Encode(). A BusAccountSigner
 * comes from fromFile() or fromText(), which refuse keys of the wrong kind. Its mint() then
 * obtains a user key, picks permissions and limits for a reader or a publisher, and has
 * signUserJwt() assemble and sign the claims.
 */
#include "sim/trust/BusCredentials.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sodium.h>

namespace sim {

namespace {

// The first base32 character shows the top five bits, and 18 is the letter S in the alphabet, so
// every seed text starts with S.
constexpr quint8 seedPrefix = 18 << 3;
constexpr char base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Works from the highest bit down, starting at 0 and without a final inversion, so empty data
// gives 0. Encoding and checking both use it and must stay in step.
quint16 crc16(const QByteArray& data)
{
    quint16 crc = 0;
    for (const char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray base32Encode(const QByteArray& data)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : data) {
        // Older bits fall off the top of the buffer, which does no harm: at most 4 unread bits are
        // carried over, so no more than 12 ever matter.
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out += base32Alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last 1 to 4 bits are filled with zeros on the right. The single byte 0x90 gives 10010
    // and then 000 filled to 00000, which is "SA".
    if (bits > 0)
        out += base32Alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::optional<QByteArray> base32Decode(const QByteArray& text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    // Only capital letters and the digits 2 to 7 are accepted; lower case, "=" or a space inside
    // the text makes the whole result null.
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    // The fewer than 8 bits left are the encoder's filling and are dropped: "SA" holds 10 bits and
    // gives back the one byte 0x90.
    return out;
}

QByteArray withCrc(QByteArray body)
{
    const quint16 crc = crc16(body);
    // Low byte first, as checkedBody() reads it back: a check sum of 0x1234 is stored as 0x34,
    // 0x12.
    body += char(crc & 0xff);
    body += char(crc >> 8);
    return body;
}

// The body of an nkey text (prefix bytes and key) when its length and check sum hold.
std::optional<QByteArray> checkedBody(const QByteArray& text, int prefixBytes)
{
    const std::optional<QByteArray> raw = base32Decode(text);
    // One prefix byte makes 35 bytes, or 56 characters; a seed's two make 36 bytes, or 58
    // characters. Checking the size first also keeps the indexed reads below within range.
    if (!raw || raw->size() != prefixBytes + 32 + 2)
        return std::nullopt;
    const QByteArray body = raw->left(raw->size() - 2);
    const quint16 crc = quint16(quint8(raw->at(raw->size() - 2))) | quint16(quint8(raw->back())) << 8;
    if (crc != crc16(body))
        return std::nullopt;
    return body;
}

QByteArray encodePublic(NKeyKind kind, const QByteArray& key)
{
    // The kind's value is the prefix byte itself, with its letter in the top five bits: Account
    // (0) starts with A, User (160) with U.
    return base32Encode(withCrc(char(kind) + key));
}

QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QJsonArray toArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

bool sodiumReady()
{
    // The static runs sodium_init() once, even with several threads. It returns 1 when the library
    // was already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// The seed must be exactly 32 bytes, because libsodium reads that many without being told the
// size. Both factories ensure this and check sodiumReady() first. The same seed gives the same key
// pair, so the seed alone is enough to restore a key.
NKey::NKey(NKeyKind kind, QByteArray seed) : m_kind(kind), m_seed(std::move(seed))
{
    m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(m_publicKey.data()),
                             reinterpret_cast<unsigned char*>(m_secretKey.data()),
                             reinterpret_cast<const unsigned char*>(m_seed.constData()));
}

std::optional<NKey> NKey::generate(NKeyKind kind)
{
    if (!sodiumReady())
        return std::nullopt;
    QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
    randombytes_buf(seed.data(), size_t(seed.size()));
    return NKey(kind, std::move(seed));
}

std::optional<NKey> NKey::fromSeed(const QByteArray& seedText, NKeyKind kind)
{
    if (!sodiumReady())
        return std::nullopt;
    const std::optional<QByteArray> body = checkedBody(seedText.trimmed(), 2);
    if (!body)
        return std::nullopt;
    const quint8 b0 = quint8(body->at(0));
    const quint8 b1 = quint8(body->at(1));
    // The kind's eight bits are split over the two prefix bytes, three in the first and five in
    // the second. For Operator (112) the bytes are 147 and 128: 147 & 0xf8 is the seed mark 144,
    // and (3 << 5) | (128 >> 3) is 112 again. The lowest three bits of the second byte carry
    // nothing and must be zero.
    if ((b0 & 0xf8) != seedPrefix || quint8(((b0 & 7) << 5) | (b1 >> 3)) != quint8(kind) || (b1 & 7) != 0)
        return std::nullopt;
    return NKey(kind, body->mid(2));
}

QByteArray NKey::publicKey() const
{
    return encodePublic(m_kind, m_publicKey);
}

QByteArray NKey::seed() const
{
    const quint8 kind = quint8(m_kind);
    QByteArray body;
    // Packs the kind the way fromSeed() unpacks it: User (160) gives 144 | 5 = 149 and then 0.
    body += char(seedPrefix | (kind >> 5));
    body += char((kind & 31) << 3);
    body += m_seed;
    return base32Encode(withCrc(body));
}

QByteArray NKey::sign(const QByteArray& message) const
{
    // The signature is 64 raw bytes without the message; callers encode it themselves.
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
                         reinterpret_cast<const unsigned char*>(m_secretKey.constData()));
    return signature;
}

std::optional<QByteArray> NKey::decodePublicKey(const QByteArray& text, NKeyKind kind)
{
    const std::optional<QByteArray> body = checkedBody(text, 1);
    // The check sum holds for a key of any kind, so the prefix has to be compared separately.
    if (!body || quint8(body->at(0)) != quint8(kind))
        return std::nullopt;
    return body->mid(1);
}

BusAccountSigner::BusAccountSigner(QByteArray account, NKey signer)
    : m_account(std::move(account)), m_signer(std::move(signer))
{
}

std::optional<BusAccountSigner> BusAccountSigner::fromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the bus account key %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // A file with one line and a final newline still splits into two parts; the empty second one
    // is then refused by fromText() as a seed. Lines after the second are ignored, and trimming
    // removes a carriage return.
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2) {
        *error = QStringLiteral("%1 holds no account key and signing seed").arg(path);
        return std::nullopt;
    }
    return fromText(lines.at(0).trimmed(), lines.at(1).trimmed(), error);
}

std::optional<BusAccountSigner> BusAccountSigner::fromText(const QByteArray& accountPublicKey,
                                                           const QByteArray& signingSeed, QString* error)
{
    // The decoded bytes are only a check; the account key is kept as text because the claims carry
    // it that way.
    if (!NKey::decodePublicKey(accountPublicKey, NKeyKind::Account)) {
        *error = QStringLiteral("the bus account key is not an account's public key");
        return std::nullopt;
    }
    std::optional<NKey> signer = NKey::fromSeed(signingSeed, NKeyKind::Account);
    if (!signer) {
        *error = QStringLiteral("the bus signing key is not an account seed");
        return std::nullopt;
    }
    return BusAccountSigner(accountPublicKey, std::move(*signer));
}

QByteArray BusAccountSigner::signUserJwt(const QByteArray& userPublicKey, const QString& name,
                                         const platform::BusPermissions& permissions,
                                         const QJsonObject& limits, const QDateTime& issued,
                                         const QDateTime& expires) const
{
    QJsonObject pub{{QStringLiteral("allow"), toArray(permissions.publishAllow)}};
    if (!permissions.publishDeny.isEmpty())
        pub.insert(QStringLiteral("deny"), toArray(permissions.publishDeny));
    // The caller's limits come first, so the entries inserted below replace any of the same name.
    QJsonObject nats = limits;
    nats.insert(QStringLiteral("pub"), pub);
    nats.insert(QStringLiteral("sub"),
                QJsonObject{{QStringLiteral("allow"), toArray(permissions.subscribeAllow)}});
    // The issuer in "iss" is the signing key, not the account's own key, so the account has to be
    // named here.
    nats.insert(QStringLiteral("issuer_account"), QString::fromLatin1(m_account));
    nats.insert(QStringLiteral("type"), QStringLiteral("user"));
    nats.insert(QStringLiteral("version"), 2);
    QJsonObject claims{{QStringLiteral("iat"), issued.toSecsSinceEpoch()},
                       {QStringLiteral("iss"), QString::fromLatin1(m_signer.publicKey())},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sub"), QString::fromLatin1(userPublicKey)},
                       {QStringLiteral("nats"), nats}};
    // An invalid date leaves "exp" out, which makes a JWT without an end.
    if (expires.isValid())
        claims.insert(QStringLiteral("exp"), expires.toSecsSinceEpoch());
    // The claims' id: a hash of the claims without it.
    const QByteArray digest = QCryptographicHash::hash(QJsonDocument(claims).toJson(QJsonDocument::Compact),
                                                       QCryptographicHash::Sha256);
    // QJsonObject keeps its keys sorted, so equal claims give the same bytes and the same id. The
    // 32-byte digest becomes 52 characters.
    claims.insert(QStringLiteral("jti"), QString::fromLatin1(base32Encode(digest)));

    const QByteArray header = base64Url(R"({"typ":"JWT","alg":"ed25519-nkey"})");
    const QByteArray body = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded text exactly as it is sent, so the header and claims must
    // not be serialised again after this.
    const QByteArray signedPart = header + '.' + body;
    return signedPart + '.' + base64Url(m_signer.sign(signedPart));
}

std::optional<BusUserCredentials> BusAccountSigner::mint(const QString& name,
                                                         const platform::BusStream& stream, bool publisher,
                                                         std::chrono::seconds validFor,
                                                         const QByteArray& userSeed) const
{
    // An empty seed means a new user. A seed that can't be read gives null instead of quietly
    // falling back to a new user, which would change the caller's identity.
    std::optional<NKey> user =
        userSeed.isEmpty() ? NKey::generate(NKeyKind::User) : NKey::fromSeed(userSeed, NKeyKind::User);
    if (!user || validFor.count() <= 0)
        return std::nullopt;
    const QString userKey = QString::fromLatin1(user->publicKey());
    // One reading of the clock serves both dates, so the JWT lasts exactly validFor.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    BusUserCredentials out;
    out.publicKey = user->publicKey();
    out.seed = user->seed();
    out.expires = now.addSecs(validFor.count());
    // A reader publishes only small requests; its subscriptions are few.
    const QJsonObject limits = publisher ? QJsonObject{{QStringLiteral("subs"), -1},
                                                       {QStringLiteral("data"), -1},
                                                       {QStringLiteral("payload"), -1}}
                                         : QJsonObject{{QStringLiteral("subs"), 16},
                                                       {QStringLiteral("data"), -1},
                                                       {QStringLiteral("payload"), 65536}};
    out.jwt =
        signUserJwt(out.publicKey, name,
                    publisher ? stream.publisherPermissions(userKey) : stream.readerPermissions(userKey),
                    limits, now, out.expires);
    return out;
}

std::optional<BusUserCredentials> BusAccountSigner::mintReader(const platform::BusStream& stream,
                                                               const QString& name,
                                                               std::chrono::seconds validFor,
                                                               const QByteArray& userSeed) const
{
    // False selects the reader's permissions and its limits of 16 subscriptions and 65536 bytes
    // per payload.
    return mint(name, stream, false, validFor, userSeed);
}

std::optional<BusUserCredentials> BusAccountSigner::mintPublisher(const platform::BusStream& stream,
                                                                  const QString& name,
                                                                  std::chrono::seconds validFor,
                                                                  const QByteArray& userSeed) const
{
    return mint(name, stream, true, validFor, userSeed);
}

} // namespace sim
