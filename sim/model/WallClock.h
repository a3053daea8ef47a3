#pragma once

#include <QtGlobal>

#include <functional>
#include <limits>

namespace sim {

// The local wall-clock reading of a moment, from the zone's offset to UTC cached for the hour the
// moment falls in: a conversion through the system's zone looks at its time-zone file every time,
// and the centre dates thousands of datagrams a second. An hour whose two ends lie at different
// offsets (a daylight-saving change inside it) is converted value by value; a zone that changes
// its offset twice within one hour is not served. Not thread-safe: each thread keeps its own
// (local()).
class WallClock final
{
public:
    // Seconds east of UTC at a moment given in milliseconds since the epoch.
    using OffsetAt = std::function<int(qint64 utcMs)>;

    explicit WallClock(OffsetAt offsetAt);
    // The system's local time, for the calling thread.
    static WallClock& local();

    int offsetAt(qint64 utcMs);
    // The wall-clock reading as milliseconds since the epoch, read as if it were UTC.
    qint64 wallMs(qint64 utcMs) { return utcMs + qint64(offsetAt(utcMs)) * 1000; }

private:
    static constexpr qint64 kHourMs = 3600 * 1000;

    OffsetAt m_offsetAt;
    qint64 m_hour = std::numeric_limits<qint64>::min(); // the hour cached, counted from the epoch
    int m_offset = 0;
    bool m_uniform = false; // one offset through the whole hour
};

} // namespace sim
