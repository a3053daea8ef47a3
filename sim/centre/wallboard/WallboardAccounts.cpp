/*
 * Decides who may sign in to the wallboard and which sites they see, and slows down repeated
 * failures. Sign-in checks the password first, then the role from the staff tables, then collects
 * sites from the model; the configured supervisor skips the role lookup. Two throttles offer the
 * same calls: one passes them to the centre's throttle, the other keeps its own tables by worker
 * and by address. Sign-in itself consults neither, so the caller has to ask for the wait
 * beforehand and report the outcome afterwards.
 */
#include "sim/centre/wallboard/WallboardAccounts.h"

#include "platform/core/DataPacket.h"
#include "sim/servers/SimOrvBackend.h"

#include <algorithm>

namespace sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// These have to match ROLEID in T_PM_ROLE; any other role is refused after the password check.
constexpr int kRoleTeamLead = 2;  // 班长
constexpr int kRoleQc = 3;        // 质检员
constexpr int kRoleShiftLead = 4; // 值班长

WallboardAccount refused(WallboardAccount::Refusal why, const QString& error)
{
    WallboardAccount a;
    a.refusal = why;
    a.error = error;
    return a;
}

} // namespace

StaffRoleAccounts::StaffRoleAccounts(std::shared_ptr<SimOrvBackend> backend, PasswordCheck check)
    : m_backend(std::move(backend)), m_check(std::move(check))
{
}

WallboardAccount StaffRoleAccounts::signIn(const QString& workNoText, const QString& password)
{
    // Shared by a malformed number, a failed password check and a worker without a role row, so
    // the answer does not tell them apart.
    const QString wrong = QStringLiteral("wrong worker number or password");
    bool ok = false;
    // Parsed wider than a worker number and range-checked before the cast: 66536 cut to 16 bits
    // would turn into worker 1000. The password check comes last and sees only numbers from 1 to
    // 65535.
    const uint number = workNoText.trimmed().toUInt(&ok);
    if (!ok || number == 0 || number > 0xFFFF || password.isEmpty() || !m_check(quint16(number), password))
        return refused(WallboardAccount::Refusal::WrongCredentials, wrong);
    const auto workNo = quint16(number);

    WallboardAccount account;
    account.workNo = workNo;
    const bool configured =
        m_backend->withModel([&](const CallCentreModel& m) { return workNo == m.config().supervisorWorkNo; });
    if (!configured) {
        platform::DataPacket rows;
        if (!m_backend->openBySql(
                QStringLiteral("ORVSC_SELFSQL"),
                QStringLiteral("SELECT R.ROLEID, R.ROLENAME FROM T_PM_STAFFROLE S "
                               "JOIN T_PM_ROLE R ON R.ROLEID = S.ROLEID WHERE S.STAFFNO = ?"),
                {int(workNo)}, rows))
            return refused(WallboardAccount::Refusal::Unavailable,
                           QStringLiteral("the centre's staff tables cannot be read"));
        if (rows.rows.isEmpty())
            return refused(WallboardAccount::Refusal::WrongCredentials, wrong);
        account.roleId = rows.rows.first().value(0).toInt();
        account.roleName = rows.rows.first().value(1).toString();
        if (account.roleId != kRoleTeamLead && account.roleId != kRoleQc && account.roleId != kRoleShiftLead)
            return refused(WallboardAccount::Refusal::NotSupervisor,
                           QStringLiteral("worker %1 (%2) may not sign in to the wallboard")
                               .arg(workNo)
                               .arg(account.roleName));
    } else {
        account.roleName = QStringLiteral("监控员");
    }
    m_backend->withModel([&](const CallCentreModel& m) {
        const Topology& t = m.topology();
        int city = -1; // every centre
        // The configured supervisor and shift leads keep -1 and see every office. A team lead or
        // QC worker sees the offices that share the cityId of their own seat's office: cityId 3
        // gives all offices with 3. The list is fixed here, so a later change of seat shows only
        // at the next sign-in.
        if (!configured && account.roleId != kRoleShiftLead) {
            const int index = t.agentIndexOf(workNo);
            const int seat = index >= 0 ? t.agents[index].seat : -1;
            city = seat >= 0 ? int(t.offices[t.seats[seat].office].cityId) : -2; // no seat: no site
        }
        for (const SimOffice& o : t.offices)
            if (city == -1 || int(o.cityId) == city)
                account.siteIds.append(o.id);
    });
    if (account.siteIds.isEmpty())
        return refused(WallboardAccount::Refusal::NoSite,
                       QStringLiteral("worker %1 has no site to see").arg(workNo));
    account.ok = true;
    return account;
}

