// The host programs themselves, started as a user would: their answers to --help, --version and
// a wrong option without any display, and a first start into folders that do not exist yet; and
// the demo script that builds and starts the seat-map host.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Program
{
    const char* name;
    QString path;
    QStringList runOptions; // what a short run needs besides the folders
    const char* ownFile;    // a file it writes into its program folder
};

const Program kPrograms[] = {
    {"monvista-host", QStringLiteral(MONVISTA_HOST_PROGRAM), {"--agents", "20"}, "Image/AgentStatus1.bmp"},
    {"monvista-cti-host",
     QStringLiteral(MONVISTA_CTI_HOST_PROGRAM),
     {"--agents", "20", "--cti-port", "0"},
     "SystemDB.ini"},
};

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

// Any display is taken away and the toolkit is told to use X11 (or what platform names; empty:
// the toolkit's default): a program that made its application object before reading its options
// would abort. display, when given, names an X11 display that is not there.
Outcome runWithoutDisplay(const QString& program, const QStringList& arguments,
                          const QString& platform = QStringLiteral("xcb"), const QString& display = {},
                          const QString& workingFolder = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Outcome o;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

TEST(HostPrograms, HelpVersionAndAWrongOptionNeedNoDisplay)
{
    struct Case
    {
        QStringList arguments;
        int status;
        bool toStdout;    // the answer's stream; the other stays empty
        QString expected; // the answer starts with it; %1 is the program
    };
    const Case cases[] = {
        {{"--help"}, 0, true, "Usage: %1 [options]\n"},
        {{"-h"}, 0, true, "Usage: %1 [options]\n"},
        {{"--version"}, 0, true, "%1 0."},
        {{"--no-such-option"}, 2, false, "%1: Unknown option 'no-such-option'.\n\nUsage: %1 [options]\n"},
        {{"--agents"}, 2, false, "%1: Missing value after '--agents'."},
        {{"--agents", "0"}, 2, false, "%1: --agents takes 1 to 10000"},
        {{"--quit-after", "nan"}, 2, false, "%1: --quit-after takes 0 to 2000000 seconds"},
    };
    for (const Program& program : kPrograms) {
        for (const Case& c : cases) {
            const std::string what = std::string(program.name) + " " + c.arguments.join(' ').toStdString();
            const Outcome o = runWithoutDisplay(program.path, c.arguments);
            EXPECT_EQ(o.status, c.status) << what << "\n" << o.err.toStdString();
            const QString& answer = c.toStdout ? o.out : o.err;
            const QString& other = c.toStdout ? o.err : o.out;
            EXPECT_TRUE(answer.startsWith(c.expected.arg(QString::fromLatin1(program.name))))
                << what << "\n"
                << answer.toStdString();
            EXPECT_TRUE(other.isEmpty()) << what << "\n" << other.toStdString();
        }
    }
}

// An X11 display number with no server behind it.
QString absentDisplay()
{
    for (int n = 97; n < 200; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return {};
}

TEST(HostPrograms, WithoutADisplayAWindowProgramSaysWhatToDoAndGivesStatus2)
{
    const QString display = absentDisplay();
    ASSERT_FALSE(display.isEmpty());
    struct Case
    {
        const char* what;
        QString platform;
        QString display;
    };
    const Case cases[] = {
        {"no display, the toolkit's default", {}, {}},
        {"no display, X11 asked for", "xcb", {}},
        {"no display, Wayland asked for", "wayland", {}},
        {"a display that is not there", "xcb", display},
    };
    for (const Program& program : kPrograms) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const Case& c : cases) {
            const std::string what = std::string(program.name) + ", " + c.what;
            const Outcome o = runWithoutDisplay(
                program.path,
                QStringList{"--program-dir", dir.path(), "--quit-after", "5"} + program.runOptions,
                c.platform, c.display);
            EXPECT_EQ(o.status, 2) << what << "\n" << o.err.toStdString();
            EXPECT_TRUE(
                o.err.endsWith(QString::fromLatin1(program.name) +
                               ": no display: set DISPLAY or use --snapshot/QT_QPA_PLATFORM=offscreen\n"))
                << what << "\n"
                << o.err.toStdString();
        }
    }
}

TEST(HostPrograms, ASnapshotRunNeedsNoDisplay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Outcome o = runWithoutDisplay(QStringLiteral(MONVISTA_HOST_PROGRAM),
                                        {"--agents", "20", "--program-dir", "prog", "--snapshot", "shot.png",
                                         "--snapshot-after", "0.3", "--quit-after", "0.6"},
                                        QString(), QString(), dir.path());
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("shot.png")).size() > 0) << o.err.toStdString();
}

