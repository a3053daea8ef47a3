#include "platform/sql/AdoConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::AdoConnection;
using platform::AdoRecordset;
using Cursor = AdoRecordset::CursorType;

namespace {

// One table of staff, filled through bound parameters, on SQLite and, when configured, PostgreSQL.
void fillStaff(AdoConnection& db)
{
    ASSERT_FALSE(db.Execute("DROP TABLE IF EXISTS Staff")->Failed()) << db.LastError().toStdString();
    ASSERT_FALSE(db.Execute("CREATE TABLE Staff (Agent_ID varchar(64), EXTENSION varchar(16), "
                            "WORKSTATUS varchar(16), Seniority integer)")
                     ->Failed())
        << db.LastError().toStdString();
    const QVariantList rows[] = {
        {"1001", "8001", "ONLINE", 3},
        {"O'Brien'); DROP TABLE Staff;--", "8002", "ONLINE", QVariant()},
        {"1003", "8003", "OFFLINE", 5},
    };
    for (const auto& row : rows) {
        auto set = db.Execute("INSERT INTO Staff VALUES (?, ?, ?, ?)", row);
        ASSERT_FALSE(set->Failed()) << set->Error().toStdString();
        EXPECT_EQ(set->RecordsAffected(), 1);
        EXPECT_TRUE(set->Eof());
    }
}

void expectRoundTrip(AdoConnection& db)
{
    fillStaff(db);
    const QString select =
        "SELECT Agent_ID, EXTENSION, Seniority FROM Staff WHERE WORKSTATUS = ? ORDER BY EXTENSION";
    auto forward = db.Execute(select, {"ONLINE"});
    ASSERT_FALSE(forward->Failed()) << forward->Error().toStdString();
    EXPECT_EQ(forward->RecordCount(), -1);
    QStringList agents;
    for (; !forward->Eof(); forward->MoveNext())
        agents << forward->Fields("agent_id").toString();
    // The quote-laden value is stored as data, and the table survived it.
    EXPECT_EQ(agents, (QStringList{"1001", "O'Brien'); DROP TABLE Staff;--"}));
    EXPECT_FALSE(forward->MoveNext());
    EXPECT_FALSE(forward->MoveFirst());

    auto fixed = db.Execute(select, {"ONLINE"}, Cursor::Static);
    ASSERT_EQ(fixed->RecordCount(), 2);
    fixed->MoveNext();
    EXPECT_TRUE(fixed->Fields("Seniority").isNull());
    EXPECT_FALSE(fixed->MoveNext());
    EXPECT_TRUE(fixed->Eof());
    EXPECT_FALSE(fixed->Fields("EXTENSION").isValid());
    ASSERT_TRUE(fixed->MoveFirst());
    EXPECT_EQ(fixed->Field(1).toString(), "8001");
    EXPECT_EQ(fixed->Fields("Seniority").toInt(), 3);
    EXPECT_EQ(fixed->FieldCount(), 3);
    EXPECT_FALSE(fixed->Fields("NoSuchColumn").isValid());

    auto update = db.Execute("UPDATE Staff SET WORKSTATUS = ? WHERE EXTENSION <> ?", {"BREAK", "8002"});
    EXPECT_EQ(update->RecordsAffected(), 2);
}

class AdoConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.Open("sqlite:" + m_dir.filePath("cc.db"))) << m_db.LastError().toStdString();
    }

    QTemporaryDir m_dir;
    AdoConnection m_db;
};

TEST_F(AdoConnectionTest, BoundStatementsAndBothCursorKinds)
{
    expectRoundTrip(m_db);
}

