/*
 * Signs one or two remote desktops in to a running centre and checks that they read the same
 * simulation, that an action by one shows on the other, and that lines, messages and rights stay
 * with the desk they belong to. A typical test picks an agent from the server's model with
 * findAgent, acts through one desk and reads back through the other. Where a changed status is to
 * be seen, nextPass stands between the action and the check. Events arrive on their own time in a
 * Heard recorder and are waited for with eventually.
 */
#include "tests/support/CentreFixture.h"

#include "host/centre/RoleImageBatch.h"
#include "host/centre/SharedFiles.h"
#include "host/orvclient/Unttypdef.h"
#include "platform/core/VariantArray.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <thread>

namespace {

using namespace sim;
using host::OrvEvent;

// Builds the 12-byte body of a QC request: sender, target and the number 301, each a little-endian
// 32-bit integer, at offsets 0, 4 and 8. From 1000 to 1001 the bytes are E8 03 00 00, E9 03 00 00,
// 2D 01 00 00. The sender is whatever the caller writes, so a test can put another supervisor's
// number there.
QByteArray qcRequest(qint32 from, qint32 to)
{
    QByteArray m(12, '\0');
    qToLittleEndian(from, m.data());
    qToLittleEndian(to, m.data() + 4);
    qToLittleEndian(qint32(301), m.data() + 8);
    return m;
}

// Takes the first n work numbers in the order the centre answers, or fewer when it lists fewer
// agents. A failed query is recorded as a test failure but does not stop the caller, so a test
// that needs exactly 100 checks the size itself.
QList<quint16> firstWorkNos(host::OrvBackend& b, int n)
{
    std::vector<TDBCCC_AGENT_ABSTRACT> all;
    EXPECT_TRUE(b.queryTotalAgentAbstract(all));
    QList<quint16> out;
    for (size_t k = 0; k < all.size() && int(k) < n; ++k)
        out.append(all[k].workNo());
    return out;
}

// Returns 0xFFFF when the query fails or the answer is not exactly one record, so that a lost
// answer shows up as a wrong status in the caller's comparison.
quint16 statusSeen(host::OrvBackend& b, quint16 workNo)
{
    std::vector<TAgentStatusRec> recs;
    if (!b.queryAgentStatusEx2({workNo}, recs) || recs.size() != 1)
        return 0xFFFF;
    return recs[0].status();
}

TEST_F(CentreTest, DesktopsSeeTheSameAgentsAndStatistics)
{
    auto& a = desk(1000);
    auto& b = desk(supervisor(1));
    seconds(30);
    nextPass(); // both mirrors at the same frame
    const QList<quint16> batch = firstWorkNos(a, 100);
    ASSERT_EQ(batch.size(), 100);
    EXPECT_EQ(firstWorkNos(b, 100), batch);

    std::vector<TAgentStatusRec> ra, rb;
    ASSERT_TRUE(a.queryAgentStatusEx2(batch, ra));
    ASSERT_TRUE(b.queryAgentStatusEx2(batch, rb));
    ASSERT_EQ(ra.size(), 100u);
    ASSERT_EQ(rb.size(), 100u);
    for (size_t k = 0; k < ra.size(); ++k) {
        // Each desktop counts seconds in status by its own clock: they may round a second apart.
        EXPECT_LE(std::abs(qint64(ra[k].statusSeconds()) - qint64(rb[k].statusSeconds())), 1) << ra[k].workNo();
        // The field just compared is cleared on both sides; the byte comparison then covers the
        // rest of the record without tripping over the one second allowed above.
        ra[k].setStatusSeconds(0);
        rb[k].setStatusSeconds(0);
        EXPECT_EQ(ra[k].toByteArray(), rb[k].toByteArray()) << "agent " << ra[k].workNo();
    }

    TDBCCC_SYSTEM_INFO sa, sb;
    TDBCCC_CALL_STATIC_INFO ca, cb;
    ASSERT_TRUE(a.querySysStatus(sa) && b.querySysStatus(sb));
    ASSERT_TRUE(a.queryCallStatisticsInfo(ca) && b.queryCallStatisticsInfo(cb));
    EXPECT_EQ(sa.toByteArray(), sb.toByteArray());
    EXPECT_EQ(ca.toByteArray(), cb.toByteArray());
    // Two blank answers would be equal too; this shows that the figures were filled in.
    EXPECT_GT(sa.agentsAtWork(), 0);

    QList<int> skills;
    ASSERT_TRUE(a.queryAcdIds(skills));
    ASSERT_FALSE(skills.isEmpty());
    QByteArray qa, qb;
    ASSERT_TRUE(a.querySkillQueueStat(skills.first(), qa) && b.querySkillQueueStat(skills.first(), qb));
    EXPECT_EQ(qa, qb);
    TSkillInfoEx info;
    ASSERT_TRUE(b.querySkillInfo(skills.first(), info));
    EXPECT_EQ(int(info.skillId()), skills.first());
    EXPECT_EQ(a.queryAgentIPAddress(batch.first()), b.queryAgentIPAddress(batch.first()));

    EXPECT_EQ(a.getWorkerNo(), QStringLiteral("1000"));
    EXPECT_EQ(b.getWorkerNo(), QString::number(supervisor(1)));
    EXPECT_TRUE(a.getIsSignin());
    EXPECT_TRUE(b.getIsSignin());
}

TEST_F(CentreTest, ForcedStateByOneShowsOnTheOthersNextPass)
{
    auto& a = desk(1000);
    auto& b = desk(supervisor(1));
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    // The starting point as b sees it; without it, a status that was busy from the outset would
    // pass for a's doing.
    EXPECT_EQ(statusSeen(b, idle), StatusIdle);
    ASSERT_TRUE(a.doCcsForceBusy(QString::number(idle)));
    nextPass();
    EXPECT_EQ(statusSeen(a, idle), StatusBusy) << "the desk that acted";
    EXPECT_EQ(statusSeen(b, idle), StatusBusy);
    ASSERT_TRUE(b.doCcsForceFree(QString::number(idle)));
    nextPass();
    EXPECT_EQ(statusSeen(a, idle), StatusIdle);
}

// Each desktop has its own line: one listening does not make the other busy.
TEST_F(CentreTest, EachDesktopHasItsOwnLine)
{
    Heard& heardA = heard();
    Heard& heardB = heard();
    auto& a = desk(1000, &heardA);
    auto& b = desk(supervisor(1), &heardB);
    const quint16 talking = findAgent([](const AgentState& s) { return s.status == StatusTalking; });
    ASSERT_NE(talking, 0);
    ASSERT_TRUE(a.monitorPhone(talking));
    EXPECT_TRUE(a.getIsTalking());
    EXPECT_FALSE(b.getIsTalking());
    EXPECT_NE(a.getCallType(), 0);
    EXPECT_EQ(b.getCallType(), 0);
    TCallingInfo info;
    EXPECT_TRUE(a.getCallingInfo(info));
    EXPECT_FALSE(b.getCallingInfo(info));
    EXPECT_TRUE(b.monitorPhone(talking)) << "a second supervisor may listen too";
    EXPECT_TRUE(b.releaseCall());
    EXPECT_TRUE(a.getIsTalking()) << "b's release leaves a's line alone";
    EXPECT_TRUE(a.releaseCall());
    EXPECT_FALSE(a.getIsTalking());
    EXPECT_TRUE(a.releaseCall()) << "a free line has nothing to release";
    // a has called releaseCall twice, but the second call found a free line, so one ReleaseSuccess
    // is expected from it, as from b.
    EXPECT_TRUE(eventually([&] { return heardA.count(OrvEvent::Kind::ReleaseSuccess) == 1; }));
    EXPECT_TRUE(eventually([&] { return heardB.count(OrvEvent::Kind::ReleaseSuccess) == 1; }));
}

TEST_F(CentreTest, QcAnswersReachOnlyTheSupervisorWhoAsked)
{
    Heard& heardA = heard();
    Heard& heardB = heard();
    auto& a = desk(1000, &heardA);
    auto& b = desk(supervisor(1), &heardB);
    // A call fit for checking is inbound, in progress and not yet under QC. The loop below looks
    // for such an agent afresh on each attempt, since the one used before may have changed state.
    const auto talking = [](const AgentState& s) {
        return s.status == StatusTalking && s.call == CallKind::Inbound && s.qc == QcState::None;
    };
    const quint16 first = findAgent(talking);
    ASSERT_NE(first, 0);
    const qint32 other = supervisor(1);
    // a's own requests succeed further down, so this refusal rests on the sender field, which
    // holds b's number. b then gives its true number and is still refused.
    EXPECT_FALSE(a.sendCcsMessage(first, qcRequest(other, first))) << "not in another supervisor's name";
    EXPECT_FALSE(b.sendCcsMessage(first, qcRequest(other, first))) << "b may check no agent";

    bool answered = false;
    // Ten attempts at most. heardA is not cleared between them, so the two messages may stem from
    // different requests.
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
        const quint16 target = findAgent(talking);
        ASSERT_NE(target, 0);
        ASSERT_TRUE(a.sendCcsMessage(target, qcRequest(1000, target)));
        seconds(8);
        answered = eventually([&] { return heardA.count(OrvEvent::Kind::Message) >= 2; }, 1000);
    }
    ASSERT_TRUE(answered);
    for (const OrvEvent& e : heardA.taken()) {
        EXPECT_TRUE(e.messageId == 303 || e.messageId == 304);
        EXPECT_EQ(e.data.size(), 30);
    }
    // Checked after a has its answers: before that, an empty recorder on b would prove nothing.
    EXPECT_EQ(heardB.count(OrvEvent::Kind::Message), 0);
}

