#pragma once

// What a component library writes to become loadable by ProgID:
//
//   static const platform::ComponentClass kClasses[] = {
//       {"Monvista.cInClass", [] () -> QObject* { return new cInClass; }, &cInClass::staticMetaObject},
//       {"Monvista.cMonitorClass", nullptr, &cMonitorClass::staticMetaObject},
//   };
//   MONVISTA_COMPONENT_LIBRARY(kClasses)
//
// Every class of the table is public: its interface and events are listed by the library. Only a
// class with a create function is creatable, and only those are registered by ProgID; the others
// are made by the library's own objects and handed out by them.

#include "platform/component/ComponentExport.h"

#include <QObject>

#include <iterator>

namespace platform {

struct ComponentClass
{
    const char* progId;
    QObject* (*create)();              // null: public, not creatable
    const QMetaObject* type = nullptr; // operations (invokable methods) and events (signals)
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
    }                                                                                                        \
    extern "C" Q_DECL_EXPORT const platform::ComponentClass* MonvistaComponentClasses(int* count)            \
    {                                                                                                        \
        *count = int(std::size(table));                                                                      \
        return std::begin(table);                                                                            \
    }
