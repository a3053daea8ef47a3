/*
 * Does the work behind a component library's exported functions: finds a ProgID in the class table
 * and builds the object, or walks the table to add or remove its rows in the registry.
 */
#include "platform/component/ComponentLibrary.h"

#include "platform/component/ComponentRegistry.h"

#include <QString>

namespace platform {

QObject* createFromTable(const ComponentClass* begin, const ComponentClass* end, const char* progId)
{
    const QString wanted = QString::fromUtf8(progId);
    for (auto it = begin; it != end; ++it) {
        // The first matching row wins.
        if (wanted.compare(QString::fromUtf8(it->progId), Qt::CaseInsensitive) == 0)
            return it->create();
    }
    return nullptr;
}

int registerTable(const ComponentClass* begin, const ComponentClass* end, const char* registryFolder,
                  const char* libraryPath)
{
    const ComponentRegistry registry(QString::fromUtf8(registryFolder));
    int failures = 0;
    for (auto it = begin; it != end; ++it) {
        // A failure does not stop the loop: if one of three classes is refused, the other two stay
        // registered and the result is 1.
        if (!registry.registerClass(QString::fromUtf8(it->progId), QString::fromUtf8(libraryPath)))
            ++failures;
    }
    return failures;
}

int unregisterTable(const ComponentClass* begin, const ComponentClass* end, const char* registryFolder)
{
    const ComponentRegistry registry(QString::fromUtf8(registryFolder));
    int failures = 0;
    for (auto it = begin; it != end; ++it) {
        // A class that was not registered counts as removed, so unregistering twice still returns
        // 0.
        if (!registry.unregisterClass(QString::fromUtf8(it->progId)))
            ++failures;
    }
    return failures;
}

} // namespace platform
