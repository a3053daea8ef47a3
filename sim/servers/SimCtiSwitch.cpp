/*
 * Carries out the CTI requests of signed-in clients: it registers extensions, tracks what each
 * one's line is doing and applies calls and supervisor actions to the call centre model. handle()
 * takes m_mutex and dispatch() checks sign-in and then the owning extension before onDnRequest()
 * picks the handler. A Session belongs to one connection, while m_dns, m_events and the extension
 * index are shared by all of them under m_mutex. The model is touched inside m_access callbacks,
 * entered with m_mutex already held, and the code relies on a callback having finished when
 * m_access returns. Line changes queue up until takeEvents() fetches them.
 */
#include "sim/servers/SimCtiSwitch.h"

#include "sim/model/CallCentreModel.h"

#include <QJsonValue>

namespace sim {

namespace {

QJsonObject accepted()
{
    return {{QStringLiteral("result"), 1}};
}

// A refusal means the request was understood but is not allowed or not possible now. It carries
// result 0 and a reason, unlike failed(), which has no result at all.
QJsonObject refused(const QString& reason)
{
    return {{QStringLiteral("result"), 0}, {QStringLiteral("reason"), reason}};
}

// For requests that reach no operation: malformed, not signed in, extension not registered, or
// operation unknown. Reading result from such a reply gives 0 too, so it also counts as no
// success.
QJsonObject failed(const QString& description)
{
    return {{QStringLiteral("error"), description}};
}

QJsonObject verdict(bool ok, const QString& reason)
{
    return ok ? accepted() : refused(reason);
}

// Accepts 1 to 16 digits and nothing else: 2001 passes, while +2001, 20-01 and an empty string do
// not.
bool isDialable(const QString& number)
{
    if (number.isEmpty() || number.size() > 16)
        return false;
    for (QChar c : number) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// A missing key or a value that is not a JSON string gives an empty string, so an extension sent
// as the number 2001 counts as absent.
QString text(const QJsonObject& args, const char* key)
{
    return args.value(QLatin1String(key)).toString().trimmed();
}

} // namespace

SimCtiSwitch::SimCtiSwitch(ModelAccess access, QString user, QString password)
    : m_access(std::move(access)), m_user(std::move(user)), m_password(std::move(password))
{
}

void SimCtiSwitch::setDeskTokens(std::shared_ptr<const CtiTokens> tokens)
{
    // handle() reads the tokens under the same lock. Sessions already signed in keep the desk they
    // were given; new tokens count from the next sign-in.
    std::lock_guard lock(m_mutex);
    m_tokens = std::move(tokens);
}

QJsonObject SimCtiSwitch::handle(Session& session, const QJsonObject& request)
{
    const QString op = request.value(QStringLiteral("op")).toString();
    const QJsonValue args = request.value(QStringLiteral("args"));
    // Leaving args out is the same as sending an empty object; an explicit null or an array is
    // malformed.
    if (op.isEmpty() || (!args.isObject() && !args.isUndefined()))
        return failed(QStringLiteral("malformed request"));
    std::lock_guard lock(m_mutex);
    return dispatch(session, op, args.toObject());
}

QList<QJsonObject> SimCtiSwitch::takeEvents()
{
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> events;
    // The swap leaves the queue empty under the lock, so an event is handed out once and the
    // caller can send it without holding up requests.
    events.swap(m_events);
    return events;
}

QJsonObject SimCtiSwitch::dispatch(Session& session, const QString& op, const QJsonObject& args)
{
    if (op == QLatin1String("OpenCTIServer")) {
        // Without configured credentials any client may sign in, as on a test switch.
        const QString user = args.value(QStringLiteral("user")).toString();
        const QString password = args.value(QStringLiteral("password")).toString();
        // The password is tried as a desk token first. A session with a desk is limited to that
        // worker's rights in the checks further down; one accepted by the configured user, or
        // because none is configured, has no desk and passes them.
        session.desk = m_tokens ? m_tokens->find(password) : nullptr;
        if (session.desk && user != QString::number(session.desk->workNo))
            session.desk.reset(); // a token is good for its own worker only
        const bool master = m_user.isEmpty() || (user == m_user && password == m_password);
        const bool ok = session.desk || master;
        // A refused attempt also signs out a session that was signed in before.
        session.signedIn = ok;
        return verdict(ok, QStringLiteral("user name or password not accepted"));
    }
    if (!session.signedIn)
        return failed(QStringLiteral("not signed in to the CTI server"));
    if (op == QLatin1String("CloseCTIServer")) {
        session.signedIn = false;
        return accepted();
    }
    if (op == QLatin1String("RegisterDN")) {
        const QString dn = text(args, "dn");
        if (!isDialable(dn))
            return refused(QStringLiteral("not an extension"));
        if (session.desk && dn != session.desk->dn)
            return refused(QStringLiteral("extension %1 is not this desk's").arg(dn));
        // Several connections may register the same extension. They share one DnState, so a call
        // made through one makes the line busy for the others, and registering again leaves the
        // line's state as it is.
        session.dns.insert(dn);
        m_dns[dn]; // a new extension starts free
        return {{QStringLiteral("result"), 1}, {QStringLiteral("dn"), dn}};
    }
    const QString owner = text(args, "owner");
    // The owner is the client's own extension, on whose behalf the request runs. Passing this
    // check means RegisterDN has already made its DnState, so the lookup below finds it.
    if (!session.dns.contains(owner))
        return failed(QStringLiteral("extension not registered on this connection: ") + owner);
    return onDnRequest(session, m_dns[owner], owner, op, args);
}

QJsonObject SimCtiSwitch::onDnRequest(const Session& session, DnState& dn, const QString& owner,
                                      const QString& op, const QJsonObject& args)
{
    // For the operations below, owner is the acting extension and the argument dn the target. The
    // Force operations on an agent's state do not use the owner's line, so they work while it is
    // busy.
    if (op == QLatin1String("RegisterAgent") || op == QLatin1String("AgentLogin") ||
        op == QLatin1String("AgentLogout") || op == QLatin1String("PostLoginStateA") ||
        op == QLatin1String("PostLoginStateB"))
        return agentLogin(session, dn, op, args);
    if (op == QLatin1String("HangUp"))
        return hangUp(dn, owner);
    if (op == QLatin1String("MakeCall"))
        return lineOperation(session, dn, owner, op, text(args, "destination"));
    if (op == QLatin1String("Listen") || op == QLatin1String("Insert") ||
        op == QLatin1String("DisconnectAgent") || op == QLatin1String("ForceDisconnectAgentByDN") ||
        op == QLatin1String("TakeOverAgent"))
        return lineOperation(session, dn, owner, op, text(args, "dn"));
    if (op == QLatin1String("ForceAgentNotReady") || op == QLatin1String("ForceAgentReady") ||
        op == QLatin1String("ForceAgentLogout"))
        return agentOperation(session, op, text(args, "dn"), text(args, "agentId"));
    return failed(QStringLiteral("unknown operation: ") + op);
}

QJsonObject SimCtiSwitch::agentLogin(const Session& session, DnState& dn, const QString& op,
                                     const QJsonObject& args)
{
    // The steps build on each other: RegisterAgent names the agent, AgentLogin needs that, and the
    // PostLoginState operations need the log-in. Registering again replaces the agent and undoes
    // the log-in. These steps change the extension's record and not the model.
    if (op == QLatin1String("RegisterAgent")) {
        const QString agentId = text(args, "agentId");
        if (agentId.isEmpty())
            return refused(QStringLiteral("no agent ID"));
        // A desk registers its own worker only, and only when that worker may supervise.
        if (session.desk && (agentId != QString::number(session.desk->workNo) || !session.desk->may(op, 0)))
            return refused(QStringLiteral("agent %1 may not be registered by worker %2")
                               .arg(agentId)
                               .arg(session.desk->workNo));
        dn.agentId = agentId;
        dn.agentRegistered = true;
        dn.agentLoggedIn = false;
        return accepted();
    }
    if (op == QLatin1String("AgentLogin")) {
        if (!dn.agentRegistered)
            return refused(QStringLiteral("no agent registered on this extension"));
        // A mode other than 2, or none, is refused and also ends an earlier log-in, while the
        // registration stays.
        dn.agentLoggedIn = args.value(QStringLiteral("mode")).toInt() == 2;
        return verdict(dn.agentLoggedIn, QStringLiteral("log-in mode not supported"));
    }
    if (op == QLatin1String("AgentLogout")) {
        // A registration without a log-in can be withdrawn this way too.
        if (!dn.agentLoggedIn && !dn.agentRegistered)
            return refused(QStringLiteral("no agent logged in"));
        dn.agentLoggedIn = dn.agentRegistered = false;
        dn.agentId.clear();
        return accepted();
    }
    // PostLoginStateA / B
    if (!dn.agentLoggedIn)
        return refused(QStringLiteral("agent not logged in"));
    dn.loginState = args.value(QStringLiteral("state")).toInt();
    return accepted();
}

bool SimCtiSwitch::resolve(CallCentreModel& m, const QString& dn, const QString& agentId, Target& target,
                           QString& reason) const
{
    const Topology& t = m.topology();
    // An agent ID takes precedence, and an extension sent with it must be that agent's. Without an
    // ID the text is looked up as an extension first: if 501 is both one agent's extension and
    // another's worker number, the agent at extension 501 is chosen.
    if (!agentId.isEmpty()) {
        target.index = agentByWorkNo(m, agentId);
        if (target.index < 0) {
            reason = QStringLiteral("no such agent: ") + agentId;
            return false;
        }
        if (!dn.isEmpty() && t.agents[target.index].extension != dn) {
            reason = QStringLiteral("agent %1 is not at extension %2").arg(agentId, dn);
            return false;
        }
    } else {
        target.index = m_byExtension.value(dn, -1);
        // A switch also takes an agent ID where it expects an extension: it finds the agent's.
        if (target.index < 0)
            target.index = agentByWorkNo(m, dn);
        if (target.index < 0) {
            reason = QStringLiteral("no agent at extension ") + dn;
            return false;
        }
    }
    target.workNo = t.agents[target.index].workNo;
    return true;
}

int SimCtiSwitch::agentByWorkNo(const CallCentreModel& m, const QString& agentId)
{
    bool ok = false;
    const uint workNo = agentId.toUInt(&ok);
    // The range check comes before the narrowing cast, which would turn 65537 into worker 1. Text
    // that is not a number gives -1, as an unknown agent.
    return ok && workNo <= 0xFFFF ? m.agentIndexOf(quint16(workNo)) : -1;
}

void SimCtiSwitch::indexExtensions(const CallCentreModel& m)
{
    // Built on first use and then kept, so it holds as long as the agents keep their order and
    // extensions in the topology. It must run before m_byExtension is read.
    if (!m_byExtension.isEmpty())
        return;
    for (int i = 0; i < m.topology().agents.size(); ++i)
        m_byExtension.insert(m.topology().agents[i].extension, i);
}

// A line that joined an agent's call is free again once that call is over.
void SimCtiSwitch::refreshLine(CallCentreModel& m, DnState& dn) const
{
    // Lines without an agent, Outside and Holding, stay as they are until HangUp. For the rest
    // nothing reports the end of a call, so this runs before a line is used or shown. The serial
    // tells calls apart: if the agent is talking again but in a new call, the listener's line is
    // free.
    if (dn.agent < 0)
        return;
    const AgentState& a = m.agent(dn.agent);
    bool over = false;
    if (dn.line == Line::Listening || dn.line == Line::Inserted)
        over = a.status != StatusTalking || a.serial != dn.serial;
    else if (dn.line == Line::Internal)
        over = a.call != CallKind::Internal || (a.status != StatusAnswering && a.status != StatusTalking);
    if (over) {
        dn.line = Line::Free;
        dn.agent = -1;
        dn.serial.clear();
    }
}

QJsonObject SimCtiSwitch::lineOperation(const Session& session, DnState& dn, const QString& owner,
                                        const QString& op, const QString& target)
{
    QJsonObject reply;
    m_access([&](CallCentreModel& m) {
        indexExtensions(m);
        refreshLine(m, dn);
        const bool isMakeCall = op == QLatin1String("MakeCall");
        // For MakeCall a target that is no extension here is an outside number, even if it is a
        // worker number. With worker 501 at extension 2001, MakeCall to 501 goes outside, while
        // Listen on 501 finds the agent through resolve().
        if (isMakeCall && !m_byExtension.contains(target)) {
            if (session.desk && !session.desk->may(op, 0)) {
                reply = refused(QStringLiteral("not permitted for worker %1").arg(session.desk->workNo));
                return;
            }
            // A number outside the centre.
            if (dn.line != Line::Free || !isDialable(target)) {
                reply = refused(dn.line != Line::Free ? QStringLiteral("the extension is busy")
                                                      : QStringLiteral("not a number"));
                return;
            }
            dn.line = Line::Outside;
            reply = accepted();
            return;
        }
        Target t;
        QString reason;
        if (!resolve(m, target, {}, t, reason)) {
            reply = refused(reason);
            return;
        }
        // Permission depends on the target worker, so it can be checked only after resolve() has
        // found one.
        if (session.desk && !session.desk->may(op, t.workNo)) {
            reply = refused(QStringLiteral("not permitted for worker %1").arg(session.desk->workNo));
            return;
        }
        const AgentState& a = m.agent(t.index);
        const bool free = dn.line == Line::Free;
        // Lets a listener break into the call it already hears, or take it over, without hanging
        // up first.
        const bool onThisAgent =
            (dn.line == Line::Listening || dn.line == Line::Inserted) && dn.agent == t.index;
        bool ok = false;
        // These end the agent's call whatever the requesting line is doing, and leave that line's
        // state unchanged.
        if (op == QLatin1String("DisconnectAgent") || op == QLatin1String("ForceDisconnectAgentByDN")) {
            ok = m.disconnectCall(t.workNo);
            reason = QStringLiteral("the agent is not in a call");
        } else if (op == QLatin1String("Listen")) {
            // The reason is set either way, because verdict() uses it only when ok is false.
            ok = free && a.status == StatusTalking;
            reason =
                free ? QStringLiteral("the agent is not talking") : QStringLiteral("the extension is busy");
            if (ok) {
                dn.line = Line::Listening;
                dn.agent = t.index;
                dn.serial = a.serial;
            }
        } else if (op == QLatin1String("Insert")) {
            ok = (free || onThisAgent) && a.status == StatusTalking;
            reason = free || onThisAgent ? QStringLiteral("the agent is not talking")
                                         : QStringLiteral("the extension is busy");
            if (ok) {
                dn.line = Line::Inserted;
                dn.agent = t.index;
                dn.serial = a.serial;
            }
        } else if (op == QLatin1String("TakeOverAgent")) {
            // The line is tested first, so that a busy extension does not take the call from the
            // agent in the model. Afterwards the line no longer follows the agent, and Holding
            // lasts until HangUp.
            ok = (free || onThisAgent) && m.takeOverCall(t.workNo);
            reason = free || onThisAgent ? QStringLiteral("the agent has no call to take over")
                                         : QStringLiteral("the extension is busy");
            if (ok) {
                dn.line = Line::Holding;
                dn.agent = -1;
                dn.serial.clear();
            }
        } else { // MakeCall to an agent
            // As above, the agent is rung only if the line is free. An internal call is followed
            // by the agent's call kind and status, so no serial is kept.
            ok = free && m.ringAgent(t.workNo);
            reason = free ? QStringLiteral("the agent cannot take a call now")
                          : QStringLiteral("the extension is busy");
            if (ok) {
                dn.line = Line::Internal;
                dn.agent = t.index;
                dn.serial.clear();
            }
        }
        reply = verdict(ok, reason);
    });
    // Refusals carry result 0 and queue nothing. A successful disconnect also queues an event,
    // with the line as it stands.
    if (reply.value(QStringLiteral("result")).toInt() > 0)
        lineChanged(owner, dn);
    return reply;
}

QJsonObject SimCtiSwitch::agentOperation(const Session& session, const QString& op, const QString& dnText,
                                         const QString& agentId)
{
    QJsonObject reply;
    m_access([&](CallCentreModel& m) {
        indexExtensions(m);
        Target t;
        QString reason;
        // The target may be given by extension, by agent ID or by both, which must then agree.
        // Neither the requesting line nor the event queue is touched.
        if (!resolve(m, dnText, agentId, t, reason)) {
            reply = refused(reason);
            return;
        }
        if (session.desk && !session.desk->may(op, t.workNo)) {
            reply = refused(QStringLiteral("not permitted for worker %1").arg(session.desk->workNo));
            return;
        }
        bool ok = false;
        if (op == QLatin1String("ForceAgentNotReady"))
            ok = m.forceBusy(t.workNo);
        else if (op == QLatin1String("ForceAgentReady"))
            ok = m.forceIdle(t.workNo);
        else
            ok = m.forceOut(t.workNo);
        reply = verdict(ok, QStringLiteral("the agent is not signed in"));
    });
    return reply;
}

QJsonObject SimCtiSwitch::hangUp(DnState& dn, const QString& owner)
{
    bool held = false;
    m_access([&](CallCentreModel& m) {
        refreshLine(m, dn);
        // Taken after the refresh: if the call has already ended by itself, the line is free and
        // the request is refused.
        held = dn.line != Line::Free;
        // An internal call ends for the agent as well, and dn.agent must be read before it is
        // reset below. A listener or intruder just leaves, and the agent's call goes on.
        if (dn.line == Line::Internal)
            m.disconnectCall(m.topology().agents[dn.agent].workNo);
        dn.line = Line::Free;
        dn.agent = -1;
        dn.serial.clear();
    });
    if (held)
        lineChanged(owner, dn);
    return verdict(held, QStringLiteral("no call on the extension"));
}

void SimCtiSwitch::lineChanged(const QString& owner, const DnState& dn)
{
    // The caller holds m_mutex. The server delivers the event to the clients that registered the
    // extension under dn.
    m_events.append({{QStringLiteral("event"), QStringLiteral("LineChanged")},
                     {QStringLiteral("dn"), owner},
                     {QStringLiteral("line"), lineName(dn.line)}});
}

QString SimCtiSwitch::lineName(Line line)
{
    switch (line) {
    case Line::Free:
        return QStringLiteral("free");
    case Line::Listening:
        return QStringLiteral("listening");
    case Line::Inserted:
        return QStringLiteral("inserted");
    case Line::Holding:
        return QStringLiteral("holding");
    case Line::Internal:
        return QStringLiteral("internal");
    case Line::Outside:
        return QStringLiteral("outside");
    }
    return {};
}

QString SimCtiSwitch::lineOf(const QString& dn)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_dns.find(dn);
    if (it == m_dns.end())
        return {};
    // Without the refresh a line would still show a call that is over. The lock order is that of
    // handle(): m_mutex, then the model.
    m_access([&](CallCentreModel& m) { refreshLine(m, *it); });
    return lineName(it->line);
}

QString SimCtiSwitch::agentLoggedInAt(const QString& dn)
{
    std::lock_guard lock(m_mutex);
    // value() does not create an entry for an unknown extension. The result is empty then, and
    // also while an agent is registered but not logged in.
    const DnState state = m_dns.value(dn);
    return state.agentLoggedIn ? state.agentId : QString();
}

} // namespace sim
