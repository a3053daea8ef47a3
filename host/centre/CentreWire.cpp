/*
 * Converts values to and from the plain variants sent over the centre's connection. toWire and
 * fromWire walk nested lists recursively and hand each data packet to packetToWire or
 * packetFromWire; other values pass through unchanged.
 */
#include "host/centre/CentreWire.h"

#include <QStringList>
#include <QVariantMap>

namespace host::wire {

namespace {

// These keys are the wire format itself, so both ends must use the same ones.
const QString kPacketTag = QStringLiteral("dataPacket");
const QString kFields = QStringLiteral("fields");
const QString kRows = QStringLiteral("rows");

} // namespace

QVariant packetToWire(const platform::DataPacket& packet)
{
    QVariantList rows;
    rows.reserve(packet.rows.size());
    // Wrapping the row in a QVariant keeps it one element; appending the bare list would splice in
    // its cells, turning two rows of three into six entries.
    for (const QVariantList& row : packet.rows)
        rows.append(QVariant(row));
    return QVariantMap{{kPacketTag, true}, {kFields, packet.fieldNames}, {kRows, rows}};
}

std::optional<platform::DataPacket> packetFromWire(const QVariant& value)
{
    // The exact type is tested because toMap would turn other values into an empty map.
    if (value.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = value.toMap();
    if (!map.value(kPacketTag).toBool() ||
        map.value(kFields).metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    platform::DataPacket packet;
    packet.fieldNames = map.value(kFields).toStringList();
    const QVariantList rows = map.value(kRows).toList();
    packet.rows.reserve(rows.size());
    for (const QVariant& row : rows)
        packet.rows.append(row.toList());
    return packet;
}

QVariant toWire(const QVariant& value)
{
    if (platform::isDataPacket(value))
        return packetToWire(platform::dataPacketFrom(value));
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList out;
        for (const QVariant& v : value.toList())
            out.append(toWire(v));
        return out;
    }
    return value;
}

QVariant fromWire(const QVariant& value)
{
    // Tried first; a map that is no packet falls through and is returned as it is.
    if (auto packet = packetFromWire(value))
        return platform::toVariant(*packet);
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList out;
        for (const QVariant& v : value.toList())
            out.append(fromWire(v));
        return out;
    }
    return value;
}

QVariantList statementsToWire(const QList<SqlStatement>& statements)
{
    QVariantList out;
    // Each statement becomes a two-element list, its values staying together as the second
    // element.
    for (const SqlStatement& s : statements)
        out.append(QVariant(QVariantList{s.sql, QVariant(s.params)}));
    return out;
}

} // namespace host::wire
