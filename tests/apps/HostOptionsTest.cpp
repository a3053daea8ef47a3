// The options both host programs take.

#include "apps/common/HostOptions.h"

#include "apps/common/CentreDesk.h"
#include "apps/common/HostFolders.h"
#include "platform/core/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds command lines to the option parser and checks the values read, the exact complaints and
// the folders set as a result. parse fills the options and sets the program and log folders;
// prepareFolders takes such options and creates the folders on disk; the centre link options are
// read in a second step from the same parser. The two folders are process-wide, so the fixture
// clears them after its tests to keep one from showing in the next.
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
        // Setting an empty name takes back the folder a test chose, also for HostFoldersTest,
        // which inherits this.
        platform::setProgramDir(QString());
        platform::setLogDir(QString());
    }

    // 200 is the agent count that a command line without --agents gets.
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
    // The folder is given without a final slash and comes back with one, so a file name can be
    // appended directly.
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
    // Below 0 means that no quit is planned. The command line cannot ask for it, since
    // --quit-after refuses such values, so it marks the option as not given.
    EXPECT_LT(o.quitAfter, 0);
}

TEST_F(HostOptionsTest, NumbersOutOfRangeAreRefusedAndNoFolderIsSet)
{
    // The limits are tried on both sides: 1 and 10000 agents pass, 0 and 10001 do not.
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number. 2000000 seconds are
    // 2000000000 ms, which still fit a signed 32-bit count of at most 2147483647.
    // sqlite:files/x.db passes because its name starts with "files", not with "file" and a colon.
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
        // The timers' seconds: finite, not below 0, and within what a timer can wait.
        {{"host", "--quit-after", "nan"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "-1e308"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "inf"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "-1"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "3s"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", ""}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "1e7"}, false, "--quit-after takes 0 to 2000000 seconds"},
        {{"host", "--quit-after", "0"}, true, {}},
        {{"host", "--quit-after", "2000000"}, true, {}},
        {{"host", "--snapshot-after", "nan"}, false, "--snapshot-after takes 0 to 2000000 seconds"},
        {{"host", "--snapshot-after", "-0.5"}, false, "--snapshot-after takes 0 to 2000000 seconds"},
        // A URI name would become a file of that name.
        {{"host", "--db", "sqlite:file:x?mode=ro"},
         false,
         "--db takes a SQLite file name, not a URI (file:...): sqlite:FILE"},
        {{"host", "--db", "file:x.db"},
         false,
         "--db takes a SQLite file name, not a URI (file:...): sqlite:FILE"},
        {{"host", "--db", "sqlite:files/x.db"}, true, {}},
    };
    for (const Case& c : cases) {
        // A parser of its own for each case, so that no value read earlier can help or spoil this
        // one.
        host::HostOptionParser p(QStringLiteral("monvista-test-host"), QStringLiteral("test"), 200);
        QStringList words = c.words;
        // This option is valid by itself, so a refused case shows that one bad word keeps the
        // other options from taking effect.
        words << "--program-dir"
              << "/tmp/refused";
        host::HostOptions o;
        QString error;
        EXPECT_EQ(p.parse(words, o, &error), c.accepted) << c.words.join(' ').toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, c.complaint) << c.words.join(' ').toStdString();
            EXPECT_NE(platform::programDir(), QStringLiteral("/tmp/refused/"));
        }
        // Accepted cases do set /tmp/refused/; left in place, it would make the next refused case
        // fail.
        platform::setProgramDir(QString());
    }
}

TEST_F(HostOptionsTest, AHostsOwnOptionIsReadBesideTheCommonOnes)
{
    const QCommandLineOption own(QStringLiteral("caption"), QStringLiteral("Caption"), QStringLiteral("TEXT"),
                                 QStringLiteral("x"));
    // The option must be known before parse, which refuses unknown ones; its value is then asked
    // from the underlying Qt parser.
    parser.addOption(own);
    host::HostOptions o;
    QString error;
    ASSERT_TRUE(parser.parse({"host", "--caption", "座席监控", "--agents", "5"}, o, &error));
    EXPECT_EQ(parser.parser().value(own), QStringLiteral("座席监控"));
    EXPECT_EQ(o.agents, 5);
}

