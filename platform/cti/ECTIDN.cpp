/*
 * Turns operations on one registered DN into requests on a shared connection and passes on the
 * events meant for that DN. Each operation builds its argument object and ends in call(), which
 * adds the owner and waits for the verdict; onDn and onAgent serve the operations whose arguments
 * have the same shape. Arguments are not checked here, so accepting or refusing them is left to
 * the server.
 */
#include "platform/cti/ECTIDN.h"

#include "platform/cti/CtiConnection.h"

#include <QJsonValue>

namespace platform {

ECTIDN::ECTIDN(std::shared_ptr<CtiConnection> connection, const QString& dn)
    : m_connection(std::move(connection)), m_dn(dn)
{
    // Each DN object on the connection receives all of its events and filters them for itself.
    connect(m_connection.get(), &CtiConnection::eventArrived, this, &ECTIDN::filterEvent);
}

// Sends nothing to the server. Releasing the shared pointer aborts the socket if this was the last
// owner.
ECTIDN::~ECTIDN() = default;

// Takes args by value so that the owner can be added to a copy; insert would replace an "owner"
// already there.
bool ECTIDN::call(const QString& op, QJsonObject args)
{
    args.insert(QStringLiteral("owner"), m_dn);
    return m_connection->requestAccepted(op, args);
}

bool ECTIDN::onDn(const QString& op, const QString& dn)
{
    // The target travels apart from the owner: Listen("8002") on the object for 8001 sends dn 8002
    // and owner 8001.
    return call(op, {{QStringLiteral("dn"), dn}});
}

bool ECTIDN::onAgent(const QString& op, const QString& dn, const QString& agentId)
{
    return call(op, {{QStringLiteral("dn"), dn}, {QStringLiteral("agentId"), agentId}});
}

void ECTIDN::filterEvent(const QJsonObject& event)
{
    // A dn sent as a JSON number reads as an empty string here, so 8001 without quotes does not
    // match the DN "8001".
    if (event.value(QStringLiteral("dn")).toString() == m_dn)
        Q_EMIT OnEvent(event);
}

bool ECTIDN::RegisterAgent(const QString& agentId, const QString& agentPassword, const QString& agentGroup)
{
    return call(QStringLiteral("RegisterAgent"), {{QStringLiteral("agentId"), agentId},
                                                  {QStringLiteral("password"), agentPassword},
                                                  {QStringLiteral("group"), agentGroup}});
}

bool ECTIDN::AgentLogout(bool flag)
{
    return call(QStringLiteral("AgentLogout"), {{QStringLiteral("flag"), flag}});
}

bool ECTIDN::AgentLogin(int mode, bool flag)
{
    return call(QStringLiteral("AgentLogin"),
                {{QStringLiteral("mode"), mode}, {QStringLiteral("flag"), flag}});
}

bool ECTIDN::PostLoginStateA(int state, bool flag)
{
    // The state goes out as given; the protocol lists 2 for this operation and 3 for
    // PostLoginStateB.
    return call(QStringLiteral("PostLoginStateA"),
                {{QStringLiteral("state"), state}, {QStringLiteral("flag"), flag}});
}

bool ECTIDN::PostLoginStateB(int state, bool flag)
{
    return call(QStringLiteral("PostLoginStateB"),
                {{QStringLiteral("state"), state}, {QStringLiteral("flag"), flag}});
}

// An invalid callData is sent as JSON null, so the field is present in the request even when the
// caller has no data.
bool ECTIDN::MakeCall(const QString& destinationDn, const QVariant& callData, const QString& option,
                      bool flag)
{
    return call(
        QStringLiteral("MakeCall"),
        {{QStringLiteral("destination"), destinationDn},
         {QStringLiteral("callData"), callData.isValid() ? QJsonValue::fromVariant(callData) : QJsonValue()},
         {QStringLiteral("option"), option},
         {QStringLiteral("flag"), flag}});
}

bool ECTIDN::DisconnectAgent(const QString& dn)
{
    return onDn(QStringLiteral("DisconnectAgent"), dn);
}

bool ECTIDN::HangUp()
{
    // The argument list is empty, but call() still adds the owner, which is how the server learns
    // which DN is meant.
    return call(QStringLiteral("HangUp"), {});
}

bool ECTIDN::ForceDisconnectAgentByDN(const QString& dn)
{
    return onDn(QStringLiteral("ForceDisconnectAgentByDN"), dn);
}

bool ECTIDN::Listen(const QString& dn)
{
    return onDn(QStringLiteral("Listen"), dn);
}

bool ECTIDN::Insert(const QString& dn)
{
    return onDn(QStringLiteral("Insert"), dn);
}

bool ECTIDN::ForceAgentNotReady(const QString& dn, const QString& agentId)
{
    // The DN and the agent id are sent side by side, without a check here that they belong
    // together.
    return onAgent(QStringLiteral("ForceAgentNotReady"), dn, agentId);
}

bool ECTIDN::ForceAgentReady(const QString& dn, const QString& agentId)
{
    return onAgent(QStringLiteral("ForceAgentReady"), dn, agentId);
}

bool ECTIDN::ForceAgentLogout(const QString& dn, const QString& agentId)
{
    return onAgent(QStringLiteral("ForceAgentLogout"), dn, agentId);
}

bool ECTIDN::TakeOverAgent(const QString& dn, const QString& agentId)
{
    return onAgent(QStringLiteral("TakeOverAgent"), dn, agentId);
}

} // namespace platform
