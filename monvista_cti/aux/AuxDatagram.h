#pragma once

// The break datagrams of the auxiliary multicast group: an agent's request (kind 64), a
// supervisor's answer (kind 65) and an over-long break (kind 66). They share the header of the
// agent notifications (see MonitorDatagram.h).

#include "monvista_cti/multicast/MonitorDatagram.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {
class MulticastSender;
}

namespace AuxDatagram {

constexpr quint16 kRequestKind = 64;
constexpr quint16 kAnswerKind = 65;
constexpr quint16 kTimeoutKind = 66;

constexpr int kRequestSize = 846;
constexpr int kAnswerSize = 847;
constexpr int kTimeoutSize = 76;

// The only apply type that asks the supervisor; answers always carry it.
constexpr qint16 kApplyRest = 3;

// The agent fields every break datagram carries.
struct Party
{
    QString agentId;
    QString staffId;
    QString extension;
    QString position;
    QString roleGroupId;
};

struct Request
{
    qint16 applyType = 0;
    Party party;
    QString reason;
};

struct Answer
{
    quint8 decision = 1; // 1 allowed, 0 refused
    Party party;
    QString comment;
};

// Short datagrams are read as far as they go: their numbers must be there, their texts are cut
// where the datagram ends. A request needs its apply type, an answer at least the first byte of
// its staff ID and a time-out the first byte of its body; shorter ones give nothing.
// Request fields come back trimmed of spaces, time-out fields as they were read.
std::optional<Request> readRequest(const DatagramReader& reader);
std::optional<QString> readAnswerStaffId(const DatagramReader& reader);
std::optional<Party> readTimeout(const DatagramReader& reader);

// Days since 30 December 1899 of the local time, with the time of day as the fraction.
double oleDate(const QDateTime& time);

// Builds the 847-byte answer in the sender's buffer; false when the buffer refused a field.
bool buildAnswer(platform::MulticastSender& sender, const Answer& answer, const QDateTime& sent);

// Spaces cut from both ends; other blanks stay.
QString trimSpaces(const QString& text);

} // namespace AuxDatagram
