#include "apps/monvista-cti-host/CtiAddin.h"

#include "host/ctihost/CtiHostInterface.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/widgets/WindowHandle.h"

#include <QWidget>

namespace host {

CtiAddin::CtiAddin(QString libraryPath, QString progId, QString startName)
    : m_libraryPath(std::move(libraryPath)), m_progId(std::move(progId)), m_startName(std::move(startName))
{
}

CtiAddin::~CtiAddin()
{
    close();
}

bool CtiAddin::create(QString* error)
{
    // Without a library the class is served by the program itself.
    if (!m_libraryPath.isEmpty() && !platform::registerServer(m_libraryPath, error))
        return false;
    m_object = platform::CreateObject(m_progId, error);
    return m_object != nullptr;
}

bool CtiAddin::start(CtiHostInterface& hostInterface, QString* error)
{
    const auto result =
        platform::callByName(m_object.get(), QStringLiteral("StartMe"),
                             {m_startName, QVariant::fromValue<QObject*>(&hostInterface), QVariant()});
    // If the call itself failed, its own error text is used; if StartMe ran but returned non-zero,
    // the add-in is asked for LastError.
    if (!result.ok || result.value.toInt() != 0) {
        if (error) {
            *error = result.ok
                         ? platform::callByName(m_object.get(), QStringLiteral("LastError")).value.toString()
                         : result.error;
        }
        return false;
    }
    return true;
}

QWidget* CtiAddin::window()
{
    // Once closed, asking for the window would load a new one.
    if (!m_window && !m_closed) {
        const auto result = platform::callByName(m_object.get(), QStringLiteral("GetFormHwnd"));
        if (result.ok)
            m_window = platform::widgetOf(result.value.value<platform::WindowHandle>());
    }
    return m_window;
}

void CtiAddin::close()
{
    if (m_closed || !m_object)
        return;
    // Set before the calls below, so that the destructor's close() after an explicit one does not
    // send CloseMe twice.
    m_closed = true;
    // The window unloads first (it hands its start name back to the loader), then the add-in
    // lets go of the host's objects.
    if (m_window)
        m_window->close();
    platform::callByName(m_object.get(), QStringLiteral("CloseMe"));
}

} // namespace host
