#pragma once

// The per-session CTI tokens: each signed-in desktop gets a random token that the CTI server
// takes in place of the CTI master user and password, valid for that worker and session only
// (revoked at sign-out). A token carries what its worker may do on the CTI server, fixed at
// sign-in. Thread-safe: sessions issue and revoke on the serving thread while the CTI server
// checks on its own.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace sim {

struct CtiDesk
{
    quint16 workNo = 0;
    QString dn; // the one extension this desk may register
    // May the worker do this CTI operation on that agent (0: on none in particular)?
    std::function<bool(const QString& op, quint16 agent)> may;
};

class CtiTokens final
{
public:
    QString issue(std::shared_ptr<const CtiDesk> desk);
    void revoke(const QString& token);
    // Null when the token is not (or no longer) valid.
    std::shared_ptr<const CtiDesk> find(const QString& token) const;

private:
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<const CtiDesk>> m_tokens;
};

} // namespace sim
