/*
 * Opens the connection shared with add-ins and passes on its error text; the connection is deleted
 * with its parent.
 */
#include "host/ctihost/CtiDatabase.h"

namespace host {

CtiDatabase::CtiDatabase(QObject* parent) : QObject(parent), m_connection(new platform::AdoConnection(this))
{
}

bool CtiDatabase::open(const QString& url, QString* error)
{
    const bool ok = m_connection->Open(url);
    if (!ok && error)
        *error = m_connection->LastError();
    return ok;
}

} // namespace host
