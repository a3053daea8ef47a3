#pragma once

// Symbols of the shared component layer, and the entry points a component library exports.

#include <QtGlobal>

#if defined(PLATFORM_COMPONENT_BUILD)
#define PLATFORM_COMPONENT_EXPORT Q_DECL_EXPORT
#else
#define PLATFORM_COMPONENT_EXPORT Q_DECL_IMPORT
#endif

class QObject;
namespace platform {
struct ComponentClass;
}

// Entry points a component library exports (resolved by name with QLibrary). Texts are UTF-8.
// Create: a new instance of the class, owned by the caller; nullptr when the library does not serve it.
// Register / Unregister: record or remove every creatable class of the library in the registry
// kept in the folder given; 0 on success, anything else on failure.
// Classes: the library's public classes (its type library), *count entries of its own table.
#define MONVISTA_COMPONENT_CREATE_SYMBOL "MonvistaComponentCreate"
#define MONVISTA_COMPONENT_REGISTER_SYMBOL "MonvistaComponentRegister"
#define MONVISTA_COMPONENT_UNREGISTER_SYMBOL "MonvistaComponentUnregister"
#define MONVISTA_COMPONENT_CLASSES_SYMBOL "MonvistaComponentClasses"

extern "C" {
using MonvistaComponentCreateFn = QObject* (*)(const char* progId);
using MonvistaComponentRegisterFn = int (*)(const char* registryFolder, const char* libraryPath);
using MonvistaComponentUnregisterFn = int (*)(const char* registryFolder);
using MonvistaComponentClassesFn = const platform::ComponentClass* (*)(int* count);
}
