#pragma once

// The call-centre database lookups of the monitor's handlers. Values from events are bound as
// statement parameters. Each gives the first column of the first row as text, or the empty text
// when there is no row or the lookup fails.

#include <QString>

class MonvistaCtiContext;

namespace MonitorLookups {

// Staff.staff_ID of the online staff member with that agent ID.
QString staffOfAgent(const MonvistaCtiContext& context, const QString& agentId);
// Online_Login.HostIP of the agent's login without a project ("------").
QString pcOfAgent(const MonvistaCtiContext& context, const QString& agentId);
// DN_IP_Relation.IP of the extension.
QString pcOfExtension(const MonvistaCtiContext& context, const QString& extension);

} // namespace MonitorLookups
