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
    EXPECT_EQ(Ansi::byteLength(QString(u"A" + kIdle)), 5);
    // Outside the code page: one '?' each.
    EXPECT_EQ(Ansi::encode(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("?"));
}

TEST(Ansi, InvalidBytesDecodeAsFarAsTheyGo)
{
    // 0x81 followed by a space is no character; a lone lead byte at the end neither.
    const QString text = Ansi::decode(QByteArray("A\x81 B\xBF", 5));
    ASSERT_GE(text.size(), 3);
    EXPECT_EQ(text.front(), u'A');
    EXPECT_TRUE(text.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(text.contains(u'B'));
}

TEST(Ansi, LeftBytesNeverSplitsACharacter)
{
    struct Case
    {
        const char* text;
        qsizetype maxBytes;
        const char* expected;
    };
    const std::array cases{
        Case{"空闲", 0, ""},     Case{"空闲", 1, ""},       Case{"空闲", 2, "空"}, Case{"空闲", 3, "空"},
        Case{"空闲", 4, "空闲"}, Case{"空闲", 100, "空闲"}, Case{"a空b", 2, "a"},  Case{"a空b", 3, "a空"},
        Case{"a空b", 4, "a空b"}, Case{"abc", -1, ""},       Case{"😀x", 1, "😀"},    Case{"", 5, ""},
    };
    for (const Case& c : cases) {
        const QString result = Ansi::leftBytes(QString::fromUtf8(c.text), c.maxBytes);
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.text << " / " << c.maxBytes;
        EXPECT_LE(Ansi::byteLength(result), std::max<qsizetype>(c.maxBytes, 0));
    }
}

TEST(Ansi, ReadFieldStopsAtFirstNulOrTakesTheWholeField)
{
    EXPECT_EQ(Ansi::readField(QByteArray("\xBF\xD5\0junk", 7)), QString::fromUtf8("空"));
    EXPECT_EQ(Ansi::readField(QByteArray("\xBF\xD5\xCF\xD0", 4)), kIdle);
    EXPECT_EQ(Ansi::readField(QByteArray("\0abc", 4)), QString());
    EXPECT_EQ(Ansi::readField(QByteArrayView()), QString());
}

TEST(Ansi, WriteFieldPadsWithNulAndCutsByBytes)
{
    std::array<char, 6> field;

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
