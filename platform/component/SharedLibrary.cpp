#include "platform/component/SharedLibrary.h"

namespace platform {

SharedLibrary::SharedLibrary(const QString& path) : m_library(path)
{
    // Every symbol at once, so that a library that cannot link fails here and not at a first call.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

SharedLibrary::~SharedLibrary()
{
    unload();
}

bool SharedLibrary::load(QString* error)
{
    if (m_library.isLoaded() || m_library.load())
        return true;
    if (error)
        *error = m_library.errorString();
    return false;
}

QFunctionPointer SharedLibrary::resolve(const char* symbol)
{
    return m_library.isLoaded() ? m_library.resolve(symbol) : nullptr;
}

void SharedLibrary::unload()
{
    if (m_library.isLoaded())
        m_library.unload();
}

} // namespace platform
