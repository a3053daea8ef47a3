/*
 * Appends a tag and a 64-bit key to datagrams and takes them off again. Both directions rely on
 * the datagram's own length field to find where its bytes end, so one whose length does not match
 * passes through whole. The rest makes keys and turns them into hex text and back.
 */
#include "platform/multicast/FeedKey.h"

#include "platform/core/ProcessFeedKey.h"

#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <cctype>
#include <cstring>

namespace platform {

namespace {

constexpr int kLengthOffset = 2;
constexpr int kTagSize = 4;

// The size the datagram's length field gives, or -1 when it has none.
qint64 declaredSize(QByteArrayView data)
{
    if (data.size() < kLengthOffset + 4)
        return -1;
    return qFromLittleEndian<qint32>(data.data() + kLengthOffset);
}

} // namespace

QByteArray withFeedKey(const QByteArray& datagram, quint64 key)
{
    if (key == 0 || declaredSize(datagram) != datagram.size())
        return datagram;
    QByteArray tagged = datagram;
    tagged.append(kFeedKeyTag, kTagSize);
    char bytes[8];
    qToLittleEndian(key, bytes);
    tagged.append(bytes, sizeof bytes);
    return tagged;
}

KeyedDatagram splitFeedKey(const QByteArray& datagram)
{
    const qint64 own = declaredSize(datagram);
    // A 20-byte message with its trailer is 32 bytes: 20 + 12 matches, and the tag is compared at
    // offset 20. The size test comes first and keeps memcmp inside the data.
    if (own < 0 || own + kFeedKeyTrailerSize != datagram.size() ||
        std::memcmp(datagram.constData() + own, kFeedKeyTag, kTagSize) != 0)
        return {datagram, std::nullopt};
    return {datagram.left(own), qFromLittleEndian<quint64>(datagram.constData() + own + kTagSize)};
}

quint64 defaultFeedKey()
{
    return processFeedKey();
}

void setDefaultFeedKey(quint64 key)
{
    setProcessFeedKey(key);
}

quint64 newFeedKey()
{
    quint64 key = 0;
    while (key == 0)
        key = QRandomGenerator::system()->generate64();
    return key;
}

QString feedKeyText(quint64 key)
{
    return QStringLiteral("%1").arg(key, 16, 16, QLatin1Char('0'));
}

quint64 feedKeyFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 16)
        return 0;
    for (const QChar c : t) {
        // Turns away signs and a 0x prefix, which toULongLong would take; non-ASCII characters
        // become 0, no hex digit.
        if (!isxdigit(c.unicode() < 0x80 ? int(c.unicode()) : 0))
            return 0;
    }
    bool ok = false;
    const quint64 key = t.toULongLong(&ok, 16);
    return ok ? key : 0;
}

} // namespace platform
