#include "sim/servers/SimDatagrams.h"

#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace sim;

namespace {

// The local wall clock as the receivers count it: whole days since 30 December 1899, the time of
// day as the fraction.
double receiversDate(const QDateTime& local)
{
    const qint64 ms =
        QDate(1899, 12, 30).daysTo(local.date()) * qint64(86400000) + local.time().msecsSinceStartOfDay();
    return double(ms) / 86400000.0;
}

// How the centre dated its datagrams before: right at UTC (where the suites run) and in most zones'
// standard time, an hour behind in their summer time.
double earlierDate(const QDateTime& time)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime local = time.toLocalTime();
    return double(epoch.msecsTo(QDateTime(local.date(), local.time()))) / 86400000.0;
}

// Moments of a winter and a summer day, and around this machine's zone's changes of the year.
std::vector<qint64> moments()
{
    std::vector<qint64> out;
    for (const char* iso : {"2026-01-10T10:00:00.250Z", "2026-07-10T23:59:59.999Z", "2026-12-31T23:30:00Z"})
        out.push_back(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QDateTime from(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 4; ++i) {
        const QTimeZone::OffsetData change = zone.nextTransition(from);
        if (!change.atUtc.isValid() || change.atUtc.date().year() > 2026)
            break;
        for (qint64 d : {-3600001, -1, 0, 1, 1800000, 3600000})
            out.push_back(change.atUtc.toMSecsSinceEpoch() + d);
        from = change.atUtc;
    }
    return out;
}

TEST(SimDatagrams, TheSendingTimeIsTheLocalWallClock)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const qint64 ms : moments()) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        SCOPED_TRACE(local.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(datagram::oleDate(utc), receiversDate(local));
        EXPECT_EQ(datagram::oleDate(local), datagram::oleDate(utc)) << "the same moment, however it is given";
        if (zone.standardTimeOffset(local) == 0 && local.offsetFromUtc() == 0)
            EXPECT_EQ(datagram::oleDate(utc), earlierDate(utc)) << "the same bytes as before";
    }
}

TEST(SimDatagrams, TheHeaderCarriesTheSendingTime)
{
    const QDateTime sent = QDateTime::fromMSecsSinceEpoch(1783684800123, Qt::UTC); // a July morning
    const QByteArray d = datagram::encode(datagram::StatusTimeout{QStringLiteral("1001"), 3}, sent);
    ASSERT_EQ(d.size(), datagram::kStatusTimeoutSize);
    const quint64 bits = qFromLittleEndian<quint64>(d.constData() + 8);
    double carried = 0;
    std::memcpy(&carried, &bits, sizeof carried);
    EXPECT_EQ(carried, receiversDate(sent.toLocalTime()));
}

} // namespace
