#include "platform/core/LogFile.h"

#include "platform/core/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

bool appendLogLine(const QString& pathOrWindowsName, const QString& line)
{
    if (pathOrWindowsName.isEmpty())
        return false;
    static QMutex mutex;
    const QString path = mapLogPath(pathOrWindowsName);
    QMutexLocker lock(&mutex);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    return file.write(bytes) == bytes.size();
}

} // namespace platform
