/*
 * Checks a list of text lines in which a separator character divides each line into a name and a
 * value. The tests fill small lists, then compare lookups, positions and the joined text with
 * expected results. The separator is character 1 unless the constructor receives another, as the
 * text test does with '='.
 */
#include "platform/core/NameValueList.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(NameValueList, LooksUpValuesByNameWithoutCase)
{
    NameValueList list;
    list.addPair(QStringLiteral("12"), QString::fromUtf8("班长"));
    list.add(QStringLiteral("no separator here"));
    list.addPair(QStringLiteral("Ab"), QStringLiteral("first"));
    list.addPair(QStringLiteral("AB"), QStringLiteral("second"));
    list.addPair(QStringLiteral("7"), QString());

    // The line without a separator still takes a position, so "Ab" sits at 2 and "7" at 4.
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.at(0), QStringLiteral("12") + QChar(1) + QString::fromUtf8("班长"));
    EXPECT_EQ(list.value(QStringLiteral("12")), QString::fromUtf8("班长"));
    // "Ab" and "AB" count as the same name; the search stops at the first, so index 2 hides index
    // 3.
    EXPECT_EQ(list.value(QStringLiteral("ab")), QStringLiteral("first"));
    EXPECT_EQ(list.indexOfName(QStringLiteral("aB")), 2);
    EXPECT_EQ(list.indexOfName(QStringLiteral("7")), 4);
    EXPECT_EQ(list.indexOfName(QStringLiteral("no separator here")), -1);
    EXPECT_EQ(list.indexOfName(QStringLiteral("1")), -1) << "a prefix is not a name";
    EXPECT_EQ(list.value(QStringLiteral("missing")), QString());
    // A line without a separator gives an empty name, which keeps the names in step with the line
    // positions.
    EXPECT_EQ(list.names(), (QStringList{"12", "", "Ab", "AB", "7"}));
}

TEST(NameValueList, SetValueReplacesTheFirstOrAdds)
{
    NameValueList list;
    list.addPair(QStringLiteral("3"), QStringLiteral("1"));
    list.setValue(QStringLiteral("3"), QStringLiteral("4"));
    // No line is named 5, so this one is appended at index 1, while the call before it replaced a
    // value in place.
    list.setValue(QStringLiteral("5"), QStringLiteral("0"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.value(QStringLiteral("3")), QStringLiteral("4"));
    EXPECT_EQ(list.valueAt(1), QStringLiteral("0"));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.indexOfName(QStringLiteral("3")), -1);
}

TEST(NameValueList, TextEndsEveryLineWithCrLfAndReadsBack)
{
    NameValueList list(u'=');
    list.addPair(QStringLiteral("a"), QStringLiteral("1"));
    list.add(QString());
    list.addPair(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(list.text(), QStringLiteral("a=1\r\n\r\nb=2\r\n"));
    EXPECT_EQ(NameValueList().text(), QString());

    NameValueList copy(u'=');
    copy.setText(list.text());
    EXPECT_EQ(copy.lines(), list.lines());
    // A bare LF ends a line as well, and the last line needs no ending to be read.
    copy.setText(QStringLiteral("x=1\ny=2"));
    EXPECT_EQ(copy.value(QStringLiteral("Y")), QStringLiteral("2"));
}
