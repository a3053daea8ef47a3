#include "host/orvclient/OrvBackend.h"

#include <QMutex>

namespace host {
namespace {

QMutex g_backendLock;
std::shared_ptr<OrvBackend> g_backend;

} // namespace

void setOrvBackend(std::shared_ptr<OrvBackend> backend)
{
    std::shared_ptr<OrvBackend> previous;
    {
        QMutexLocker locker(&g_backendLock);
        previous = std::exchange(g_backend, std::move(backend));
    }
    // The old backend dies outside the lock, once its last running call has returned.
}

std::shared_ptr<OrvBackend> orvBackend()
{
    QMutexLocker locker(&g_backendLock);
    return g_backend;
}

} // namespace host
