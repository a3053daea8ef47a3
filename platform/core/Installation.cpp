/*
 * Works out the folders of an installed program or a build tree, and fills the user's program
 * folder from the installed data. The environment is read once into UserFolders, and
 * installationOf combines that with the executable's folder. It only tests whether folders exist
 * and creates none; seedFolder is the step that writes.
 */
#include "platform/core/Installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

const QString kProduct = QStringLiteral("monvista");

QString slashed(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// A relative XDG folder is ignored, as the desktop folder conventions say.
QString xdgOr(const QString& value, const QString& home, const QString& fallback)
{
    // With home "/home/u" and fallback ".local/share", an empty or relative value gives
    // "/home/u/.local/share", while "/data/" gives "/data".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + u'/' + fallback);
}

} // namespace

UserFolders UserFolders::fromEnvironment()
{
    UserFolders u;
    const QString home = qEnvironmentVariable("HOME");
    u.home = QDir::isAbsolutePath(home) ? home : QDir::homePath();
    u.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    u.stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    return u;
}

Installation installationOf(const QString& executableDir, const UserFolders& user)
{
    const QDir bin(QDir::cleanPath(executableDir));
    // For "/opt/m/bin" the prefix is "/opt/m". The ".." is resolved in the text of the path, so
    // symbolic links are not followed.
    const QString prefix = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("..")));
    const QString libDir = prefix + QStringLiteral("/lib/") + kProduct;
    const QString shareDir = prefix + QStringLiteral("/share/") + kProduct;
    Installation i;
    i.installed =
        bin.dirName() == QStringLiteral("bin") && QFileInfo(libDir).isDir() && QFileInfo(shareDir).isDir();
    // A folder named "bin" without both monvista folders beside it ends up here too; dataDir stays
    // empty, which tells the caller there is nothing to seed from.
    if (!i.installed) {
        i.libraryDir = slashed(bin.absolutePath());
        i.programDir = i.libraryDir;
        i.logDir = i.programDir + QStringLiteral("log/");
        return i;
    }
    i.libraryDir = slashed(libDir);
    i.dataDir = slashed(shareDir);
    i.programDir = slashed(xdgOr(user.dataHome, user.home, QStringLiteral(".local/share")) + u'/' + kProduct);
    i.logDir = slashed(xdgOr(user.stateHome, user.home, QStringLiteral(".local/state")) + u'/' + kProduct);
    return i;
}

bool seedFolder(const QString& from, const QString& to, QString* error)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the source is kept, so "CFG/a.ini" under from lands at "CFG/a.ini" under
        // to.
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        if (QFileInfo::exists(target))
            continue;
        const QString tmp = target + QStringLiteral(".seeding");
        // QFile::copy does not overwrite, so a leftover of an interrupted run would make this copy
        // fail every time.
        QFile::remove(tmp);
        // Copied aside and renamed, so an interrupted copy is not taken for a seeded file next time.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, tmp) ||
            !QFile::rename(tmp, target)) {
            QFile::remove(tmp);
            if (error)
                *error = QStringLiteral("cannot copy %1 to %2").arg(file, target);
            // Files copied before the failure stay; the next call skips them and goes on with the
            // rest.
            return false;
        }
        // The installed files are read-only; the user's copies are the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace platform
