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

namespace {

// The converter marks a lead byte with an unfit second byte by U+FFFD and drops a lead byte at
// the end; both are rare, so the whole text is first converted at once and only a text that may
// hold either is converted again, one character at a time.
bool mayHoldInvalidBytes(QByteArrayView bytes, QStringView decoded)
{
    return (!bytes.isEmpty() && uchar(bytes.back()) >= 0x80) ||
           decoded.contains(QChar(QChar::ReplacementCharacter));
}

QString decodeByCharacter(QByteArrayView bytes)
{
    QStringDecoder& decoder = threadDecoder();
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            text += QChar(b);
            ++i;
            continue;
        }
        // A character of the code page is one byte or a lead byte and one more. The one-byte
        // characters above ASCII (0x80, 0xFF) are no lead bytes, so they are tried first: taken as
        // a pair, such a byte and a lead byte after it would decode to that one character alone
        // and the lead byte would be lost.
        const QString single = decoder.decode(bytes.sliced(i, 1));
        if (single.size() == 1 && single.front() != QChar::ReplacementCharacter) {
            text += single;
            ++i;
            continue;
        }
        if (i + 1 < bytes.size()) {
            const QString pair = decoder.decode(bytes.sliced(i, 2));
            if (pair.size() == 1 && pair.front() != QChar::ReplacementCharacter) {
                text += pair;
                i += 2;
                continue;
            }
        }
        text += QChar(char16_t(0xDC00 + b));
        ++i;
    }
    return text;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text = threadDecoder().decode(bytes);
    if (!mayHoldInvalidBytes(bytes, text))
        return text;
    return withReplacementCharacters(decodeByCharacter(bytes));
}

QString decodeKeepingBytes(QByteArrayView bytes)
{
    QString text = threadDecoder().decode(bytes);
    if (!mayHoldInvalidBytes(bytes, text))
        return text;
    return decodeByCharacter(bytes);
}

QByteArray encodeKeepingBytes(QStringView text)
{
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char raw = invalidByteOf(text[i]);
        if (!raw)
            continue;
        bytes += encode(text.sliced(from, i - from));
        bytes += raw;
        from = i + 1;
    }
    if (from == 0)
        return encode(text);
    bytes += encode(text.sliced(from));
    return bytes;
}

QString withReplacementCharacters(QString text)
{
    for (QChar& c : text) {
        if (invalidByteOf(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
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
