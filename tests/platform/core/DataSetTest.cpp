/*
 * Exercises a record set with a cursor and the variant arrays that can carry its data. A
 * DataPacket holds field names and rows; setData hands it to a ClientDataSet, whose cursor is then
 * moved by first, next, prior, last and locate. The last tests wrap a packet in a variant array
 * and check how null, empty and out-of-range elements are told apart.
 */
#include "platform/core/DataPacket.h"
#include "platform/core/VariantArray.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// The third row has one value for two fields, which lets the tests check that a missing value
// reads as null.
DataPacket staffPacket()
{
    DataPacket p;
    p.fieldNames = {QStringLiteral("CCSWorkNo"), QStringLiteral("Name")};
    p.rows = {{1001, QStringLiteral("A")}, {1002, QStringLiteral("B")}, {1003}};
    return p;
}

} // namespace

TEST(ClientDataSet, WalksTheRowsWithFirstNextEof)
{
    ClientDataSet cds;
    EXPECT_FALSE(cds.active());
    // With no data, eof is already true, so the usual first/next loop would not enter its body.
    EXPECT_TRUE(cds.eof());
    EXPECT_EQ(cds.recordCount(), 0);

    cds.setData(staffPacket());
    ASSERT_TRUE(cds.active());
    EXPECT_EQ(cds.recordCount(), 3);
    QList<int> seen;
    // eof turns true only when next is called on the last record, not on reaching it; otherwise
    // 1003 would be missed. The lower-case name also shows that field names ignore case.
    for (cds.first(); !cds.eof(); cds.next())
        seen.append(cds.fieldByName(QStringLiteral("ccsworkno")).toInt());
    EXPECT_EQ(seen, (QList<int>{1001, 1002, 1003}));
    EXPECT_EQ(cds.recNo(), 3) << "next at the last record stays there";
    EXPECT_TRUE(varIsNull(cds.field(1))) << "a short row reads null";

    cds.first();
    EXPECT_TRUE(cds.bof());
    EXPECT_EQ(cds.recNo(), 1);
    cds.next();
    EXPECT_FALSE(cds.bof());
    EXPECT_EQ(cds.field(1).toString(), QStringLiteral("B"));
    cds.prior();
    EXPECT_EQ(cds.recNo(), 1);
    cds.last();
    EXPECT_EQ(cds.recNo(), 3);
}

TEST(ClientDataSet, EmptyAndClosedSets)
{
    ClientDataSet cds;
    DataPacket empty;
    empty.fieldNames = {QStringLiteral("ID")};
    // A set with fields but no rows is active, stands at both ends at once and has record number
    // 0. Reading a known field gives null instead of throwing.
    cds.setData(empty);
    EXPECT_TRUE(cds.active());
    EXPECT_TRUE(cds.eof());
    EXPECT_TRUE(cds.bof());
    EXPECT_EQ(cds.recNo(), 0);
    EXPECT_TRUE(varIsNull(cds.fieldByName(QStringLiteral("id"))));

    cds.setData(staffPacket());
    // Closing hides the rows and makes field access throw, but the data is kept: open brings all
    // three records back without another setData.
    cds.close();
    EXPECT_EQ(cds.recordCount(), 0);
    EXPECT_TRUE(cds.eof());
    EXPECT_THROW(cds.fieldByName(QStringLiteral("Name")), std::runtime_error);
    cds.open();
    EXPECT_EQ(cds.recordCount(), 3);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("Name")).toString(), QStringLiteral("A"));
}

TEST(ClientDataSet, UnknownFieldsThrowWithTheirName)
{
    ClientDataSet cds;
    cds.setData(staffPacket());
    try {
        cds.fieldByName(QStringLiteral("NoSuch"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuch"), std::string::npos) << e.what();
    }
    // The packet has fields 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(cds.field(2), std::out_of_range);
    EXPECT_THROW(cds.locate(QStringLiteral("NoSuch"), 1), std::runtime_error);
}

TEST(ClientDataSet, LocateMovesTheCursorOnlyWhenFound)
{
    ClientDataSet cds;
    cds.setData(staffPacket());
    ASSERT_TRUE(cds.locate(QStringLiteral("name"), QStringLiteral("B")));
    EXPECT_EQ(cds.recNo(), 2);
    EXPECT_FALSE(cds.eof());
    // A text "1003" finds the integer 1003, as a host value arrives either way.
    ASSERT_TRUE(cds.locate(QStringLiteral("CCSWorkNo"), QStringLiteral("1003")));
    EXPECT_EQ(cds.recNo(), 3);
    EXPECT_FALSE(cds.locate(QStringLiteral("CCSWorkNo"), 9999));
    EXPECT_EQ(cds.recNo(), 3);
    // Moving away from record 3 first means that finding it again proves the search for null moved
    // the cursor.
    cds.first();
    ASSERT_TRUE(cds.locate(QStringLiteral("Name"), varNull())) << "null finds the row without a name";
    EXPECT_EQ(cds.recNo(), 3);
}

TEST(DataPacket, TravelsInsideAVariantArray)
{
    const QVariant result = varArrayOf({QStringLiteral("0"), QString(), 2, toVariant(staffPacket())});
    ASSERT_TRUE(isDataPacket(varArrayGet(result, 3)));
    EXPECT_EQ(dataPacketFrom(varArrayGet(result, 3)).rows.size(), 3);
    EXPECT_FALSE(isDataPacket(varArrayGet(result, 0)));
    // A value that is no packet converts to an empty one rather than failing.
    EXPECT_TRUE(dataPacketFrom(QVariant(5)).isEmpty());
}

TEST(VariantArray, BoundsNullAndEmpty)
{
    const QVariant array = varArrayOf({QStringLiteral("a"), 1, varNull()});
    EXPECT_TRUE(varIsArray(array));
    EXPECT_EQ(varArrayLowBound(array), 0);
    EXPECT_EQ(varArrayHighBound(array), 2);
    EXPECT_EQ(varArrayGet(array, 1).toInt(), 1);
    // A stored null is null but not empty, whereas an index outside 0 to 2 reads as empty. Callers
    // can thus tell a null element from one that does not exist.
    EXPECT_TRUE(varIsNull(varArrayGet(array, 2)));
    EXPECT_FALSE(varIsEmpty(varArrayGet(array, 2)));
    EXPECT_TRUE(varIsEmpty(varArrayGet(array, 3)));
    EXPECT_TRUE(varIsEmpty(varArrayGet(array, -1)));

    const QVariant none = varArrayOf({});
    // An array without elements is still an array. Its high bound of -1 lies below the low bound,
    // so a loop over the bounds runs zero times.
    EXPECT_TRUE(varIsArray(none));
    EXPECT_EQ(varArrayHighBound(none), -1);

    EXPECT_FALSE(varIsArray(QVariant(QStringLiteral("x"))));
    // A plain value also reports -1, so only varIsArray separates it from an array with no
    // elements.
    EXPECT_EQ(varArrayHighBound(QVariant(3)), -1);
    EXPECT_TRUE(varIsEmpty(varEmpty()));
    EXPECT_FALSE(varIsNull(varEmpty()));
    EXPECT_TRUE(varIsNull(varNull()));
    EXPECT_FALSE(varIsNull(QVariant(0)));
    EXPECT_FALSE(varIsNull(QVariant(QString())));
}
