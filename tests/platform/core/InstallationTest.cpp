/*
 * Checks how the program finds its folders and fills the user's own one at start. installationOf
 * looks at the folder of the executable and its neighbours to choose between an installed layout,
 * with separate library, data, program and log folders, and a build tree that keeps everything
 * together. seedFolder then copies files from one folder to another without replacing what is
 * there. All tests work on real folders below temporary directories.
 */
#include "platform/core/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Creates the missing parent folders first, as opening a file does not. A short write counts as
// failure too.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class InstallationTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, so no test goes on without a usable scratch
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Makes the given folders under the scratch folder; returns its path with '/'.
    QString layout(const QStringList& folders) const
    {
        for (const QString& f : folders)
            QDir().mkpath(m_dir.filePath(f));
        return m_dir.path() + u'/';
    }

    QTemporaryDir m_dir;
};

TEST_F(InstallationTest, AnInstalledLayoutNeedsBinLibAndShare)
{
    // The two empty members leave the data and state locations unset, so the installed cases
    // expect the defaults below the home folder.
    const UserFolders user{QStringLiteral("/home/ann"), {}, {}};
    struct Case
    {
        const char* what;
        QStringList folders;
        QString exe; // below the scratch folder
        bool installed;
    };
    // An installed layout needs all three conditions at once. The last case has both neighbour
    // folders and fails only because the folder of the executable is not called "bin".
    const Case cases[] = {
        {"installed", {"usr/bin", "usr/lib/monvista", "usr/share/monvista"}, "usr/bin", true},
        {"installed, trailing slash",
         {"usr/bin", "usr/lib/monvista", "usr/share/monvista"},
         "usr/bin/",
         true},
        {"no share/monvista", {"usr/bin", "usr/lib/monvista"}, "usr/bin", false},
        {"no lib/monvista", {"usr/bin", "usr/share/monvista"}, "usr/bin", false},
        {"build tree", {"build/release/bin"}, "build/release/bin", false},
        {"not named bin", {"opt/tools", "opt/lib/monvista", "opt/share/monvista"}, "opt/tools", false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder; in a shared one the first case's lib and share would make
        // the later ones look installed.
        QTemporaryDir scratch;
        for (const QString& f : c.folders)
            QDir().mkpath(scratch.filePath(f));
        const QString root = scratch.path() + u'/';
        const QString exe = root + c.exe;
        const Installation i = installationOf(exe, user);
        EXPECT_EQ(i.installed, c.installed) << c.what;
        const QString bin = QDir::cleanPath(exe) + u'/';
        if (c.installed) {
            // cleanPath resolves the ".." in the text itself, so "usr/bin" and "usr/bin/" both
            // lead to "usr/". It also drops a trailing slash, which is why exactly one is added
            // back.
            const QString prefix = QDir::cleanPath(exe + QStringLiteral("/..")) + u'/';
            EXPECT_EQ(i.libraryDir, prefix + "lib/monvista/") << c.what;
            EXPECT_EQ(i.dataDir, prefix + "share/monvista/") << c.what;
            EXPECT_EQ(i.programDir, "/home/ann/.local/share/monvista/") << c.what;
            EXPECT_EQ(i.logDir, "/home/ann/.local/state/monvista/") << c.what;
        } else {
            // A build tree keeps everything beside the executable.
            EXPECT_EQ(i.libraryDir, bin) << c.what;
            EXPECT_EQ(i.programDir, bin) << c.what;
            EXPECT_EQ(i.logDir, bin + "log/") << c.what;
            EXPECT_TRUE(i.dataDir.isEmpty()) << c.what;
        }
    }
}

TEST_F(InstallationTest, PerUserFoldersFollowTheXdgVariables)
{
    const QString root = layout({"usr/bin", "usr/lib/monvista", "usr/share/monvista"});
    struct Case
    {
        UserFolders user;
        QString programDir;
        QString logDir;
    };
    // An absolute value replaces the default base, and "monvista/" is added below it. "/state/y/"
    // ends in a slash already, which must not be doubled.
    const Case cases[] = {
        {{"/home/ann", "/data/x", "/state/y/"}, "/data/x/monvista/", "/state/y/monvista/"},
        {{"/home/ann", "", ""}, "/home/ann/.local/share/monvista/", "/home/ann/.local/state/monvista/"},
        // Relative values are invalid by the base directory rules and ignored.
        {{"/home/ann", "rel/data", "./state"},
         "/home/ann/.local/share/monvista/",
         "/home/ann/.local/state/monvista/"},
    };
    for (const Case& c : cases) {
        const Installation i = installationOf(root + "usr/bin", c.user);
        // Stops early if the layout is not recognised, because the folders would then lie beside
        // the executable and the variables would play no part.
        ASSERT_TRUE(i.installed);
        EXPECT_EQ(i.programDir, c.programDir) << c.user.dataHome.toStdString();
        EXPECT_EQ(i.logDir, c.logDir) << c.user.stateHome.toStdString();
    }
}

TEST_F(InstallationTest, SeedingCopiesWhatIsMissingAndKeepsWhatIsThere)
{
    const QString from = m_dir.filePath("share");
    const QString to = m_dir.filePath("user");
    ASSERT_TRUE(writeFile(from + "/Image/AgentStatus1.bmp", "picture"));
    ASSERT_TRUE(writeFile(from + "/SHOULI/综合查询/page.htm", "page"));
    ASSERT_TRUE(writeFile(from + "/top.txt", "installed"));
    QFile::setPermissions(from + "/top.txt", QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // The same name exists on both sides with different content, so the later read shows which one
    // won.
    ASSERT_TRUE(writeFile(to + "/top.txt", "the user's own"));

    QString error;
    ASSERT_TRUE(seedFolder(from, to, &error)) << error.toStdString();
    EXPECT_EQ(readFile(to + "/Image/AgentStatus1.bmp"), "picture");
    EXPECT_EQ(readFile(to + "/SHOULI/综合查询/page.htm"), "page");
    EXPECT_EQ(readFile(to + "/top.txt"), "the user's own");
    EXPECT_TRUE(QFileInfo(to + "/Image/AgentStatus1.bmp").permissions() & QFileDevice::WriteOwner);
    // No file with this suffix may be left beside the finished copy.
    EXPECT_FALSE(QFileInfo::exists(to + "/Image/AgentStatus1.bmp.seeding"));

    // A copy the user changed survives the next start.
    ASSERT_TRUE(writeFile(to + "/Image/AgentStatus1.bmp", "changed"));
    // Seeding runs again on a filled folder, as at a later start. The file exists now, so its
    // content is left alone even though it differs from the source.
    ASSERT_TRUE(seedFolder(from, to, &error));
    EXPECT_EQ(readFile(to + "/Image/AgentStatus1.bmp"), "changed");
}

TEST_F(InstallationTest, SeedingReportsAFileItCannotCopy)
{
    const QString from = m_dir.filePath("share");
    const QString to = m_dir.filePath("user");
    ASSERT_TRUE(writeFile(from + "/Image/AgentStatus1.bmp", "picture"));
    // A file where the folder should be: nothing can be copied below it.
    ASSERT_TRUE(writeFile(to + "/Image", "not a folder"));
    QString error;
    EXPECT_FALSE(seedFolder(from, to, &error));
    // The message has to name the file that failed, so that the cause can be found among many.
    EXPECT_TRUE(error.contains("AgentStatus1.bmp")) << error.toStdString();
}

} // namespace
