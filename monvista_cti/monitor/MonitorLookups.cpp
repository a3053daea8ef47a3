#include "monvista_cti/monitor/MonitorLookups.h"

#include "monvista_cti/module1/Module1.h"
#include "platform/sql/AdoConnection.h"

namespace MonitorLookups {
namespace {

QString firstValue(const QString& sql, const QVariantList& params)
{
    platform::AdoConnection* connection = Module1::globals().Connection;
    if (!connection)
        return {};
    auto rs = connection->Execute(sql, params);
    if (rs->Failed() || rs->Eof())
        return {};
    QString value = Module1::toText(rs->Field(0));
    rs->Close();
    return value;
}

} // namespace

QString staffOfAgent(const QString& agentId)
{
    return firstValue(QStringLiteral("SELECT staff_ID FROM Staff WHERE workstatus='ONLINE' AND agent_ID=?"),
                      {agentId});
}

QString pcOfAgent(const QString& agentId)
{
    return firstValue(QStringLiteral("SELECT HostIP FROM Online_Login WHERE Agent_id=? AND Project_ID=?"),
                      {agentId, QStringLiteral("------")});
}

QString pcOfExtension(const QString& extension)
{
    return firstValue(QStringLiteral("SELECT IP FROM DN_IP_Relation WHERE DN=?"), {extension});
}

} // namespace MonitorLookups
