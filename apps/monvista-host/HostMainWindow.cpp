/*
 * Provides the host's main window and keeps its Window menu in step with the handles that are
 * registered. Choosing the monitor action loads the plug-in, asks it for its bridge window and
 * passes the start parameters to the client object found inside. Windows are kept as handles and
 * resolved on each use, because their widgets may disappear at any time.
 */
#include "apps/monvista-host/HostMainWindow.h"

#include "apps/monvista-host/PluginLibrary.h"
#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "platform/core/VariantArray.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace host {

HostMainWindow::HostMainWindow(PluginLibrary& plugin, StartParams params)
    : m_plugin(plugin), m_params(std::move(params)), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("HostMainWindow"));
    setWindowTitle(QStringLiteral("坐席客户端"));
    resize(1280, 800);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);

    QMenu* monitor = menuBar()->addMenu(QStringLiteral("监控(&M)"));
    QAction* open = monitor->addAction(QStringLiteral("座席位置图监控(&S)"));
    open->setObjectName(QStringLiteral("actOpenMonitor"));
    connect(open, &QAction::triggered, this, [this] { openMonitor(); });
    monitor->addSeparator();
    QAction* quit = monitor->addAction(QStringLiteral("退出(&X)"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    m_windowMenu = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    m_windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    // Called once here so that the menu shows its placeholder before any window is registered.
    rebuildWindowMenu();
    statusBar()->showMessage(QStringLiteral("就绪"));
}

bool HostMainWindow::openMonitor()
{
    if (!m_plugin.load()) {
        ErrorDlg(m_plugin.errorText(), -1);
        return false;
    }
    const platform::WindowHandle bridge = m_plugin.showMonvista(platform::handleOf(this));
    QWidget* bridgeWidget = platform::widgetOf(bridge);
    // Covers a call that gave no usable handle as well as a window without a TOrvClient. Both end
    // in the status bar message, while a library that fails to load brings up a dialog.
    auto* client = bridgeWidget ? bridgeWidget->findChild<TOrvClient*>() : nullptr;
    if (!client) {
        statusBar()->showMessage(QStringLiteral("插件未返回可用的窗口"));
        return false;
    }
    // The array order matters: index 0 is the use type, 1 the caption and 2 the form style.
    client->fireCalled(QString(),
                       platform::varArrayOf({m_params.useType, m_params.caption, m_params.formStyle}));
    return true;
}

void HostMainWindow::addWindow(platform::WindowHandle window)
{
    // A handle registered twice is listed once, but the menu is rebuilt either way and so picks up
    // a changed title.
    if (!m_windows.contains(window))
        m_windows.append(window);
    rebuildWindowMenu();
}

void HostMainWindow::removeWindow(platform::WindowHandle window)
{
    m_windows.removeAll(window);
    rebuildWindowMenu();
}

void HostMainWindow::rebuildWindowMenu()
{
    m_windowMenu->clear();
    for (platform::WindowHandle handle : std::as_const(m_windows)) {
        QWidget* w = platform::widgetOf(handle);
        // A handle whose widget is gone gets no entry but stays in the list until removeWindow()
        // is called for it.
        if (!w)
            continue;
        QAction* item = m_windowMenu->addAction(w->windowTitle());
        connect(item, &QAction::triggered, this, [handle] {
            if (QWidget* target = platform::widgetOf(handle)) {
                // Inside the MDI area the parent is the subwindow frame, and that is what has to
                // be shown and raised; a window standing alone is raised itself.
                QWidget* frame = qobject_cast<QMdiSubWindow*>(target->parentWidget());
                (frame ? frame : target)->show();
                (frame ? frame : target)->raise();
                target->activateWindow();
            }
        });
    }
    if (m_windowMenu->isEmpty())
        m_windowMenu->addAction(QStringLiteral("（无）"))->setEnabled(false);
}

} // namespace host
