#include "platform/component/ComponentLibrary.h"

#include "platform/component/ComponentRegistry.h"

#include <QFileInfo>
#include <QString>

namespace platform {

QObject* createFromTable(const ComponentClass* begin, const ComponentClass* end, const char* progId)
{
    const QString wanted = QString::fromUtf8(progId);
    for (auto it = begin; it != end; ++it) {
        if (it->create && wanted.compare(QString::fromUtf8(it->progId), Qt::CaseInsensitive) == 0)
            return it->create();
    }
    return nullptr;
}

int registerTable(const ComponentClass* begin, const ComponentClass* end, const char* registryFolder,
                  const char* libraryPath)
{
    const ComponentRegistry registry(QString::fromUtf8(registryFolder));
    const QString library = QFileInfo(QString::fromUtf8(libraryPath)).absoluteFilePath();
    int failures = 0;
    for (auto it = begin; it != end; ++it) {
        const QString progId = QString::fromUtf8(it->progId);
        if (it->create) {
            if (!registry.registerClass(progId, library))
                ++failures;
        } else if (registry.libraryOf(progId) == library && !registry.unregisterClass(progId)) {
            ++failures; // an older build of this library registered it as creatable
        }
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
