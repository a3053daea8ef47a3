#pragma once

// Supervisor passwords are kept only as libsodium argon2id hashes (salt and cost inside the text).

#include <QByteArray>
#include <QString>

namespace sim {

// How much a hash costs to check: interactive (the default, about a tenth of a second and 64 MiB) or
// the least libsodium allows (tests, so that a suite of sign-ins stays fast).
enum class HashCost
{
    Interactive,
    Minimal,
};

// The stored text for a password; empty when libsodium cannot hash (out of memory).
QByteArray hashPassword(const QString& password, HashCost cost = HashCost::Interactive);
// True when the password matches the stored text. An empty stored text matches nothing, but costs
// the same time as a real check, so an unknown worker cannot be told from a wrong password.
bool verifyPassword(const QString& password, const QByteArray& stored);

// Random bytes as lower-case hex (tokens).
QString randomHex(int bytes);

} // namespace sim
