#pragma once

// The feed key of this process's centre (platform/multicast/FeedKey.h). Kept here because this
// library is shared: the host program and every add-in it loads, each with its own copy of the
// multicast code, read one value. Safe from any thread.

#include <QtGlobal>

namespace platform {

quint64 processFeedKey();
void setProcessFeedKey(quint64 key);

} // namespace platform
