#pragma once
// A library loaded by path and unloaded with its owner, for a host that loads a product by file
// rather than by ProgID. Through QLibrary, so that nothing above platform/ needs the system's
// loader. Symbols resolve when it loads, and stay the library's own.

#include "platform/component/ComponentExport.h"

#include <QLibrary>
#include <QString>

namespace platform {

class PLATFORM_COMPONENT_EXPORT SharedLibrary final
{
public:
    explicit SharedLibrary(const QString& path);
    // Unloads the library: its static objects are destroyed now, not at the end of the process.
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool load(QString* error);
    bool isLoaded() const { return m_library.isLoaded(); }
    // Null when the library is not loaded or does not export the name.
    QFunctionPointer resolve(const char* symbol);
    void unload();

private:
    QLibrary m_library;
};

} // namespace platform
