#pragma once

// Who may sign in to the wallboard page and what he may see. The page asks these two interfaces
// only, so the centre's account store can stand behind them without the page changing.

#include "sim/trust/SignInThrottle.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace sim {

class SimOrvBackend;

struct WallboardAccount
{
    enum class Refusal
    {
        None,
        WrongCredentials, // unknown worker or wrong password: the same answer for both
        NotSupervisor,    // a role that does not supervise
        NoSite,
        Unavailable, // the account store cannot answer
    };
    bool ok = false;
    Refusal refusal = Refusal::None;
    QString error; // why, in words, for the log and the page
    quint16 workNo = 0;
    int roleId = 0;
    QString roleName;
    QList<quint16> siteIds; // the offices (sites) he may see; every site of his centres
};

// Checks a worker number and password. Only supervising roles pass.
class WallboardAccounts
{
public:
    virtual ~WallboardAccounts() = default;
    virtual WallboardAccount signIn(const QString& workNo, const QString& password) = 0;
};

// Slows guessing down: asked before each attempt, told of each outcome.
class WallboardThrottle
{
public:
    virtual ~WallboardThrottle() = default;
    // How long this attempt must wait; zero lets it through.
    virtual std::chrono::milliseconds retryAfter(const QString& workNo, const QHostAddress& from) = 0;
    virtual void failed(const QString& workNo, const QHostAddress& from) = 0;
    virtual void succeeded(const QString& workNo, const QHostAddress& from) = 0;
};

// The password is checked by `check` (the centre's accounts); the worker's role is read from the
// staff role table. The configured supervisor and the 值班长 see every site; 班长 and 质检员 the
// sites of the centre (city) their own seat is in; every other role is refused.
class StaffRoleAccounts final : public WallboardAccounts
{
public:
    using PasswordCheck = std::function<bool(quint16 workNo, const QString& password)>;
    StaffRoleAccounts(std::shared_ptr<SimOrvBackend> backend, PasswordCheck check);
    WallboardAccount signIn(const QString& workNo, const QString& password) override;

private:
    std::shared_ptr<SimOrvBackend> m_backend;
    PasswordCheck m_check;
};

// The centre's own sign-in throttle, so that the page's tries and the desktops' count together.
class CentreThrottle final : public WallboardThrottle
{
public:
    explicit CentreThrottle(std::shared_ptr<SignInThrottle> throttle);
    std::chrono::milliseconds retryAfter(const QString& workNo, const QHostAddress& from) override;
    void failed(const QString& workNo, const QHostAddress& from) override;
    void succeeded(const QString& workNo, const QHostAddress& from) override;

private:
    std::shared_ptr<SignInThrottle> m_throttle;
};

// After `freeFailures` failures of a worker number or of an address, each further attempt waits
// twice as long as the last (1 s, 2 s, ... up to `longest`); a success clears the worker's count.
class BackoffThrottle final : public WallboardThrottle
{
public:
    explicit BackoffThrottle(int freeFailures = 5,
                             std::chrono::milliseconds longest = std::chrono::minutes(5));
    std::chrono::milliseconds retryAfter(const QString& workNo, const QHostAddress& from) override;
    void failed(const QString& workNo, const QHostAddress& from) override;
    void succeeded(const QString& workNo, const QHostAddress& from) override;

private:
    struct Entry
    {
        int failures = 0;
        std::chrono::steady_clock::time_point blockedUntil{};
    };
    void fail(Entry& e, std::chrono::steady_clock::time_point now);
    std::chrono::milliseconds waitOf(const Entry& e, std::chrono::steady_clock::time_point now) const;

    int m_free;
    std::chrono::milliseconds m_longest;
    QHash<QString, Entry> m_byWorker;
    QHash<QString, Entry> m_byAddress;
};

} // namespace sim
