#pragma once

// The wire protocol between the CTI client (ECTIApp, ECTIDN) and a CTI server.
//
// Transport: one TCP connection per ECTIApp. Each message is one compact JSON object encoded in
// UTF-8 and ended by a single '\n'. A line longer than kMaxLineBytes ends the connection.
// A server may end a connection sooner: its requests are small.
//
// Request (client to server), answered by exactly one reply with the same id:
//     {"id":7,"op":"Listen","args":{"owner":"8001","dn":"8002"}}
// Reply (server to client):
//     {"id":7,"result":1}                      result > 0: accepted; result <= 0: refused
//     {"id":7,"result":1,"dn":"8001"}          any further fields are the operation's own
//     {"id":7,"error":"no such agent"}         the request failed; the client raises CtiError
// Event (server to client, unsolicited, at any time between replies):
//     {"event":"AgentStateChanged","dn":"8001", ...}
//   An event naming "dn" goes to the ECTIDN registered for that DN; one without goes to ECTIApp.
//   Events are delivered from the event loop, never during a request.
//
// Operations and their args (every DN operation also carries "owner", the DN it was registered as):
//   OpenCTIServer    {"user","password","app","pbxType"}     first request on a new connection
//   CloseCTIServer   {}                                       the server may close the connection
//   RegisterDN       {"dn","dnType","mode"}                   result > 0: the DN object is granted
//   RegisterAgent    {"owner","agentId","password","group"}
//   AgentLogout      {"owner","flag"}
//   AgentLogin       {"owner","mode","flag"}                  mode 2 = manual-in
//   PostLoginStateA  {"owner","state","flag"}                 state 2
//   PostLoginStateB  {"owner","state","flag"}                 state 3
//   MakeCall         {"owner","destination","callData","option","flag"}   callData is null
//   DisconnectAgent, HangUp (no "dn"), ForceDisconnectAgentByDN, Listen, Insert   {"owner","dn"}
//   ForceAgentNotReady, ForceAgentReady, ForceAgentLogout, TakeOverAgent {"owner","dn","agentId"}
//
// Requests are synchronous: the calling thread waits for the reply (kDefaultTimeoutMs unless set).
// A server in the same process must therefore be served by another thread than the caller's.

#include <QString>

#include <stdexcept>

namespace platform {

namespace CtiProtocol {
constexpr int kDefaultTimeoutMs = 5000;
constexpr qsizetype kMaxLineBytes = 1024 * 1024;
constexpr int kManualIn = 2; // EAM_MANUALIN
} // namespace CtiProtocol

// A request that could not be carried out: no connection, no reply in time, or an error reply.
class CtiError final : public std::runtime_error
{
public:
    explicit CtiError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    QString description() const { return m_description; }

private:
    QString m_description;
};

} // namespace platform
