/*
 * Turns fuzz input into QVariant values and one value back into input. The first byte of a value
 * picks its form by parity: even takes a length-prefixed QDataStream blob, which is measured
 * before it is decoded, odd builds a value recursively from small tagged pieces. Writing produces
 * the blob form only, so real values recorded as seeds come back through the same reader. Nothing
 * is kept between calls but the reader's position, so changing what any branch consumes shifts the
 * meaning of all bytes after it.
 */
#include "fuzz/common/CentreScript.h"

#include "host/centre/StreamBounds.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <array>

namespace fuzz::centre {

namespace {

// The outermost value has depth 0; a list or map at depth 6 stays empty, which bounds the
// recursion whatever the input asks for.
constexpr int kMaxDepth = 6;

QVariant streamed(const QByteArray& bytes)
{
    // The bounds the centre's gate applies: QDataStream alone would reserve what a count claims.
    if (!host::wire::StreamBounds(bytes, QDataStream::BigEndian).variant())
        return {};
    // Stream version and byte order stay at their defaults, as in writeValue; the bounds above
    // were walked in the same big-endian order.
    QDataStream in(bytes);
    QVariant value;
    in >> value;
    return in.status() == QDataStream::Ok ? value : QVariant();
}

// The keys of the session's maps, so that a built map hits them.
const std::array<QString, 18>& keys()
{
    static const std::array<QString, 18> k{
        QStringLiteral("ok"),         QStringLiteral("error"),    QStringLiteral("workNo"),
        QStringLiteral("dn"),         QStringLiteral("dbUrl"),    QStringLiteral("ctiHost"),
        QStringLiteral("ctiPort"),    QStringLiteral("ctiUser"),  QStringLiteral("ctiPassword"),
        QStringLiteral("dataPacket"), QStringLiteral("fields"),   QStringLiteral("rows"),
        QStringLiteral("workNos"),    QStringLiteral("statuses"), QStringLiteral("sys"),
        QStringLiteral("calls"),      QStringLiteral("skills"),   QStringLiteral("ips"),
    };
    return k;
}

// Bytes of a chosen length (a record's size and one off, say) repeating a short pattern.
QByteArray sizedBytes(InputReader& input)
{
    const qsizetype size = input.u16();
    const QByteArray pattern = input.chunk(16);
    QByteArray out(size, '\0');
    for (qsizetype i = 0; !pattern.isEmpty() && i < size; ++i)
        out[i] = pattern[i % pattern.size()];
    return out;
}

QVariant built(InputReader& input, int depth)
{
    const std::uint8_t tag = input.byte();
    // One byte gives both type and count: 0x38 is 56, so 56 % 10 = 6 makes a string list and 0x38
    // >> 4 = 3 gives it three entries. An exhausted input reads tag 0, a null value, so nesting
    // ends there.
    const int count = tag >> 4;
    switch (tag % 10) {
    case 0:
        return {};
    case 1:
        return bool(input.byte() & 1);
    case 2:
        return int(std::int32_t(input.u16() | (std::uint32_t(input.u16()) << 16)));
    case 3:
        return qlonglong(std::int16_t(input.u16()));
    case 4:
        return QString::fromUtf8(input.chunk());
    case 5:
        return sizedBytes(input);
    case 6: {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QString::fromUtf8(input.chunk());
        return list;
    }
    case 7:
    case 8: {
        QVariantList list;
        for (int i = 0; depth < kMaxDepth && i < count; ++i)
            list << built(input, depth + 1);
        return list;
    }
    default: {
        QVariantMap map;
        for (int i = 0; depth < kMaxDepth && i < count; ++i) {
            const std::uint8_t k = input.byte();
            // Bytes 0 to 17 name a known key, higher ones are followed by a key of their own. A
            // repeated key replaces its earlier value, so the map may hold fewer entries than the
            // count.
            const QString key = k < keys().size() ? keys()[k] : QString::fromUtf8(input.chunk(16));
            map.insert(key, built(input, depth + 1));
        }
        return map;
    }
    }
}

} // namespace

QVariant readValue(InputReader& input)
{
    if (input.byte() % 2 == Streamed)
        return streamed(input.chunk16());
    return built(input, 0);
}

void writeValue(InputWriter& out, const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    out.byte(Streamed);
    out.chunk16(bytes);
}

void collectBytes(const QVariant& value, QList<QByteArray>& out)
{
    // The exact type is compared because toByteArray would also convert strings and numbers, which
    // are not byte arrays of the value.
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        out << value.toByteArray();
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& v : value.toList())
            collectBytes(v, out);
    } else if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        for (const QVariant& v : value.toMap())
            collectBytes(v, out);
    } else if (value.metaType() == QMetaType::fromType<QVariantHash>()) {
        for (const QVariant& v : value.toHash())
            collectBytes(v, out);
    }
}

} // namespace fuzz::centre
