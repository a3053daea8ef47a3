#pragma once
// Library-level state of the plug-in that every window reaches: the application window it works
// for, the shared client reference, the monitor window, and the bridge's side of the close protocol.
// All of it is touched on the user-interface thread only, except orvClient(), which the data thread
// may read.

#include "platform/widgets/WindowHandle.h"

class QMdiArea;
class QWidget;
class TOrvClient;
class TfrmAgentFigure;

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

// The bridge's client component; null while no bridge exists or after the monitor window closed.
// Callers skip host calls while it is null.
TOrvClient* orvClient();
void setOrvClient(TOrvClient* client);

// The monitor window; null when none is open.
TfrmAgentFigure* monitorWindow();
void setMonitorWindow(TfrmAgentFigure* window);

// What the monitor window needs of the bridge.
class BridgeLink
{
public:
    virtual void setMonitorClosed(bool closed) = 0;
    virtual QWidget* bridgeWidget() = 0;

protected:
    ~BridgeLink() = default;
};

BridgeLink* bridgeLink();
void setBridgeLink(BridgeLink* bridge);

// The monitor window's side of closing: removes the window from the host's list, clears the client
// reference, tells the bridge, clears the monitor window reference, schedules the window's release
// and posts the close request to the bridge (handled first, so the bridge frees the window).
void monitorWindowClosed(QWidget* window);

} // namespace host
