/*
 * Lets a library describe its classes in one static table and get its three exported functions
 * from a macro. Those functions only pass the bounds of the table to the shared helpers declared
 * here, which look up, register or unregister its rows.
 */
#pragma once

// What a component library writes to become loadable by ProgID:
//
//   static const platform::ComponentClass kClasses[] = {
//       {"Monvista.cInClass", [] () -> QObject* { return new cInClass; }},
//   };
//   MONVISTA_COMPONENT_LIBRARY(kClasses)

#include "platform/component/ComponentExport.h"

#include <QObject>

#include <iterator>

namespace platform {

// One row of the table. It holds bare pointers and owns nothing, so the text must live as long as
// the table; a string literal does.
struct ComponentClass
{
    const char* progId;
    // A plain function pointer, so a lambda used here cannot capture anything. The object it
    // returns passes to the caller of the create function.
    QObject* (*create)();
};

// Returns nullptr when no row matches.
PLATFORM_COMPONENT_EXPORT QObject* createFromTable(const ComponentClass* begin, const ComponentClass* end,
                                                   const char* progId);
// Like unregisterTable(), returns the number of rows that failed, so 0 means success.
PLATFORM_COMPONENT_EXPORT int registerTable(const ComponentClass* begin, const ComponentClass* end,
                                            const char* registryFolder, const char* libraryPath);
PLATFORM_COMPONENT_EXPORT int unregisterTable(const ComponentClass* begin, const ComponentClass* end,
                                              const char* registryFolder);

} // namespace platform

// Use it once per library, outside any namespace, with a real array: std::begin and std::end
// cannot find the size behind a pointer. The function names must equal the symbol strings in
// ComponentExport.h, because the host resolves them by name, and extern "C" keeps them unmangled.
#define MONVISTA_COMPONENT_LIBRARY(table)                                                                    \
    extern "C" Q_DECL_EXPORT QObject* MonvistaComponentCreate(const char* progId)                            \
    {                                                                                                        \
        return platform::createFromTable(std::begin(table), std::end(table), progId);                        \
    }                                                                                                        \
    extern "C" Q_DECL_EXPORT int MonvistaComponentRegister(const char* registryFolder,                       \
                                                           const char* libraryPath)                          \
    {                                                                                                        \
        return platform::registerTable(std::begin(table), std::end(table), registryFolder, libraryPath);     \
    }                                                                                                        \
    extern "C" Q_DECL_EXPORT int MonvistaComponentUnregister(const char* registryFolder)                     \
    {                                                                                                        \
        return platform::unregisterTable(std::begin(table), std::end(table), registryFolder);                \
    }
