#include "platform/core/Ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace platform::Ansi {

namespace {

constexpr const char* kCodePage = "GBK"; // Windows code page 936

// Length of the character (one code unit, or a surrogate pair) at position i.
qsizetype charLength(QStringView text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

// Opening an ICU converter costs about a microsecond; records and captions convert many short
// texts, so each thread keeps one stateless converter per direction.
QStringEncoder& threadEncoder()
{
    thread_local QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    return encoder;
}

QStringDecoder& threadDecoder()
{
    thread_local QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    return decoder;
}

} // namespace

QByteArray encode(QStringView text)
{
    return threadEncoder().encode(text);
}

QString decode(QByteArrayView bytes)
{
    return threadDecoder().decode(bytes);
}

qsizetype byteLength(QStringView text)
{
    return encode(text).size();
}

QString leftBytes(QStringView text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    QStringEncoder& encoder = threadEncoder();
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = charLength(text, i);
        const qsizetype charBytes =
            text.at(i).unicode() < 0x80 ? 1 : QByteArray(encoder.encode(text.mid(i, len))).size();
        if (bytes + charBytes > maxBytes)
            break;
        bytes += charBytes;
        i += len;
    }
    return text.left(i).toString();
}

QString readField(QByteArrayView field)
{
    const qsizetype nul = field.indexOf('\0');
    return decode(nul < 0 ? field : field.first(nul));
}

void writeField(char* dst, qsizetype width, QStringView text)
{
    if (!dst || width <= 0)
        return;
    const QByteArray bytes = encode(leftBytes(text, width));
    const qsizetype n = std::min(bytes.size(), width);
    std::memcpy(dst, bytes.constData(), size_t(n));
    std::memset(dst + n, 0, size_t(width - n));
}

} // namespace platform::Ansi
