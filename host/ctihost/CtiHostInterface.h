#pragma once

// The CTI host's interface object handed to an add-in's StartMe: who is signed in, and the
// host's loader, log service, conversion helper and database.

#include "host/ctihost/CtiConverter.h"
#include "host/ctihost/CtiDatabase.h"
#include "host/ctihost/CtiHostExport.h"
#include "host/ctihost/CtiLoader.h"
#include "host/ctihost/CtiLogger.h"

#include <QObject>

#include <memory>

namespace host {

struct CtiHostSettings
{
    QString userName;    // the signed-in supervisor's name
    QString userKey;     // the supervisor's key (work number)
    QString logFolder;   // the host's log folder
    QString databaseUrl; // see AdoConnection::Open
    // Set: the database is a shared centre's, reached through it (databaseUrl is not used).
    std::shared_ptr<platform::SqlExecutor> centreDatabase;
};

class HOST_CTIHOST_EXPORT CtiHostInterface final : public QObject
{
    Q_OBJECT
public:
    explicit CtiHostInterface(CtiHostSettings settings, QObject* parent = nullptr);

    // Opens the host log and the database; false with the reason (which never holds a password).
    bool start(QString* error = nullptr);

    // In the order the interface declares them.
    Q_INVOKABLE QString HostUserName() const { return m_settings.userName; }
    Q_INVOKABLE QString HostUserKey() const { return m_settings.userKey; }
    Q_INVOKABLE host::CtiLoader* HostLoader() const { return m_loader; }
    Q_INVOKABLE host::CtiLogger* HostLogger() const { return m_logger; }
    Q_INVOKABLE host::CtiConverter* HostConverter() const { return m_converter; }
    Q_INVOKABLE host::CtiDatabase* HostDatabase() const { return m_database; }

private:
    CtiHostSettings m_settings;
    CtiLoader* m_loader;
    CtiLogger* m_logger;
    CtiConverter* m_converter;
    CtiDatabase* m_database;
};

// Makes the host's creatable classes known to CreateObject ("CtiHost.LogService").
HOST_CTIHOST_EXPORT void registerCtiHostClasses();

} // namespace host
