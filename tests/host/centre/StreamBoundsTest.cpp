#include "host/centre/StreamBounds.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using host::wire::StreamBounds;

QByteArray streamed(const QVariant& value, QDataStream::ByteOrder order)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(order);
    out << value;
    return bytes;
}

// The head of a streamed variant of the type, followed by raw words.
QByteArray head(QMetaType::Type type, std::initializer_list<quint32> words)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(type) << qint8(0);
    for (quint32 w : words)
        out << w;
    return bytes;
}

QVariant nested(int depth)
{
    QVariant v = 1;
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// Whatever QDataStream writes of the session's types is let through, in either byte order.
TEST(StreamBounds, PassesWhatQDataStreamWritesOfTheSessionsTypes)
{
    const QVariantMap packet{{QStringLiteral("dataPacket"), true},
                             {QStringLiteral("fields"), QStringList{QStringLiteral("A"), QString()}},
                             {QStringLiteral("rows"), QVariantList{QVariantList{1, QString(), QVariant()}}}};
    const QVariant values[] = {
        QVariant(),
        true,
        -7,
        qlonglong(1) << 40,
        2.5,
        QStringLiteral("1000"),
        QString(),
        QByteArray(300, 'x'),
        QByteArray(),
        packet,
        QVariantList{packet, QStringLiteral("x"), QVariantList{}},
        QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC),
        QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::OffsetFromUTC, 3600),
        nested(StreamBounds::kMaxDepth),
    };
    for (const QVariant& v : values) {
        for (auto order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
            const QByteArray bytes = streamed(v, order);
            StreamBounds walk(bytes, order);
            EXPECT_TRUE(walk.variant()) << v.typeName() << " " << bytes.toHex().constData();
            EXPECT_EQ(walk.left(), 0);
        }
    }
}

TEST(StreamBounds, RefusesCountsTheBytesCannotHold)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a list of four billion", head(QMetaType::QVariantList, {0xFFFFFFFF})},
        {"a list of two with one", head(QMetaType::QVariantList, {2}) + streamed(1, QDataStream::BigEndian)},
        {"a string list of a billion", head(QMetaType::QStringList, {0x40000000, 0, 0})},
        {"a map of a million", head(QMetaType::QVariantMap, {1000000, 0, 0, 0})},
        {"a string of odd length", head(QMetaType::QString, {3, 0})},
        {"bytes running past the end", head(QMetaType::QByteArray, {9, 0})},
        {"a type it does not carry", head(QMetaType::QPolygon, {0})},
        {"a type of the application's", head(QMetaType::Type(QMetaType::User + 1), {0})},
        {"nested too deep", streamed(nested(StreamBounds::kMaxDepth + 1), QDataStream::BigEndian)},
        {"cut short", streamed(QStringLiteral("1000"), QDataStream::BigEndian).chopped(1)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(StreamBounds(c.bytes, QDataStream::BigEndian).variant()) << c.name;
}

} // namespace
