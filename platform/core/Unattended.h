#pragma once

// A run nobody sits at (no display, a scripted run): a modal box would wait for ever and hold the
// start up. The host program says where such texts go instead (its log, its status line); the
// message-box layer, in whichever library, asks here before it shows anything modal.

#include <QString>

#include <functional>

namespace platform {

using UnattendedSink = std::function<void(const QString& text)>;

// Set: the run is unattended and every modal text goes to the sink; empty: attended again.
// User-interface thread only.
void setUnattendedSink(UnattendedSink sink);
bool isUnattended();
// Hands the text to the sink; false (and nothing happens) when the run is attended.
bool tellUnattended(const QString& text);

// True when the toolkit has no screen to show a window on (the offscreen or minimal platform).
bool hasNoDisplay();

} // namespace platform
