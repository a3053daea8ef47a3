#include "tests/monvista_cti/entry/CtiTestHost.h"

#include "monvista_cti/module1/Module1.h"

#include <gtest/gtest.h>

CtiTestHost::CtiTestHost()
{
    host::CtiHostSettings settings;
    settings.userName = QStringLiteral("1000");
    settings.userKey = QStringLiteral("KEY1000");
    settings.logFolder = m_dir.path();
    settings.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("cc.db"));
    m_interface = std::make_unique<host::CtiHostInterface>(settings);
    QString error;
    EXPECT_TRUE(m_interface->start(&error)) << error.toStdString();
    exec(QStringLiteral(
        "CREATE TABLE SYSC_PARAMETER (PARAMETER_ID VARCHAR(20), PARAMETERVALUE VARCHAR(200))"));
    exec(QStringLiteral(
        "CREATE TABLE Staff (Staff_ID VARCHAR(20), Agent_ID VARCHAR(20), StaffName VARCHAR(50), "
        "EXTENSION VARCHAR(20), WORKSTATUS VARCHAR(10))"));
}

CtiTestHost::~CtiTestHost() = default;

void CtiTestHost::exec(const QString& sql, const QVariantList& params)
{
    auto rs = m_interface->HostDatabase()->GetConnection()->Execute(sql, params);
    EXPECT_FALSE(rs->Failed()) << sql.toStdString() << ": " << rs->Error().toStdString();
}

void CtiTestHost::setParameter(const QString& id, const QString& value)
{
    // The table has no key, so the old row is deleted first to keep one row per parameter.
    removeParameter(id);
    exec(QStringLiteral("INSERT INTO SYSC_PARAMETER VALUES (?, ?)"), {id, value});
}

void CtiTestHost::removeParameter(const QString& id)
{
    exec(QStringLiteral("DELETE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"), {id});
}

void CtiTestHost::addStaff(const QString& agentId, const QString& extension, const QString& name,
                           const QString& workStatus)
{
    // The columns put the name before the extension, unlike the parameters. Agent 1001 gets
    // Staff_ID S1001.
    exec(QStringLiteral("INSERT INTO Staff VALUES (?, ?, ?, ?, ?)"),
         {QString(QStringLiteral("S") + agentId), agentId, name, extension, workStatus});
}

void CtiTestHost::dropTable(const QString& table)
{
    exec(QStringLiteral("DROP TABLE ") + table);
}

std::shared_ptr<MonvistaCtiContext> CtiTestHost::makeContext()
{
    auto context = std::make_shared<MonvistaCtiContext>();
    context->bindHost(m_interface.get());
    context->setAppTitle(Module1::LoadResString(101));
    return context;
}
