/*
 * Turns the raw bytes of a notification into one of the typed notices. decode checks the magic and
 * kind, then hands the reader to the decoder for that kind, which picks fields at fixed offsets.
 * Numbers come back as optionals and a missing one drops the notice, while texts shrink to what is
 * there. An empty notice (monostate) stands for anything not recognised.
 */
#include "monvista_cti/multicast/MonitorDatagram.h"

#include "platform/core/Ansi.h"

#include <QtEndian>

std::optional<quint16> DatagramReader::uint16At(qsizetype offset) const
{
    if (!has(offset, 2))
        return std::nullopt;
    // Reads byte by byte order from a plain pointer, so the field needs no alignment and the
    // result is the same on big-endian machines.
    return qFromLittleEndian<quint16>(m_data.data() + offset);
}

std::optional<qint16> DatagramReader::int16At(qsizetype offset) const
{
    if (!has(offset, 2))
        return std::nullopt;
    return qFromLittleEndian<qint16>(m_data.data() + offset);
}

std::optional<qint32> DatagramReader::int32At(qsizetype offset) const
{
    if (!has(offset, 4))
        return std::nullopt;
    return qFromLittleEndian<qint32>(m_data.data() + offset);
}

QString DatagramReader::textAt(qsizetype offset, qsizetype width) const
{
    // Must come before the slice below, which requires an offset inside the data.
    if (offset < 0 || width <= 0 || offset >= m_data.size())
        return {};
    // A 10-byte field at 18 in a 24-byte datagram is cut to 6 bytes.
    QByteArrayView field = m_data.sliced(offset, qMin(width, m_data.size() - offset));
    bool ascii = true;
    qsizetype length = 0;
    // Stops at the first NUL, so leftover bytes behind it neither reach the text nor force the
    // code-page conversion.
    for (; length < field.size() && field[length] != '\0'; ++length)
        ascii = ascii && uchar(field[length]) < 0x80;
    field = field.first(length);
    // Most fields are digits and letters; they need no code-page conversion.
    if (ascii)
        return QString::fromLatin1(field.data(), field.size());
    return platform::Ansi::readField(field);
}

// Needs at least 8 bytes, as the kind occupies bytes 6 and 7; anything shorter counts as no
// notification.
std::optional<quint16> DatagramReader::kind() const
{
    const auto magic = uint16At(0);
    if (!magic || *magic != MonitorDatagram::kMagic)
        return std::nullopt;
    return uint16At(6);
}

namespace MonitorDatagram {

namespace {

Notice decodeChangeAgent(const DatagramReader& reader)
{
    const auto reportId = reader.int16At(16);
    if (!reportId)
        return {};
    ChangeAgent notice;
    notice.reportId = *reportId;
    notice.agentId = reader.textAt(18, 10);   // a 20-byte field of which 10 count
    notice.extension = reader.textAt(38, 16); // a 32-byte field of which 16 count
    notice.ani = reader.textAt(70, 16);
    notice.dnis = reader.textAt(86, 16);
    return notice;
}

Notice decodeRecord(const DatagramReader& reader)
{
    // The channel ID follows the 16-bit report ID directly, so a record needs 22 bytes before its
    // texts begin.
    const auto reportId = reader.int16At(16);
    const auto channelId = reader.int32At(18);
    if (!reportId || !channelId)
        return {};
    Record notice;
    notice.reportId = *reportId;
    notice.channelId = *channelId;
    notice.agentId = reader.textAt(22, 16);
    notice.dn = reader.textAt(38, 16);
    notice.ani = reader.textAt(54, 32);
    notice.dnis = reader.textAt(86, 16);
    notice.recordGuid = reader.textAt(102, 36);
    return notice;
}

Notice decodeStatusTimeout(const DatagramReader& reader)
{
    // The status sits behind the 10-byte agent ID (16 + 10 = 26), so a datagram under 28 bytes is
    // dropped even if the ID is complete.
    const auto status = reader.int16At(26);
    if (!status)
        return {};
    return StatusTimeout{reader.textAt(16, 10), *status};
}

} // namespace

Notice decode(QByteArrayView datagram)
{
    const DatagramReader reader(datagram);
    const auto kind = reader.kind();
    if (!kind)
        return {};
    switch (*kind) {
    case kChangeAgentKind:
        return decodeChangeAgent(reader);
    case kRecordKind:
        return decodeRecord(reader);
    case kStatusTimeoutKind:
        return decodeStatusTimeout(reader);
    default:
        return {};
    }
}

} // namespace MonitorDatagram
