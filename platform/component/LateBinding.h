#pragma once

// Calls and events by name on components, through the Qt meta-object system: a component's
// operations are Q_INVOKABLE methods (or public slots), its events are signals.

#include "platform/component/ComponentExport.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace platform {

struct CallResult
{
    bool ok = false;
    QVariant value;    // the return value; invalid for void methods
    QVariantList args; // the arguments after the call: by-reference parameters carry the callee's writes
    QString error;
};

// Calls the public invokable method of that name (compared without regard to case) that takes
// exactly args.size() arguments, converting each argument to the parameter's type. A QVariant
// parameter takes the argument as it is; a QObject-derived pointer takes an object of that class.
PLATFORM_COMPONENT_EXPORT CallResult callByName(QObject* target, const QString& name,
                                                const QVariantList& args = {});

// Connects a handler to the signal of that name. The handler gets the signal's arguments as
// variants; what it writes into those of non-const reference parameters goes back to the
// emitter. The connection ends with the source, with the context or by QObject::disconnect.
using EventHandler = std::function<void(QVariantList& args)>;
PLATFORM_COMPONENT_EXPORT QMetaObject::Connection connectEvent(QObject* source, const QString& eventName,
                                                               QObject* context, EventHandler handler,
                                                               QString* error = nullptr);

} // namespace platform
