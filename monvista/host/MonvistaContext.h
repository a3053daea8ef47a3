#pragma once
// What the plug-in's windows need of the process they run in: the bridge's client component (the
// host interface and its log), the monitor window and the bridge's side of the close protocol. The
// bridge makes one when ShowMonvista creates it and hands it to the monitor window, which hands it
// on to what it creates. Shared, so that a data thread left to finish never reads a freed one.
// Touched on the user-interface thread only, except orvClient(), which the data thread may read.

#include <atomic>
#include <memory>

class QWidget;
class TOrvClient;
class TfrmAgentFigure;

namespace host {

// What the monitor window needs of the bridge.
class BridgeLink
{
public:
    virtual void setMonitorClosed(bool closed) = 0;
    virtual QWidget* bridgeWidget() = 0;

protected:
    ~BridgeLink() = default;
};

class MonvistaContext final
{
public:
    // The bridge's client component; null while no bridge exists or after the monitor window
    // closed. Callers skip host calls while it is null.
    TOrvClient* orvClient() const { return m_client.load(std::memory_order_acquire); }
    void setOrvClient(TOrvClient* client) { m_client.store(client, std::memory_order_release); }

    // The monitor window; null when none is open.
    TfrmAgentFigure* monitorWindow() const { return m_monitorWindow; }
    void setMonitorWindow(TfrmAgentFigure* window) { m_monitorWindow = window; }

    BridgeLink* bridgeLink() const { return m_bridge; }
    void setBridgeLink(BridgeLink* bridge) { m_bridge = bridge; }

    // The monitor window's side of closing: removes the window from the host's list, clears the
    // client reference, tells the bridge, clears the monitor window reference, schedules the
    // window's release and posts the close request to the bridge (handled first, so the bridge
    // frees the window).
    void monitorWindowClosed(QWidget* window);

private:
    std::atomic<TOrvClient*> m_client{nullptr};
    TfrmAgentFigure* m_monitorWindow = nullptr;
    BridgeLink* m_bridge = nullptr;
};

// The client of a context that may be absent (an object made without one, as in tests).
inline TOrvClient* orvClientOf(const MonvistaContext* context)
{
    return context ? context->orvClient() : nullptr;
}

} // namespace host
