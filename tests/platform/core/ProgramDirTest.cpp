/*
 * Checks how Windows-style names become paths below the program folder and how log lines are
 * written, escaped and rotated. The program folder, log folder and log size limit are
 * process-wide, so the tests hold a TempProgramDir, which redirects the folders for its lifetime,
 * and put back what else they change. The log tests write through appendLogLine and compare the
 * raw bytes of the resulting file, so line ends and escapes count too.
 */
#include "platform/core/ProgramDir.h"
#include "platform/core/LogFile.h"

#include "tests/support/TempProgramDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

// A file that cannot be opened reads as empty, so a missing log shows up as a mismatch in the
// caller's comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramDir, ResolvesWindowsStyleNames)
{
    TempProgramDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(root.endsWith(u'/'));
    EXPECT_EQ(programDir(), root);
    EXPECT_TRUE(QFileInfo(root + "CFG").isDir());
    EXPECT_TRUE(QFileInfo(root + "Image").isDir());

    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {".\\CFG\\AgentFigure.ini", root + "CFG/AgentFigure.ini"},
        {"Image\\AgentStatus1.bmp", root + "Image/AgentStatus1.bmp"},
        {"CFG/StatusAlarm.cfg", root + "CFG/StatusAlarm.cfg"},
        {"/var/tmp/x.bmp", "/var/tmp/x.bmp"},
        {"D:\\App\\Map\\B1.bmp", "D:/App/Map/B1.bmp"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePath(c.in), c.out) << c.in.toStdString();
}

TEST(ProgramDir, OverrideAndRestore)
{
    const QString before = programDir();
    const QString logBefore = logDir();
    {
        TempProgramDir dir;
        EXPECT_NE(programDir(), before);
        EXPECT_EQ(logDir(), dir.path() + "log/");
        // Mixed separators and no slash at the end: the setter stores /opt/monvista/, so callers
        // can append a file name directly.
        setProgramDir("/opt\\monvista");
        EXPECT_EQ(programDir(), "/opt/monvista/");
        setProgramDir(dir.path());
    }
    EXPECT_EQ(programDir(), before);
    EXPECT_EQ(logDir(), logBefore);

    // An empty value removes the override: the program folder falls back to the executable's
    // folder and the log folder to log/ below it. The saved values go back in afterwards for the
    // tests that follow.
    setProgramDir({});
    EXPECT_EQ(programDir(), QCoreApplication::applicationDirPath() + u'/');
    setLogDir({});
    EXPECT_EQ(logDir(), programDir() + "log/");
    setProgramDir(before);
    setLogDir(logBefore);
}

TEST(ProgramDir, MacroRoundTrip)
{
    // The folder ends in a backslash but the macro does not, so the replacement has to keep
    // exactly one separator: D:\App\Map becomes <ORVSC>\Map and back.
    const QString dir = "D:\\App\\";
    EXPECT_EQ(pathToMacro("D:\\App\\Map\\B1.bmp", dir), "<ORVSC>\\Map\\B1.bmp");
    EXPECT_EQ(macroToPath("<ORVSC>\\Map\\B1.bmp", dir), "D:\\App\\Map\\B1.bmp");
    // Every occurrence, and only with the exact case.
    EXPECT_EQ(pathToMacro("D:\\App\\a.bmp,D:\\App\\b.bmp,d:\\app\\c.bmp", dir),
              "<ORVSC>\\a.bmp,<ORVSC>\\b.bmp,d:\\app\\c.bmp");
    EXPECT_EQ(macroToPath("<ORVSC>\\a,<ORVSC>\\b,<orvsc>\\c", dir), "D:\\App\\a,D:\\App\\b,<orvsc>\\c");
    EXPECT_EQ(pathToMacro("x.bmp", {}), "x.bmp") << "an empty directory must not insert macros";
}