TEST(HostPrograms, TheSeatMapHostsUseTypeIsZeroOrOneAndItsHelpSaysWhatEachMeans)
{
    for (const char* value : {"2", "", "all"}) {
        const Outcome o = runWithoutDisplay(kPrograms[0].path, {"--use-type", QString::fromLatin1(value)});
        EXPECT_EQ(o.status, 2) << value;
        EXPECT_EQ(o.err, "monvista-host: --use-type takes 0 or 1\n") << value;
    }
    const QString help = runWithoutDisplay(kPrograms[0].path, {"--help"}).out.simplified();
    EXPECT_TRUE(help.contains("--use-type <0|1> Use type")) << help.toStdString();
    EXPECT_TRUE(help.contains("1 (default) monitors every agent")) << help.toStdString();
    EXPECT_TRUE(help.contains("0 is the quality-check desktop")) << help.toStdString();
}

TEST(HostPrograms, TheCtiDesktopsOwnOptionsAreCheckedBeforeItStarts)
{
    struct Case
    {
        QStringList arguments;
        QString complaint;
    };
    const Case cases[] = {
        {{"--cti-port", "65536"}, "monvista-cti-host: --cti-port takes 0 to 65535\n"},
        {{"--cti-port", "x"}, "monvista-cti-host: --cti-port takes 0 to 65535\n"},
        {{"--queue-port", "-1"}, "monvista-cti-host: --queue-port takes 0 to 65535\n"},
        {{"--breaks-per-agent-hour", "-1"},
         "monvista-cti-host: --breaks-per-agent-hour takes a number from 0 to 3600\n"},
        {{"--breaks-per-agent-hour", "inf"},
         "monvista-cti-host: --breaks-per-agent-hour takes a number from 0 to 3600\n"},
        {{"--breaks-per-agent-hour", "nan"},
         "monvista-cti-host: --breaks-per-agent-hour takes a number from 0 to 3600\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = runWithoutDisplay(kPrograms[1].path, c.arguments);
        EXPECT_EQ(o.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(o.err, c.complaint);
    }
}

// A mistyped --db made an empty database file and a desktop whose grid never filled.
// A desktop of a shared centre reads the add-in's tables through the centre; a database of its own
// would be opened with an account it must not have, or made empty under a mistyped name.
TEST(HostPrograms, ADesktopOfASharedCentreOpensNoDatabaseOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& db : {QStringLiteral("sqlite:missing.db"), QStringLiteral("missing.db")}) {
        const Outcome o = runWithoutDisplay(kPrograms[1].path,
                                            {"--centre", "127.0.0.1:1", "--worker", "1011", "--db", db,
                                             "--program-dir", "prog", "--snapshot", "shot.png"},
                                            QString(), QString(), dir.path());
        EXPECT_EQ(o.status, 1) << db.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("monvista-cti-host: centre: --db is not taken with --centre")))
            << o.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.db"))) << db.toStdString();
    }
}

TEST(HostPrograms, FoldersThatDoNotExistAreCreatedFromTheWorkingFolder)
{
    for (const Program& program : kPrograms) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(program.path,
                QStringList{"--program-dir", "new/prog", "--log-dir", "new/logs", "--quit-after", "0.5"} +
                    program.runOptions);
        ASSERT_TRUE(p.waitForFinished(60000)) << program.name;
        EXPECT_EQ(p.exitCode(), 0) << program.name << "\n" << p.readAllStandardError().toStdString();
        // The database and the logs are where the relative names point from the working folder.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("new/prog/monvista-sim.db"))) << program.name;
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("new/prog/") + program.ownFile)) << program.name;
        EXPECT_FALSE(QDir(dir.filePath("new/logs")).isEmpty()) << program.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("new/prog/log")))
            << program.name << ": logs went elsewhere";
    }
}

// scripts/demo.sh as a new user runs it without a display, from a folder of their own. The script
// is copied into a scratch tree whose install and build steps do nothing and whose host program
// is the one this build made, so only what the script itself does is tried.

class DemoScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("tree/scripts")));
        ASSERT_TRUE(QDir().mkpath(path("tree/build/release/bin")));
        ASSERT_TRUE(QDir().mkpath(path("tools")));
        ASSERT_TRUE(QDir().mkpath(path("user")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MONVISTA_DEMO_SCRIPT), path("tree/scripts/demo.sh")));
        writeScript("tree/scripts/install-deps.sh", "exit 0\n");
        writeScript("tools/cmake", "exit 0\n"); // the build is this one, already made
        ASSERT_TRUE(
            QFile::link(QStringLiteral(MONVISTA_HOST_PROGRAM), path("tree/build/release/bin/monvista-host")));
    }

    QString path(const QString& rel) const { return m_dir.filePath(rel); }

    void writeScript(const QString& rel, const QByteArray& body)
    {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    // From the user's folder, with no display.
    Outcome run(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("MONVISTA_PRESET"));
        env.insert(QStringLiteral("PATH"), path("tools") + u':' + env.value(QStringLiteral("PATH")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(path("user"));
        p.start(QStringLiteral("bash"), QStringList{path("tree/scripts/demo.sh")} + arguments);
        Outcome o;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return o;
        }
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        o.err = QString::fromLocal8Bit(p.readAllStandardError());
        return o;
    }

    QTemporaryDir m_dir;
};

