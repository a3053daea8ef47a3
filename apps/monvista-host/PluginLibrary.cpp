#include "apps/monvista-host/PluginLibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace host {

PluginLibrary::PluginLibrary(QString path) : m_path(std::move(path))
{
}

PluginLibrary::~PluginLibrary()
{
    // The plug-in's windows are gone by now; unloading runs its detach hook.
    if (m_handle)
        dlclose(m_handle);
}

bool PluginLibrary::load()
{
    if (m_show)
        return true;
    m_handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = QStringLiteral("无法加载插件 %1：%2").arg(m_path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    m_show = reinterpret_cast<ShowMonvistaFn>(dlsym(m_handle, "ShowMonvista"));
    if (!m_show) {
        m_error = QStringLiteral("插件 %1 中没有 ShowMonvista").arg(m_path);
        dlclose(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

platform::WindowHandle PluginLibrary::showMonvista(platform::WindowHandle application)
{
    return m_show ? m_show(application) : 0;
}

} // namespace host
