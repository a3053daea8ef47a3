#include "apps/monvista-host/PluginLibrary.h"

namespace host {

PluginLibrary::PluginLibrary(QString path) : m_path(std::move(path)), m_library(m_path)
{
}

// The plug-in's windows are gone by the time the library is destroyed; unloading it lets the
// plug-in take its own application handle back.
PluginLibrary::~PluginLibrary() = default;

bool PluginLibrary::load()
{
    if (m_show)
        return true;
    if (!m_library.load(&m_error)) {
        m_error = QStringLiteral("无法加载插件 %1：%2").arg(m_path, m_error);
        return false;
    }
    m_show = reinterpret_cast<ShowMonvistaFn>(m_library.resolve("ShowMonvista"));
    if (!m_show) {
        m_error = QStringLiteral("插件 %1 中没有 ShowMonvista").arg(m_path);
        m_library.unload();
        return false;
    }
    return true;
}

platform::WindowHandle PluginLibrary::showMonvista(platform::WindowHandle application)
{
    return m_show ? m_show(application) : 0;
}

} // namespace host