namespace {

// The page names workers as text; the centre's throttle by number. A text that is no number is
// counted under 0, so guesses with made-up names are throttled together.
quint16 workerOf(const QString& text)
{
    // " 1000 " gives 1000, while "admin" and "70000" both give 0.
    bool ok = false;
    const uint n = text.trimmed().toUInt(&ok);
    return ok && n <= 0xFFFF ? quint16(n) : 0;
}

} // namespace

CentreThrottle::CentreThrottle(std::shared_ptr<SignInThrottle> throttle) : m_throttle(std::move(throttle)) {}

std::chrono::milliseconds CentreThrottle::retryAfter(const QString& workNo, const QHostAddress& from)
{
    return std::chrono::milliseconds(m_throttle->waitBefore(workerOf(workNo), from));
}

void CentreThrottle::failed(const QString& workNo, const QHostAddress& from)
{
    m_throttle->record(workerOf(workNo), from, false);
}

void CentreThrottle::succeeded(const QString& workNo, const QHostAddress& from)
{
    m_throttle->record(workerOf(workNo), from, true);
}

BackoffThrottle::BackoffThrottle(int freeFailures, std::chrono::milliseconds longest)
    : m_free(freeFailures), m_longest(longest)
{
}

std::chrono::milliseconds BackoffThrottle::waitOf(const Entry& e, SteadyClock::time_point now) const
{
    if (e.blockedUntil <= now)
        return std::chrono::milliseconds(0);
    // Rounded up, so 0.4 ms left is reported as 1 and not as 0, which would mean no wait.
    return std::chrono::ceil<std::chrono::milliseconds>(e.blockedUntil - now);
}

std::chrono::milliseconds BackoffThrottle::retryAfter(const QString& workNo, const QHostAddress& from)
{
    // The longer of the two waits counts. value() returns an empty entry for an unknown key
    // without inserting it, so asking does not grow the tables.
    const SteadyClock::time_point now = SteadyClock::now();
    return std::max(waitOf(m_byWorker.value(workNo.trimmed()), now),
                    waitOf(m_byAddress.value(from.toString()), now));
}

void BackoffThrottle::fail(Entry& e, SteadyClock::time_point now)
{
    ++e.failures;
    if (e.failures <= m_free)
        return;
    // With three free failures the fourth costs 1 s, the fifth 2 s and the sixth 4 s, up to
    // m_longest. Stopping at 20 doublings keeps the shift from overflowing however high the count
    // goes.
    const int doublings = std::min(e.failures - m_free - 1, 20);
    const auto wait =
        std::min<std::chrono::milliseconds>(std::chrono::milliseconds(1000LL << doublings), m_longest);
    e.blockedUntil = now + wait;
}

void BackoffThrottle::failed(const QString& workNo, const QHostAddress& from)
{
    // Bounded: a flood of invented numbers must not grow the tables without end, nor clear a block.
    const SteadyClock::time_point now = SteadyClock::now();
    // Past 100000 entries, those not blocked right now are dropped along with their counts.
    // Blocked ones stay, even if the table then remains above that size.
    for (QHash<QString, Entry>* table : {&m_byWorker, &m_byAddress})
        if (table->size() > 100000)
            table->removeIf([now](const auto& it) { return it.value().blockedUntil <= now; });
    fail(m_byWorker[workNo.trimmed()], now);
    fail(m_byAddress[from.toString()], now);
}

void BackoffThrottle::succeeded(const QString& workNo, const QHostAddress&)
{
    // Only the worker's count is cleared. The address keeps its own, so one good sign-in does not
    // wipe out failures made from there with other numbers. The key is trimmed just as in
    // failed(), or the entry would not be found.
    m_byWorker.remove(workNo.trimmed());
}

} // namespace sim
