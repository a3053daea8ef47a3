#include "monvista_cti/module1/MonvistaCtiContext.h"

#include "host/ctihost/CtiConverter.h"
#include "host/ctihost/CtiHostInterface.h"
#include "host/ctihost/CtiLogger.h"
#include "platform/sql/AdoConnection.h"

void MonvistaCtiContext::bindHost(host::CtiHostInterface* hostInterface)
{
    m_hostInterface = hostInterface;
    host::CtiDatabase* database = hostInterface ? hostInterface->HostDatabase() : nullptr;
    m_connection = database ? database->GetConnection() : nullptr;
    m_converter = hostInterface ? hostInterface->HostConverter() : nullptr;
}

void MonvistaCtiContext::setHostInterface(host::CtiHostInterface* hostInterface)
{
    m_hostInterface = hostInterface;
}

host::CtiHostInterface* MonvistaCtiContext::hostInterface() const
{
    return m_hostInterface;
}

platform::AdoConnection* MonvistaCtiContext::connection() const
{
    return m_connection;
}

host::CtiConverter* MonvistaCtiContext::converter() const
{
    return m_converter;
}

void MonvistaCtiContext::dropHostObjects()
{
    m_connection = nullptr;
    m_hostInterface = nullptr;
    m_converter = nullptr;
}

QString MonvistaCtiContext::firstValue(const QString& sql, const QString& id) const
{
    if (!m_connection)
        return {};
    auto rs = m_connection->Execute(sql, {id}, platform::AdoRecordset::CursorType::Static);
    if (rs->Failed() || rs->Eof())
        return {};
    return toText(rs->Field(0));
}

QString MonvistaCtiContext::GetParameter(const QString& id) const
{
    return firstValue(QStringLiteral("SELECT  PARAMETERVALUE From SYSC_PARAMETER Where "
                                     "ltrim(rtrim(upper(PARAMETER_ID)))=?"),
                      id.trimmed().toUpper());
}

QString MonvistaCtiContext::exactParameter(const QString& id) const
{
    return firstValue(QStringLiteral("SELECT  PARAMETERVALUE From SYSC_PARAMETER Where PARAMETER_ID=?"), id);
}

QList<QHostAddress> MonvistaCtiContext::senderAllowList(const QString& id) const
{
    const QString text = GetParameter(id).trimmed();
    if (text.isEmpty())
        return {};
    QList<QHostAddress> senders;
    const QStringList entries = text.split(u',');
    for (const QString& entry : entries) {
        const QHostAddress address(entry.trimmed());
        if (!address.isNull())
            senders << address;
    }
    if (senders.isEmpty())
        senders << QHostAddress(QHostAddress::AnyIPv4);
    return senders;
}

QString MonvistaCtiContext::toText(const QVariant& value) const
{
    return m_converter ? m_converter->ToText(value) : QString();
}

qint32 MonvistaCtiContext::toLong(const QVariant& value) const
{
    return m_converter ? m_converter->ToLong(value) : 0;
}

host::CtiLogger* MonvistaCtiContext::hostLogger() const
{
    return m_hostInterface ? m_hostInterface->HostLogger() : nullptr;
}

void MonvistaCtiContext::writeLine(const QString& text) const
{
    if (host::CtiLogger* logger = hostLogger())
        logger->WriteLine(text);
}

void MonvistaCtiContext::writeMessage(const QString& text, int style) const
{
    if (host::CtiLogger* logger = hostLogger())
        logger->WriteMessage(text, style);
}