TEST(LogFile, MapsWindowsNamesIntoTheLogFolder)
{
    TempProgramDir dir;
    // A drive or network path contributes just its last part: \\server\share\trace.log ends up as
    // log/trace.log.
    EXPECT_EQ(mapLogPath("C:\\MonitorDebug.txt"), dir.path() + "log/MonitorDebug.txt");
    EXPECT_EQ(mapLogPath("\\\\server\\share\\trace.log"), dir.path() + "log/trace.log");
    EXPECT_EQ(mapLogPath(".\\log\\x.txt"), dir.path() + "log/x.txt");

    ASSERT_TRUE(appendLogLine("C:\\MonitorDebug.txt", QString::fromUtf8("-RefreshSystemStatus Error：x")));
    ASSERT_TRUE(appendLogLine("C:\\MonitorDebug.txt", "second"));
    EXPECT_EQ(readBytes(dir.file("log/MonitorDebug.txt")),
              QString::fromUtf8("-RefreshSystemStatus Error：x\nsecond\n").toUtf8());
    EXPECT_FALSE(appendLogLine({}, "x"));
}

TEST(LogFile, HostLinesCarryTheirTime)
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    // The stamp takes 23 characters, 10 for the date, one space and 12 for the time with
    // milliseconds; the text follows after one more space.
    const QString line = timeStamped(QStringLiteral("-RefreshTimer Time & SignOut-"));
    const QDateTime at = QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(at.isValid()) << line.toStdString();
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentDateTime());
    EXPECT_EQ(line.mid(23), QStringLiteral(" -RefreshTimer Time & SignOut-"));
}

TEST(LogFile, ControlCharactersAreEscapedAndBackslashesKept)
{
    const struct
    {
        QString text;
        QString logged;
    } cases[] = {
        {"plain 中文 C:\\MonitorDebug.txt", "plain 中文 C:\\MonitorDebug.txt"},
        {"a\r\nInit Succ", "a\\x0D\\x0AInit Succ"},
        {QString("tab\there\x1b[2J"), "tab\\x09here\\x1B[2J"},
        {QString::fromUtf16(u"nul\u0000del\u007fnel\u0085ls\u2028ps\u2029", 18),
         "nul\\x00del\\x7Fnel\\u0085ls\\u2028ps\\u2029"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeLogText(c.text).toStdString(), c.logged.toStdString());

    TempProgramDir dir;
    // The line break inside the text comes out as \x0A, so one call yields one line and the text
    // cannot pass for a second entry. A bare relative name lands in the program folder itself, not
    // in log/.
    ASSERT_TRUE(appendLogLine("trace.txt", "-Ope Error：x\n-Cus Error：forged"));
    EXPECT_EQ(readBytes(dir.file("trace.txt")),
              QString::fromUtf8("-Ope Error：x\\x0A-Cus Error：forged\n").toUtf8());
}

TEST(LogFile, AFullFileIsRotatedIntoOneOlderFile)
{
    TempProgramDir dir;
    setLogFileLimit(64);
    // Each line is 8 bytes with its newline, so 64 bytes hold eight. Forty lines make 320 bytes
    // and force several rotations, each replacing the single .1 file.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(appendLogLine("C:\\MonitorDebug.txt", QString("line %1").arg(i, 2, 10, QChar('0'))));
    setLogFileLimit(0);
    EXPECT_EQ(logFileLimit(), kDefaultLogFileLimit);
    const QByteArray newest = readBytes(dir.file("log/MonitorDebug.txt"));
    const QByteArray older = readBytes(dir.file("log/MonitorDebug.txt.1"));
    EXPECT_LE(newest.size(), 64);
    EXPECT_LE(older.size(), 64);
    EXPECT_TRUE(newest.endsWith("line 39\n")) << newest.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.file("log/MonitorDebug.txt.2")));
    // With 8 bytes to a line, the newline count equals the total size divided by 8 unless a
    // rotation cut a line in two.
    EXPECT_EQ(QByteArray(older + newest).count('\n'), (older.size() + newest.size()) / 8)
        << "whole lines only";
}

TEST(LogFile, LinesFromManyThreadsStayWhole)
{
    TempProgramDir dir;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                appendLogLine("trace.txt", QString("thread %1 line %2 ").arg(t).arg(i).repeated(4));
        });
    }
    for (std::thread& th : threads)
        th.join();
    const QList<QByteArray> lines = readBytes(dir.file("trace.txt")).split('\n');
    // 8 times 200 lines, plus the empty piece split leaves after the last newline: 1601.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        ASSERT_TRUE(line.startsWith("thread ") && line.endsWith(' ')) << line.constData();
        // The writer repeated its text four times, so a whole line equals its first quarter
        // repeated; bytes mixed in from another thread break that.
        ASSERT_EQ(line, line.left(line.size() / 4).repeated(4)) << line.constData();
    }
}
