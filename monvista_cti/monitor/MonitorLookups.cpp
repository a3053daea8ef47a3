#include "monvista_cti/monitor/MonitorLookups.h"

#include "monvista_cti/module1/MonvistaCtiContext.h"
#include "platform/sql/AdoConnection.h"

namespace MonitorLookups {
namespace {

QString firstValue(const MonvistaCtiContext& context, const QString& sql, const QVariantList& params)
{
    platform::AdoConnection* connection = context.connection();
    if (!connection)
        return {};
    auto rs = connection->Execute(sql, params);
    if (rs->Failed() || rs->Eof())
        return {};
    QString value = context.toText(rs->Field(0));
    rs->Close();
    return value;
}

} // namespace

QString staffOfAgent(const MonvistaCtiContext& context, const QString& agentId)
{
    return firstValue(context,
                      QStringLiteral("SELECT staff_ID FROM Staff WHERE workstatus='ONLINE' AND agent_ID=?"),
                      {agentId});
}

QString pcOfAgent(const MonvistaCtiContext& context, const QString& agentId)
{
    return firstValue(context,
                      QStringLiteral("SELECT HostIP FROM Online_Login WHERE Agent_id=? AND Project_ID=?"),
                      {agentId, QStringLiteral("------")});
}

QString pcOfExtension(const MonvistaCtiContext& context, const QString& extension)
{
    return firstValue(context, QStringLiteral("SELECT IP FROM DN_IP_Relation WHERE DN=?"), {extension});
}

} // namespace MonitorLookups
