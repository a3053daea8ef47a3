// The centre trusts no desktop: sign-in, rights, QC targets, the pass-through SQL, the secrets a
// desktop receives and the CTI tokens, each tried over loopback as a hostile desktop would.
#include "tests/support/CentreFixture.h"

#include "host/centre/RoleImageBatch.h"
#include "platform/cti/ECTIApp.h"
#include "platform/cti/ECTIDN.h"
#include "sim/trust/SignInThrottle.h"
#include "sim/trust/SqlWorkers.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <atomic>
#include <thread>

namespace {

using namespace sim;

// Sender, target and 301 as three little-endian 32-bit integers, 12 bytes in all. The tests here
// put the desk's own work number in the sender field, so a refusal has to come from the missing
// right or the target and not from a borrowed name.
QByteArray qcRequest(qint32 from, qint32 to)
{
    QByteArray m(12, '\0');
    qToLittleEndian(from, m.data());
    qToLittleEndian(to, m.data() + 4);
    qToLittleEndian(qint32(301), m.data() + 8);
    return m;
}

// Adds what these tests need beside the fixture's signed-in desks: a one-off sign-in that reports
// its refusal, a search for an agent by role, and writes to the centre's own tables. The last two
// run through onServer because they use objects of the service.
class CentreTrustTest : public CentreTest
{
protected:
    // A desktop that tries to sign in; the reason when it cannot.
    QString refusalOf(quint16 workNo, const QString& password)
    {
        // The desk lives for this call alone, so a successful sign-in is not kept for the caller.
        // Success is the empty string, and callers test for that.
        host::RemoteOrvBackend desk(deskOptions(workNo, password));
        QString error;
        if (desk.start(3000, &error))
            return {};
        return error;
    }

    // Walks the model's agents in index order and asks the account store for each one's role; the
    // first match wins and 0 means none. The model is read in short withModel calls, and roleOf
    // runs outside them.
    quint16 agentOfRole(const QString& role)
    {
        quint16 found = 0;
        onServer([&] {
            for (int i = 0;
                 i < m_service->backend()->withModel([](CallCentreModel& m) { return m.agentCount(); });
                 ++i) {
                const quint16 w = m_service->backend()->withModel(
                    [i](CallCentreModel& m) { return m.topology().agents[i].workNo; });
                if (m_service->accounts().roleOf(w) == role) {
                    found = w;
                    return;
                }
            }
        });
        return found;
    }

    // Runs one statement through the service's own backend, without asking a desk, which is how
    // the tests change rights and permissions. ok is read straight afterwards, so this relies on
    // onServer returning after the lambda has finished.
    bool centreSql(const QString& sql, const QVariantList& params)
    {
        bool ok = false;
        onServer([&] {
            ok = m_service->backend()->commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), {{sql, params}}, true);
        });
        return ok;
    }
};

