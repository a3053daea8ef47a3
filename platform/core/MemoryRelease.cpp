/*
 * Hands freed heap pages back to the system, at once or through a zero timer on the application
 * object, and reads the resident size from /proc on Linux.
 */
#include "platform/core/MemoryRelease.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace platform {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedMemorySoon()
{
    // Only the thread of the event loop asks, so a plain flag coalesces the calls of one turn.
    static bool pending = false;
    // Without an application object the timer has nothing to run on, so the release happens right
    // away.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releaseFreedMemory();
        return;
    }
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, app, [] {
        pending = false;
        releaseFreedMemory();
    });
}

qint64 residentBytes()
{
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 2560 pages of 4096 bytes give 10485760.
    return fields.size() < 2 ? 0 : fields[1].toLongLong() * qint64(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

} // namespace platform
