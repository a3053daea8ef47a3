#pragma once

// The binary datagrams the simulated centre multicasts: agent notifications (kinds 12, 14, 49) and
// break requests, answers and time-outs (kinds 64, 65, 66). Header: magic 0xABCD at 0 (16-bit),
// total length at 2 (32-bit), kind at 6 (16-bit), sending time at 8 (OLE date, double); numbers
// little-endian, texts code page 936 in fixed-width fields padded with NUL.

#include "sim/model/WallClock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace sim::datagram {

constexpr quint16 kMagic = 0xABCD;
constexpr quint16 kChangeAgent = 12;
constexpr quint16 kRecord = 14;
constexpr quint16 kStatusTimeout = 49;
constexpr quint16 kBreakRequest = 64;
constexpr quint16 kBreakAnswer = 65;
constexpr quint16 kBreakTimeout = 66;

constexpr int kChangeAgentSize = 102;
constexpr int kRecordSize = 138;
constexpr int kStatusTimeoutSize = 28;
constexpr int kBreakRequestSize = 846;
constexpr int kBreakAnswerSize = 847;
constexpr int kBreakTimeoutSize = 76;

// Apply type of a request for a break that the supervisor must approve.
constexpr qint16 kApplyRest = 3;

// Days since 30 December 1899 of the local wall-clock time, as the receivers' clocks count. A time
// in UTC (Qt::UTC) is dated without any conversion through the zone: the senders pass those.
double oleDate(const QDateTime& time);
double oleDate(qint64 utcMs, WallClock& clock);

struct ChangeAgent
{
    qint16 reportId = 0; // the agent's status
    QString agentId, extension, ani, dnis;
};

struct Record
{
    qint16 reportId = 0; // 1 recording starts, 0 it ends
    qint32 channelId = 0;
    QString agentId, dn, ani, dnis, recordGuid;
};

struct StatusTimeout
{
    QString agentId;
    qint16 status = 0;
};

// The agent fields shared by the break datagrams.
struct BreakParty
{
    QString agentId, staffId, extension, position, roleGroupId;
};

struct BreakRequest
{
    qint16 applyType = kApplyRest;
    BreakParty party;
    QString reason;
};

struct BreakAnswer
{
    qint16 applyType = kApplyRest;
    bool allowed = false;
    BreakParty party;
    QString comment;
};

QByteArray encode(const ChangeAgent& d, const QDateTime& sent);
QByteArray encode(const Record& d, const QDateTime& sent);
QByteArray encode(const StatusTimeout& d, const QDateTime& sent);
QByteArray encode(const BreakRequest& d, const QDateTime& sent);
QByteArray encode(const BreakAnswer& d, const QDateTime& sent);
QByteArray encodeBreakTimeout(const BreakParty& d, const QDateTime& sent);

// The kind of a datagram with the magic, else nothing.
std::optional<quint16> kindOf(QByteArrayView data);
// Decoders for the kinds the simulated desktops listen to; nothing when the datagram is of another
// kind or too short for its layout.
std::optional<BreakAnswer> decodeBreakAnswer(QByteArrayView data);
std::optional<BreakRequest> decodeBreakRequest(QByteArrayView data);
std::optional<BreakParty> decodeBreakTimeout(QByteArrayView data);

} // namespace sim::datagram
