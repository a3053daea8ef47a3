#include "platform/core/Ansi.h"

#include <gtest/gtest.h>

#include <array>

using namespace platform;

namespace {

const QString kIdle = QString::fromUtf8("空闲"); // BF D5 CF D0 in code page 936

} // namespace

TEST(Ansi, EncodesAndDecodesCodePage936)
{
    EXPECT_EQ(Ansi::encode(kIdle), QByteArray("\xBF\xD5\xCF\xD0"));
    EXPECT_EQ(Ansi::decode(QByteArray("\xD7\xF9\xCF\xAF")), QString::fromUtf8("座席"));
    EXPECT_EQ(Ansi::decode(Ansi::encode(QString(u"A" + kIdle + u"1"))), QString(u"A" + kIdle + u"1"));
    // One byte for "A" and two for each Chinese character: 1 + 2 + 2 = 5.
    EXPECT_EQ(Ansi::byteLength(QString(u"A" + kIdle)), 5);
    // Outside the code page: one '?' each.
    EXPECT_EQ(Ansi::encode(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("?"));
}

TEST(Ansi, EachByteThatStartsNoCharacterDecodesAsReplacement)
{
    const QString r(QChar::ReplacementCharacter);
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("A\x81 B", 4), u"A" + r + u" B"},                 // lead byte, unfit second byte
        {QByteArray("A\xBF", 2), u"A" + r},                           // lead byte at the very end
        {QByteArray("\xBF", 1), r},                                   // nothing but a lead byte
        {QByteArray("\xBF\xD5\xCF", 3), QString::fromUtf8("空") + r}, // a character, then a lead byte
        {QByteArray("\x81\x30\xBF\xD5", 4), r + u"0" + QString::fromUtf8("空")},
        // A character of one byte at or above 0x80, then a lead byte: the lead byte is no second half.
        {QByteArray("\xFF\x81", 2), QString(QChar(0xF8F5)) + r},
        {QByteArray("a\x80\xA1\r", 4), QString::fromUtf16(u"a\u20AC") + r + u"\r"},
        {QByteArray("\x80\xBF\xD5", 3), QString::fromUtf16(u"\u20AC") + QString::fromUtf8("空")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ansi::decode(c.bytes), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(Ansi::withReplacementCharacters(Ansi::decodeKeepingBytes(c.bytes)), c.text);
        EXPECT_EQ(Ansi::encodeKeepingBytes(Ansi::decodeKeepingBytes(c.bytes)), c.bytes)
            << "the bytes come back as they were: " << c.bytes.toHex().constData();
    }
}

TEST(Ansi, LeftBytesNeverSplitsACharacter)
{
    struct Case
    {
        const char* text;
        qsizetype maxBytes;
        const char* expected;
    };
    // Three bytes of "空闲" keep only "空", since "闲" needs bytes 3 and 4. A negative limit acts as
    // 0. The emoji encodes as a single '?', so a limit of 1 keeps its whole surrogate pair.
    const std::array cases{
        Case{"空闲", 0, ""},     Case{"空闲", 1, ""},       Case{"空闲", 2, "空"}, Case{"空闲", 3, "空"},
        Case{"空闲", 4, "空闲"}, Case{"空闲", 100, "空闲"}, Case{"a空b", 2, "a"},  Case{"a空b", 3, "a空"},
        Case{"a空b", 4, "a空b"}, Case{"abc", -1, ""},       Case{"😀x", 1, "😀"},    Case{"", 5, ""},
    };
    for (const Case& c : cases) {
        const QString result = Ansi::leftBytes(QString::fromUtf8(c.text), c.maxBytes);
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.text << " / " << c.maxBytes;
        // A limit of -1 still yields length 0, so the bound is raised to 0 before comparing.
        EXPECT_LE(Ansi::byteLength(result), std::max<qsizetype>(c.maxBytes, 0));
    }
}

TEST(Ansi, ReadFieldStopsAtFirstNulOrTakesTheWholeField)
{
    // The length 7 is given because a QByteArray built from the literal alone would end at the NUL
    // and lose the junk behind it.
    EXPECT_EQ(Ansi::readField(QByteArray("\xBF\xD5\0junk", 7)), QString::fromUtf8("空"));
    EXPECT_EQ(Ansi::readField(QByteArray("\xBF\xD5\xCF\xD0", 4)), kIdle);
    EXPECT_EQ(Ansi::readField(QByteArray("\0abc", 4)), QString());
    EXPECT_EQ(Ansi::readField(QByteArrayView()), QString());
}

TEST(Ansi, WriteFieldPadsWithNulAndCutsByBytes)
{
    std::array<char, 6> field;

    // The filler makes padding visible: a byte the call failed to set would still read 'x'.
    field.fill('x');
    Ansi::writeField(field.data(), 6, u"ab");
    EXPECT_EQ(QByteArray(field.data(), 6), QByteArray("ab\0\0\0\0", 6));

    // "a空闲" takes 5 bytes; width 4 keeps "a空" and pads, never half of "闲".
    field.fill('x');
    Ansi::writeField(field.data(), 4, QString(u"a" + kIdle));
    EXPECT_EQ(QByteArray(field.data(), 4), QByteArray("a\xBF\xD5\0", 4));
    EXPECT_EQ(field[4], 'x') << "wrote past the field";

    // A text that fills the width exactly has no terminator and reads back whole.
    Ansi::writeField(field.data(), 4, kIdle);
    EXPECT_EQ(QByteArray(field.data(), 4), QByteArray("\xBF\xD5\xCF\xD0"));
    EXPECT_EQ(Ansi::readField(QByteArrayView(field.data(), 4)), kIdle);
}
