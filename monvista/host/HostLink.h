#pragma once
// Library-level state of the plug-in: the application window it works for, adopted by ShowMonvista
// and given back when the library unloads. Touched on the user-interface thread only. What the
// windows need of the bridge travels in the MonvistaContext instead.

#include "platform/widgets/WindowHandle.h"

class QMdiArea;
class QWidget;

namespace host {

// The application window that owns the plug-in's windows and dialogs; 0 = the library's own (none).
platform::WindowHandle applicationHandle();
QWidget* applicationWindow();
// The MDI area of the host's frame, or null when the host has none.
QMdiArea* hostMdiArea();

// The first ShowMonvista keeps the library's own handle and adopts the host's; later calls change
// nothing. Returns true when it adopted.
bool adoptApplicationHandle(platform::WindowHandle hostHandle);
bool applicationHandleSaved();
platform::WindowHandle savedApplicationHandle();
// Unloading the library: the library gets its own handle back.
void restoreApplicationHandle();

} // namespace host