// Each row: who tries, with which password, and what the centre answers.
TEST_F(CentreTrustTest, OnlySupervisorsWithTheirOwnPasswordSignIn)
{
    const quint16 agent = agentOfRole(QStringLiteral("前台"));
    const quint16 qc = staffOf(QStringLiteral("质检员"), 0);
    ASSERT_NE(agent, 0);
    ASSERT_NE(qc, 0);
    // The agent's row has a correct password and fails on the role; the third row has a valid
    // supervisor and fails on the password. Each half of the check is thus tried by itself.
    const struct
    {
        const char* name;
        quint16 workNo;
        QString password;
        bool signsIn;
    } cases[] = {
        {"an agent's number with the supervisors' password", agent, password(), false},
        {"an unknown number", 60000, password(), false},
        {"the configured supervisor with a wrong password", 1000, QStringLiteral("guess"), false},
        {"an empty password", 1000, QString(), false},
        {"a QC supervisor with the right password", qc, password(), true},
        {"a shift leader with the right password", supervisor(1), password(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = refusalOf(c.workNo, c.password);
        if (c.signsIn) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        } else {
            // The four refused rows get the same text, so the answer does not tell whether the
            // number, the role or the password was at fault. The log checked below does name the
            // worker.
            EXPECT_TRUE(refusal.contains(QStringLiteral("wrong worker number or password")))
                << refusal.toStdString();
        }
    }
    EXPECT_TRUE(centreLog().contains(QStringLiteral("sign-in refused: worker %1").arg(agent)));
    EXPECT_FALSE(centreLog().contains(QStringLiteral("guess"))) << "no password is logged";
}

TEST_F(CentreTrustTest, ASecondSignInTakesOverAndAWrongOneChangesNothing)
{
    Heard& first = heard();
    auto& a = desk(1000, &first);
    EXPECT_FALSE(refusalOf(1000, QStringLiteral("guess")).isEmpty());
    EXPECT_TRUE(a.isUp()) << "a wrong password changes nothing for the one signed in";
    EXPECT_TRUE(a.getIsSignin());

    auto& b = desk(1000);
    EXPECT_TRUE(b.getIsSignin());
    EXPECT_TRUE(eventually([&] { return !a.isUp(); }));
    EXPECT_TRUE(eventually([&] {
        // The status list is filled as the desk reports, possibly while this thread reads it, so
        // it is searched under the recorder's lock.
        std::lock_guard guard(first.lock);
        return !first.status.filter(QStringLiteral("signed in elsewhere")).isEmpty();
    }));
    QThread::msleep(300); // several retry pauses of the fixture's desks
    EXPECT_FALSE(a.isUp()) << "the first desktop does not sign in again by itself";
    EXPECT_TRUE(b.getIsSignin());
    EXPECT_EQ(signedInCount(), 1);
}

// A 值班长 whose role loses one right at a time: each operation is refused on the centre and its
// menu item reads as disabled, whatever the desktop asked before.
TEST_F(CentreTrustTest, EveryOperationNeedsItsRightInTheCentresTable)
{
    const quint16 leader = staffOf(QStringLiteral("值班长"), 0);
    ASSERT_NE(leader, 0);
    auto& b = desk(leader);
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    const quint16 talking = findAgent([](const AgentState& s) { return s.status == StatusTalking; });
    ASSERT_NE(idle, 0);
    ASSERT_NE(talking, 0);
    const QString idleText = QString::number(idle);
    // Each name serves twice, as RIGHTNAME in the table and as the component asked about. The
    // calls are lambdas so that they run after their right is gone. Rights are not given back
    // between rows, so the last row runs with all twelve missing.
    const struct
    {
        const char* right;
        std::function<bool()> call;
    } cases[] = {
        {"actPhoneMonitor", [&] { return b.monitorPhone(talking); }},
        {"actVNC", [&] { return b.monitorScreen(talking); }},
        {"actForceFree", [&] { return b.doCcsForceFree(idleText); }},
        {"actForceBusy", [&] { return b.doCcsForceBusy(idleText); }},
        {"actForceOut", [&] { return b.doCcsForceOut(idleText); }},
        {"actCallInner", [&] { return b.callInnerEx(idleText) != 0; }},
        {"actPhoneInsert", [&] { return b.doCcsPhoneInsert(); }},
        {"actForceGetPhone", [&] { return b.doCcsForceGetPhone(); }},
        {"actPhoneRealse", [&] { return b.releaseCall(); }},
        {"centreSendMsg", [&] { return b.orvscSendMsg(idle, QStringLiteral("hello")); }},
        {"centreQc", [&] { return b.sendCcsMessage(talking, qcRequest(leader, talking)); }},
        {"centreRoleImages",
         [&] {
             return b.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"),
                                     host::roleImageBatch({{QStringLiteral("1"), QStringLiteral("2")}}),
                                     true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        ASSERT_TRUE(
            centreSql(QStringLiteral("DELETE FROM CENTRE_ROLERIGHT WHERE ROLENAME = ? AND RIGHTNAME = ?"),
                      {QStringLiteral("值班长"), QString::fromLatin1(c.right)}));
        bool enabled = true;
        ASSERT_TRUE(b.queryComponentEnable(QString::fromLatin1(c.right), enabled));
        EXPECT_FALSE(enabled) << "the menu shows what the centre will allow";
        // For the release row, false cannot be blamed on there being no call: releaseCall on a
        // free line returns true for a desk that has the right.
        EXPECT_FALSE(c.call());
    }
    // Free, busy and out were each ordered for this agent; the unchanged status shows that the
    // refusals came before any effect.
    EXPECT_EQ(model([idle](CallCentreModel& m) { return m.agent(m.agentIndexOf(idle)).status; }), StatusIdle);
    EXPECT_TRUE(centreLog().contains(
        QStringLiteral("refused: worker %1, operation doCcsForceBusy, target %2").arg(leader).arg(idle)))
        << centreLog().toStdString();
}

// A QC supervisor listens to and checks only the agents the permission table gives him, and has
// none of the shift leader's operations.
TEST_F(CentreTrustTest, AQcSupervisorReachesOnlyHisPermittedAgents)
{
    const quint16 qc = staffOf(QStringLiteral("质检员"), 0);
    // The permitted agent must also be fit for a QC request: inbound, talking and not yet under
    // QC. For the other one talking is enough, because his requests are to be refused on
    // permission, whatever his call.
    const auto talkingInbound = [](const AgentState& s) {
        return s.status == StatusTalking && s.call == CallKind::Inbound && s.qc == QcState::None;
    };
    const quint16 mine = findAgent(talkingInbound);
    ASSERT_NE(mine, 0);
    quint16 other = 0;
    model([&](CallCentreModel& m) {
        for (int i = 0; i < m.agentCount() && !other; ++i) {
            if (m.agent(i).status == StatusTalking && m.topology().agents[i].workNo != mine)
                other = m.topology().agents[i].workNo;
        }
        return 0;
    });
    ASSERT_NE(other, 0);
    // One row pairs this QC supervisor with mine. It is written before he signs in, and it is what
    // separates the refusals for other from the successes for mine below.
    ASSERT_TRUE(centreSql(QStringLiteral("INSERT INTO T_QC_CANEVTSTAFF (QCWORKNO, CCSWORKNO) VALUES (?, ?)"),
                          {int(qc), int(mine)}));
    auto& q = desk(qc);
    // The start value is the opposite of the first answer expected, and that answer is the
    // opposite of the second, so neither check can pass on a value left over.
    bool enabled = false;
    ASSERT_TRUE(q.queryComponentEnable(QStringLiteral("actPhoneMonitor"), enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(q.queryComponentEnable(QStringLiteral("actForceBusy"), enabled));
    EXPECT_FALSE(enabled);

    EXPECT_FALSE(q.monitorPhone(other)) << "not a permitted agent";
    EXPECT_FALSE(q.monitorScreen(other));
    EXPECT_FALSE(q.sendCcsMessage(other, qcRequest(qc, other)));
    EXPECT_FALSE(q.doCcsForceBusy(QString::number(mine))) << "no shift leader's operation";
    EXPECT_TRUE(q.sendCcsMessage(mine, qcRequest(qc, mine)));
    EXPECT_TRUE(q.monitorPhone(mine));
    EXPECT_TRUE(q.releaseCall()) << "his own line after listening";
    EXPECT_TRUE(centreLog().contains(
        QStringLiteral("refused: worker %1, operation monitorPhone, target %2").arg(qc).arg(other)));
}

TEST_F(CentreTrustTest, PassThroughStatementsHaveATimeLimitAndCapsAndNeverStallOtherDesktops)
{
    // Limits low enough for a test to meet: the 300 rows of Staff exceed 50, a 100000-byte blob
    // exceeds 64 * 1024 = 65536 bytes, and an endless statement is stopped after 0.7 s.
    restartWith([](SimCentreServiceOptions& o) {
        o.sql.timeLimitMs = 700;
        o.sql.maxRows = 50;
        o.sql.maxBytes = 64 * 1024;
    });
    auto& slow = desk(1000);
    auto& other = desk(supervisor(1));
    // done is polled by this thread while the other one runs and is atomic for that reason.
    // answered and error are plain and are read after the join.
    std::atomic<bool> done{false};
    bool answered = true;
    QString error;
    // The recursion has no end condition, and COUNT(*) yields its row after the last step, so
    // neither cap on the answer can stop it; the time limit has to.
    std::thread statement([&] {
        platform::DataPacket p;
        answered = slow.openBySql(
            QStringLiteral("ORVSC_SELFSQL"),
            QStringLiteral(
                "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r"),
            {}, p);
        error = host::RemoteOrvBackend::lastSqlError();
        done = true;
    });
    // Another desktop's data pass is served while the statement runs.
    int passes = 0;
    // Ends with the statement or after 20 passes, whichever comes first. One pass counted means
    // that both queries of the second desk were answered after being begun while the statement was
    // still running.
    while (!done && passes < 20) {
        std::vector<TAgentStatusRec> recs;
        ASSERT_TRUE(other.queryAgentStatusEx2({1001, 1002}, recs));
        TDBCCC_SYSTEM_INFO info;
        ASSERT_TRUE(other.querySysStatus(info));
        ++passes;
    }
    statement.join();
    EXPECT_GT(passes, 0);
    EXPECT_FALSE(answered);
    EXPECT_EQ(error, QStringLiteral("the statement ran longer than 0.7 s and was stopped"));

    // One row for each remaining rule. zeroblob answers with a single row, so it meets the byte
    // cap and not the row cap. The last text holds two statements and is refused for that.
    const struct
    {
        const char* sql;
        const char* error;
    } capped[] = {
        {"SELECT * FROM Staff", "the answer has more than 50 rows"},
        {"SELECT zeroblob(100000)", "the answer is larger than 65536 bytes"},
        {"SELECT * FROM CENTRE_ACCOUNT; DELETE FROM CENTRE_ACCOUNT", "only a single SELECT is served"},
    };
    for (const auto& c : capped) {
        SCOPED_TRACE(c.sql);
        platform::DataPacket p;
        EXPECT_FALSE(slow.openBySql(QStringLiteral("ORVSC_SELFSQL"), QString::fromLatin1(c.sql), {}, p));
        EXPECT_EQ(host::RemoteOrvBackend::lastSqlError(), QString::fromLatin1(c.error));
    }
    platform::DataPacket p;
    EXPECT_TRUE(slow.openBySql(QStringLiteral("ORVSC_SELFSQL"),
                               QStringLiteral("SELECT * FROM Staff LIMIT 40"), {}, p));
    EXPECT_EQ(p.rows.size(), 40);
}

// The CTI desktop's one write goes through the centre, which runs that statement alone, with plain
// values, for a role with the right, in the desk's own name.
TEST_F(CentreTrustTest, TheOnlyWriteIsTheBreakAnswerInTheDesksOwnName)
{
    // Eleven columns and eleven marks; the values below follow that order, with by in the tenth
    // place, ProcessBy.
    const QString insert = QStringLiteral(
        "Insert into T_AuxLog (AuxLog_GUID,AgentID,StaffID,RoleGroup,Extension,PositionID,ExtraInfo,"
        "ProcessFlag,ProcessNotes,ProcessBy,ProcessDate) values (?,?,?,?,?,?,?,?,?,?,?)");
    auto values = [](const QVariant& by) {
        return QVariantList{QStringLiteral("g1"),
                            QStringLiteral("1001"),
                            QStringLiteral("S1"),
                            QStringLiteral("1"),
                            QStringLiteral("60001"),
                            QStringLiteral("p"),
                            QStringLiteral("x"),
                            1,
                            QStringLiteral("n"),
                            by,
                            QStringLiteral("2026-03-10 10:00:00")};
    };
    auto& a = desk(1000);
    // Each row breaks one condition: the text, the single statement, the count (10 of 11 values)
    // and the plain type of a value.
    const struct
    {
        const char* name;
        QString sql;
        QVariantList params;
    } refused[] = {
        {"another statement", QStringLiteral("DELETE FROM Staff"), {}},
        {"the insert with a second statement", insert + QStringLiteral("; DELETE FROM Staff"), values(1000)},
        {"too few values", insert, values(1000).mid(0, 10)},
        {"a list for a value", insert, values(QVariantList{1, 2})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.writeStatement(c.sql, c.params), -1);
    }
    // The desk claims 9999 and the row read back holds 1000, so ProcessBy is set from the session
    // and not from the value sent.
    EXPECT_EQ(a.writeStatement(insert, values(QStringLiteral("9999"))), 1);
    platform::DataPacket p;
    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT ProcessBy FROM T_AuxLog"),
                            {}, p));
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0].value(0).toString(), QStringLiteral("1000")) << "in the desk's own name";
    EXPECT_TRUE(a.getIsSignin());

    auto& q = desk(staffOf(QStringLiteral("质检员"), 0));
    EXPECT_EQ(q.writeStatement(insert, values(QStringLiteral("1"))), -1) << "no right to answer breaks";
}

// The viewers' SQLite connection is read-only: one that could write is refused outright.
TEST_F(CentreTrustTest, AWritableViewerConnectionIsRefused)
{
    const QString name = QStringLiteral("writable-viewer-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("centre.db")));
        ASSERT_TRUE(db.open());
        QString error;
        EXPECT_FALSE(SqlWorkers::checkViewerConnection(name, 5000, &error));
        EXPECT_EQ(error,
                  QStringLiteral("refusing to serve viewers through a SQLite connection that can write"));
        db.close();
    }
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so db is confined
    // to the block above.
    QSqlDatabase::removeDatabase(name);
}

// Everything the sign-in answers and the pass-through reads: no database account, no CTI master
// password; the CTI token is good for its own worker only, and only while signed in.
TEST_F(CentreTrustTest, DesktopsGetATokenAndNeverTheCentresSecrets)
{
    restartWith([](SimCentreServiceOptions& o) {
        o.centre.ctiUser = QStringLiteral("monvista");
        o.centre.ctiPassword = QStringLiteral("cti-master-secret");
    });
    auto& a = desk(1000);
    const host::CentreGrant grant = a.grant();
    EXPECT_EQ(grant.ctiUser, QStringLiteral("1000"));
    EXPECT_EQ(grant.ctiPassword.size(), 64);
    EXPECT_NE(grant.ctiPassword, QStringLiteral("cti-master-secret"));
    platform::DataPacket parameters;
    ASSERT_TRUE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT * FROM SYSC_PARAMETER"),
                            {}, parameters));
    for (const QVariantList& row : parameters.rows) {
        for (const QVariant& v : row)
            EXPECT_FALSE(v.toString().contains(QStringLiteral("cti-master-secret")));
    }
    platform::DataPacket accounts;
    // SELECT 1 names no column, so the refusal is about touching the table at all.
    EXPECT_FALSE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT 1 FROM CENTRE_ACCOUNT"),
                             {}, accounts))
        << "the centre's own tables are not the viewers'";

    quint16 ctiPort = 0;
    onServer([&] { ctiPort = m_service->centre().ctiPort(); });
    ASSERT_NE(ctiPort, 0);
    // Each try gets an ECTIApp of its own that ends with the call, so no attempt profits from a
    // connection opened before.
    auto openWith = [&](const QString& user, const QString& secret) {
        platform::ECTIApp app;
        return app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(ctiPort), user, secret,
                                 QStringLiteral("Monvista"), 0);
    };
    EXPECT_TRUE(openWith(QStringLiteral("1000"), grant.ctiPassword));
    EXPECT_FALSE(openWith(QString::number(supervisor(1)), grant.ctiPassword)) << "another worker's token";

    // This connection stays open, because the extension and agent checks need a session that has
    // been let in; the refusals then concern the DN and the agent, not the token.
    platform::ECTIApp app;
    ASSERT_TRUE(app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(ctiPort),
                                  QStringLiteral("1000"), grant.ctiPassword, QStringLiteral("Monvista"), 0));
    EXPECT_FALSE(app.RegisterDN(QStringLiteral("8002"), 1, 1)) << "another desk's extension";
    const auto dn = app.RegisterDN(grant.dn, 1, 1);
    ASSERT_TRUE(dn);
    EXPECT_FALSE(dn->RegisterAgent(QString::number(supervisor(1)), QString(), QStringLiteral("1")));
    EXPECT_TRUE(dn->RegisterAgent(QStringLiteral("1000"), QString(), QStringLiteral("1")));

    a.signOut();
    // The token ends with the session on the centre, so the test waits for the count to drop
    // before trying it again. Asked at once, the server might still know it.
    EXPECT_TRUE(eventually([&] { return signedInCount() == 0; }));
    EXPECT_FALSE(openWith(QStringLiteral("1000"), grant.ctiPassword)) << "the token went with the session";
}

