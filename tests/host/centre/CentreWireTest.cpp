#include "host/centre/CentreWire.h"
#include "host/orvclient/PassSnapshot.h"

#include "platform/core/VariantArray.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace host;

QByteArray workNos(std::initializer_list<quint16> list)
{
    QByteArray out;
    for (quint16 w : list) {
        char b[2];
        qToLittleEndian(w, b);
        out.append(b, 2);
    }
    return out;
}

TAgentStatusRec record(quint16 workNo, quint16 status)
{
    TAgentStatusRec r;
    r.setWorkNo(workNo);
    r.setStatus(status);
    return r;
}

QVariantMap snapshotOf(const QByteArray& nos, const QByteArray& statuses, const QVariantList& skills = {})
{
    return {{QStringLiteral("workNos"), nos},
            {QStringLiteral("statuses"), statuses},
            {QStringLiteral("sys"), TDBCCC_SYSTEM_INFO().toByteArray()},
            {QStringLiteral("calls"), QByteArray()},
            {QStringLiteral("skills"), skills}};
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

TEST(PassSnapshot, AnswersBatchesAsTheBackendDoes)
{
    const std::vector<TAgentStatusRec> recs{record(1001, 1), record(1002, 5), record(1003, 0)};
    const QByteArray queue(10, '\x07'); // sent without its trailing zeros
    const auto s = PassSnapshot::fromWire(snapshotOf(workNos({1001, 1002, 1003}), wire::recordsToBytes(recs),
                                                     {QVariant(QVariantList{101, queue, QByteArray()})}));
    ASSERT_TRUE(s);
    std::vector<TAgentStatusRec> out;
    s->statuses({1003, 4242, 1001}, out);
    ASSERT_EQ(out.size(), 2u) << "unknown agents give no record";
    EXPECT_EQ(out[0].workNo(), 1003);
    EXPECT_EQ(out[1].status(), 1);
    TDBCCC_SYSTEM_INFO sys;
    TDBCCC_CALL_STATIC_INFO calls;
    EXPECT_TRUE(s->sysStatus(sys));
    EXPECT_FALSE(s->callStatistics(calls)) << "a missing record is a failed query";
    QByteArray buffer;
    ASSERT_TRUE(s->skillQueueStat(101, buffer));
    EXPECT_EQ(buffer.size(), ::kSkillQueueBufferSize);
    EXPECT_EQ(buffer.left(10), queue);
    EXPECT_EQ(buffer.count('\0'), ::kSkillQueueBufferSize - 10);
    EXPECT_FALSE(s->skillQueueStat(999, buffer));
    TSkillInfoEx info;
    EXPECT_FALSE(s->skillInfo(101, info));
}

TEST(PassSnapshot, RefusesWhatDoesNotAddUp)
{
    const QByteArray one = wire::recordsToBytes(std::vector<TAgentStatusRec>{record(1, 1)});
    const QVariantMap cases[] = {
        snapshotOf(workNos({1, 2}), one),
        snapshotOf(workNos({1}).left(1), one),
        snapshotOf(workNos({1}), one.left(100)),
        snapshotOf(workNos({1}), one, {QVariant(QVariantList{101})}),
        snapshotOf(workNos({1}), one,
                   {QVariant(QVariantList{101, QByteArray(::kSkillQueueBufferSize + 1, 'x'), QByteArray()})}),
        {},
    };
    for (const QVariantMap& c : cases)
        EXPECT_FALSE(PassSnapshot::fromWire(c));
    QByteArray ips(8, '\0');
    qToLittleEndian(quint32(0x0A000001), ips.data()); // 10.0.0.1; the second agent has none
    EXPECT_FALSE(AddressBook::fromWire(
        {{QStringLiteral("workNos"), workNos({1, 2})}, {QStringLiteral("ips"), ips.left(4)}}));
    const auto book =
        AddressBook::fromWire({{QStringLiteral("workNos"), workNos({1, 2})}, {QStringLiteral("ips"), ips}});
    ASSERT_TRUE(book);
    EXPECT_EQ(book->address(1), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(book->address(2).isEmpty());
    EXPECT_TRUE(book->address(3).isEmpty());
}

} // namespace