TEST_F(DemoScriptTest, HelpAndVersionAnswerAtOnceAndTakeNoScreenshot)
{
    for (const char* word : {"--help", "-h", "--version"}) {
        const Outcome o = run({QString::fromLatin1(word)});
        EXPECT_EQ(o.status, 0) << word << "\n" << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith("Usage: monvista-host [options]") ||
                    o.out.startsWith("monvista-host 0."))
            << word << "\n"
            << o.out.toStdString();
        EXPECT_FALSE(o.out.contains("Screenshot")) << word << "\n" << o.out.toStdString();
        EXPECT_FALSE(o.out.contains("Xvfb")) << word;
    }
}

TEST_F(DemoScriptTest, RelativeNamesAreTakenFromTheUsersFolderAndTheScreenshotIsReported)
{
    const Outcome o =
        run({"--agents", "20", "--program-dir", "mine", "--snapshot-after", "0.3", "--quit-after", "0.8"});
    ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("user/mine/monvista-sim.db")))
        << "the program folder is where the user is";
    EXPECT_FALSE(QFileInfo::exists(path("tree/mine"))) << "not beside the script";
    const QString shot = path("tree/screenshots/monvista-host.png");
    EXPECT_GT(QFileInfo(shot).size(), 0);
    EXPECT_TRUE(o.out.endsWith("Screenshot saved: " + shot + u'\n')) << o.out.toStdString();
}

TEST_F(DemoScriptTest, AFailedRunSaysSoAndKeepsTheStatus)
{
    const Outcome o = run({"--agents", "0"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains("monvista-host: --agents takes 1 to 10000")) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("Screenshot saved")) << o.out.toStdString();
}

} // namespace

namespace {

// Runs the CTI desktop headless in its own folders; the outcome once it ended by itself.
Outcome runCtiDesktop(const QString& folder, const QStringList& extra)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(kPrograms[1].path,
            QStringList{"--program-dir", folder, "--agents", "20", "--cti-port", "0"} + extra);
    Outcome o;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        o.err = QString::fromLocal8Bit(p.readAllStandardError());
        return o;
    }
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

bool setParameter(const QString& dbFile, const QString& id, const QVariant& value)
{
    const QString name = QStringLiteral("host-programs-parameter");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        QSqlQuery q(db);
        done =
            db.open() &&
            q.prepare(QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = ? WHERE PARAMETER_ID = ?"));
        q.addBindValue(value);
        q.addBindValue(id);
        done = done && q.exec() && q.numRowsAffected() == 1;
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace

// A CTI address the notifications cannot use neither ends the desktop nor holds its start up
// with a box nobody can click: the run goes on and says what is wrong in its log and on stderr.
TEST(HostPrograms, ABadOrMissingCtiAddressIsReportedWithoutABoxOrAnEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("prog");
    const Outcome first = runCtiDesktop(folder, {"--quit-after", "0.3"});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    const QString db = dir.filePath("prog/monvista-sim.db");
    struct Case
    {
        const char* what;
        QVariant ctiip;
        const char* reason; // in the host's log
    };
    const Case cases[] = {
        {"CTIIP bad", QStringLiteral("bad"),
         "[Monvista]-[InitMultiCast]:bad:18101 not an IPv4 multicast group"},
        {"CTIIP NULL", QVariant(QMetaType::fromType<QString>()),
         "[Monvista]-[InitMultiCast]::18101 not an IPv4"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setParameter(db, "CTIIP", c.ctiip)) << c.what;
        QFile::remove(dir.filePath("prog/log/CtiHost.log"));
        // Without --quit-after the run is unattended only because there is no display.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(kPrograms[1].path, QStringList{"--program-dir", folder, "--agents", "20", "--cti-port", "0"});
        QString err;
        const bool reported = QTest::qWaitFor(
            [&] {
                err += QString::fromLocal8Bit(p.readAllStandardError());
                return err.contains("[message box]");
            },
            20000);
        const bool stillRunning = p.state() == QProcess::Running;
        p.terminate();
        p.waitForFinished(10000);
        EXPECT_TRUE(reported) << c.what << "\n" << err.toStdString();
        EXPECT_TRUE(stillRunning) << c.what << ": the desktop ended\n" << err.toStdString();
        EXPECT_TRUE(err.contains("centre: agent notifications: CTIIP")) << c.what << "\n"
                                                                        << err.toStdString();
        QFile log(dir.filePath("prog/log/CtiHost.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.what;
        const QString lines = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.reason))) << c.what << "\n" << lines.toStdString();
        EXPECT_TRUE(lines.contains("[message box] ")) << c.what;
    }
}

namespace {

struct Started
{
    std::unique_ptr<QProcess> process;
    QString out;
};

// The port after "<what> on ADDR:" in what a program printed; 0 when it did not print it.
quint16 printedPort(const QString& out, const QString& what)
{
    const QRegularExpression line(QRegularExpression::escape(what) + QStringLiteral(" on [0-9.]+:([0-9]+)"));
    const QRegularExpressionMatch m = line.match(out);
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return port != 0 && socket.waitForConnected(5000);
}

// Extensions of the centre's staff: those on line at the start, and all of them.
QPair<int, int> staffExtensions(const QString& dbFile)
{
    const QString name = QStringLiteral("host-programs-staff");
    QPair<int, int> n{-1, -1};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        QSqlQuery q(db);
        if (db.open() &&
            q.exec(
                QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN WORKSTATUS = 'ONLINE' THEN EXTENSION END), "
                               "COUNT(DISTINCT EXTENSION) FROM Staff")) &&
            q.next())
            n = {q.value(0).toInt(), q.value(1).toInt()};
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

} // namespace

