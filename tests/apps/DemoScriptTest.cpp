// scripts/demo.sh as a new user runs it without a display, from a folder of their own. The script
// is copied into a scratch tree whose install and build steps do nothing and whose host program
// is the one this build made, so only what the script itself does is tried.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a copy of the demo script in a scratch folder and checks what it prints, what it writes and
// which status it returns. SetUp lays out a small tree with stub install and build steps and a
// link to the real host program; run then starts the script from a separate user folder, so a file
// landing in the wrong place shows. Each test has its own tree, which goes away with m_dir.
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

    // The file is closed before it is made executable, so the whole body is written by the time
    // the script runs it; a new file has no execute bit of its own.
    void writeScript(const QString& rel, const QByteArray& body)
    {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    struct Outcome
    {
        // Stays -1 after a timeout, a failed start or a crash, so none of these can pass for an
        // exit status the tests expect.
        int status = -1;
        QString out;
        QString err;
    };

    // From the user's folder, with no display.
    Outcome run(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("MONVISTA_PRESET"));
        // The stub folder goes in front so that the script finds the stub cmake before a real one.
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
        // The version branch expects a number starting with 0., so a first major release has to
        // change it.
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
    // The snapshot at 0.3 seconds has to fall before the quit at 0.8, or there is no picture to
    // report.
    const Outcome o =
        run({"--agents", "20", "--program-dir", "mine", "--snapshot-after", "0.3", "--quit-after", "0.8"});
    ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("user/mine/monvista-sim.db")))
        << "the program folder is where the user is";
    EXPECT_FALSE(QFileInfo::exists(path("tree/mine"))) << "not beside the script";
    const QString shot = path("tree/screenshots/monvista-host.png");
    // size() is 0 for a missing file too, so this covers both a missing and an empty picture.
    EXPECT_GT(QFileInfo(shot).size(), 0);
    EXPECT_TRUE(o.out.endsWith("Screenshot saved: " + shot + u'\n')) << o.out.toStdString();
}

TEST_F(DemoScriptTest, AFailedRunSaysSoAndKeepsTheStatus)
{
    const Outcome o = run({"--agents", "0"});
    // The host refuses 0 agents with status 2, and the script must pass that on rather than a
    // status of its own.
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains("monvista-host: --agents takes 1 to 10000")) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("Screenshot saved")) << o.out.toStdString();
}

} // namespace
