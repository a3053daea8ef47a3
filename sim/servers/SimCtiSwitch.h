#pragma once

#include "sim/trust/CtiTokens.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace sim {

class CallCentreModel;

// What the CTI server does with each request of the line protocol (platform/cti/CtiProtocol.h):
// supervisor extensions registered by the clients, their agent log-ins and their lines, and the
// operations on the simulated agents. A request the model cannot carry out is refused
// ({"result":0,"reason":...}); a malformed one, or one out of order, gets {"error":...}.
// Thread-safe: the server thread calls it while the model is stepped elsewhere.
class SimCtiSwitch final
{
public:
    // Runs f on the model under the model's own lock.
    using ModelAccess = std::function<void(const std::function<void(CallCentreModel&)>& f)>;

    // The state of one client connection.
    struct Session
    {
        bool signedIn = false;
        QSet<QString> dns; // extensions this connection registered
        // Signed in with a desk's token (null: with the master account): only what it allows.
        std::shared_ptr<const CtiDesk> desk;
    };

    // With a user name set, OpenCTIServer must carry that user and password.
    SimCtiSwitch(ModelAccess access, QString user = {}, QString password = {});

    // A shared centre's desks sign in with their tokens instead of the master account.
    void setDeskTokens(std::shared_ptr<const CtiTokens> tokens);

    QJsonObject handle(Session& session, const QJsonObject& request);
    // An event for the client that owns an extension, produced by the last handle() call.
    QList<QJsonObject> takeEvents();

    // What a supervisor extension is doing, for tests and tools: "free", "listening", "inserted",
    // "holding", "internal", "outside".
    QString lineOf(const QString& dn);
    QString agentLoggedInAt(const QString& dn);

private:
    enum class Line
    {
        Free,
        Listening,
        Inserted,
        Holding,  // a call taken over from an agent
        Internal, // ringing or talking to an agent
        Outside,  // a call to a number outside the centre
    };
    struct DnState
    {
        Line line = Line::Free;
        int agent = -1;
        QString serial; // the agent's call the line joined
        QString agentId;
        bool agentRegistered = false;
        bool agentLoggedIn = false;
        int loginState = 0;
    };
    struct Target
    {
        int index = -1;
        quint16 workNo = 0;
    };

    QJsonObject dispatch(Session& session, const QString& op, const QJsonObject& args);
    QJsonObject onDnRequest(const Session& session, DnState& dn, const QString& owner, const QString& op,
                            const QJsonObject& args);
    QJsonObject agentLogin(const Session& session, DnState& dn, const QString& op, const QJsonObject& args);
    QJsonObject lineOperation(const Session& session, DnState& dn, const QString& owner, const QString& op,
                              const QString& target);
    QJsonObject agentOperation(const Session& session, const QString& op, const QString& dnText,
                               const QString& agentId);
    QJsonObject hangUp(DnState& dn, const QString& owner);
    bool resolve(CallCentreModel& m, const QString& dn, const QString& agentId, Target& target,
                 QString& reason) const;
    static int agentByWorkNo(const CallCentreModel& m, const QString& agentId);
    void indexExtensions(const CallCentreModel& m);
    void refreshLine(CallCentreModel& m, DnState& dn) const;
    void lineChanged(const QString& owner, const DnState& dn);
    static QString lineName(Line line);

    ModelAccess m_access;
    QString m_user;
    QString m_password;
    std::shared_ptr<const CtiTokens> m_tokens;
    std::mutex m_mutex;
    QHash<QString, DnState> m_dns;
    QHash<QString, int> m_byExtension; // filled on first use
    QList<QJsonObject> m_events;
};

} // namespace sim