TEST_F(HostOptionsTest, HelpAndVersionAreAnsweredWithoutReadingTheOtherOptions)
{
    struct Request
    {
        QStringList words;
        bool help;
        bool version;
    };
    // Help wins over a bad value: --agents 0 alone is refused, but with --help the parse succeeds.
    // A host therefore has to ask helpRequested and versionRequested before it relies on the
    // options.
    const Request cases[] = {
        {{"host", "--help"}, true, false},
        {{"host", "-h"}, true, false},
        {{"host", "--version"}, false, true},
        {{"host", "-v"}, false, true},
        {{"host", "--help", "--agents", "0"}, true, false},
        {{"host", "--agents", "5"}, false, false},
    };
    for (const Request& c : cases) {
        host::HostOptionParser p(QStringLiteral("monvista-test-host"), QStringLiteral("test"), 200);
        host::HostOptions o;
        QString error;
        ASSERT_TRUE(p.parse(c.words, o, &error)) << c.words.join(' ').toStdString();
        EXPECT_EQ(p.helpRequested(), c.help) << c.words.join(' ').toStdString();
        EXPECT_EQ(p.versionRequested(), c.version) << c.words.join(' ').toStdString();
    }
    EXPECT_TRUE(parser.helpText().startsWith("Usage: monvista-test-host [options]"))
        << parser.helpText().toStdString();
    EXPECT_TRUE(parser.helpText().contains("--program-dir <DIR>"));
    EXPECT_FALSE(parser.helpText().contains("-platform")) << "the toolkit's options stay out of the help";
    EXPECT_TRUE(parser.versionText().startsWith("monvista-test-host ")) << parser.versionText().toStdString();
    EXPECT_TRUE(parser.versionText().back().isDigit());
}

TEST_F(HostOptionsTest, FoldersAreMadeAbsoluteOrRefused)
{
    const QString cwd = QDir::currentPath();
    struct Case
    {
        QStringList words;
        bool accepted;
        QString programDir; // in the options; empty when not given
        QString logDir;
        QString complaint;
    };
    // For ./a/../b/ the dots are resolved and the final slash is dropped, which leaves cwd + "/b".
    // An empty folder name and a missing value are refused with different complaints.
    const Case cases[] = {
        {{"host", "--program-dir", "rel/prog"}, true, cwd + "/rel/prog", {}, {}},
        {{"host", "--program-dir", "./a/../b/", "--log-dir", "logs"}, true, cwd + "/b", cwd + "/logs", {}},
        {{"host", "--log-dir", "/var/tmp//x/"}, true, {}, "/var/tmp/x", {}},
        {{"host", "--program-dir", ""}, false, {}, {}, "--program-dir takes a folder"},
        {{"host", "--log-dir", ""}, false, {}, {}, "--log-dir takes a folder"},
        {{"host", "--program-dir"}, false, {}, {}, "Missing value after '--program-dir'."},
    };
    for (const Case& c : cases) {
        host::HostOptionParser p(QStringLiteral("monvista-test-host"), QStringLiteral("test"), 200);
        host::HostOptions o;
        QString error;
        const std::string what = c.words.join(' ').toStdString();
        ASSERT_EQ(p.parse(c.words, o, &error), c.accepted) << what << ": " << error.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, c.complaint) << what;
            continue;
        }
        // The options hold the folder without a final slash, the platform functions return it with
        // one.
        EXPECT_EQ(o.programDir, c.programDir) << what;
        EXPECT_EQ(o.logDir, c.logDir) << what;
        // What the rest of the program sees is the same absolute folder.
        if (!c.programDir.isEmpty()) {
            EXPECT_EQ(platform::programDir(), c.programDir + u'/') << what;
        }
        // Skipped when not given, since the log folder then comes from a default that this test
        // does not set.
        if (!c.logDir.isEmpty()) {
            EXPECT_EQ(platform::logDir(), c.logDir + u'/') << what;
        }
        platform::setProgramDir(QString());
        platform::setLogDir(QString());
    }
}

