/*
 * Walks streamed values with one cursor, m_pos, and tells whether they are well formed without
 * building any of them. The fixed-size reads and skip move the cursor; variant picks the walk for
 * each type and comes back to itself through elements for lists and maps. After a false the cursor
 * may stand in the middle of a value, so the walk cannot be resumed.
 */
#include "host/centre/StreamBounds.h"

#include <QMetaType>
#include <QtEndian>

namespace host::wire {

namespace {

constexpr quint32 kNullLength = 0xFFFFFFFF;
constexpr qsizetype kLeastVariant = 5; // type and null flag
constexpr qsizetype kLeastString = 4;  // its length

} // namespace

bool StreamBounds::skip(qsizetype n)
{
    // Compared with what is left rather than by adding to m_pos, so a huge n cannot overflow.
    if (n < 0 || left() < n)
        return false;
    m_pos += n;
    return true;
}

bool StreamBounds::u16(quint16& value)
{
    if (left() < 2)
        return false;
    const char* at = m_bytes.data() + m_pos;
    value = m_order == QDataStream::BigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
    return skip(2);
}

bool StreamBounds::u32(quint32& value)
{
    if (left() < 4)
        return false;
    const char* at = m_bytes.data() + m_pos;
    value = m_order == QDataStream::BigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    return skip(4);
}

bool StreamBounds::bytes()
{
    quint32 n = 0;
    // The null length marks a null array and has no bytes after it, so it must not be skipped as a
    // size.
    return u32(n) && (n == kNullLength || skip(qsizetype(n)));
}

bool StreamBounds::string()
{
    quint32 n = 0;
    // The length is in bytes, two for each UTF-16 unit, so an odd one is no string.
    return u32(n) && (n == kNullLength || (n % 2 == 0 && skip(qsizetype(n))));
}

template <typename Element>
bool StreamBounds::elements(qsizetype leastBytes, Element element)
{
    quint32 n = 0;
    // The count is read first, so left() is what remains for the elements. With 23 bytes left and
    // at least 5 for each, 23 / 5 allows 4, and a count of 5 fails before the loop.
    if (!u32(n) || qsizetype(n) > left() / leastBytes)
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!element())
            return false;
    }
    return true;
}

bool StreamBounds::variantList(int depth)
{
    // Elements are one level deeper than their list, so a list at depth 16 passes only when it is
    // empty.
    return depth <= kMaxDepth && elements(kLeastVariant, [this, depth] { return variant(depth + 1); });
}

// A date, a time, how the time is meant and, for a fixed offset, the offset; zones are not carried.
bool StreamBounds::dateTime()
{
    if (!skip(8 + 4) || left() < 1)
        return false;
    const char meaning = m_bytes.at(m_pos);
    skip(1);
    return meaning == Qt::LocalTime || meaning == Qt::UTC || (meaning == Qt::OffsetFromUTC && skip(4));
}

bool StreamBounds::variant(int depth, quint32* typeOut)
{
    quint32 type = 0;
    // The null flag is passed over without being looked at: the value's bytes are walked whether
    // it is set or not.
    if (depth > kMaxDepth || !u32(type) || !skip(1))
        return false;
    // Set before the value is walked, so it means something to the caller only when the result is
    // true.
    if (typeOut)
        *typeOut = type;
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return skip(1);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QChar:
        return skip(2);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::QTime:
        return skip(4);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
        return skip(8);
    case QMetaType::QDateTime:
        return dateTime();
    case QMetaType::QString:
        return string();
    case QMetaType::QByteArray:
        return bytes();
    case QMetaType::QStringList:
        return elements(kLeastString, [this] { return string(); });
    case QMetaType::QVariantList:
        return variantList(depth);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        // The smallest entry is an empty key and a variant without a value, 4 + 5 = 9 bytes, so 20
        // bytes left allow at most two.
        return elements(kLeastString + kLeastVariant,
                        [this, depth] { return string() && variant(depth + 1); });
    default:
        // The length of a type not listed here is unknown, so there is no way to step over it to
        // the next value.
        return false;
    }
}

} // namespace host::wire
