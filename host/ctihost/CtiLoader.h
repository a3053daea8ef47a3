#pragma once

// The host's loader of add-ins. An add-in hands its start name back with "ReleaseDll" when
// its window goes; the host lets go of that add-in afterwards, never inside the call.

#include "host/ctihost/CtiHostExport.h"

#include <QObject>
#include <QStringList>

namespace host {

class HOST_CTIHOST_EXPORT CtiLoader final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The start name comes by reference, as add-ins pass it; it is left as it is. Returns 1.
    Q_INVOKABLE int ReleaseDll(QString& startName);

    QStringList releasedNames() const { return m_released; }

Q_SIGNALS:
    // Connect queued (or defer the work) when the handler unloads the add-in.
    void releaseRequested(const QString& startName);

private:
    QStringList m_released;
};

} // namespace host