TEST_F(HostOptionsTest, TheToolkitsOwnOptionsAreLeftToIt)
{
    host::HostOptions o;
    QString error;
    // -platform takes a value and -reverse does not; both have to be passed over correctly for the
    // --agents behind them to be read.
    EXPECT_TRUE(parser.parse({"host", "-platform", "offscreen", "-reverse", "--agents", "5"}, o, &error))
        << error.toStdString();
    EXPECT_EQ(o.agents, 5);
}

// Works on real folders in a scratch directory; the parent's TearDown still clears the
// process-wide names.
class HostFoldersTest : public HostOptionsTest
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& rel) const { return m_dir.filePath(rel); }

    QTemporaryDir m_dir;
};

// The mask 0x0077 in the last check picks the group and other bits of Qt's hexadecimal permission
// flags, so 0 means that nobody but the owner has rights.
TEST_F(HostFoldersTest, MissingFoldersAreCreatedWhereverTheyComeFrom)
{
    // Describes a program run from its build folder, where library and program share bin/ and the
    // log lies below it. None of these folders exists at the start, so prepareFolders has to
    // create them too.
    platform::Installation build;
    build.libraryDir = build.programDir = path("bin/");
    build.logDir = path("bin/log/");
    struct Case
    {
        const char* what;
        QString programDir; // given
        QString logDir;     // given
        QString expectedProgram;
        QString expectedLog;
    };
    // A given program folder takes the log along: e/prog leads to e/prog/log/. A given log folder
    // moves only the log, and the program stays in bin/.
    const Case cases[] = {
        {"both given", path("a/b/prog"), path("c/d/logs"), path("a/b/prog/"), path("c/d/logs/")},
        {"program folder given", path("e/prog"), {}, path("e/prog/"), path("e/prog/log/")},
        {"log folder given", {}, path("f/logs"), path("bin/"), path("f/logs/")},
        {"neither", {}, {}, path("bin/"), path("bin/log/")},
    };
    for (const Case& c : cases) {
        host::HostOptions o;
        o.programDir = c.programDir;
        o.logDir = c.logDir;
        QString error;
        ASSERT_TRUE(host::prepareFolders(o, build, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(platform::programDir(), c.expectedProgram) << c.what;
        EXPECT_EQ(platform::logDir(), c.expectedLog) << c.what;
        EXPECT_TRUE(QFileInfo(c.expectedProgram).isDir()) << c.what;
        EXPECT_TRUE(QFileInfo(c.expectedLog).isDir()) << c.what;
    }
    // Only their owner looks into the folders made here: "a" above "a/b/prog" too.
    for (const char* made : {"a", "a/b/prog", "c/d/logs", "e/prog/log", "f/logs", "bin/log"})
        EXPECT_EQ(QFileInfo(path(made)).permissions() & 0x0077, 0) << made;
}

TEST_F(HostFoldersTest, AnInstalledProgramSeedsItsFolderAndAFailureIsReported)
{
    QDir().mkpath(path("usr/bin"));
    QDir().mkpath(path("usr/lib/monvista"));
    QDir().mkpath(path("usr/share/monvista/Image"));
    QFile seed(path("usr/share/monvista/Image/AgentStatus1.bmp"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly) && seed.write("bmp") == 3);
    seed.close();
    // Only the home folder is filled in, so the user's folders fall under it:
    // .local/share/monvista for the program and .local/state/monvista for the logs.
    const platform::Installation installed =
        platform::installationOf(path("usr/bin"), {path("home"), {}, {}});
    ASSERT_TRUE(installed.installed);

    host::HostOptions o;
    QString error;
    ASSERT_TRUE(host::prepareFolders(o, installed, &error)) << error.toStdString();
    EXPECT_EQ(platform::programDir(), path("home/.local/share/monvista/"));
    EXPECT_EQ(platform::logDir(), path("home/.local/state/monvista/"));
    EXPECT_TRUE(QFileInfo::exists(path("home/.local/share/monvista/Image/AgentStatus1.bmp")));
    EXPECT_EQ(host::pluginPath(installed, "libmonvista.so"), path("usr/lib/monvista/libmonvista.so"));

    // A program folder that cannot be made: a file is in the way.
    QFile blocker(path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    o.programDir = path("blocked/prog");
    EXPECT_FALSE(host::prepareFolders(o, installed, &error));
    EXPECT_EQ(error, "cannot create the program folder " + path("blocked/prog/"));

    // A log folder that is there but takes no files, even for the superuser.
    o.programDir = path("prog");
    // The program folder was set to one that can be made, so only the log folder can fail here.
    o.logDir = QStringLiteral("/proc/self");
    EXPECT_FALSE(host::prepareFolders(o, installed, &error));
    EXPECT_TRUE(error.startsWith("cannot write in the log folder /proc/self/: ")) << error.toStdString();
}

} // namespace

namespace {

// The centre shows no window: a picture of one is not offered, and asking for it is refused.
TEST(HostOptionsWithoutWindows, TheSnapshotOptionsAreNeitherListedNorTaken)
{
    host::HostOptionParser p(QStringLiteral("monvista-test-centre"), QStringLiteral("test"), 300,
                             host::HostOptionParser::Windows::None);
    EXPECT_FALSE(p.helpText().contains("--snapshot")) << p.helpText().toStdString();
    host::HostOptions o;
    QString error;
    // Without windows the parser does not know the option at all, so the complaint is the one for
    // an unknown word rather than for a bad value.
    EXPECT_FALSE(p.parse({"centre", "--snapshot", "a.png"}, o, &error));
    EXPECT_EQ(error, "Unknown option 'snapshot'.");
    // The same parser and options are used again after the refusal, which must leave no trace in
    // snapshot.
    ASSERT_TRUE(p.parse({"centre", "--quit-after", "1"}, o, &error)) << error.toStdString();
    EXPECT_TRUE(o.snapshot.isEmpty());
    EXPECT_DOUBLE_EQ(o.quitAfter, 1);
}

// How a desktop is told to reach and trust its centre.
TEST_F(HostOptionsTest, CentreLinkOptions)
{
    // Made before any parse so that the parser knows the centre options by then; otherwise
    // --centre would be refused as unknown.
    const host::CentreDeskOptionParser centre(parser);
    const struct
    {
        QStringList words;
        bool accepted;
        bool plain;
        QString caFile;
    } cases[] = {
        {{"--centre", "127.0.0.1:18120"}, true, false, {}},
        {{"--centre", "127.0.0.1:18120", "--insecure-plain"}, true, true, {}},
        {{"--centre", "127.0.0.1:18120", "--centre-ca", "/tmp/ca.pem"},
         true,
         false,
         QStringLiteral("/tmp/ca.pem")},
        {{"--centre", "127.0.0.1:18120", "--centre-ca", "/tmp/ca.pem", "--insecure-plain"}, false, false, {}},
    };
    // The cases share one parser, so their order tells something: plain is true in the second and
    // must be false again in the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        host::HostOptions o;
        QString error;
        ASSERT_TRUE(parser.parse(QStringList{"host"} + c.words, o, &error)) << error.toStdString();
        host::CentreDeskOptions desk;
        // parse accepts all four command lines; the rule that the two trust options exclude each
        // other is applied only in this second step.
        EXPECT_EQ(centre.read(parser.parser(), desk, &error), c.accepted) << error.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, QStringLiteral("--centre-ca and --insecure-plain exclude each other"));
            continue;
        }
        EXPECT_EQ(desk.plain, c.plain);
        EXPECT_EQ(desk.caFile, c.caFile);
    }
}

} // namespace
