/*
 * Turns a data packet into fuzz bytes and back. Both directions follow one layout: a field count,
 * the field names, a row count, then for each row a cell count and tagged cells. The reader brings
 * any count byte into range with a remainder, so every input gives a packet; the writer keeps its
 * counts below those divisors, so they come back unchanged.
 */
#include "fuzz/common/PacketCodec.h"

#include "platform/core/Ansi.h"

namespace fuzz {

namespace {

constexpr int kMaxFields = 8;
constexpr int kMaxRows = 5;
constexpr qsizetype kMaxFieldName = 16;

// The reader takes the tag modulo 4, so 3 also reads as text.
enum CellType : std::uint8_t
{
    Null = 0,
    Number = 1,
    Text = 2,
};

QVariant readCell(InputReader& input)
{
    switch (input.byte() % 4) {
    case Null:
        return {};
    case Number:
        // The detour through qint16 restores the sign: 0xFFFF reads as -1.
        return int(qint16(input.u16()));
    default:
        return platform::Ansi::decode(input.chunk());
    }
}

void writeCell(InputWriter& out, const QVariant& value)
{
    bool isNumber = false;
    // Text such as "12" converts too, hence the type test below; 40000 is a number but does not
    // fit 16 bits and goes out as text.
    const qlonglong number = value.toLongLong(&isNumber);
    if (value.isNull()) {
        out.byte(Null);
    } else if (value.typeId() != QMetaType::QString && isNumber && number >= -32768 && number <= 32767) {
        out.byte(Number);
        out.u16(std::uint16_t(qint16(number)));
    } else {
        out.byte(Text);
        out.chunk(platform::Ansi::encode(value.toString()));
    }
}

} // namespace

platform::DataPacket readPacket(InputReader& input)
{
    platform::DataPacket p;
    const int fields = input.byte() % (kMaxFields + 1);
    for (int f = 0; f < fields; ++f)
        p.fieldNames << platform::Ansi::decode(input.chunk(kMaxFieldName));
    for (int rows = input.byte() % (kMaxRows + 1); rows > 0; --rows) {
        QVariantList row;
        // Rows may be short or long: a short one reads as null in its missing cells.
        for (int f = input.byte() % (fields + 2); f > 0; --f)
            row << readCell(input);
        p.rows << row;
    }
    return p;
}

void writePacket(InputWriter& out, const platform::DataPacket& packet)
{
    const int fields = std::min<int>(int(packet.fieldNames.size()), kMaxFields);
    out.byte(std::uint8_t(fields));
    for (int f = 0; f < fields; ++f)
        out.chunk(platform::Ansi::encode(packet.fieldNames.at(f)).left(kMaxFieldName));
    const int rows = std::min<int>(int(packet.rows.size()), kMaxRows);
    out.byte(std::uint8_t(rows));
    for (int r = 0; r < rows; ++r) {
        const QVariantList& row = packet.rows.at(r);
        // One cell more than there are fields is allowed, matching the reader's range: 3 fields
        // give 0 to 4 cells.
        const int cells = std::min<int>(int(row.size()), fields + 1);
        out.byte(std::uint8_t(cells));
        for (int c = 0; c < cells; ++c)
            writeCell(out, row.at(c));
    }
}

} // namespace fuzz
