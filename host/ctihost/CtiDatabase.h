#pragma once

// The host's database object: one open connection shared with the add-ins.

#include "host/ctihost/CtiHostExport.h"
#include "platform/sql/AdoConnection.h"

#include <QObject>

namespace host {

class HOST_CTIHOST_EXPORT CtiDatabase final : public QObject
{
    Q_OBJECT
public:
    explicit CtiDatabase(QObject* parent = nullptr);

    bool open(const QString& url, QString* error = nullptr);
    // The connection (open when open() succeeded); owned by this object.
    Q_INVOKABLE platform::AdoConnection* GetConnection() const { return m_connection; }

private:
    platform::AdoConnection* m_connection;
};

} // namespace host
