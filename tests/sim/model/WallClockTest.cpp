/*
 * Checks that wallMs() adds the zone's offset to an instant, exact to the millisecond around each
 * change of offset, and that it seldom asks for that offset. The clock gets the offset from a
 * function passed to its constructor, which takes UTC milliseconds and returns seconds. A made-up
 * zone counts the questions; a real one confirms the result.
 */
#include "sim/model/WallClock.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using sim::WallClock;

namespace {

constexpr qint64 kHour = 3600 * 1000;

qint64 at(const char* isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toMSecsSinceEpoch();
}

// Summer time from an instant inside an hour (as a zone with half-hour steps has it) until one at a
// whole hour.
struct SteppingZone
{
    qint64 summerFrom = at("2026-03-29T01:37:12.345Z");
    qint64 summerUntil = at("2026-10-25T01:00:00Z");
    int calls = 0;
    int offsetAt(qint64 ms)
    {
        ++calls;
        // The start belongs to summer time and the end does not: one millisecond before summerFrom
        // the offset is 3600, at summerFrom it is 7200.
        return ms >= summerFrom && ms < summerUntil ? 7200 : 3600;
    }
};

TEST(WallClock, FollowsTheOffsetAcrossEachChangeToTheMillisecond)
{
    SteppingZone zone;
    WallClock clock([&zone](qint64 ms) { return zone.offsetAt(ms); });
    for (const qint64 change : {zone.summerFrom, zone.summerUntil}) {
        std::vector<qint64> moments;
        // The odd step of 61,007 ms makes the samples fall at different places within the minutes
        // and seconds.
        for (qint64 d = -3 * kHour; d <= 3 * kHour; d += 61 * 1000 + 7)
            moments.push_back(change + d);
        // These moments come after the ones three hours past the change, so the clock must also
        // cope with time going backwards.
        for (qint64 d = -2; d <= 2; ++d)
            moments.push_back(change + d);
        for (const qint64 ms : moments)
            ASSERT_EQ(clock.wallMs(ms), ms + qint64(zone.offsetAt(ms)) * 1000)
                << (ms - change) << " ms from a change";
    }
}

TEST(WallClock, AsksTheZoneOnlyAtTheHoursEnds)
{
    SteppingZone zone;
    WallClock clock([&zone](qint64 ms) { return zone.offsetAt(ms); });
    const qint64 hour = at("2026-07-10T10:00:00Z");
    for (qint64 ms = hour; ms < hour + kHour; ms += 250)
        ASSERT_EQ(clock.wallMs(ms), ms + 7200 * 1000);
    EXPECT_EQ(zone.calls, 2) << "one look at each end of the hour, none for each value";
    (void)clock.wallMs(hour + kHour);
    // Both ends are asked again, although the start of this hour was the end of the last one.
    EXPECT_EQ(zone.calls, 4) << "and again for the next hour";
}

// A zone of the system's time-zone data, through the daylight-saving changes of one year: the wall
// clock reads as the zone itself does.
TEST(WallClock, ReadsAsTheSystemsZoneDoes)
{
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid())
        GTEST_SKIP() << "no time-zone data for Europe/Berlin";
    WallClock clock(
        [&berlin](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, berlin).offsetFromUtc(); });
    for (const char* change : {"2026-03-29T01:00:00Z", "2026-10-25T01:00:00Z"}) {
        for (qint64 d = -2 * kHour; d <= 2 * kHour; d += 59 * 1000) {
            const qint64 ms = at(change) + d;
            const QDateTime there = QDateTime::fromMSecsSinceEpoch(ms, berlin);
            // The wall value already contains the offset, so it is read as UTC to avoid adding it
            // twice. 01:00 UTC on 29 March is 03:00 in Berlin, and the value shows 03:00.
            const QDateTime read = QDateTime::fromMSecsSinceEpoch(clock.wallMs(ms), Qt::UTC);
            ASSERT_EQ(read.date(), there.date()) << there.toString(Qt::ISODate).toStdString();
            ASSERT_EQ(read.time(), there.time()) << there.toString(Qt::ISODate).toStdString();
        }
    }
}

} // namespace
