/*
 * Hashes and checks passwords with libsodium and draws random hex from it. Each public function
 * first makes sure the library is initialised, and returns an empty or false result when it is
 * not. A check with no usable stored hash runs against a decoy made by the same hashing code.
 */
#include "sim/trust/PasswordHash.h"

#include <sodium.h>

namespace sim {

namespace {

bool sodiumReady()
{
    // sodium_init gives 1 when it was already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A hash of a password nobody has, checked in place of a missing account.
const QByteArray& decoyHash()
{
    static const QByteArray decoy = hashPassword(randomHex(16));
    return decoy;
}

} // namespace

QByteArray hashPassword(const QString& password, HashCost cost)
{
    const bool minimal = cost == HashCost::Minimal;
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()),
                              minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QByteArray(out);
}

bool verifyPassword(const QString& password, const QByteArray& stored)
{
    if (!sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    // A text too long to be a libsodium hash string is treated like a missing one.
    const bool real = !stored.isEmpty() && stored.size() < crypto_pwhash_STRBYTES;
    const QByteArray& hash = real ? stored : decoyHash();
    const bool match =
        crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    // Even a match with the decoy is refused, since real is false then.
    return real && match;
}

QString randomHex(int bytes)
{
    if (!sodiumReady() || bytes <= 0)
        return {};
    QByteArray raw(bytes, '\0');
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

} // namespace sim
