/*
 * Answers offset queries from a one-hour cache, asking the zone function at both ends of a new
 * hour and again per value when those ends differ.
 */
#include "sim/model/WallClock.h"

#include <QDateTime>

namespace sim {

WallClock::WallClock(OffsetAt offsetAt) : m_offsetAt(std::move(offsetAt))
{
}

WallClock& WallClock::local()
{
    thread_local WallClock clock(
        [](qint64 utcMs) { return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc(); });
    return clock;
}

int WallClock::offsetAt(qint64 utcMs)
{
    // Rounds down before the epoch too: -1 gives hour -1, where plain division would give 0.
    const qint64 hour = utcMs >= 0 ? utcMs / kHourMs : (utcMs - kHourMs + 1) / kHourMs;
    if (hour != m_hour) {
        m_hour = hour;
        m_offset = m_offsetAt(hour * kHourMs);
        m_uniform = m_offsetAt(hour * kHourMs + kHourMs - 1) == m_offset;
    }
    return m_uniform ? m_offset : m_offsetAt(utcMs);
}

} // namespace sim
