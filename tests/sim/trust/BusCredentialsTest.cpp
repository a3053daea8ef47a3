// The centre's bus credentials against the public forms, read here with code of the test's own:
// nkey text decoded by hand, the JWT split and its signature checked with libsodium, and libnats
// (which has its own nkey decoder) signing with the seeds we write.
#include "sim/trust/BusCredentials.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>
#include <nats/nats.h>
#include <sodium.h>

namespace {

using sim::BusAccountSigner;
using sim::NKey;
using sim::NKeyKind;

// base32 (RFC 4648) without padding, and the CRC-16/XMODEM at the end: the body, or empty.
QByteArray decodeNKeyText(const QByteArray& text)
{
    // A letter's place here is its 5-bit value, 'A' being 0 and '7' being 31. Lower case and '='
    // have no place, so one such letter makes the whole text decode to empty.
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray raw;
    quint64 buffer = 0;
    int bits = 0;
    for (char c : text) {
        const qsizetype v = alphabet.indexOf(c);
        if (v < 0)
            return {};
        // Old bits are left in the buffer: fewer than 8 are pending before this step, so at most
        // 12 count after it, and the mask below picks out the wanted byte.
        buffer = (buffer << 5) | quint64(v);
        bits += 5;
        // One letter completes at most one byte. 56 letters are 280 bits, exactly 35 bytes; 58
        // letters are 290 bits, so 36 bytes come out and the 2 bits left over are dropped.
        if (bits >= 8) {
            raw += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    // One byte of body and two of check sum are the least that can be read; the indexing below
    // relies on it.
    if (raw.size() < 3)
        return {};
    quint16 crc = 0;
    QByteArray body = raw.chopped(2);
    for (char c : body) {
        crc ^= quint16(quint8(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    // The check sum is stored low byte first: 0x12F0 stands as F0 12. The casts matter where char
    // is signed, since 0xF0 would then compare as -16 and never equal 240.
    if (quint8(raw.at(raw.size() - 2)) != (crc & 0xff) || quint8(raw.back()) != (crc >> 8))
        return {};
    return body;
}

// Checks with the public key text alone. Body and signature sizes are tested first because
// libsodium takes no length for either and reads 32 and 64 bytes regardless. The body's 33 bytes
// are one kind byte, skipped in the call, and the 32-byte ed25519 key.
bool signatureHolds(const QByteArray& publicKeyText, const QByteArray& message, const QByteArray& signature)
{
    const QByteArray body = decodeNKeyText(publicKeyText);
    if (body.size() != 33 || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       size_t(message.size()),
                                       reinterpret_cast<const unsigned char*>(body.constData() + 1)) == 0;
}

// Signs through libnats. It takes both texts as C strings, so the message must hold no zero byte.
// On a refusal the test is marked failed but runs on, and the empty result then fails the size
// check in signatureHolds.
QByteArray natsSignature(const QByteArray& seed, const QByteArray& message)
{
    unsigned char* signature = nullptr;
    int length = 0;
    nats_Open(-1); // the library's set-up, once; it is not closed before the program ends
    if (nats_Sign(seed.constData(), message.constData(), &signature, &length) != NATS_OK) {
        ADD_FAILURE() << "libnats refuses " << seed.constData() << ": " << nats_GetLastError(nullptr);
        return {};
    }
    QByteArray out(reinterpret_cast<const char*>(signature), length);
    // libnats allocates the signature with malloc and leaves it to the caller; the QByteArray
    // above already holds its own copy.
    free(signature);
    return out;
}

BusAccountSigner makeSigner()
{
    // Two separate keys of the account kind: the account gives only its public key, the other its
    // seed. As they differ, a test can tell the issuer from the account it signs for.
    const auto account = NKey::generate(NKeyKind::Account);
    const auto signing = NKey::generate(NKeyKind::Account);
    QString error;
    auto signer = BusAccountSigner::fromText(account->publicKey(), signing->seed(), &error);
    EXPECT_TRUE(signer) << error.toStdString();
    return *signer;
}

TEST(BusCredentialsTest, KeysHaveThePublicFormAndLibnatsSignsWithOurSeeds)
{
    struct Case
    {
        NKeyKind kind;
        char publicLead;
        const char* seedLead;
    };
    for (const Case c : {Case{NKeyKind::Operator, 'O', "SO"}, Case{NKeyKind::Account, 'A', "SA"},
                         Case{NKeyKind::User, 'U', "SU"}}) {
        const auto key = NKey::generate(c.kind);
        ASSERT_TRUE(key);
        // 35 bytes (kind, key, check sum) fill 56 letters exactly. A seed has one more byte in
        // front, and its 288 bits need 58 letters.
        EXPECT_EQ(key->publicKey().size(), 56);
        EXPECT_EQ(key->publicKey().front(), c.publicLead);
        EXPECT_EQ(key->seed().size(), 58);
        EXPECT_TRUE(key->seed().startsWith(c.seedLead)) << key->seed().constData();
        EXPECT_EQ(decodeNKeyText(key->publicKey()).size(), 33);

        const auto again = NKey::fromSeed(key->seed(), c.kind);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->publicKey(), key->publicKey());

        // libnats derives the key from our seed text on its own (it reads the seeds of users and
        // accounts, not of operators).
        if (c.kind == NKeyKind::Operator)
            continue;
        const QByteArray nonce = "a nonce the server sends";
        const QByteArray theirs = natsSignature(key->seed(), nonce);
        // This holds only if libnats derived the same key pair from the seed text as the public
        // key names; the next line then compares the signatures byte for byte.
        EXPECT_TRUE(signatureHolds(key->publicKey(), nonce, theirs));
        EXPECT_EQ(key->sign(nonce), theirs); // ed25519 signatures are deterministic
    }
}

TEST(BusCredentialsTest, MalformedSeedsAndKeysAreRefused)
{
    const auto user = NKey::generate(NKeyKind::User);
    const QByteArray seed = user->seed();
    QByteArray flipped = seed;
    // The replacement always differs from the letter it replaces and stays within the alphabet, so
    // the letters themselves give no ground for refusal.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    // The account case is a well-formed seed, wrong only in its kind. The padding case keeps the
    // full 58 letters, so its length cannot be what gives it away.
    const struct
    {
        const char* what;
        QByteArray text;
        NKeyKind kind;
    } cases[] = {
        {"a changed letter (check sum)", flipped, NKeyKind::User},
        {"a user's seed read as an account's", seed, NKeyKind::Account},
        {"a public key for a seed", user->publicKey(), NKeyKind::User},
        {"cut short", seed.left(40), NKeyKind::User},
        {"lower case", seed.toLower(), NKeyKind::User},
        {"empty", QByteArray(), NKeyKind::User},
        {"a padding mark", seed.left(57) + '=', NKeyKind::User},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(NKey::fromSeed(c.text, c.kind)) << c.what;

    QString error;
    // Here and in the next check the other argument is valid, so only the user's key or seed can
    // cause the refusal.
    EXPECT_FALSE(
        BusAccountSigner::fromText(user->publicKey(), NKey::generate(NKeyKind::Account)->seed(), &error))
        << "a user's key as the account";
    EXPECT_FALSE(BusAccountSigner::fromText(NKey::generate(NKeyKind::Account)->publicKey(), seed, &error))
        << "a user's seed as the signing key";
    EXPECT_FALSE(BusAccountSigner::fromFile(QStringLiteral("/nonexistent/centre-account.key"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BusCredentialsTest, AReaderJwtIsSignedByTheAccountAndOnlyReads)
{
    const BusAccountSigner signer = makeSigner();
    const platform::BusStream stream(QStringLiteral("north"));
    const auto reader = signer.mintReader(stream, QStringLiteral("desk 1007"), std::chrono::seconds(600));
    ASSERT_TRUE(reader);

    const QList<QByteArray> parts = reader->jwt.split('.');
    ASSERT_EQ(parts.size(), 3);
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged part could
    // still decode.
    const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;
    const QJsonObject header =
        QJsonDocument::fromJson(QByteArray::fromBase64Encoding(parts[0], b64).decoded).object();
    EXPECT_EQ(header.value("typ").toString(), "JWT");
    EXPECT_EQ(header.value("alg").toString(), "ed25519-nkey");
    const auto payload = QByteArray::fromBase64Encoding(parts[1], b64);
    ASSERT_TRUE(payload);
    const QJsonObject claims = QJsonDocument::fromJson(payload.decoded).object();
    const auto signature = QByteArray::fromBase64Encoding(parts[2], b64);
    ASSERT_TRUE(signature);

    EXPECT_EQ(claims.value("iss").toString().toLatin1(), signer.signingPublicKey());
    // The signature covers the encoded text with its dot, not the decoded JSON, so the parts are
    // joined again just as they were sent.
    EXPECT_TRUE(signatureHolds(signer.signingPublicKey(), parts[0] + '.' + parts[1], signature.decoded));
    QByteArray tampered = parts[1];
    tampered[10] = tampered[10] == 'x' ? 'y' : 'x';
    EXPECT_FALSE(signatureHolds(signer.signingPublicKey(), parts[0] + '.' + tampered, signature.decoded));

    EXPECT_EQ(claims.value("sub").toString().toLatin1(), reader->publicKey);
    // Taking the difference keeps the check independent of the time at which the test runs.
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 600);
    EXPECT_FALSE(claims.value("jti").toString().isEmpty());
    const QJsonObject nats = claims.value("nats").toObject();
    EXPECT_EQ(nats.value("type").toString(), "user");
    EXPECT_EQ(nats.value("version").toInt(), 2);
    // The token names two keys: "iss" is the signing key, checked above, and this is the account
    // it signs for.
    EXPECT_EQ(nats.value("issuer_account").toString().toLatin1(), signer.accountPublicKey());

    // Publishes nothing of the centre's subjects, reads only its own inbox.
    const QStringList allow = nats.value("pub").toObject().value("allow").toVariant().toStringList();
    // Besides naming a needed subject, this shows the list is not empty; the loop below would pass
    // on an empty one.
    EXPECT_TRUE(allow.contains("$JS.API.CONSUMER.CREATE.MONVISTA_north"));
    for (const QString& subject : allow)
        EXPECT_FALSE(subject.startsWith("monvista.") || subject == ">" || subject.contains("DURABLE"))
            << subject.toStdString();
    EXPECT_TRUE(nats.value("pub").toObject().value("deny").toVariant().toStringList().contains("monvista.>"));
    // The whole list is compared, so one more readable subject would fail the test. The inbox
    // prefix carries the reader's own public key.
    EXPECT_EQ(nats.value("sub").toObject().value("allow").toVariant().toStringList(),
              QStringList{"_INBOX_" + QString::fromLatin1(reader->publicKey) + ".>"});

    // The seed handed over is the JWT's user's.
    EXPECT_TRUE(signatureHolds(reader->publicKey, "nonce", natsSignature(reader->seed, "nonce")));
}

TEST(BusCredentialsTest, ARenewalIsForTheSameUserWithALaterExpiry)
{
    const BusAccountSigner signer = makeSigner();
    const platform::BusStream stream(QStringLiteral("north"));
    const auto first = signer.mintReader(stream, "desk", std::chrono::seconds(60));
    // Passing the first seed back in keeps the user's key. Minted within the same second, the two
    // expiries still lie 3540 seconds apart.
    const auto renewed = signer.mintReader(stream, "desk", std::chrono::seconds(3600), first->seed);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->publicKey, first->publicKey);
    EXPECT_GT(renewed->expires, first->expires);
    EXPECT_NE(renewed->jwt, first->jwt);
    EXPECT_FALSE(signer.mintReader(stream, "desk", std::chrono::seconds(60),
                                   NKey::generate(NKeyKind::Account)->seed()))
        << "an account's seed as a user's";
    EXPECT_FALSE(signer.mintReader(stream, "desk", std::chrono::seconds(0))) << "no time at all";
}

TEST(BusCredentialsTest, CentreIdsThatWouldChangeASubjectAreRefused)
{
    for (const char* id : {"north", "C_1", "a-b"})
        EXPECT_TRUE(platform::BusStream::validCentreId(id)) << id;
    // In a NATS subject a dot starts a new token, '*' and '>' are wildcards and a blank is not
    // allowed. The last id uses only accepted characters, but has 33 of them.
    for (const char* id : {"", "a.b", "a*", ">", "a b", "中心", "x23456789012345678901234567890123"})
        EXPECT_FALSE(platform::BusStream::validCentreId(QString::fromUtf8(id))) << id;
}

} // namespace
