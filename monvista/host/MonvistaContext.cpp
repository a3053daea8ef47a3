#include "monvista/host/MonvistaContext.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "platform/widgets/WindowMessage.h"

#include <QWidget>

namespace host {

void MonvistaContext::monitorWindowClosed(QWidget* window)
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