// The CTI server refuses a token's worker what his role may not do.
TEST_F(CentreTrustTest, TheCtiServerChecksTheTokensRights)
{
    // This test adds no row for him to T_QC_CANEVTSTAFF, unlike the test of permitted agents, so
    // the talking agent below is one he may not listen to.
    const quint16 qc = staffOf(QStringLiteral("质检员"), 0);
    auto& q = desk(qc);
    const host::CentreGrant grant = q.grant();
    quint16 ctiPort = 0;
    onServer([&] { ctiPort = m_service->centre().ctiPort(); });
    platform::ECTIApp app;
    ASSERT_TRUE(app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(ctiPort), grant.ctiUser,
                                  grant.ctiPassword, QStringLiteral("Monvista"), 0))
        << app.lastError().toStdString();
    const auto dn = app.RegisterDN(grant.dn, 1, 1);
    ASSERT_TRUE(dn);
    const quint16 idle = findAgent([](const AgentState& s) { return s.status == StatusIdle; });
    const quint16 talking = findAgent([](const AgentState& s) { return s.status == StatusTalking; });
    EXPECT_FALSE(dn->ForceAgentNotReady(QString(), QString::number(idle))) << "no force-busy right";
    EXPECT_FALSE(dn->Listen(QString::number(talking))) << "not a permitted agent";
    EXPECT_EQ(model([idle](CallCentreModel& m) { return m.agent(m.agentIndexOf(idle)).status; }), StatusIdle);
}

