/*
 * Builds the object an add-in receives and brings up its database, either through a shared
 * centre's executor or from a URL. The outcome goes to the host log, which the constructor has
 * already opened.
 */
#include "host/ctihost/CtiHostInterface.h"

#include "platform/component/ComponentFactory.h"

namespace host {

// m_settings is declared first, so the logger can read the folder from it after the move.
CtiHostInterface::CtiHostInterface(CtiHostSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_loader(new CtiLoader(this)),
      m_logger(new CtiLogger(m_settings.logFolder, QStringLiteral("CtiHost"), this)),
      m_converter(new CtiConverter(this)), m_database(new CtiDatabase(this))
{
    if (!m_settings.logFolder.isEmpty())
        CtiLogger::setDefaultFolder(m_settings.logFolder);
}

bool CtiHostInterface::start(QString* error)
{
    QString reason;
    if (m_settings.centreDatabase) {
        m_database->GetConnection()->OpenWith(m_settings.centreDatabase);
        m_logger->WriteLine(QStringLiteral("Database: the shared centre's"));
        return true;
    }
    // The reason is logged even when the caller passes no error pointer.
    if (!m_database->open(m_settings.databaseUrl, &reason)) {
        m_logger->WriteLine(QStringLiteral("Database: ") + reason);
        if (error)
            *error = reason;
        return false;
    }
    m_logger->WriteLine(QStringLiteral("Database: ") +
                        platform::AdoConnection::redactedUrl(m_settings.databaseUrl));
    return true;
}

void registerCtiHostClasses()
{
    platform::registerClassFactory(QStringLiteral("CtiHost.LogService"), [] { return new CtiLogger; });
}

} // namespace host
