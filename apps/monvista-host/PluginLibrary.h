#pragma once
// The plug-in library, loaded once from beside the host executable and kept loaded.

#include "platform/component/SharedLibrary.h"
#include "platform/widgets/WindowHandle.h"

#include <QString>

namespace host {

class PluginLibrary final
{
public:
    explicit PluginLibrary(QString path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool load();
    QString errorText() const { return m_error; }
    // 0 when the library is not loaded or ShowMonvista fails.
    platform::WindowHandle showMonvista(platform::WindowHandle application);

private:
    using ShowMonvistaFn = platform::WindowHandle (*)(platform::WindowHandle);

    QString m_path;
    QString m_error;
    platform::SharedLibrary m_library;
    ShowMonvistaFn m_show = nullptr;
};

} // namespace host
