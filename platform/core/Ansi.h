#pragma once

// Text in the system's ANSI code page (936, simplified Chinese). Every QString crosses into bytes here,
// at the edges: files, datagrams, host records.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform::Ansi {

// Characters the code page cannot hold become '?'.
QByteArray encode(QStringView text);
// Invalid byte sequences become U+FFFD, one for each byte that starts no character (a lead byte
// at the very end included); decoding never fails.
QString decode(QByteArrayView bytes);
// As decode, but each byte that starts no character becomes the lone surrogate U+DC00 + byte, so
// that encodeKeepingBytes gives back the very bytes (for files rewritten in part).
QString decodeKeepingBytes(QByteArrayView bytes);
// As encode, with the lone surrogates of decodeKeepingBytes written back as their bytes.
QByteArray encodeKeepingBytes(QStringView text);
// The lone surrogate that stands for an undecodable byte, or 0 for any other code unit.
inline char invalidByteOf(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF ? char(c.unicode() - 0xDC00) : char(0);
}
// The text with the stand-ins of decodeKeepingBytes turned into U+FFFD.
QString withReplacementCharacters(QString text);
// Number of code-page bytes the text takes.
qsizetype byteLength(QStringView text);
// The longest head of text that fits in maxBytes code-page bytes; a character is never split.
QString leftBytes(QStringView text, qsizetype maxBytes);
// A fixed-width, zero-terminated text field: the bytes up to the first NUL, or the whole field
// when it holds no NUL.
QString readField(QByteArrayView field);
// Writes text into a fixed-width field: encoded, cut by bytes without splitting a character, the
// rest padded with NUL. A NUL terminator is NOT guaranteed: a text that fills the whole width is
// stored without one (readField reads such a field whole). Use width - 1 to force a terminator.
void writeField(char* dst, qsizetype width, QStringView text);

} // namespace platform::Ansi
