#pragma once

// Window handles: opaque numbers naming live widgets. Handles are never reused, and a handle
// of a destroyed widget names nothing. Use on the user-interface thread, as the widgets themselves.

#include <QtGlobal>

class QWidget;

namespace platform {

using WindowHandle = quintptr;

// The widget's handle, made on first use; 0 for nullptr.
WindowHandle handleOf(const QWidget* widget);
// nullptr when the handle is 0, unknown or its widget is gone.
QWidget* widgetOf(WindowHandle handle);

} // namespace platform
