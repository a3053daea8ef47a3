/*
 * Checks how the work order page reaches a program folder. Creating a simulated backend writes the
 * page with its placeholders, a later write leaves an edited copy alone, and a write that cannot
 * succeed returns false with the file's name in the error text. Each test has its own temporary
 * folder.
 */
#include "sim/db/SimWorkOrderPage.h"

#include "sim/servers/SimOrvBackend.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString pageIn(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("SHOULI/综合查询/工单明细质检.htm"));
}

QByteArray contents(const QString& path)
{
    // A file that cannot be opened reads as empty bytes, so a missing page shows up as a failed
    // expectation in the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SimWorkOrderPage, SeedingWritesThePageOnceAndKeepsAnEditedOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::SimBackendOptions options;
    options.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("centre.db"));
    options.programDir = dir.path();
    options.tickMs = 0;
    {
        sim::SimOrvBackend backend(options);
        ASSERT_TRUE(backend.isReady()) << backend.lastError().toStdString();
    }
    const QByteArray page = contents(pageIn(dir));
    EXPECT_TRUE(page.contains("{{SerialNo}}")) << page.constData();
    EXPECT_TRUE(page.contains("{{CanEdit}}"));

    {
        QFile edited(pageIn(dir));
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("<p>our own page</p>");
    }
    QString error;
    EXPECT_TRUE(sim::writeWorkOrderPage(dir.path(), &error)) << error.toStdString();
    EXPECT_EQ(contents(pageIn(dir)), QByteArray("<p>our own page</p>"));
}

TEST(SimWorkOrderPage, UnwritableFolderFailsWithItsPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("SHOULI")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    // With a plain file named SHOULI in the way, no folder can be made beneath it, whatever rights
    // the test runs with.
    blocker.close();
    QString error;
    EXPECT_FALSE(sim::writeWorkOrderPage(dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("工单明细质检.htm"))) << error.toStdString();
}

} // namespace
