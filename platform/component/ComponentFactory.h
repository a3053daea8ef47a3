#pragma once

// Creating components by ProgID: in-process class factories first, then the registry, whose
// library is loaded once and kept loaded for the life of the process (objects it made may
// still be alive when their creator forgets them).

#include "platform/component/ComponentExport.h"
#include "platform/component/ComponentRegistry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// A new instance of the class, owned by the caller; nullptr with the reason in *error.
PLATFORM_COMPONENT_EXPORT std::unique_ptr<QObject> CreateObject(const QString& progId,
                                                                QString* error = nullptr);
PLATFORM_COMPONENT_EXPORT std::unique_ptr<QObject>
CreateObject(const QString& progId, const ComponentRegistry& registry, QString* error = nullptr);

// Loads the library and calls its self-registration entry point for the registry's folder.
PLATFORM_COMPONENT_EXPORT bool registerServer(const QString& libraryPath, QString* error = nullptr,
                                              const ComponentRegistry& registry = ComponentRegistry());
PLATFORM_COMPONENT_EXPORT bool unregisterServer(const QString& libraryPath, QString* error = nullptr,
                                                const ComponentRegistry& registry = ComponentRegistry());

// A class served by the running program itself; it wins over the registry. Revoke before the
// factory's code goes away.
PLATFORM_COMPONENT_EXPORT void registerClassFactory(const QString& progId, std::function<QObject*()> factory);
PLATFORM_COMPONENT_EXPORT void revokeClassFactory(const QString& progId);

// The library file an object was created from by CreateObject; empty for other objects.
PLATFORM_COMPONENT_EXPORT QString componentLibraryPath(const QObject* object);

// One public class of a component library: its ProgID, whether a host may create it, and its
// interface (operations and events); type is null when the library gives none.
struct PublicClass
{
    QString progId;
    bool creatable = false;
    const QMetaObject* type = nullptr;
};

// The public classes a component library lists (its type library), in its order; empty with the
// reason in *error when it cannot be loaded or lists none.
PLATFORM_COMPONENT_EXPORT QList<PublicClass> publicClasses(const QString& libraryPath,
                                                           QString* error = nullptr);

} // namespace platform
