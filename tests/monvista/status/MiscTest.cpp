/*
 * Checks the address, work number, colour and status name helpers with fixed tables and a
 * reference sort. Parsing and formatting share one byte order, and the search is run on lists the
 * sort has just ordered.
 */
#include "monvista/status/Misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(Misc, StrToIPAcceptsOnlyDottedQuads)
{
    struct Case
    {
        const char* text;
        quint32 ip;
    };
    const Case cases[] = {
        {"192.168.1.1", 0x0101A8C0u},
        {"10.1.2.3", 0x0302010Au},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"192.168.1", kInvalidIP},
        {"1.2.3.256", kInvalidIP},
        {"10.1.2.300", kInvalidIP},
        {"1.2.3.", kInvalidIP},
        {"1.2.3.4.5", kInvalidIP},
        {"1.2.x.4", kInvalidIP},
        {" 1.2.3.4", kInvalidIP},
        {"-1.2.3.4", kInvalidIP},
        {"", kInvalidIP},
        {"001.002.003.0004", 0x04030201u},
        {".1.2.3", 0x03020100u}, // empty leading parts read as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToIP(QString::fromLatin1(c.text)), c.ip) << c.text;
}

TEST(Misc, IPTextsLowestByteFirst)
{
    const quint32 ip = StrToIP(QStringLiteral("192.168.7.42"));
    EXPECT_EQ(ip & 0xFF, 192u);
    EXPECT_EQ(ip >> 24, 42u);
    EXPECT_EQ(IPToStr(ip), QStringLiteral("192.168.7.42"));
    EXPECT_EQ(IPToShortStr(ip), QStringLiteral("7.42"));
    EXPECT_EQ(IPToStr(kInvalidIP), QStringLiteral("255.255.255.255"));
}

TEST(Misc, SortAndFindWorkNos)
{
    // A fixed seed gives the same values on every run.
    std::mt19937 random(7);
    for (int size : {1, 2, 3, 17, 1000}) {
        std::vector<quint16> values(static_cast<std::size_t>(size));
        for (auto& v : values)
            v = quint16(random() % 300); // with duplicates
        std::vector<quint16> expected = values;
        std::sort(expected.begin(), expected.end());
        // The upper bound is inclusive, hence size - 1.
        SortWorkNos(values.data(), 0, size - 1);
        EXPECT_EQ(values, expected) << size;
        for (quint16 probe : {quint16(0), quint16(150), quint16(299), quint16(400)}) {
            // With duplicates any matching position will do, so the value at the index is
            // compared, not the index. 400 lies outside the generated range and is never found.
            const int index = FindWorkNo(values.data(), size, probe);
            const bool present = std::binary_search(expected.begin(), expected.end(), probe);
            EXPECT_EQ(index >= 0, present) << probe;
            if (index >= 0) {
                EXPECT_EQ(values[std::size_t(index)], probe);
            }
        }
    }
    EXPECT_EQ(FindWorkNo(nullptr, 0, 1), -1);
}

TEST(Misc, ColoursNamesAndDigits)
{
    // The top colour byte decides in both samples: 0x7F with the others full still gets white,
    // 0x80 with the others zero gets black.
    EXPECT_EQ(ContrastColor(0x007FFFFF), clWhite);
    EXPECT_EQ(ContrastColor(0x00800000), clBlack);
    EXPECT_EQ(StatusDisplayName(false, QStringLiteral("整理")), QStringLiteral("工作态"));
    EXPECT_EQ(StatusDisplayName(true, QStringLiteral("工作态")), QStringLiteral("整理"));
    EXPECT_EQ(StatusDisplayName(false, QStringLiteral("通话")), QStringLiteral("通话"));
    // An empty text counts as all digits.
    EXPECT_TRUE(IsAllDigits(QString()));
    EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("12a")));
    EXPECT_EQ(AgentStatusName(6), QStringLiteral("整理"));
    EXPECT_EQ(AgentStatusName(11), QString());
}

} // namespace
