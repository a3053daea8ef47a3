/*
 * Decides how long a sign-in must wait, from one track of recent tries and failures per worker and
 * one per address. A caller asks waitBefore first and reports the outcome of a try that ran
 * through record; the longer of the two waits wins. Both read the same clock, and waitBefore also
 * clears out old tracks.
 */
#include "sim/trust/SignInThrottle.h"

#include <QElapsedTimer>

namespace sim {

namespace {

constexpr qint64 kMinute = 60000;

SignInThrottle::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // Starts past a minute, so that a first try never looks recent.
    return [timer] { return timer->elapsed() + kMinute; };
}

// An IPv4 peer on an IPv6 socket is the same address.
QString addressKey(const QHostAddress& address)
{
    // The flag is set for a plain IPv4 address too, so both forms of one peer share a key.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

SignInThrottle::SignInThrottle(SignInLimits limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : steadyClock())
{
}

qint64 SignInThrottle::wait(Track& track, int perMinute, qint64 now) const
{
    while (!track.tries.isEmpty() && now - track.tries.front() >= kMinute)
        track.tries.removeFirst();
    qint64 left = 0;
    // At the cap, the wait lasts until the oldest try leaves the window: a first try at 1000 and
    // now at 31000 leave 30000 ms.
    if (track.tries.size() >= perMinute)
        left = track.tries.front() + kMinute - now;
    if (track.failures > 0) {
        // With the default limits the pauses run 500, 1000, 2000 ms and so on; the seventh failure
        // gives 500 << 6 = 32000, cut to 30000. The shift stops at 16 so that a long run of
        // failures cannot overflow it.
        const int shift = qMin(track.failures - 1, 16);
        const qint64 pause = qMin<qint64>(qint64(m_limits.firstPauseMs) << shift, m_limits.maxPauseMs);
        left = qMax(left, track.lastFailure + pause - now);
    }
    return qMax<qint64>(left, 0);
}

qint64 SignInThrottle::waitBefore(quint16 workNo, const QHostAddress& address)
{
    const qint64 now = m_clock();
    prune(now);
    const qint64 byWorker = wait(m_workers[workNo], m_limits.workerTriesPerMinute, now);
    const qint64 byAddress = wait(m_addresses[addressKey(address)], m_limits.addressTriesPerMinute, now);
    return qMax(byWorker, byAddress);
}

void SignInThrottle::note(Track& track, bool success, qint64 now)
{
    // Good tries fill the window as well; success clears only the failures.
    track.tries.append(now);
    if (success) {
        track.failures = 0;
        return;
    }
    ++track.failures;
    track.lastFailure = now;
}

void SignInThrottle::record(quint16 workNo, const QHostAddress& address, bool success)
{
    const qint64 now = m_clock();
    note(m_workers[workNo], success, now);
    note(m_addresses[addressKey(address)], success, now);
}

bool SignInThrottle::logRefusal(quint16 workNo)
{
    const qint64 now = m_clock();
    Track& t = m_workers[workNo];
    if (t.lastLogged >= 0 && now - t.lastLogged < 10000)
        return false;
    t.lastLogged = now;
    return true;
}

// Entries quiet for longer than the longest pause and the window are forgotten, so the tables stay
// as small as the recent traffic.
void SignInThrottle::prune(qint64 now)
{
    if (now - m_lastPrune < kMinute)
        return;
    m_lastPrune = now;
    const qint64 horizon = qMax<qint64>(kMinute, m_limits.maxPauseMs);
    auto quiet = [&](const Track& t) {
        const qint64 last = qMax(t.tries.isEmpty() ? 0 : t.tries.back(), t.lastFailure);
        return now - last > horizon;
    };
    m_workers.removeIf([&](const auto& it) { return quiet(it.value()); });
    m_addresses.removeIf([&](const auto& it) { return quiet(it.value()); });
}

} // namespace sim