// A second user's desktop and a second centre on the same machine: every program takes free TCP
// ports of its own and prints them, all share the configured multicast groups, and each CTI
// desktop's grid shows only its own centre's agents (two centres of other sizes send to the same
// groups meanwhile).
TEST(HostPrograms, TwoCtiDesktopsAndTwoCentresRunAtOnceEachWithItsOwnAgents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    struct Run
    {
        QString program;
        QString folder;
        int agents;
        QStringList serves; // what it prints the port of
    };
    const Run runs[] = {
        {kPrograms[1].path, "desk-a", 20, {"CTI server", "queue feed"}},
        {kPrograms[1].path, "desk-b", 60, {"CTI server", "queue feed"}},
        {QStringLiteral(MONVISTA_CENTRE_PROGRAM), "centre-c", 90, {"listening", "CTI server", "queue feed"}},
        {QStringLiteral(MONVISTA_CENTRE_PROGRAM), "centre-d", 120, {"listening", "CTI server", "queue feed"}},
    };
    std::vector<Started> started;
    for (const Run& r : runs) {
        Started s;
        s.process = std::make_unique<QProcess>();
        s.process->setProcessEnvironment(env);
        s.process->start(r.program,
                         {"--program-dir", dir.filePath(r.folder), "--agents", QString::number(r.agents),
                          "--seed", QString::number(r.agents), "--quit-after", "5"});
        started.push_back(std::move(s));
    }
    QList<quint16> ports;
    for (size_t i = 0; i < started.size(); ++i) {
        const Run& r = runs[i];
        Started& s = started[i];
        // Each one serves what it prints while the others run beside it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                s.out += QString::fromLocal8Bit(s.process->readAllStandardOutput());
                return printedPort(s.out, r.serves.constLast()) != 0 ||
                       s.process->state() == QProcess::NotRunning;
            },
            30000))
            << r.folder.toStdString();
        for (const QString& what : r.serves) {
            const quint16 port = printedPort(s.out, what);
            EXPECT_TRUE(answers(port))
                << r.folder.toStdString() << ": " << what.toStdString() << " on " << port << "\n"
                << s.out.toStdString() << s.process->readAllStandardError().toStdString();
            ports << port;
        }
    }
    for (size_t i = 0; i < started.size(); ++i) {
        QProcess& p = *started[i].process;
        ASSERT_TRUE(p.waitForFinished(30000)) << runs[i].folder.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << runs[i].folder.toStdString() << "\n"
                                   << p.readAllStandardError().toStdString();
    }
    const QSet<quint16> distinct(ports.cbegin(), ports.cend());
    EXPECT_EQ(distinct.size(), ports.size()) << "no two servers on one port";

    for (const Run& r : {runs[0], runs[1]}) {
        QFile log(dir.filePath(r.folder + "/log/CtiHost.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << r.folder.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Agent grid at close: ([0-9]+) rows"))
                .match(QString::fromUtf8(log.readAll()));
        ASSERT_TRUE(m.hasMatch()) << r.folder.toStdString();
        // The staff on line, and perhaps some who signed in meanwhile, but no extension of the
        // other centres (all larger): a datagram of theirs would add a row beyond this one's staff.
        const QPair<int, int> staff = staffExtensions(dir.filePath(r.folder + "/monvista-sim.db"));
        const int rows = m.captured(1).toInt();
        EXPECT_GE(rows, staff.first) << r.folder.toStdString();
        EXPECT_LE(rows, staff.second) << r.folder.toStdString();
        EXPECT_LE(staff.second, r.agents) << r.folder.toStdString();
    }
}
