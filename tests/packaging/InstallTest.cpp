// The build installed as a package installs it (cmake --install into a staging folder), and each
// installed program run from there as a new user would: nothing but the run path finds its
// libraries, the first start seeds the user's folders, the second reuses them, and nothing is
// ever written below the prefix.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// CMake gets this as the prefix while DESTDIR moves the whole tree, so the files land in
// stage()/usr, although the installation is configured for /usr.
const QString kPrefix = QStringLiteral("/usr");
// The same relative path is looked up below the installed data and below the user's folder. Its
// nested, non-ASCII names must therefore survive both the installation and the seeding.
const QString kWorkOrderPage = QStringLiteral("SHOULI/综合查询/工单明细质检.htm");

// A status of -1 means that the program did not start, ran out of time or crashed. After a crash
// the two texts are still filled; in the other cases they stay empty.
struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

// Every file and folder below root with its size and time of change.
std::map<QString, QString> listing(const QString& root)
{
    // The map is ordered by path, so two listings compare equal with == whatever order the folder
    // walk returned.
    std::map<QString, QString> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A file of 10 bytes changed at 5000 ms is recorded as "10 5000". Folders are recorded
        // too, and their time changes when an entry is added or removed, so even a file created
        // and deleted again leaves a trace.
        files[QDir(root).relativeFilePath(info.filePath())] =
            QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    return files;
}

