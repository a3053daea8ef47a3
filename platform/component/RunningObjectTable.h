#pragma once

// The running-object table: live instances that other code in the process may attach to by
// ProgID (GetObject), without starting a new one.

#include "platform/component/ComponentExport.h"

#include <QObject>
#include <QString>

namespace platform {

// Makes the object findable under the ProgID; the latest registration of a ProgID wins. Returns
// a cookie for revokeRunningObject (0 when refused: null object or invalid ProgID). An object
// that is destroyed leaves the table by itself.
PLATFORM_COMPONENT_EXPORT int registerRunningObject(const QString& progId, QObject* object);
PLATFORM_COMPONENT_EXPORT bool revokeRunningObject(int cookie);

// The running instance, not owned by the caller; nullptr with the reason in *error.
PLATFORM_COMPONENT_EXPORT QObject* GetObject(const QString& progId, QString* error = nullptr);

} // namespace platform