TEST_F(CentreTest, RightsAreCheckedOnTheServerForEveryOperation)
{
    auto& a = desk(1000);
    auto& b = desk(staffOf(QStringLiteral("值班长"), 0));
    // The centre's rights table changes while b is signed in: the next call already sees it.
    onServer([this] {
        m_service->backend()->commonMultiSql(
            QStringLiteral("ORVSC_SELFSQL"),
            {{QStringLiteral("DELETE FROM CENTRE_ROLERIGHT WHERE ROLENAME = ? AND RIGHTNAME = ?"),
              {QStringLiteral("值班长"), QStringLiteral("actForceBusy")}}},
            true);
    });
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    // Starts as true, so the false checked below has to come from the centre's answer.
    bool enabled = true;
    ASSERT_TRUE(b.queryComponentEnable(QStringLiteral("actForceBusy"), enabled));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(b.doCcsForceBusy(QString::number(idle))) << "refused whatever the desktop asked before";
    EXPECT_EQ(statusSeen(a, idle), StatusIdle);
    // The same request from a succeeds, so the agent could be forced busy and b's refusal came
    // from the right.
    EXPECT_TRUE(a.doCcsForceBusy(QString::number(idle)));

    QVariant result;
    EXPECT_TRUE(
        a.storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), QStringLiteral("1000"), result));
    EXPECT_EQ(platform::dataPacketFrom(platform::varArrayGet(result, 3)).rows.size(), 300);
    EXPECT_FALSE(
        b.storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), QStringLiteral("1000"), result))
        << "another supervisor's list";
}

