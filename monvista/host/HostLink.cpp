/*
 * Keeps one application window handle in file-scope state with a one-deep backup, so that adopting
 * the host's handle can be undone. The widget and MDI lookups resolve the current handle at each
 * call and so follow an adoption or a restore at once.
 */
#include "monvista/host/HostLink.h"

#include <QMdiArea>
#include <QWidget>

namespace host {
namespace {

platform::WindowHandle g_applicationHandle = 0;
platform::WindowHandle g_savedHandle = 0;
bool g_saved = false;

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
    // The handle may name the MDI area itself, which findChild would miss because it searches
    // descendants only.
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

} // namespace host
