/*
 * Packs notification and break structures into fixed-size binary datagrams and reads the break
 * kinds back. Each encoder creates a Builder, which fills the 16-byte header, writes its own
 * fields from offset 16 on and hands the bytes over with take(). The decoders let isKind() check
 * magic, kind and length before they read. The offsets of an encoder and its decoder are two
 * copies of one layout, so they must change together and with the size constant.
 */
#include "sim/servers/SimDatagrams.h"

#include "platform/core/Ansi.h"

#include <QtEndian>

#include <cstring>

namespace sim::datagram {

namespace {

// A datagram being built; every write stays inside its fixed size.
class Builder final
{
public:
    // The buffer starts as NUL bytes, so gaps in a layout go out as zeros. In a break request the
    // party ends at 18 + 60 = 78 and the reason starts at 334; nothing writes the bytes between.
    Builder(quint16 kind, int size, const QDateTime& sent) : m_bytes(size, '\0')
    {
        putU16(0, kMagic);
        putI32(2, size);
        putU16(6, kind);
        putDouble(8, oleDate(sent));
    }

    void putU16(int offset, quint16 v) { qToLittleEndian(v, m_bytes.data() + offset); }
    void putI16(int offset, qint16 v) { qToLittleEndian(v, m_bytes.data() + offset); }
    void putI32(int offset, qint32 v) { qToLittleEndian(v, m_bytes.data() + offset); }
    void putByte(int offset, quint8 v) { m_bytes[offset] = char(v); }
    // The bits are copied into an integer first because the byte order is set on integers; memcpy
    // does this without breaking the aliasing rules.
    void putDouble(int offset, double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, m_bytes.data() + offset);
    }
    void putText(int offset, int width, const QString& text)
    {
        platform::Ansi::writeField(m_bytes.data() + offset, width, text);
    }
    // Moves the buffer out, so a Builder must not be written to afterwards.
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// sliced() needs offset + width to lie inside the data; the decoders ensure it through isKind().
QString field(QByteArrayView data, int offset, int width)
{
    return platform::Ansi::readField(data.sliced(offset, width));
}

// A party takes 60 bytes, the last field being 54 + 6. A break time-out is just header and party:
// 16 + 60 = 76 bytes.
void putParty(Builder& b, int offset, const BreakParty& p)
{
    // agent ID 16, staff ID 6, extension 16, position 16, role group ID 6
    b.putText(offset, 16, p.agentId);
    b.putText(offset + 16, 6, p.staffId);
    b.putText(offset + 22, 16, p.extension);
    b.putText(offset + 38, 16, p.position);
    b.putText(offset + 54, 6, p.roleGroupId);
}

BreakParty readParty(QByteArrayView data, int offset)
{
    BreakParty p;
    p.agentId = field(data, offset, 16);
    p.staffId = field(data, offset + 16, 6);
    p.extension = field(data, offset + 22, 16);
    p.position = field(data, offset + 38, 16);
    p.roleGroupId = field(data, offset + 54, 6);
    return p;
}

// A datagram longer than its layout passes and the surplus is ignored.
bool isKind(QByteArrayView data, quint16 kind, int size)
{
    const auto k = kindOf(data);
    return k && *k == kind && data.size() >= size;
}

} // namespace

double oleDate(const QDateTime& time)
{
    return oleDate(time.toMSecsSinceEpoch(), WallClock::local());
}

// Subtracting the negative epoch adds 25569 days: a wall clock at midnight on 1 January 1970 gives
// 25569.0, at noon that day 25569.5.
double oleDate(qint64 utcMs, WallClock& clock)
{
    constexpr qint64 kEpochMs = -25569 * qint64(86400000); // 30 December 1899, 00:00
    return double(clock.wallMs(utcMs) - kEpochMs) / 86400000.0;
}

QByteArray encode(const ChangeAgent& d, const QDateTime& sent)
{
    Builder b(kChangeAgent, kChangeAgentSize, sent);
    b.putI16(16, d.reportId);
    b.putText(18, 20, d.agentId);
    b.putText(38, 32, d.extension);
    b.putText(70, 16, d.ani);
    b.putText(86, 16, d.dnis);
    return b.take();
}

QByteArray encode(const Record& d, const QDateTime& sent)
{
    Builder b(kRecord, kRecordSize, sent);
    b.putI16(16, d.reportId);
    b.putI32(18, d.channelId);
    b.putText(22, 16, d.agentId);
    b.putText(38, 16, d.dn);
    b.putText(54, 32, d.ani);
    b.putText(86, 16, d.dnis);
    b.putText(102, 36, d.recordGuid);
    return b.take();
}

QByteArray encode(const StatusTimeout& d, const QDateTime& sent)
{
    Builder b(kStatusTimeout, kStatusTimeoutSize, sent);
    b.putText(16, 10, d.agentId);
    b.putI16(26, d.status);
    return b.take();
}

QByteArray encode(const BreakRequest& d, const QDateTime& sent)
{
    Builder b(kBreakRequest, kBreakRequestSize, sent);
    b.putI16(16, d.applyType);
    putParty(b, 18, d.party);
    b.putText(334, 512, d.reason);
    return b.take();
}

// The one-byte answer at 18 shifts what follows by one against the request: party at 19, text at
// 335.
QByteArray encode(const BreakAnswer& d, const QDateTime& sent)
{
    Builder b(kBreakAnswer, kBreakAnswerSize, sent);
    b.putI16(16, d.applyType);
    b.putByte(18, d.allowed ? 1 : 0);
    putParty(b, 19, d.party);
    b.putText(335, 512, d.comment);
    return b.take();
}

QByteArray encodeBreakTimeout(const BreakParty& d, const QDateTime& sent)
{
    Builder b(kBreakTimeout, kBreakTimeoutSize, sent);
    putParty(b, 16, d);
    return b.take();
}

// The kind ends at byte 8, so shorter data is refused before anything is read.
std::optional<quint16> kindOf(QByteArrayView data)
{
    if (data.size() < 8 || qFromLittleEndian<quint16>(data.data()) != kMagic)
        return std::nullopt;
    return qFromLittleEndian<quint16>(data.data() + 6);
}

std::optional<BreakAnswer> decodeBreakAnswer(QByteArrayView data)
{
    if (!isKind(data, kBreakAnswer, kBreakAnswerSize))
        return std::nullopt;
    BreakAnswer a;
    a.applyType = qFromLittleEndian<qint16>(data.data() + 16);
    // Only the value 1 means allowed; any other byte counts as a refusal.
    a.allowed = data[18] == 1;
    a.party = readParty(data, 19);
    a.party.staffId = a.party.staffId.trimmed();
    a.comment = field(data, 335, 512);
    return a;
}

std::optional<BreakRequest> decodeBreakRequest(QByteArrayView data)
{
    if (!isKind(data, kBreakRequest, kBreakRequestSize))
        return std::nullopt;
    BreakRequest r;
    r.applyType = qFromLittleEndian<qint16>(data.data() + 16);
    r.party = readParty(data, 18);
    r.reason = field(data, 334, 512);
    return r;
}

std::optional<BreakParty> decodeBreakTimeout(QByteArrayView data)
{
    if (!isKind(data, kBreakTimeout, kBreakTimeoutSize))
        return std::nullopt;
    return readParty(data, 16);
}

} // namespace sim::datagram
