#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace platform {

bool makePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // The missing folders, deepest first.
    QStringList missing;
    while (!QFileInfo(folder).exists()) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& dir : std::as_const(missing)) {
        // Another process may make it at the same moment; then it is theirs as it is.
        if (!QDir().mkdir(dir, kOwnerOnlyFolder) && !QFileInfo(dir).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}

bool openPrivateAppend(QFile& file, QIODevice::OpenMode extra)
{
    if (!makePrivateFolder(QFileInfo(file.fileName()).absolutePath()))
        return false;
    return file.open(QIODevice::WriteOnly | QIODevice::Append | extra, kOwnerOnlyFile);
}

} // namespace platform