// Tries over loopback: a failure makes the next try wait, and a try that waits checks no password
// (the right one included) and counts for nothing.
TEST_F(CentreTrustTest, SignInTriesAreThrottled)
{
    // Set before the restart, so that the new service starts with them. The third number, 400, is
    // the first pause in milliseconds.
    m_signInLimits = {10, 30, 400, 30000};
    restartWith({});
    const QString first = refusalOf(1000, QStringLiteral("guess"));
    EXPECT_TRUE(first.contains(QStringLiteral("wrong worker number or password"))) << first.toStdString();
    const QString next = refusalOf(1000, password());
    EXPECT_TRUE(next.contains(QStringLiteral("too many sign-in attempts"))) << next.toStdString();
    // 450 ms outlast the first pause of 400. Had the waiting try counted as a failure, the pause
    // would have doubled to 800 and the next sign-in would still be refused.
    QThread::msleep(450);
    EXPECT_TRUE(refusalOf(1000, password()).isEmpty()) << "after the pause the right password signs in";
    EXPECT_TRUE(centreLog().contains(QStringLiteral("sign-in throttled: worker 1000")));
}

// On PostgreSQL the desktops' statements run as a role of their own (as scripts/pg-temp.sh makes
// it): the server's files, large objects and other sessions are out of reach, and so are the
// centre's accounts. A centre that would serve them through a superuser refuses to start.
TEST_F(CentreTrustTest, OnPostgresViewersRunAsAReadOnlyRoleOfTheirOwn)
{
    const QString owner = qEnvironmentVariable("MONVISTA_TEST_PG");
    if (owner.isEmpty())
        GTEST_SKIP() << "MONVISTA_TEST_PG holds no PostgreSQL URL";
    {
        QString error;
        ASSERT_TRUE(openDatabase(parseDbUrl(owner), QStringLiteral("trust-test-owner"), &error))
            << error.toStdString();
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("trust-test-owner")));
        // The result is not checked, because the role may exist already from an earlier run. The
        // ALTER after it must succeed in either case and makes the role's transactions read-only
        // by default.
        q.exec(QStringLiteral(
            "CREATE ROLE monvista_viewer LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT"));
        ASSERT_TRUE(
            q.exec(QStringLiteral("ALTER ROLE monvista_viewer SET default_transaction_read_only = on")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trust-test-owner"));
    QUrl viewerUrl(owner);
    // Same server and database, with the viewer role in place of the owner and no password, as the
    // role was created without one.
    viewerUrl.setUserName(QStringLiteral("monvista_viewer"));
    viewerUrl.setPassword(QString());
    const QString viewer = viewerUrl.toString();

    stopService();
    // In this first start the viewers get no URL of their own and would share the owner's
    // connection. The test needs that owner to be a superuser, because the refusal expected below
    // is about exactly that.
    m_adjust = [owner](SimCentreServiceOptions& o) { o.centre.backend.dbUrl = owner; };
    QString error;
    EXPECT_FALSE(tryStartService(0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refusing to serve viewers through a superuser connection")))
        << error.toStdString();

    m_adjust = [owner, viewer](SimCentreServiceOptions& o) {
        o.centre.backend.dbUrl = owner;
        o.viewerDbUrl = viewer;
        o.sql.timeLimitMs = 700;
    };
    startService(0);
    auto& a = desk(1000);
    const struct
    {
        const char* sql;
        const char* error;
    } refused[] = {
        {"SELECT pg_read_file('/etc/passwd')", "permission denied for function pg_read_file"},
        {"SELECT * FROM pg_ls_dir('.')", "permission denied for function pg_ls_dir"},
        {"SELECT lo_import('/etc/passwd')", "permission denied for function lo_import"},
        {"SELECT PWHASH FROM CENTRE_ACCOUNT", "permission denied for table centre_account"},
        {"SELECT pg_sleep(10)", "the statement ran longer than 0.7 s and was stopped"},
        // The centre's own sessions are a superuser's here; a viewer ends none of them.
        {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()",
         "must be a superuser to terminate superuser process"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        platform::DataPacket p;
        EXPECT_FALSE(a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QString::fromLatin1(c.sql), {}, p));
        // PostgreSQL's message may have more text around it, hence contains. The expected texts
        // are English, so the server's messages must be too.
        EXPECT_TRUE(host::RemoteOrvBackend::lastSqlError().contains(QString::fromLatin1(c.error)))
            << host::RemoteOrvBackend::lastSqlError().toStdString();
        EXPECT_TRUE(a.getIsSignin()) << "the centre still serves";
    }
    platform::DataPacket staff;
    ASSERT_TRUE(
        a.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT COUNT(*) FROM Staff"), {}, staff))
        << host::RemoteOrvBackend::lastSqlError().toStdString();
    EXPECT_EQ(staff.rows.value(0).value(0).toInt(), 300);
}

// The throttle's arithmetic, on a clock of the test's own.
TEST(SignInThrottle, GrowingPausesAndTenTriesAMinuteForAWorker)
{
    // The throttle reads the time through this variable, so the test moves the clock by adding to
    // it and has no need to sleep.
    qint64 now = 1000000;
    SignInThrottle throttle({10, 30, 500, 30000}, [&now] { return now; });
    const QHostAddress here(QStringLiteral("127.0.0.1"));
    const QHostAddress there(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(throttle.waitBefore(1000, here), 0);
    // The pause doubles with each failure: 500, 1000, 2000, 4000, 8000 ms. Five failures stay
    // below the 30000 of the fourth setting and below the ten tries a worker has.
    qint64 expected = 500;
    for (int failure = 1; failure <= 5; ++failure) {
        throttle.record(1000, here, false);
        EXPECT_EQ(throttle.waitBefore(1000, there), expected) << "the worker waits from any address";
        EXPECT_EQ(throttle.waitBefore(1001, here), expected) << "and the address for any worker";
        now += expected;
        expected *= 2;
    }
    throttle.record(1000, here, true);
    EXPECT_EQ(throttle.waitBefore(1000, here), 0) << "a good password clears the failures";

    // Without failures a worker still gets no more than ten tries in a minute, from many addresses.
    SignInThrottle fresh({10, 30, 500, 30000}, [&now] { return now; });
    int allowed = 0;
    for (int k = 0; k < 100; ++k) {
        // Each try comes from an address of its own, so a limit on one address cannot be what
        // stops them. 100 tries at 100 ms take 10 s, well inside one minute; the first ten, at 0
        // to 900 ms, use up the worker's allowance.
        const QHostAddress from(QStringLiteral("127.0.1.%1").arg(k + 1));
        if (fresh.waitBefore(2000, from) == 0) {
            fresh.record(2000, from, true);
            ++allowed;
        }
        now += 100;
    }
    EXPECT_EQ(allowed, 10);
    // The last allowed try was at 900 ms and the loop ended at 10000; 60000 more puts the clock at
    // 70000, more than a minute after each of the ten.
    now += 60000;
    EXPECT_EQ(fresh.waitBefore(2000, here), 0) << "a minute later the window is empty again";

    EXPECT_TRUE(fresh.logRefusal(2000));
    // 9999 ms after the first line the next is still held back; 1 ms later the ten seconds are
    // full and it may go out. The call in between, answered with false, does not restart the
    // count.
    now += 9999;
    EXPECT_FALSE(fresh.logRefusal(2000)) << "one log line in ten seconds for a flood of tries";
    now += 1;
    EXPECT_TRUE(fresh.logRefusal(2000));
}

} // namespace
