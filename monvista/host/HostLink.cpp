#include "monvista/host/HostLink.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "platform/widgets/WindowMessage.h"

#include <QMdiArea>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace host {
namespace {

platform::WindowHandle g_applicationHandle = 0;
platform::WindowHandle g_savedHandle = 0;
bool g_saved = false;
std::atomic<TOrvClient*> g_client{nullptr};
TfrmAgentFigure* g_monitorWindow = nullptr;
BridgeLink* g_bridge = nullptr;

} // namespace

platform::WindowHandle applicationHandle()
{
    return g_applicationHandle;
}

QWidget* applicationWindow()
{
    return platform::widgetOf(g_applicationHandle);
}

QMdiArea* hostMdiArea()
{
    QWidget* app = applicationWindow();
    if (!app)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(app))
        return area;
    return app->findChild<QMdiArea*>();
}

bool adoptApplicationHandle(platform::WindowHandle hostHandle)
{
    if (g_saved)
        return false;
    g_savedHandle = g_applicationHandle;
    g_saved = true;
    g_applicationHandle = hostHandle;
    return true;
}

bool applicationHandleSaved()
{
    return g_saved;
}

platform::WindowHandle savedApplicationHandle()
{
    return g_savedHandle;
}

void restoreApplicationHandle()
{
    if (!g_saved)
        return;
    g_applicationHandle = g_savedHandle;
    g_saved = false;
}

TOrvClient* orvClient()
{
    return g_client.load(std::memory_order_acquire);
}

void setOrvClient(TOrvClient* client)
{
    g_client.store(client, std::memory_order_release);
}

TfrmAgentFigure* monitorWindow()
{
    return g_monitorWindow;
}

void setMonitorWindow(TfrmAgentFigure* window)
{
    g_monitorWindow = window;
}

BridgeLink* bridgeLink()
{
    return g_bridge;
}

void setBridgeLink(BridgeLink* bridge)
{
    g_bridge = bridge;
}

void monitorWindowClosed(QWidget* window)
{
    if (TOrvClient* client = orvClient())
        client->RemoveFromWndList(window);
    setOrvClient(nullptr);
    BridgeLink* bridge = bridgeLink();
    if (bridge)
        bridge->setMonitorClosed(true);
    setMonitorWindow(nullptr);
    // The close request goes first, so the bridge frees the window before its own release comes up.
    if (bridge)
        platform::postMessage(bridge->bridgeWidget(), platform::kWmClose);
    if (window)
        window->deleteLater();
}

} // namespace host
