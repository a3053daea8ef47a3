#include "fuzz/common/CentreScript.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <array>

namespace fuzz::centre {

namespace {

constexpr int kMaxDepth = 6;
constexpr quint32 kNullLength = 0xFFFFFFFF;

// Walks streamed variants of the types the session carries. QDataStream reserves a list's count
// before reading its elements, so a count larger than the bytes left could ask for gigabytes.
class StreamCheck final
{
public:
    explicit StreamCheck(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_left(bytes.size())
    {
    }

    bool variant(int depth)
    {
        quint32 type = 0;
        if (depth > kMaxDepth || !u32(type) || !skip(1))
            return false;
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::Bool:
            return skip(1);
        case QMetaType::Int:
        case QMetaType::UInt:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return skip(8);
        case QMetaType::QString:
            return string();
        case QMetaType::QByteArray:
            return bytes();
        case QMetaType::QStringList:
            return list(4, [this] { return string(); });
        case QMetaType::QVariantList:
            return list(5, [this, depth] { return variant(depth + 1); });
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            return list(9, [this, depth] { return string() && variant(depth + 1); });
        default:
            return false;
        }
    }

private:
    bool u32(quint32& value)
    {
        if (m_left < 4)
            return false;
        value = quint32(m_data[0]) << 24 | quint32(m_data[1]) << 16 | quint32(m_data[2]) << 8 | m_data[3];
        return skip(4);
    }
    bool skip(qsizetype n)
    {
        if (m_left < n)
            return false;
        m_data += n;
        m_left -= n;
        return true;
    }
    bool bytes()
    {
        quint32 n = 0;
        return u32(n) && (n == kNullLength || skip(qsizetype(n)));
    }
    bool string()
    {
        quint32 n = 0;
        return u32(n) && (n == kNullLength || (n % 2 == 0 && skip(qsizetype(n))));
    }
    template <typename Element>
    bool list(qsizetype leastBytes, Element element)
    {
        quint32 n = 0;
        if (!u32(n) || qsizetype(n) > m_left / leastBytes)
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!element())
                return false;
        }
        return true;
    }

    const uchar* m_data;
    qsizetype m_left;
};

QVariant streamed(const QByteArray& bytes)
{
    if (!StreamCheck(bytes).variant(0))
        return {};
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
