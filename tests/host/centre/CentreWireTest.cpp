#include "host/centre/CentreWire.h"
#include "host/orvclient/Unttypdef.h"

#include "platform/core/VariantArray.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace host;

TAgentStatusRec record(quint16 workNo, quint16 status)
{
    TAgentStatusRec r;
    r.setWorkNo(workNo);
    r.setStatus(status);
    return r;
}

TEST(CentreWire, DataPacketsCrossInsideArraysAndBack)
{
    platform::DataPacket p;
    p.fieldNames = {QStringLiteral("CCSWorkNo"), QStringLiteral("Name")};
    p.rows = {{1001, QStringLiteral("张三")}, {1002, QVariant()}};
    const QVariant array = platform::varArrayOf({QStringLiteral("proc"), 0, platform::toVariant(p)});
    const QVariant wire = wire::toWire(array);
    EXPECT_FALSE(platform::isDataPacket(platform::varArrayGet(wire, 2))) << "plain variants on the wire";
    const QVariant back = wire::fromWire(wire);
    const platform::DataPacket q = platform::dataPacketFrom(platform::varArrayGet(back, 2));
    EXPECT_EQ(q.fieldNames, p.fieldNames);
    EXPECT_EQ(q.rows, p.rows);
    EXPECT_EQ(platform::varArrayGet(back, 0).toString(), QStringLiteral("proc"));
    EXPECT_FALSE(wire::packetFromWire(QVariantMap{{QStringLiteral("fields"), QStringList()}}));
}

TEST(CentreWire, RecordsMustBeWhole)
{
    const std::vector<TAgentStatusRec> two{record(1, 1), record(2, 5)};
    const QByteArray bytes = wire::recordsToBytes(two);
    ASSERT_EQ(bytes.size(), qsizetype(2 * TAgentStatusRec::Size));
    const auto back = wire::recordsFromBytes<TAgentStatusRec>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[1].status(), 5);
    EXPECT_FALSE(wire::recordsFromBytes<TAgentStatusRec>(bytes.left(bytes.size() - 1)));
    TDBCCC_SYSTEM_INFO info;
    EXPECT_FALSE(wire::recordFromBytes(QByteArray(5, 'x'), info));
}

} // namespace
