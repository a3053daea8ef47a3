// The options both host programs take.

#include "apps/common/HostOptions.h"

#include "platform/core/ProgramDir.h"

#include <gtest/gtest.h>

namespace {

// Feeds word lists to host::HostOptionParser and compares the filled HostOptions, the error text
// and the folders kept in platform. The fixture's parser gets 200 as the program's own agent
// count, which stands when --agents is absent. The folders outlive a parse, so they are cleared
// after each test and, in the test that walks a table of these rows, after each row.
struct Case
{
    QStringList words;
    bool accepted;
    QString complaint; // when refused
};

class HostOptionsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The folders belong to the process, not to the parser: without this, /tmp/prog/ would
        // still be set in the next test.
        platform::setProgramDir(QString());
        platform::setLogDir(QString());
    }

    host::HostOptionParser parser{QStringLiteral("monvista-test-host"), QStringLiteral("test"), 200};
};

TEST_F(HostOptionsTest, EveryOptionIsReadAndTheFoldersAreSet)
{
    host::HostOptions o;
    QString error;
    ASSERT_TRUE(parser.parse({"host", "--program-dir", "/tmp/prog", "--log-dir", "/tmp/logs", "--agents",
                              "42", "--seed", "9", "--db", "sqlite:/tmp/x.db", "--snapshot", "a.png",
                              "--snapshot-after", "6.5", "--quit-after", "8"},
                             o, &error))
        << error.toStdString();
    EXPECT_EQ(o.agents, 42);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.db, QStringLiteral("sqlite:/tmp/x.db"));
    EXPECT_EQ(o.snapshot, QStringLiteral("a.png"));
    EXPECT_DOUBLE_EQ(o.snapshotAfter, 6.5);
    EXPECT_DOUBLE_EQ(o.quitAfter, 8);
    // Given as /tmp/prog, the folder reads back with a closing slash.
    EXPECT_EQ(platform::programDir(), QStringLiteral("/tmp/prog/"));
    EXPECT_EQ(platform::logDir(), QStringLiteral("/tmp/logs/"));
}

TEST_F(HostOptionsTest, DefaultsRunUntilClosedWithTheProgramsAgentCount)
{
    host::HostOptions o;
    QString error;
    ASSERT_TRUE(parser.parse({"host"}, o, &error));
    EXPECT_EQ(o.agents, 200);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_TRUE(o.db.isEmpty());
    EXPECT_TRUE(o.snapshot.isEmpty());
    EXPECT_DOUBLE_EQ(o.snapshotAfter, 2);
    EXPECT_LT(o.quitAfter, 0);
}

TEST_F(HostOptionsTest, NumbersOutOfRangeAreRefusedAndNoFolderIsSet)
{
    // Both ends of the agent range are tried from either side: 1 and 10000 pass, 0 and 10001 do
    // not. 12x must be refused whole, not read as 12. The long seed is 2^64 - 1, so it needs an
    // unsigned 64-bit type.
    const Case cases[] = {
        {{"host", "--agents", "0"}, false, "--agents takes 1 to 10000"},
        {{"host", "--agents", "10001"}, false, "--agents takes 1 to 10000"},
        {{"host", "--agents", "12x"}, false, "--agents takes 1 to 10000"},
        {{"host", "--agents", "10000"}, true, {}},
        {{"host", "--agents", "1"}, true, {}},
        {{"host", "--seed", "-1"}, false, "--seed takes a whole number"},
        {{"host", "--seed", "1.5"}, false, "--seed takes a whole number"},
        {{"host", "--seed", "18446744073709551615"}, true, {}},
        {{"host", "--no-such-option"}, false, "Unknown option 'no-such-option'."},
    };
    for (const Case& c : cases) {
        host::HostOptionParser p(QStringLiteral("monvista-test-host"), QStringLiteral("test"), 200);
        QStringList words = c.words;
        // The folder itself is well formed, so a refused row shows that one bad option keeps it
        // from being set.
        words << "--program-dir"
              << "/tmp/refused";
        host::HostOptions o;
        QString error;
        EXPECT_EQ(p.parse(words, o, &error), c.accepted) << c.words.join(' ').toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, c.complaint) << c.words.join(' ').toStdString();
            EXPECT_NE(platform::programDir(), QStringLiteral("/tmp/refused/"));
        }
        // An accepted row does set /tmp/refused/; left there, it would fail the folder check of
        // the refused rows after it.
        platform::setProgramDir(QString());
    }
}

TEST_F(HostOptionsTest, AHostsOwnOptionIsReadBesideTheCommonOnes)
{
    const QCommandLineOption own(QStringLiteral("caption"), QStringLiteral("Caption"), QStringLiteral("TEXT"),
                                 QStringLiteral("x"));
    // Must come before parse(), which refuses options it has not been told of.
    parser.addOption(own);
    host::HostOptions o;
    QString error;
    ASSERT_TRUE(parser.parse({"host", "--caption", "座席监控", "--agents", "5"}, o, &error));
    EXPECT_EQ(parser.parser().value(own), QStringLiteral("座席监控"));
    EXPECT_EQ(o.agents, 5);
}

} // namespace
