#pragma once
// The agent-client host's frame: an MDI area for the plug-in's windows, a menu that opens the monitor
// and a Window menu listing what the plug-in registered.

#include "platform/widgets/WindowHandle.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class QMdiArea;
class QMenu;

namespace host {

class PluginLibrary;

class HostMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    struct StartParams
    {
        QString useType;
        QString caption;
        QString formStyle;
    };

    HostMainWindow(PluginLibrary& plugin, StartParams params);

    // Loads the plug-in if needed, calls ShowMonvista and fires OnCalled; false when any step fails.
    bool openMonitor();
    void addWindow(platform::WindowHandle window);
    void removeWindow(platform::WindowHandle window);
    QMdiArea* mdiArea() const { return m_mdiArea; }

private:
    void rebuildWindowMenu();

    PluginLibrary& m_plugin;
    StartParams m_params;
    QMdiArea* m_mdiArea;
    QMenu* m_windowMenu;
    QList<platform::WindowHandle> m_windows;
};

} // namespace host
