/*
 * Keeps random tokens and their shared desk records under one mutex; a record already found
 * outlives a revoke while its finder holds it.
 */
#include "sim/trust/CtiTokens.h"

#include "sim/trust/PasswordHash.h"

namespace sim {

QString CtiTokens::issue(std::shared_ptr<const CtiDesk> desk)
{
    QString token = randomHex(32);
    // An empty token is never stored, which find() relies on.
    if (token.isEmpty() || !desk)
        return {};
    std::lock_guard guard(m_lock);
    m_tokens.emplace(token, std::move(desk));
    return token;
}

void CtiTokens::revoke(const QString& token)
{
    std::lock_guard guard(m_lock);
    m_tokens.remove(token);
}

std::shared_ptr<const CtiDesk> CtiTokens::find(const QString& token) const
{
    if (token.isEmpty())
        return nullptr;
    std::lock_guard guard(m_lock);
    return m_tokens.value(token);
}

} // namespace sim
