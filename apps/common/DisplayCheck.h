#pragma once

// Whether a window program has somewhere to show its windows, asked before the application object
// exists: without a display the toolkit aborts with its own message instead of saying what to do.

#include "apps/common/HostOptions.h"

#include <QString>

#include <optional>

namespace host {

// What the toolkit will try, from a "-platform NAME" word on the command line, else
// QT_QPA_PLATFORM; empty when neither names one.
QString requestedPlatform(int argc, char** argv);

// True when one of the platforms named (a ';'-separated list, each "name[:arguments]") needs no
// display or has its own; an empty request takes the desktop's X11 or Wayland display.
bool platformHasDisplay(const QString& request, bool x11Display, bool waylandDisplay);

// Before the application object: with a display, or a platform that needs none, the program runs.
// Without one, a --snapshot run takes the offscreen platform; any other run prints
// "<program>: no display: ..." and gives status 2. Also turns the toolkit's abort on a display it
// cannot reach into that message and status.
std::optional<int> checkDisplay(const QString& programName, const HostOptions& options, int argc,
                                char** argv);

// The one line a run without a display gets.
QString noDisplayText();

} // namespace host
