/*
 * Holds one process-wide number in an atomic, zero until a caller stores another.
 */
#include "platform/core/ProcessFeedKey.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<quint64> g_feedKey{0};
} // namespace

quint64 processFeedKey()
{
    return g_feedKey.load();
}

void setProcessFeedKey(quint64 key)
{
    g_feedKey.store(key);
}

} // namespace platform
