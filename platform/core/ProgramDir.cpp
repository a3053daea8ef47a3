/*
 * Holds the program and log folders and resolves Windows-style names against them. Overrides live
 * in one mutex-guarded object; while one is empty, the default is worked out anew on each call, so
 * the default log folder follows a changed program folder. mapLogPath redirects drive and network
 * names to the log folder and leaves the others to resolvePath.
 */
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

struct Dirs
{
    QMutex mutex;
    QString programDir; // empty: the executable's folder
    QString logDir;     // empty: programDir() + "log/"
};

Dirs& dirs()
{
    static Dirs d;
    return d;
}

QString withTrailingSlash(QString dir)
{
    dir.replace(u'\\', u'/');
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString executableDir()
{
    // Qt knows the executable's folder only once an application object exists; until then the
    // current folder stands in.
    const QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return withTrailingSlash(dir);
}

bool isDriveAbsolute(QStringView name)
{
    return name.size() >= 3 && name.at(0).isLetter() && name.at(1) == u':' &&
           (name.at(2) == u'\\' || name.at(2) == u'/');
}

bool isUncName(QStringView name)
{
    return name.startsWith(u"\\\\") || name.startsWith(u"//");
}

} // namespace

QString programDir()
{
    Dirs& d = dirs();
    QMutexLocker lock(&d.mutex);
    if (!d.programDir.isEmpty())
        return d.programDir;
    lock.unlock();
    return executableDir();
}

void setProgramDir(const QString& dir)
{
    Dirs& d = dirs();
    QMutexLocker lock(&d.mutex);
    d.programDir = withTrailingSlash(dir);
}

QString resolvePath(const QString& windowsStyleName)
{
    QString name = windowsStyleName;
    name.replace(u'\\', u'/');
    // Outside Windows, QDir does not see "C:/x" as absolute, so without the drive test it would be
    // put under the program folder.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || isDriveAbsolute(windowsStyleName))
        return name;
    // With the program folder "/opt/m/", ".\CFG\a.ini" becomes "/opt/m/CFG/a.ini".
    return QDir::cleanPath(programDir() + name);
}

QString logDir()
{
    Dirs& d = dirs();
    QMutexLocker lock(&d.mutex);
    if (!d.logDir.isEmpty())
        return d.logDir;
    // programDir() takes the same mutex, which is not recursive, so calling it with the lock held
    // would deadlock.
    lock.unlock();
    return programDir() + u"log/";
}

void setLogDir(const QString& dir)
{
    Dirs& d = dirs();
    QMutexLocker lock(&d.mutex);
    d.logDir = withTrailingSlash(dir);
}

QString mapLogPath(const QString& name)
{
    if (isDriveAbsolute(name) || isUncName(name)) {
        QString path = name;
        path.replace(u'\\', u'/');
        // "C:\logs\a.txt" keeps only "a.txt"; its folders are dropped.
        return logDir() + path.mid(path.lastIndexOf(u'/') + 1);
    }
    return resolvePath(name);
}

QString pathToMacro(const QString& text, const QString& dir)
{
    // Replacing an empty text would insert the macro between all characters.
    if (dir.isEmpty())
        return text;
    QString result = text;
    // The macro ends in a backslash, so dir should too: with "D:\App\", "D:\App\x.ini" becomes
    // "<ORVSC>\x.ini".
    return result.replace(dir, QString::fromUtf16(kProgramDirMacro), Qt::CaseSensitive);
}

QString macroToPath(const QString& text, const QString& dir)
{
    QString result = text;
    return result.replace(QString::fromUtf16(kProgramDirMacro), dir, Qt::CaseSensitive);
}

} // namespace platform
