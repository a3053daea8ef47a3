#pragma once

// The binary notification datagrams of the agent multicast group and a bounded reader for them.
// Header: magic 0xABCD at 0 (16-bit), total length at 2 (32-bit, not relied on), kind at 6
// (16-bit), sending time at 8 (double, not relied on); the body starts at 16. Numbers are
// little-endian; text fields are code page 936, cut at their first NUL, whole when they hold none.

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

// Reads fields of one datagram; nothing is ever read past its end.
class DatagramReader final
{
public:
    explicit DatagramReader(QByteArrayView data) : m_data(data) {}

    qsizetype size() const { return m_data.size(); }
    bool has(qsizetype offset, qsizetype width) const
    {
        return offset >= 0 && width >= 0 && width <= m_data.size() - offset;
    }

    std::optional<quint16> uint16At(qsizetype offset) const;
    std::optional<qint16> int16At(qsizetype offset) const;
    std::optional<qint32> int32At(qsizetype offset) const;
    // At most `width` bytes from `offset`, fewer when the datagram ends first, none when it ends
    // before `offset`.
    QString textAt(qsizetype offset, qsizetype width) const;

    // The kind when the datagram carries the magic, else nothing.
    std::optional<quint16> kind() const;

private:
    QByteArrayView m_data;
};

namespace MonitorDatagram {

constexpr quint16 kMagic = 0xABCD;
constexpr qsizetype kBodyOffset = 16;
constexpr quint16 kChangeAgentKind = 12;
constexpr quint16 kRecordKind = 14;
constexpr quint16 kStatusTimeoutKind = 49;

struct ChangeAgent
{
    qint16 reportId = 0;
    QString agentId;
    QString extension;
    QString ani;
    QString dnis;
};

struct Record
{
    qint16 reportId = 0;
    qint32 channelId = 0;
    QString agentId;
    QString dn;
    QString ani;
    QString dnis;
    QString recordGuid;
};

struct StatusTimeout
{
    QString agentId;
    qint16 status = 0;
};

using Notice = std::variant<std::monostate, ChangeAgent, Record, StatusTimeout>;

// A short datagram is decoded as far as it goes: its numbers must all be present (else it is
// dropped), its text fields are cut where it ends. Another magic or kind gives nothing.
Notice decode(QByteArrayView datagram);

} // namespace MonitorDatagram