// The installation is made once and shared by the tests, as is the home folder: what one test's
// programs write there is still present for the next test.
class InstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the absolute prefix. Without it the command would write
        // to the real /usr.
        env.insert(QStringLiteral("DESTDIR"), stage());
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(MONVISTA_CMAKE),
                      {"--install", QStringLiteral(MONVISTA_BUILD_DIR), "--prefix", kPrefix});
        // This is also false when cmake could not be started at all, so a wrong path fails here
        // and not at the exit code.
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }

    // Deleting the QTemporaryDir removes the staged files, the home folder and the runtime folder
    // with it. It must come after the last run.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // This path and those below are built from s_dir, so they may be asked for only between the
    // suite's set-up and tear-down.
    static QString stage() { return s_dir->filePath(QStringLiteral("stage")); }
    // For "bin/monvista-host" this gives stage()/usr/bin/monvista-host; rel must not begin with a
    // slash.
    static QString installed(const QString& rel) { return stage() + kPrefix + u'/' + rel; }
    // Only the path is given. Neither this nor run() creates the folder, so a first start meets a
    // home that does not exist yet.
    static QString home() { return s_dir->filePath(QStringLiteral("home")); }

    // A fresh login: a home folder of its own, none of the XDG or library variables, no display.
    static QProcessEnvironment userEnvironment()
    {
        // A default-constructed environment is empty, so a variable such as LD_LIBRARY_PATH
        // reaches the child only if it is inserted here.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // run() creates this folder before it starts a program.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_dir->filePath(QStringLiteral("runtime")));
        // A sanitizer build keeps its settings (the suppressions of reports inside Qt).
        const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (outer.contains(QString::fromLatin1(name)))
                env.insert(QString::fromLatin1(name), outer.value(QString::fromLatin1(name)));
        }
        return env;
    }

    // Blocks until the program ends, for two minutes at most, so the arguments must make it end by
    // itself.
    static Outcome run(const QString& program, const QStringList& arguments)
    {
        QDir().mkpath(s_dir->filePath(QStringLiteral("runtime")));
        // The XDG rules ask for a runtime folder that only its owner can enter, and Qt checks the
        // permissions, so the mode is set explicitly and does not depend on the umask.
        QFile::setPermissions(s_dir->filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess p;
        p.setProcessEnvironment(userEnvironment());
        // A file written under a relative name would land directly in this folder, where the
        // seeding test looks for it at its end.
        p.setWorkingDirectory(s_dir->path());
        p.start(installed(QStringLiteral("bin/")) + program, arguments);
        Outcome r;
        // False means a failed start as well as a timeout. The second wait collects the killed
        // process before p is destroyed, and r still holds its initial -1.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // An exit code has no meaning after a crash, so a crash is turned into -1 and can't pass
        // for success.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The build passes the names as one comma-separated text. They are not trimmed, so a blank
    // after a comma would become part of a file name.
    static QStringList programs() { return QString::fromLatin1(MONVISTA_PROGRAMS).split(u','); }

    // What a short run of each program needs besides the defaults.
    static QStringList shortRun(const QString& program)
    {
        // The callers expect exit status 0, which a program killed by run() at its time limit
        // would not give.
        QStringList arguments{"--quit-after", "0.3", "--agents", "20"};
        // By socket convention port 0 leaves the choice of a free port to the system, so the run
        // does not depend on a fixed one being unused.
        if (program == QStringLiteral("monvista-cti-host"))
            arguments << "--cti-port"
                      << "0";
        return arguments;
    }

    // Held by pointer so that the folder is created and removed with the suite, not with the test
    // program's static objects.
    static QTemporaryDir* s_dir;
};

QTemporaryDir* InstallTest::s_dir = nullptr;

// Only bin is compared as a complete list. Elsewhere the test checks that the named files are
// present and that no test or benchmark is among them.
TEST_F(InstallTest, TheLayoutHoldsProgramsLibrariesDataAndNothingElse)
{
    for (const QString& program : programs()) {
        EXPECT_TRUE(QFileInfo(installed("bin/" + program)).isExecutable()) << program.toStdString();
        EXPECT_TRUE(QFileInfo::exists(installed("share/man/man1/" + program + ".1.gz")))
            << program.toStdString();
    }
    for (const char* library : {"libmonvista.so", "libmonvista_cti.so", "libplatform_core.so",
                                "libplatform_component.so", "libhost_orvclient.so", "libhost_ctihost.so"})
        EXPECT_TRUE(QFileInfo::exists(installed("lib/monvista/") + library)) << library;
    EXPECT_TRUE(QFileInfo::exists(installed("share/monvista/Image/AgentStatus1.bmp")));
    EXPECT_TRUE(QFileInfo::exists(installed("share/monvista/Image/AgentStatus11.bmp")));
    EXPECT_TRUE(QFileInfo::exists(installed("share/monvista/") + kWorkOrderPage));
    for (const QString& name : programs()) {
        EXPECT_TRUE(QFileInfo::exists(installed("share/applications/" + name + ".desktop")))
            << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(installed("share/icons/hicolor/scalable/apps/" + name + ".svg")))
            << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(installed("share/doc/monvista/copyright")));
    EXPECT_TRUE(QFileInfo::exists(installed("share/doc/monvista/changelog.gz")));
    QStringList expected = programs();
    // The folder is listed by name, so the expected names are sorted as well. The comparison then
    // fails for an extra program as well as for a missing one.
    expected.sort();
    EXPECT_EQ(QDir(installed("bin")).entryList(QDir::Files, QDir::Name), expected) << "only the programs";
    for (const auto& [file, stamp] : listing(stage())) {
        const QString name = QFileInfo(file).fileName();
        // The last part of the path is tested, so a test_ file is noticed at any depth.
        EXPECT_FALSE(name.startsWith("test_") || name.startsWith("bench_")) << file.toStdString();
    }
}

