#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SetArgReferee;
using testsupport::ScopedFakeOrvBackend;

namespace {

// Field accessors land on the host's offsets, little-endian.
TEST(HostRecords, FieldsSitAtTheirOffsets)
{
    TAgentStatusRec rec;
    rec.setWorkNo(0x1234);
    rec.setWorkGroupId(0x0506);
    rec.setStatus(5);
    rec.setStatusSeconds(0x0A0B0C0D);
    rec.setTotalTalkSeconds(0x11223344);
    const QByteArray b = rec.toByteArray();
    ASSERT_EQ(b.size(), 176);
    EXPECT_EQ(quint8(b[4]), 0x34);
    EXPECT_EQ(quint8(b[5]), 0x12);
    EXPECT_EQ(quint8(b[29]), 0x06);
    EXPECT_EQ(quint8(b[30]), 0x05);
    EXPECT_EQ(quint8(b[100]), 5);
    EXPECT_EQ(quint8(b[102]), 0x0D);
    EXPECT_EQ(quint8(b[105]), 0x0A);
    EXPECT_EQ(quint8(b[150]), 0x44);
    EXPECT_EQ(quint8(b[153]), 0x11);

    TDBCCC_SYSTEM_INFO sys;
    sys.setQueuedCalls(0x0102);
    sys.setConnections(0x0304);
    EXPECT_EQ(quint8(sys.toByteArray()[23]), 0x02);
    EXPECT_EQ(quint8(sys.toByteArray()[36]), 0x03);

    TSkillQueueStat stat;
    stat.setSignedInAgents(7);
    stat.setIdleAgents(3);
    EXPECT_EQ(stat.listLength(0), 7u);
    EXPECT_EQ(stat.listLength(2), 3u);

    TSkillAgentList lists;
    lists.setWorkNo(5, 2999, 0xBEEF);
    EXPECT_EQ(quint8(lists.toByteArray()[30012 + 2 * 2999]), 0xEF);
    EXPECT_EQ(TSkillAgentList::listOffset(1), 6004u);
}

TEST(HostRecords, TextFieldsAreCutInsideTheirWidthAndNeverSplitACharacter)
{
    TAgentStatusRec rec;
    rec.setWorkGroupId(0xFFFF);
    // 12 Chinese characters are 24 code-page bytes; the 23-byte field keeps 11 and a terminator.
    rec.setName(QStringLiteral("一二三四五六七八九十百千"));
    EXPECT_EQ(rec.name(), QStringLiteral("一二三四五六七八九十百"));
    EXPECT_EQ(rec.workGroupId(), 0xFFFF) << "the name ran into the next field";

    rec.assign(QByteArray("\x01\x02", 2)); // short input: the rest is zero
    EXPECT_EQ(rec.u16(0), 0x0201);
    EXPECT_EQ(rec.workGroupId(), 0);
}

TEST(OrvClient, WithoutBackendEveryOperationFailsAndChangesNothing)
{
    host::setOrvBackend(nullptr);
    TOrvClient client;
    platform::DataPacket data;
    data.fieldNames = {QStringLiteral("kept")};
    EXPECT_FALSE(
        client.OpenBySQL(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("select 1"), QString(), data));
    EXPECT_EQ(data.fieldNames, QStringList{QStringLiteral("kept")});
    QVariant result = 5;
    EXPECT_FALSE(client.StoreProcedure(QStringLiteral("p"), QString(), result));
    EXPECT_EQ(result, QVariant(5));
    EXPECT_FALSE(client.GetIsSignin());
    EXPECT_TRUE(client.GetWorkerNO().isEmpty());
    EXPECT_EQ(client.CallInnerEx(QStringLiteral("1")), 0);
    EXPECT_FALSE(client.QueryAcdID());
    EXPECT_EQ(client.GetAcdNumber(), 0);
}

TEST(OrvClient, ForwardsToTheBackendWithBoundValues)
{
    ScopedFakeOrvBackend backend;
    TOrvClient client;
    platform::DataPacket packet;
    packet.fieldNames = {QStringLiteral("OrgaName")};
    packet.rows = {{QStringLiteral("北京")}};
    const QVariantList params{QStringLiteral("x' or '1'='1")};
    EXPECT_CALL(*backend,
                openBySql(QString("ORVSC_SELFSQL"), QString("select * from T where a = ?"), params, _))
        .WillOnce(DoAll(SetArgReferee<3>(packet), Return(true)));
    platform::DataPacket out;
    ASSERT_TRUE(client.OpenBySQL(QStringLiteral("ORVSC_SELFSQL"),
                                 QStringLiteral("select * from T where a = ?"), params, out));
    EXPECT_EQ(out.rows, packet.rows);

    EXPECT_CALL(*backend, commonMultiSql(QString("ORVSC_SELFSQL"), _, true))
        .WillOnce(Invoke([](const QString&, const QList<host::SqlStatement>& batch, bool) {
            return batch.size() == 2 && batch[1].sql == QLatin1String("b") && batch[1].params.isEmpty();
        }));
    EXPECT_TRUE(client.CommonMultiSQL(QStringLiteral("ORVSC_SELFSQL"), QStringList{"a", "b"}, true));

    EXPECT_CALL(*backend, doCcsForceBusy(QString("1007"))).WillOnce(Return(true));
    EXPECT_TRUE(client.DoCCSForceBusy(QStringLiteral("1007")));
    EXPECT_CALL(*backend, sendCcsMessage(1007, QByteArray("abc"))).WillOnce(Return(true));
    EXPECT_TRUE(client.SendCcsMessage(1007, QByteArray("abc")));
    EXPECT_CALL(*backend, writeLog(QString("-SyncData Error：boom 3"), QString("C:\\MonitorDebug.txt")));
    client.WriteLog(QStringLiteral("-SyncData Error：%s %d"), {QStringLiteral("boom"), 3},
                    QStringLiteral("C:\\MonitorDebug.txt"));
}

TEST(OrvClient, StatusQueryAsksAtMostOneHundredAndReportsTheRecordsFilled)
{
    ScopedFakeOrvBackend backend;
    TOrvClient client;
    EXPECT_CALL(*backend, queryAgentStatusEx2(_, _))
        .WillOnce(Invoke([](const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) {
            EXPECT_EQ(workNos.size(), 100);
            TAgentStatusRec rec;
            rec.setWorkNo(workNos.last());
            out.assign(3, rec);
            return true;
        }));
    std::vector<quint16> workNos(150);
    for (size_t i = 0; i < workNos.size(); ++i)
        workNos[i] = quint16(1000 + i);
    std::vector<TAgentStatusRec> records(150);
    int count = 150;
    ASSERT_TRUE(client.QueryAgentStatusEx2(count, workNos.data(), records.data()));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(records[2].workNo(), 1099);
    EXPECT_EQ(records[3].workNo(), 0);
}

TEST(OrvClient, SkillAndAgentCursors)
{
    ScopedFakeOrvBackend backend;
    TOrvClient client;
    EXPECT_CALL(*backend, queryAcdIds(_)).WillOnce(DoAll(SetArgReferee<0>(QList<int>{11, 22}), Return(true)));
    ASSERT_TRUE(client.QueryAcdID());
    EXPECT_EQ(client.GetAcdNumber(), 2);
    EXPECT_FALSE(client.GetAcdIDByIdx(2));
    ASSERT_TRUE(client.GetAcdIDByIdx(1));
    EXPECT_EQ(client.GetAcdID(), 22);

    std::vector<TDBCCC_AGENT_ABSTRACT> list(2);
    list[1].setWorkNo(4321);
    EXPECT_CALL(*backend, queryTotalAgentAbstract(_)).WillOnce(DoAll(SetArgReferee<0>(list), Return(true)));
    ASSERT_TRUE(client.QueryTotalAgentAbstractEx());
    EXPECT_EQ(client.GetAgentAbstractNum(), 2);
    ASSERT_TRUE(client.GetAgentAbstractByIdx(1));
    EXPECT_EQ(client.GetAgentAbstract().workNo(), 4321);
}

// The data thread and the UI thread use one client at once.
TEST(OrvClient, CallsFromTwoThreadsAtOnce)
{
    ScopedFakeOrvBackend backend;
    ON_CALL(*backend, querySysStatus(_)).WillByDefault(Invoke([](TDBCCC_SYSTEM_INFO& info) {
        info.setQueuedCalls(9);
        return true;
    }));
    ON_CALL(*backend, queryAcdIds(_))
        .WillByDefault(DoAll(SetArgReferee<0>(QList<int>{1, 2, 3}), Return(true)));
    ON_CALL(*backend, getIsSignin()).WillByDefault(Return(true));
    ON_CALL(*backend, queryTotalAgentAbstract(_))
        .WillByDefault(DoAll(SetArgReferee<0>(std::vector<TDBCCC_AGENT_ABSTRACT>(5)), Return(true)));
    TOrvClient client;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::thread data([&] {
        for (int i = 0; i < kRounds; ++i) {
            TDBCCC_SYSTEM_INFO info;
            if (!client.GetIsSignin() || !client.QuerySysStatus(info) || info.queuedCalls() != 9 ||
                !client.QueryAcdID() || client.GetAcdNumber() != 3)
                ++failures;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        if (!client.QueryTotalAgentAbstractEx() || client.GetAgentAbstractNum() != 5)
            ++failures;
        client.WriteLog(QStringLiteral("ui"));
    }
    data.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(OrvClient, EventsRaisedOnAnotherThreadArriveOnTheClientsThread)
{
    TOrvClient client;
    QList<QThread*> seenOn;
    QList<int> ids;
    QObject::connect(&client, &TOrvClient::OnReceiveMessage, &client,
                     [&](TOrvClient* sender, int id, const QByteArray&) {
                         EXPECT_EQ(sender, &client);
                         seenOn.append(QThread::currentThread());
                         ids.append(id);
                     });
    int released = 0;
    QObject::connect(&client, &TOrvClient::OnReleaseSuccess, &client, [&](TOrvClient*) { ++released; });
    std::thread other([] {
        host::raiseOrvReceiveMessage(303, QByteArray(30, '\0'));
        host::raiseOrvReleaseSuccess();
    });
    other.join();
    EXPECT_TRUE(ids.isEmpty()) << "delivered on the raising thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(ids, QList<int>{303});
    EXPECT_EQ(seenOn, QList<QThread*>{client.thread()});
    EXPECT_EQ(released, 1);

    host::raiseOrvReceiveMessage(202, {}); // raised on the UI thread: at once
    EXPECT_EQ(ids, (QList<int>{303, 202}));
}

TEST(OrvClient, EventQueuedForAClientThatIsGoneIsDropped)
{
    auto* client = new TOrvClient;
    int calls = 0;
    QObject::connect(client, &TOrvClient::OnChangeAfterCCSMenuClick, client, [&](TOrvClient*) { ++calls; });
    std::thread other([] { host::raiseOrvChangeAfterCcsMenuClick(); });
    other.join();
    delete client;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(Dialogs, GoThroughTheInstalledProvider)
{
    testsupport::ScopedDialogRecorder recorder;
    recorder->answerNext(true);
    ErrorDlg(QStringLiteral("e"));
    InfoDlg(QStringLiteral("i"), 42);
    EXPECT_TRUE(QuesDlg(QStringLiteral("q?")));
    EXPECT_FALSE(QuesDlg(QStringLiteral("again?")));
    const auto entries = recorder->entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].kind, testsupport::DialogRecorder::Kind::Error);
    EXPECT_EQ(entries[0].owner, -1);
    EXPECT_EQ(entries[1].owner, 42);
    EXPECT_EQ(entries[2].kind, testsupport::DialogRecorder::Kind::Question);
}

} // namespace
