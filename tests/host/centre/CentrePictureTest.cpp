#include "host/centre/CentrePicture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace host::centre;

namespace {

// A small centre: three agents, two skills, records filled with recognisable bytes.
CentrePicture smallPicture()
{
    CentrePicture p;
    p.modelTimeMs = 1'700'000'000'000;
    p.workNos = {1001, 1002, 1003};
    for (int i = 0; i < 3; ++i) {
        QByteArray record(kStatusRecordSize, '\0');
        record[4] = char(i + 1);
        record[100] = char(2 + i);
        p.statuses += record;
        p.statusSinceMs.append(p.modelTimeMs - 1000 * (i + 1));
        p.ips.append(0x0A000001u + quint32(i));
        p.abstracts += QByteArray(kAbstractRecordSize, char(i));
    }
    p.sys = QByteArray(kSysRecordSize, 's');
    p.calls = QByteArray(kCallsRecordSize, 'c');
    for (int k = 0; k < 2; ++k) {
        p.skillIds.append(10 + k);
        QByteArray queue(kSkillQueueBufferBytes, '\0');
        queue[0] = char(k + 1);
        queue[500] = 7;
        p.skillQueues.append(queue);
        p.skillInfos.append(QByteArray(kSkillInfoRecordSize, char('a' + k)));
    }
    p.hotlines[0].dayStartMs = 1'699'990'000'000;
    p.hotlines[0].slots[3] = {5, 4, 1, 1, 4, 3};
    return p;
}

CentrePicture stepped(CentrePicture p)
{
    p.modelTimeMs += 250;
    p.statuses[kStatusRecordSize + 100] = 9; // agent 1002 changes status
    p.statusSinceMs[1] = p.modelTimeMs;
    p.ips[2] = 0;
    p.abstracts[0] = 'x';
    p.calls[0] = 'C';
    p.skillQueues[1][600] = 3;
    p.hotlines[1].slots[0][0] = 1;
    return p;
}

} // namespace

TEST(CentrePicture, KeyframeThenChangesRebuildThePicture)
{
    const CentrePicture first = smallPicture();
    const CentrePicture second = stepped(first);
    CentrePicture mirror;
    QString error;
    ASSERT_TRUE(applyFrame(encodeKeyframe(7, first), mirror, &error)) << error.toStdString();
    EXPECT_EQ(mirror, first);
    const auto change = encodeChange(8, first, second);
    ASSERT_TRUE(change);
    ASSERT_TRUE(applyFrame(*change, mirror, &error)) << error.toStdString();
    EXPECT_EQ(mirror, second);
    const auto header = readHeader(*change, &error);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->seq, 8u);
    EXPECT_EQ(header->kind, FrameKind::Change);
    EXPECT_EQ(header->modelTimeMs, second.modelTimeMs);
    // A step that changed nothing costs a few dozen bytes.
    EXPECT_LT(encodeChange(9, second, second)->size(), 64);
}

TEST(CentrePicture, OnlyAKeyframeCarriesANewShape)
{
    CentrePicture more = smallPicture();
    more.workNos.append(1004);
    more.statuses += QByteArray(kStatusRecordSize, '\0');
    more.statusSinceMs.append(0);
    more.ips.append(0);
    more.abstracts += QByteArray(kAbstractRecordSize, '\0');
    EXPECT_FALSE(encodeChange(2, smallPicture(), more));
    CentrePicture mirror = smallPicture();
    QString error;
    ASSERT_TRUE(applyFrame(encodeKeyframe(2, more), mirror, &error));
    EXPECT_EQ(mirror, more);
}

// What a hostile or broken centre may send: each is refused and the mirror keeps its picture.
TEST(CentrePicture, MalformedFramesChangeNothing)
{
    const CentrePicture base = smallPicture();
    const QByteArray good = *encodeChange(2, base, stepped(base));
    auto repacked = [](const QByteArray& frame, const std::function<void(QByteArray&)>& edit) -> QByteArray {
        QByteArray payload = qUncompress(frame.mid(kFrameHeaderBytes));
        edit(payload);
        return frame.left(kFrameHeaderBytes) + qCompress(payload);
    };
    const struct
    {
        const char* name;
        QByteArray frame;
    } cases[] = {
        {"empty", {}},
        {"not a frame", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"another version", QByteArray(good).replace(3, 1, QByteArray(1, char(kLinkProtocolVersion + 1)))},
        {"unknown kind", QByteArray(good).replace(4, 1, QByteArray(1, char(9)))},
        {"header only", good.left(kFrameHeaderBytes)},
        {"truncated content", good.left(good.size() - 5)},
        {"unpacks to 2 GB", good.left(kFrameHeaderBytes) + QByteArray::fromHex("7fffffff") + good.mid(kFrameHeaderBytes + 4)},
        {"agent index out of range",
         repacked(good, [](QByteArray& p) { qToLittleEndian<quint32>(3, p.data() + 4); })},
        {"a billion rows claimed",
         repacked(good, [](QByteArray& p) { qToLittleEndian<quint32>(1u << 30, p.data()); })},
        {"trailing bytes", repacked(good, [](QByteArray& p) { p.append('!'); })},
        {"cut short", repacked(good, [](QByteArray& p) { p.chop(3); })},
    };
    for (const auto& c : cases) {
        CentrePicture mirror = base;
        QString error;
        EXPECT_FALSE(applyFrame(c.frame, mirror, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(mirror, base) << c.name;
    }
    // A keyframe that claims more agents than it holds.
    QByteArray key = encodeKeyframe(1, base);
    key = repacked(key, [](QByteArray& p) { qToLittleEndian<quint32>(4, p.data()); });
    CentrePicture mirror = base;
    QString error;
    EXPECT_FALSE(applyFrame(key, mirror, &error));
    EXPECT_EQ(mirror, base);
}
