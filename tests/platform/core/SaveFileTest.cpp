/*
 * Checks that saving a file either replaces it as a whole or keeps the old content and reports the
 * failure. A full disk is imitated by forking a child whose file size is capped: the child saves
 * and returns the outcome as its exit code, then the parent inspects the files both of them see.
 * The cases cover the plain byte save, the save of an IniFile and the error text.
 */
#include "platform/core/SaveFile.h"

#include "platform/core/IniFile.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs save in a child that may write at most limit bytes per file, as on a full disk; the
// child's exit code is 0 when the save said it failed, 1 when it claimed success.
int saveUnderWriteLimit(rlim_t limit, const std::function<bool()>& save)
{
    // The limit is set in a child because an ordinary process cannot raise a hard limit again once
    // it is lowered, and the parent still has to write files.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing
        const rlimit rl{limit, limit};
        // Code 3 differs from both 0 and 1, so a limit that could not be set fails the caller's
        // check instead of passing for a result.
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(3);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(save() ? 1 : 0);
    }
    int status = 0;
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal gives
    // -1, like a failed fork or wait.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(SaveFile, WritesTheWholeFileAndItsPermissions)
{
    TempProgramDir dir;
    const QString path = dir.file("CFG/new/SystemDB.ini");
    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "[CTI]\r\nDN=8001\r\n", &error,
                                   {QFileDevice::ReadOwner | QFileDevice::WriteOwner}))
        << error.toStdString();
    EXPECT_EQ(readBytes(path), QByteArray("[CTI]\r\nDN=8001\r\n"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(path) & others);
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
}

TEST(SaveFile, ASaveThatDoesNotFitKeepsTheOldFileAndSaysSo)
{
    TempProgramDir dir;
    const QString path = dir.file("CFG/StatusAlarm.cfg");
    const QByteArray old = "[DefaultValue]\r\nBusy=200\r\n";
    ASSERT_TRUE(saveFileAtomically(path, old));
    IniFile ini;
    ini.loadFromData(old);
    ini.writeInteger("DefaultValue", "Busy", 300);
    // The note pushes the new content past 200 bytes, so the same data breaks the 16-byte limit in
    // the cases and fits the 4096 bytes allowed at the end.
    ini.writeString("DefaultValue", "Note", QString(200, u'x'));

    // Far below the write buffer: only the flush meets the limit.
    struct Case
    {
        const char* name;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"bytes", [&] { return saveFileAtomically(path, ini.toData()); }},
        {"profile", [&] { return ini.save(path); }},
        {"reason",
         [&] {
             QString error;
             // The exit code carries a single bool, so a failure without a reason is turned into
             // true and shows up as 1.
             return saveFileAtomically(path, ini.toData(), &error) || error.isEmpty();
         }},
    };
    for (const Case& c : cases) {
        // The cases build on each other: a failed save that damaged the file would spoil the
        // starting point of the next one.
        EXPECT_EQ(saveUnderWriteLimit(16, c.save), 0) << c.name << ": the failed save must say so";
        EXPECT_EQ(readBytes(path), old) << c.name << ": the old file stays whole";
    }
    EXPECT_EQ(QDir(dir.file("CFG")).entryList(QDir::Files), QStringList{"StatusAlarm.cfg"})
        << "no temporary file is left behind";
    EXPECT_EQ(saveUnderWriteLimit(4096, [&] { return ini.save(path); }), 1) << "a save that fits succeeds";
    EXPECT_EQ(readBytes(path), ini.toData());
}