// ldd follows the run path; a library found anywhere else (the build tree, LD_LIBRARY_PATH)
// would let a broken package pass.
TEST_F(InstallTest, OnlyTheRunPathFindsTheLibraries)
{
    QStringList binaries;
    for (const QString& program : programs())
        binaries << installed("bin/" + program);
    // These libraries have dependencies of their own, so their run paths are checked separately
    // from those of the programs.
    binaries << installed("lib/monvista/libmonvista.so") << installed("lib/monvista/libmonvista_cti.so");
    for (const QString& binary : binaries) {
        QProcess ldd;
        ldd.setProcessEnvironment(userEnvironment());
        ldd.start(QStringLiteral("ldd"), {binary});
        ASSERT_TRUE(ldd.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        EXPECT_FALSE(out.contains("not found")) << binary.toStdString() << "\n" << out.toStdString();
        int ours = 0;
        for (const QString& line : out.split(u'\n')) {
            // System libraries such as Qt's rightly resolve outside the staging folder, so only
            // the project's own are held to it.
            if (!line.contains("libplatform_") && !line.contains("libhost_"))
                continue;
            ++ours;
            // A good line reads "libplatform_core.so => " followed by a path that begins with
            // stage(). The same library found in the build tree would fail.
            EXPECT_TRUE(line.contains(" => " + stage()))
                << binary.toStdString() << ": " << line.toStdString();
        }
        // Without this count a binary whose ldd output names none of these libraries would pass
        // with nothing checked.
        EXPECT_GT(ours, 0) << binary.toStdString();
    }
}

TEST_F(InstallTest, EachProgramAnswersHelpAndVersion)
{
    for (const QString& program : programs()) {
        const Outcome help = run(program, {"--help"});
        EXPECT_EQ(help.status, 0) << program.toStdString() << "\n" << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith("Usage: " + program + " [options]")) << help.out.toStdString();
        const Outcome version = run(program, {"--version"});
        EXPECT_EQ(version.status, 0) << program.toStdString();
        // The whole output is compared, so with version 1.2 monvista-host must print
        // "monvista-host 1.2", one line end and nothing more.
        EXPECT_EQ(version.out, program + " " + QStringLiteral(MONVISTA_VERSION) + "\n");
    }
}

TEST_F(InstallTest, FirstStartSeedsTheUsersFoldersSecondReusesThemAndThePrefixStaysUntouched)
{
    // Taken before any start in this test, as the reference for the comparison at the end.
    const std::map<QString, QString> before = listing(stage());
    // With the XDG variables unset, the data and state folders fall back to their standard places
    // below HOME.
    const QString programDir = home() + "/.local/share/monvista/";
    const QString logDir = home() + "/.local/state/monvista/";
    for (const QString& program : programs()) {
        // All programs share one home, so the later ones in this loop may already find folders
        // made by an earlier one.
        const Outcome first = run(program, shortRun(program));
        ASSERT_EQ(first.status, 0) << program.toStdString() << " first start\n" << first.err.toStdString();
    }
    // The seed came from the installation, the rest was made by the programs.
    QFile seeded(programDir + kWorkOrderPage);
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
    QFile original(installed("share/monvista/") + kWorkOrderPage);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(seeded.readAll(), original.readAll());
    seeded.close();
    EXPECT_TRUE(QFileInfo::exists(programDir + "Image/AgentStatus1.bmp"));
    EXPECT_TRUE(QFileInfo::exists(programDir + "monvista-sim.db"));
    EXPECT_TRUE(QFileInfo::exists(programDir + "SystemDB.ini"));
    EXPECT_TRUE(QFileInfo::exists(logDir + "monvista-host.log"));

    // The user's own change to a seeded file and the database survive the second start.
    ASSERT_TRUE(seeded.open(QIODevice::WriteOnly | QIODevice::Append));
    // The note makes the user's copy differ from the installed one. Seeding again over the file
    // would remove it, and the check after the second round would fail.
    seeded.write("<!-- the user's note -->");
    seeded.close();
    // Writing to a database leaves its birth time alone, while deleting and creating it anew
    // changes it. The time thus tells reuse from replacement.
    const QDateTime dbCreated = QFileInfo(programDir + "monvista-sim.db").birthTime();
    for (const QString& program : programs()) {
        const Outcome second = run(program, shortRun(program));
        ASSERT_EQ(second.status, 0) << program.toStdString() << " second start\n" << second.err.toStdString();
    }
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(seeded.readAll().endsWith("<!-- the user's note -->"));
    // Some file systems record no birth time. Qt then returns an invalid date and there is nothing
    // to compare.
    if (dbCreated.isValid()) {
        EXPECT_EQ(QFileInfo(programDir + "monvista-sim.db").birthTime(), dbCreated);
    }

    EXPECT_EQ(listing(stage()), before) << "a run wrote below the prefix";
    // The stage, home and runtime entries here are folders, so any plain file was left by a
    // program.
    EXPECT_TRUE(QDir(s_dir->path()).entryList(QDir::Files).isEmpty())
        << "a run wrote into the working folder";
}

} // namespace