TEST_F(CentreTest, PassThroughSqlOnlyReads)
{
    auto& a = desk(1000);
    platform::DataPacket p;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Staff");
    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), count, {}, p));
    const int staff = p.rows.value(0).value(0).toInt();
    EXPECT_EQ(staff, 300);
    // Three shapes of write: alone, behind a harmless SELECT, and under a WITH clause. A look at
    // the first word would stop the first but not the second, which begins as a read.
    const QString writes[] = {
        QStringLiteral("DELETE FROM Staff"),
        QStringLiteral("SELECT 1; DELETE FROM Staff"),
        QStringLiteral("WITH x AS (SELECT 1) DELETE FROM Staff"),
    };
    for (const QString& sql : writes)
        EXPECT_FALSE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), sql, {}, p)) << sql.toStdString();
    EXPECT_FALSE(a.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"),
                                  {{QStringLiteral("DELETE FROM Staff WHERE Agent_ID = ?"), {1}}}, true));
    // A false return does not prove that nothing ran; the recount does.
    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), count, {}, p));
    EXPECT_EQ(p.rows.value(0).value(0).toInt(), staff);

    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"),
                            QStringLiteral("SELECT Agent_ID, StaffName FROM Staff WHERE Agent_ID = ?"),
                            {QStringLiteral("1001")}, p));
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.fieldNames.size(), 2);
    QVariant result;
    ASSERT_TRUE(
        a.storeProcedure(QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO"), QStringLiteral("1000"), result));
    EXPECT_TRUE(platform::isDataPacket(platform::varArrayGet(result, 5))) << "packets inside arrays";
}

// Reads the table back as text pairs in ROLEID order. The fixed order matters because the test
// compares the whole list with the one it saved, which is written in ascending order too.
QList<host::RoleImageEntry> rolePictures(host::OrvBackend& b)
{
    platform::DataPacket p;
    EXPECT_TRUE(b.openBySql(QStringLiteral("ORVSC_SELFSQL"),
                            QStringLiteral("SELECT ROLEID, IMAGENAME FROM EVALUAT_ROLEIMAGE ORDER BY ROLEID"),
                            {}, p));
    QList<host::RoleImageEntry> out;
    for (const QVariantList& row : p.rows)
        out.append({row.value(0).toString(), row.value(1).toString()});
    return out;
}

// The one write a desktop may ask for goes as its own request; anything else in or beside it is refused.
TEST_F(CentreTest, RolePicturesSavedByOneDesktopAreReadByTheOther)
{
    auto& a = desk(1000);
    auto& b = desk(supervisor(1));
    // The second ID holds a quote and a piece of SQL. Read back unchanged, it shows that the text
    // was stored as a value and not run as part of a statement.
    const QList<host::RoleImageEntry> saved{{QStringLiteral("1"), QStringLiteral("2")},
                                            {QStringLiteral("8'; DROP TABLE x"), QStringLiteral("0")}};
    ASSERT_TRUE(a.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), host::roleImageBatch(saved), true));
    EXPECT_EQ(rolePictures(b), saved) << "values are stored as they are";

    QList<host::SqlStatement> smuggled = host::roleImageBatch({{QStringLiteral("5"), QStringLiteral("1")}});
    // The first part of this batch is a valid save of role 5. It must not get through either: the
    // check after the refusal would find role 5 in the list.
    smuggled.append({QStringLiteral("DELETE FROM Staff"), {}});
    const struct
    {
        const char* name;
        QList<host::SqlStatement> batch;
    } refused[] = {
        {"a write beside the batch", smuggled},
        {"a role ID longer than its column",
         host::roleImageBatch({{QString(21, QLatin1Char('7')), QStringLiteral("1")}})},
        {"an empty role ID", host::roleImageBatch({{QString(), QStringLiteral("1")}})},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(b.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), c.batch, true)) << c.name;
        EXPECT_EQ(rolePictures(a), saved) << c.name;
    }
    platform::DataPacket staff;
    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT COUNT(*) FROM Staff"), {},
                            staff));
    EXPECT_EQ(staff.rows.value(0).value(0).toInt(), 300);
}