TEST_F(AdoConnectionTest, FailuresAreReportedNotThrown)
{
    fillStaff(m_db);
    struct Case
    {
        const char* sql;
        QVariantList params;
    } cases[] = {
        {"SELEC nonsense", {}},
        {"SELECT * FROM NoSuchTable", {}},
        {"SELECT * FROM Staff WHERE Agent_ID = ? AND EXTENSION = ?", {"1001"}},
    };
    for (const auto& c : cases) {
        auto set = m_db.Execute(c.sql, c.params);
        EXPECT_TRUE(set->Failed()) << c.sql;
        EXPECT_TRUE(set->Eof()) << c.sql;
        EXPECT_FALSE(set->Fields("Agent_ID").isValid()) << c.sql;
        EXPECT_EQ(m_db.LastError(), set->Error()) << c.sql;
        EXPECT_FALSE(m_db.LastError().isEmpty()) << c.sql;
    }
    // A good statement clears the last error.
    EXPECT_FALSE(m_db.Execute("SELECT 1")->Failed());
    EXPECT_TRUE(m_db.LastError().isEmpty());

    AdoConnection closed;
    EXPECT_TRUE(closed.Execute("SELECT 1")->Failed());
}

TEST_F(AdoConnectionTest, ClosingTheConnectionClosesItsRecordSets)
{
    fillStaff(m_db);
    auto set = m_db.Execute("SELECT Agent_ID FROM Staff");
    ASSERT_FALSE(set->Eof());
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_FALSE(set->IsOpen());
    EXPECT_TRUE(set->Eof());
    EXPECT_FALSE(set->MoveNext());
}

TEST_F(AdoConnectionTest, TransactionsCommitOrRollBack)
{
    fillStaff(m_db);
    ASSERT_TRUE(m_db.BeginTrans());
    m_db.Execute("DELETE FROM Staff");
    ASSERT_TRUE(m_db.RollbackTrans());
    EXPECT_EQ(m_db.Execute("SELECT * FROM Staff", {}, Cursor::Static)->RecordCount(), 3);
    ASSERT_TRUE(m_db.BeginTrans());
    m_db.Execute("DELETE FROM Staff WHERE EXTENSION = ?", {"8001"});
    ASSERT_TRUE(m_db.CommitTrans());
    EXPECT_EQ(m_db.Execute("SELECT * FROM Staff", {}, Cursor::Static)->RecordCount(), 2);
}

TEST(AdoConnectionOpenTest, UrlForms)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.db");
    for (const QString& url : QStringList{"sqlite:" + file, "sqlite://" + file, file, ":memory:"}) {
        AdoConnection db;
        ASSERT_TRUE(db.Open(url)) << url.toStdString() << ": " << db.LastError().toStdString();
        EXPECT_EQ(db.driverName(), "QSQLITE");
        EXPECT_FALSE(db.Execute("CREATE TABLE IF NOT EXISTS t (x integer)")->Failed());
    }
    AdoConnection empty;
    EXPECT_FALSE(empty.Open("  "));
    EXPECT_FALSE(empty.LastError().isEmpty());
}

TEST(AdoConnectionOpenTest, PasswordsStayOutOfMessages)
{
    EXPECT_EQ(AdoConnection::redactedUrl("postgresql://sup:s3cret@db.local:5433/cc"),
              "postgresql://sup:***@db.local:5433/cc");
    EXPECT_EQ(AdoConnection::redactedUrl("sqlite:/tmp/x.db"), "sqlite:/tmp/x.db");
    AdoConnection db;
    // Port 1 on the loopback interface: refused at once.
    EXPECT_FALSE(db.Open("postgresql://sup:s3cret@127.0.0.1:1/cc?connect_timeout=2"));
    EXPECT_FALSE(db.LastError().isEmpty());
    EXPECT_FALSE(db.LastError().contains("s3cret")) << db.LastError().toStdString();
}

TEST(AdoConnectionPostgresTest, BoundStatementsAndBothCursorKinds)
{
    const QString url = qEnvironmentVariable("MONVISTA_TEST_PG");
    if (url.isEmpty())
        GTEST_SKIP() << "MONVISTA_TEST_PG holds no PostgreSQL URL";
    AdoConnection db;
    ASSERT_TRUE(db.Open(url)) << db.LastError().toStdString();
    expectRoundTrip(db);
    db.Execute("DROP TABLE Staff");
}

} // namespace
