// Logs and the folders made for them are their owner's alone, whatever the umask lets through.

#include "platform/core/PrivateFiles.h"
#include "platform/core/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Six bits, read, write and execute for group and for others. ownerOnly masks with them, so a
// single one left set fails the check, while the owner's own bits play no part.
constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The usual umask, which lets group and others read what is created.
class PrivateFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Under 022 a plain create gives files 0644 and folders 0755, so the owner-only checks
        // pass only if the tested code narrows the permissions itself. The umask belongs to the
        // whole process, hence the saved value for TearDown.
        m_umask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        // Zero brings back the default limit; the rotation test's 8 bytes would otherwise carry
        // over into later tests.
        platform::setLogFileLimit(0);
    }
    QString path(const char* rel) const { return m_dir.filePath(QString::fromLatin1(rel)); }
    static bool ownerOnly(const QString& p) { return (QFileInfo(p).permissions() & kOthers) == 0; }

    QTemporaryDir m_dir;
    mode_t m_umask = 0;
};

TEST_F(PrivateFilesTest, FoldersMadeAreOwnerOnlyAndFoldersFoundKeepTheirPermissions)
{
    ASSERT_TRUE(QDir().mkdir(path("shared")));
    // Set to 0750, so a makePrivateFolder that also narrowed folders it merely passes through
    // would change this one and fail the comparison with before.
    ASSERT_TRUE(QFile::setPermissions(path("shared"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                          QFileDevice::ExeGroup));
    const QFileDevice::Permissions before = QFileInfo(path("shared")).permissions();
    ASSERT_TRUE(platform::makePrivateFolder(path("shared/a/b")));
    EXPECT_EQ(QFileInfo(path("shared")).permissions(), before);
    EXPECT_TRUE(ownerOnly(path("shared/a")));
    EXPECT_TRUE(ownerOnly(path("shared/a/b")));
    EXPECT_TRUE(platform::makePrivateFolder(path("shared/a/b"))) << "an existing folder is fine";

    QFile file(path("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(platform::makePrivateFolder(path("plain/below"))) << "a file is in the way";
    EXPECT_FALSE(platform::makePrivateFolder(QString()));
}

TEST_F(PrivateFilesTest, LogLinesGoToAnOwnerOnlyFileAlsoAfterRotation)
{
    const QString log = path("logs/day/monitor.log");
    ASSERT_TRUE(platform::appendLogLine(log, QStringLiteral("工号 1001 休息")));
    EXPECT_EQ(QFileInfo(log).permissions() & kOthers, 0);
    EXPECT_TRUE(ownerOnly(path("logs")));
    EXPECT_TRUE(ownerOnly(path("logs/day")));

    // The first line already takes 19 bytes with its newline, well over 8, so the next append has
    // to rotate before writing.
    platform::setLogFileLimit(8);
    ASSERT_TRUE(platform::appendLogLine(log, QStringLiteral("second line")));
    ASSERT_TRUE(QFileInfo::exists(log + QStringLiteral(".1")));
    EXPECT_TRUE(ownerOnly(log)) << "the new file after rotation";
    EXPECT_TRUE(ownerOnly(log + QStringLiteral(".1")));
}

TEST_F(PrivateFilesTest, AnExistingFileIsAppendedToAsItIs)
{
    // Created by plain QFile under the 022 umask, so others may read it; openPrivateAppend must
    // neither narrow that nor truncate the content.
    QFile first(path("kept.log"));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("old\n");
    first.close();
    const QFileDevice::Permissions before = QFileInfo(path("kept.log")).permissions();
    QFile again(path("kept.log"));
    ASSERT_TRUE(platform::openPrivateAppend(again));
    again.write("new\n");
    again.close();
    EXPECT_EQ(QFileInfo(path("kept.log")).permissions(), before);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old\nnew\n"));
}

} // namespace