TEST_F(CentreTest, SigningOneSupervisorOutLeavesTheOthersWorking)
{
    auto& a = desk(1000);
    auto& b = desk(supervisor(1));
    const quint16 talking = findAgent([](const AgentState& s) { return s.status == StatusTalking; });
    ASSERT_TRUE(a.monitorPhone(talking));
    a.signOut();
    EXPECT_FALSE(a.isUp());
    EXPECT_FALSE(a.getIsSignin());
    // Asked of the server's model, since the signed-out desk can no longer tell.
    EXPECT_TRUE(eventually([&] {
        return model(
            [](CallCentreModel& m) { return m.supervisor(1000).line == SupervisorState::Line::Free; });
    })) << "the line went with the desk";
    EXPECT_TRUE(b.getIsSignin());
    EXPECT_EQ(statusSeen(b, talking), StatusTalking);
    // Waits until the old session is gone, so that the sign-in below meets a free number and does
    // not take over a live session.
    EXPECT_TRUE(eventually([&] { return signedInCount() == 1; }));

    auto& again = desk(1000, &heard());
    EXPECT_TRUE(again.getIsSignin()) << "the work number is free again";
}

// The data thread and the user-interface thread call one backend at once.
TEST_F(CentreTest, CallsFromSeveralThreadsAtOnce)
{
    auto& a = desk(1000);
    const QList<quint16> batch = firstWorkNos(a, 100);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                std::vector<TAgentStatusRec> recs;
                if (!a.queryAgentStatusEx2(batch, recs) || recs.size() != 100 || !a.getIsSignin())
                    ++failures;
            }
        });
    }
    // The threads hold references to a, batch and failures, so they have to end before these go
    // out of scope; destroying a thread that was not joined would end the program.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(CentreTest, DesktopsCopyThePicturesTheyLack)
{
    auto& a = desk(1000);
    QTemporaryDir folder;
    QString error;
    int copied = 0;
    // The folder starts empty, so this pass has to fetch everything. The two later passes use the
    // same folder, first with nothing changed and then with one file cut short.
    ASSERT_TRUE(a.syncFiles(folder.path(), &error, &copied)) << error.toStdString();
    EXPECT_GT(copied, 11) << "the status pictures and the floor plans";
    const QString status = QStringLiteral("Image/AgentStatus1.bmp");
    QFile mine(folder.filePath(status)), theirs(m_dir.filePath(QStringLiteral("centre/") + status));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), theirs.readAll());
    // Closed before the later steps, which shorten this file and replace it; an open handle can
    // block that on Windows.
    mine.close();
    EXPECT_FALSE(
        QDir(folder.filePath(QStringLiteral("Image/Map"))).entryList({QStringLiteral("*.bmp")}).isEmpty());
    ASSERT_TRUE(a.syncFiles(folder.path(), &error, &copied)) << error.toStdString();
    EXPECT_EQ(copied, 0) << "a second start fetches no file";
    ASSERT_TRUE(QFile(folder.filePath(status)).resize(10));
    ASSERT_TRUE(a.syncFiles(folder.path(), &error, &copied));
    EXPECT_EQ(copied, 1);
    EXPECT_GT(QFile(folder.filePath(status)).size(), 10) << "a changed file is copied again";
}

// A file whose packed bytes take several answers comes whole.
TEST_F(CentreTest, ALargeFileTravelsInChunks)
{
    stopService();
    // Random bytes hardly compress, so the packed form stays near two chunks plus 12345 bytes and
    // needs a third answer. Text or zeros could shrink into a single one.
    QByteArray noise(qsizetype(host::wire::kFileChunkBytes) * 2 + 12345, Qt::Uninitialized);
    // The fixed seed gives the same sequence on each run. Whole 32-bit words are filled; whatever
    // the last odd bytes hold, the same buffer is both written and compared.
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QString name = QStringLiteral("SHOULI/large.bin");
    QDir().mkpath(m_dir.filePath(QStringLiteral("centre/SHOULI")));
    QFile large(m_dir.filePath(QStringLiteral("centre/") + name));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.write(noise) == noise.size());
    large.close();
    startService(0);
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(desk(1000).syncFiles(folder.path(), &error)) << error.toStdString();
    QFile mine(folder.filePath(name));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so a mismatch does not print the whole binary content.
    EXPECT_TRUE(mine.readAll() == noise);
}

} // namespace
