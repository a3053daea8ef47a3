/*
 * Answers one desktop's calls at the centre: it signs a supervisor in, checks calls against that
 * sign-in and the rights table, and passes what is left to the shared backend. signIn has to come
 * first, because it sets m_workNo and hands out the CTI token and bus user that signOut later
 * takes back or stops renewing. Sessions share the backend, the trust object and the map of
 * signed-in workers, in which a worker number points to one session at a time. Results travel back
 * as wire values, and an invalid or empty one means refused or failed. SQL answers, desk events
 * and renewed bus credentials go out as signals instead.
 */
#include "sim/centre/CentreSession.h"

#include "sim/centre/CentrePush.h"

#include "host/centre/CentreWire.h"
#include "host/centre/RoleImageBatch.h"
#include "platform/bus/BusStream.h"
#include "platform/core/VariantArray.h"
#include "sim/trust/CentreRights.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace sim {

namespace {

// Upper limit on the worker numbers in one queryAgentStatusEx2 call: 100 are served, 101 get an
// invalid answer.
constexpr int kMaxBatch = 100;
// Statements one desktop may have queued or running at the centre at once.
constexpr int kMaxSqlPerSession = 4;

// Accepts decimal text from 1 to 65535 with blanks around it, so " 1001 " gives 1001 while "0",
// "65536" and "abc" fail. Zero has to stay out because signOut sets m_workNo back to 0. On failure
// workNo keeps its old value.
bool parseWorkNo(const QString& text, quint16& workNo)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    workNo = quint16(value);
    return true;
}

// Each desktop's own CTI extension: 8001 for the first supervisor (1000), as on an embedded
// desktop, and clear of the agents' 60001 and up.
QString extensionOf(quint16 workNo)
{
    // 1000 gives 8001 and 2998 gives 9999, the last number with four digits. Outside that range
    // the worker number is padded to five digits behind a 9, so 999 becomes 900999 and 2999
    // becomes 902999. The two forms differ in length and cannot collide.
    return workNo >= 1000 && workNo <= 2998 ? QString::number(7001 + workNo)
                                            : QStringLiteral("9%1").arg(workNo, 5, 10, QLatin1Char('0'));
}

// The same "ok" key that a successful sign-in carries, here false, with the reason under "error".
QVariantMap refused(const QString& reason)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), reason}};
}

} // namespace

QList<QList<int>> CentreSession::slotSignatures()
{
    // A null object is enough here, since only the method count and the parameter types are read.
    const CentreSessionSourceAPI<CentreSession> api(nullptr);
    QList<QList<int>> out;
    // The position in the outer list is the method's index, so a method without parameters still
    // needs its own empty list. The server builds its message gate policy from this result.
    for (int m = 0; m < api.methodCount(); ++m) {
        QList<int>& types = out.emplace_back();
        for (int p = 0; p < api.methodParameterCount(m); ++p)
            types.append(api.methodParameterType(m, p));
    }
    return out;
}

CentreSession::CentreSession(std::shared_ptr<SimOrvBackend> backend, CentreAddresses addresses,
                             std::shared_ptr<const CentreTrust> trust, const QHostAddress& peer,
                             SignedInSet signedInSet, std::shared_ptr<const QList<SharedFile>> files,
                             CentrePush* push, QObject* parent)
    : CentreSessionSource(parent), m_backend(std::move(backend)), m_addresses(std::move(addresses)),
      m_trust(std::move(trust)), m_peer(peer), m_signedIn(std::move(signedInSet)), m_files(std::move(files)),
      m_push(push)
{
    // The backend signals all sessions alike; onDeskEvent picks out the events of this session's
    // own supervisor. With this as the receiver, Qt ends the connection when the session is
    // destroyed.
    connect(m_backend.get(), &SimOrvBackend::deskEvent, this, &CentreSession::onDeskEvent);
}

CentreSession::~CentreSession()
{
    // A connection that simply goes away must also give up its map entry, token and supervisor
    // desk. After an earlier sign-out this does nothing.
    signOut();
}

// Only a supervising role with the right password signs in. An agent, an unknown number and a
// wrong password get the same answer after the same work; tries are throttled per worker and per
// address before any password is checked.
QVariantMap CentreSession::signIn(const QString& workNo, const QString& password)
{
    quint16 w = 0;
    if (signedIn())
        return refused(QStringLiteral("already signed in"));
    if (!parseWorkNo(workNo, w))
        return refused(QStringLiteral("wrong worker number or password"));
    // A throttled try returns before the password check and is not recorded as a further attempt.
    if (const qint64 wait = m_trust->throttle->waitBefore(w, m_peer); wait > 0) {
        if (m_trust->throttle->logRefusal(w))
            m_trust->log(
                QStringLiteral("sign-in throttled: worker %1 from %2 (further tries unlogged for 10 s)")
                    .arg(w)
                    .arg(m_peer.toString()));
        // Milliseconds are rounded up to whole seconds, so 1 ms reads as 1 s and 2500 ms as 3 s,
        // and the text does not announce a wait of 0 s.
        return refused(
            QStringLiteral("too many sign-in attempts; try again in %1 s").arg((wait + 999) / 1000));
    }
    // The role counts as much as the password: a worker who may not supervise is recorded as a
    // failed try even with the right password, and reads the same refusal.
    const bool passwordOk = m_trust->accounts->checkPassword(w, password);
    const bool ok = passwordOk && m_trust->accounts->maySupervise(w);
    m_trust->throttle->record(w, m_peer, ok);
    if (!ok) {
        m_trust->log(QStringLiteral("sign-in refused: worker %1 from %2").arg(w).arg(m_peer.toString()));
        return refused(QStringLiteral("wrong worker number or password"));
    }
    // The older session signs out while the map still points to it, so its entry, token and
    // supervisor desk are gone before this session adds its own below.
    if (CentreSession* other = m_signedIn->value(w))
        other->takenOver();
    m_signedIn->insert(w, this);
    // Has to be set before grantBus, which puts the worker number into the name of the bus user.
    m_workNo = w;
    m_ctiToken = m_trust->tokens->issue(ctiDeskFor(w));
    m_backend->addSupervisor(w);
    m_trust->log(QStringLiteral("signed in: worker %1 from %2").arg(w).arg(m_peer.toString()));
    QVariantMap answer{{QStringLiteral("ok"), true},
                       {QStringLiteral("workNo"), int(w)},
                       {QStringLiteral("dn"), extensionOf(w)},
                       {QStringLiteral("ctiHost"), m_addresses.ctiHost},
                       {QStringLiteral("ctiPort"), m_addresses.ctiPort},
                       {QStringLiteral("ctiUser"), QString::number(w)},
                       {QStringLiteral("ctiPassword"), m_ctiToken}};
    // Adds the bus keys only if a bus user could be made; without them the sign-in still succeeds.
    grantBus(answer);
    return answer;
}

// A signed-in desktop's own bus user: it reads this centre's stream and nothing else, for a while;
// renewed at half its lifetime while the session lasts.
void CentreSession::grantBus(QVariantMap& answer)
{
    if (!m_trust->bus || !m_trust->bus->signer)
        return;
    const CentreBus& bus = *m_trust->bus;
    const auto user = bus.signer->mintReader(platform::BusStream(bus.centreId),
                                             QStringLiteral("desk %1").arg(m_workNo), bus.readerLifetime);
    if (!user)
        return;
    // Kept for renewBus, which passes it back to the signer. An empty seed also tells renewBus
    // that no bus user was granted.
    m_busSeed = user->seed;
    answer.insert(QStringLiteral("busUrls"), bus.urls);
    answer.insert(QStringLiteral("busCentre"), bus.centreId);
    answer.insert(QStringLiteral("busJwt"), user->jwt);
    answer.insert(QStringLiteral("busSeed"), user->seed);
    // The timer is made once and belongs to the session; signOut only stops it, and a later
    // sign-in on the same connection starts it again.
    if (!m_busRenewal) {
        m_busRenewal = new QTimer(this);
        connect(m_busRenewal, &QTimer::timeout, this, &CentreSession::renewBus);
    }
    // A lifetime of 10 minutes is 600000 ms and gives a renewal every 300000 ms, so new
    // credentials go out well before the old ones end.
    m_busRenewal->start(int(std::chrono::milliseconds(bus.readerLifetime).count() / 2));
}

void CentreSession::renewBus()
{
    // A seed that is not empty means grantBus found a signer, which is why the signer is not
    // tested again here.
    if (!signedIn() || !m_trust->bus || m_busSeed.isEmpty())
        return;
    const CentreBus& bus = *m_trust->bus;
    // If no user can be made, nothing is sent and the repeating timer tries again after another
    // half lifetime.
    if (const auto user =
            bus.signer->mintReader(platform::BusStream(bus.centreId), QStringLiteral("desk %1").arg(m_workNo),
                                   bus.readerLifetime, m_busSeed))
        Q_EMIT busCredentialsRenewed(user->jwt, user->seed);
}

// What the worker's CTI token allows, read from the rights table now.
std::shared_ptr<const CtiDesk> CentreSession::ctiDeskFor(quint16 workNo) const
{
    // Links the CTI operation names to rights. Both ways of disconnecting an agent need the same
    // right, and an operation that is not listed finds no grant and is refused. A new CTI
    // operation therefore needs an entry here.
    static const QHash<QString, QString> rightOfOp{
        {QStringLiteral("Listen"), rights::kListen},
        {QStringLiteral("Insert"), rights::kInsert},
        {QStringLiteral("TakeOverAgent"), rights::kTakeOver},
        {QStringLiteral("DisconnectAgent"), rights::kRelease},
        {QStringLiteral("ForceDisconnectAgentByDN"), rights::kRelease},
        {QStringLiteral("ForceAgentNotReady"), rights::kForceBusy},
        {QStringLiteral("ForceAgentReady"), rights::kForceFree},
        {QStringLiteral("ForceAgentLogout"), rights::kForceOut},
        {QStringLiteral("MakeCall"), rights::kCallInner},
    };
    QHash<QString, CentreAccounts::Grant> grants;
    bool scoped = false;
    for (const QString& right : rights::all()) {
        grants.insert(right, m_trust->accounts->grantOf(workNo, right));
        scoped = scoped || grants.value(right) == CentreAccounts::Grant::PermittedAgents;
    }
    // The list of permitted agents is read only when at least one right is limited to it.
    const QSet<quint16> permitted = scoped ? m_trust->accounts->permittedAgents(workNo) : QSet<quint16>();
    auto desk = std::make_shared<CtiDesk>();
    desk->workNo = workNo;
    desk->dn = extensionOf(workNo);
    // The grants and the agent list are copied into the function, so a token keeps the rights read
    // at sign-in. The session's own calls differ: allowed reads the table each time.
    desk->may = [grants, permitted](const QString& op, quint16 agent) {
        if (op == QLatin1String("RegisterAgent"))
            return true; // the worker signed in as a supervisor
        switch (grants.value(rightOfOp.value(op), CentreAccounts::Grant::Refused)) {
        case CentreAccounts::Grant::AnyAgent:
            return true;
        case CentreAccounts::Grant::PermittedAgents:
            // Agent 0 names nobody, so a right limited to certain agents does not cover it.
            return agent != 0 && permitted.contains(agent);
        case CentreAccounts::Grant::Refused:
            break;
        }
        return false;
    };
    return desk;
}

void CentreSession::takenOver()
{
    if (!signedIn())
        return;
    m_trust->log(QStringLiteral("signed in elsewhere: worker %1 at %2 signed out")
                     .arg(m_workNo)
                     .arg(m_peer.toString()));
    // Sent before signOut, while the session still has its worker number.
    Q_EMIT signedInElsewhere();
    signOut();
}

bool CentreSession::signOut()
{
    if (!signedIn())
        return false;
    // The number is cleared first, so a second call during or after the steps below finds nobody
    // signed in and returns false. The steps use the copy in w.
    const quint16 w = std::exchange(m_workNo, 0);
    if (m_push)
        m_push->unsubscribe(this);
    if (m_busRenewal)
        m_busRenewal->stop();
    m_busSeed.clear();
    // Removes the entry only if it is this session's own; otherwise a late sign-out would erase
    // the session that followed it.
    if (m_signedIn->value(w) == this)
        m_signedIn->remove(w);
    // The member is emptied in the same step, so the session keeps no token that has been revoked.
    m_trust->tokens->revoke(std::exchange(m_ctiToken, QString()));
    // The supervisor's desk stays while another session of the same worker has taken it over.
    if (!m_signedIn->contains(w))
        m_backend->removeSupervisor(w);
    return true;
}

QVariantList CentreSession::sharedFiles()
{
    QVariantList out;
    if (!signedIn())
        return out;
    // Only the entries go out here; the packed bytes are fetched piece by piece with fetchFile,
    // using the path in the entry.
    for (const SharedFile& f : *m_files)
        out.append(host::wire::entryToWire(f.entry));
    return out;
}

QByteArray CentreSession::fetchFile(const QString& path, qlonglong offset)
{
    if (!signedIn())
        return {};
    // Only the files listed: a name from the desktop never reaches the file system.
    for (const SharedFile& f : *m_files) {
        // The offset counts packed bytes, and a piece holds at most kFileChunkBytes. For a packed
        // size of 10, offset 9 gives one byte and offset 10 gives none. An empty answer thus means
        // the end of the file, but also a negative offset, an unlisted path or no sign-in.
        if (f.entry.path == path)
            return offset >= 0 && offset < f.packed.size()
                       ? f.packed.mid(qsizetype(offset), host::wire::kFileChunkBytes)
                       : QByteArray();
    }
    return {};
}

bool CentreSession::allowed(const QString& right, const char* operation, int agent, const QString& target)
{
    // A call without a sign-in is turned away without a log entry, as there is no worker to log it
    // under.
    if (!signedIn())
        return false;
    const CentreAccounts::Grant grant = m_trust->accounts->grantOf(m_workNo, right);
    // A grant for any agent passes at once. With a grant for permitted agents, agent 0 means that
    // no agent was named: this passes only without a target text, and not for listening or screen
    // viewing, which need a particular agent. Otherwise the number must lie in 1 to 65535 and be
    // on the worker's list, so -1 and 70000 fail before the cast to quint16 could turn 70000 into
    // 4464.
    const bool ok = grant == CentreAccounts::Grant::AnyAgent ||
                    (grant == CentreAccounts::Grant::PermittedAgents &&
                     (agent == 0 ? target.isEmpty() && right != rights::kListen && right != rights::kScreen
                                 : agent > 0 && agent <= 0xFFFF &&
                                       m_trust->accounts->permitted(m_workNo, quint16(agent))));
    if (!ok)
        m_trust->logRefusal(m_workNo, QString::fromLatin1(operation),
                            agent > 0 ? QString::number(agent) : target);
    return ok;
}

bool CentreSession::allowedOn(const QString& right, const char* operation, const QString& agentText)
{
    quint16 agent = 0;
    // Text that is no worker number goes on as -1 rather than 0, so a grant for permitted agents
    // does not mistake it for a call that names no agent. The text itself is kept for the refusal
    // log.
    return parseWorkNo(agentText, agent) ? allowed(right, operation, agent)
                                         : allowed(right, operation, -1, agentText);
}

bool CentreSession::ownWorkNo(const QString& text) const
{
    quint16 w = 0;
    // Compares numbers, not text, so "1000" and " 1000 " both match worker 1000.
    return signedIn() && parseWorkNo(text, w) && w == m_workNo;
}

void CentreSession::submitSql(int ticket, const QString& serverFlag, const QString& sql,
                              const QVariantList& params)
{
    // Refusals are queued, so sqlAnswered comes after submitSql has returned, as a signal with the
    // caller's ticket. A session destroyed in the meantime drops the queued call.
    auto answer = [this, ticket](const QVariant& packet, const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, ticket, packet, error] { Q_EMIT sqlAnswered(ticket, packet, error); },
            Qt::QueuedConnection);
    };
    if (!signedIn() || !m_trust->sql) {
        answer({}, QStringLiteral("not signed in"));
        return;
    }
    // The pass-through runs reads only: one statement, a select.
    if (serverFlag != QLatin1String("ORVSC_SELFSQL") || !isSingleSelect(sql)) {
        answer({}, QStringLiteral("only a single SELECT is served"));
        return;
    }
    if (m_sqlRunning >= kMaxSqlPerSession) {
        answer({}, QStringLiteral("too many statements at once"));
        return;
    }
    // Counted before the submit, so the decrement in the callback cannot come first. With four
    // statements open a fifth is refused until one of them has answered.
    ++m_sqlRunning;
    m_trust->sql->submit(sql, params, this,
                         [this, ticket](bool ok, const platform::DataPacket& packet, const QString& error) {
                             --m_sqlRunning;
                             // On success the error text is empty; on failure the packet is an
                             // invalid value and the error says why.
                             Q_EMIT sqlAnswered(ticket, ok ? host::wire::packetToWire(packet) : QVariant(),
                                                ok ? QString() : error);
                         });
}

QVariant CentreSession::openByServerFlag(const QString& serverFlag, const QString& paramText)
{
    platform::DataPacket packet;
    if (!signedIn() || !m_backend->openByServerFlag(serverFlag, paramText, packet))
        return {};
    return host::wire::packetToWire(packet);
}

// The centre runs no statement from a desktop that writes.
bool CentreSession::commonMultiSql(const QString&, const QVariantList&, bool)
{
    return false;
}

// Values bound and sized to the table's columns.
bool CentreSession::saveRoleImages(const QVariantList& entries)
{
    // The size is checked before any entry is converted, so an oversized list costs no further
    // work.
    if (!allowed(rights::kRoleImages, "saveRoleImages") || entries.size() > host::kMaxRoleImages)
        return false;
    QList<host::RoleImageEntry> pairs;
    pairs.reserve(entries.size());
    for (const QVariant& v : entries) {
        const QVariantList pair = v.toList();
        // The types are tested because toString would quietly turn a number into text. One
        // malformed pair refuses the whole list, and nothing has been written by then.
        if (pair.size() != 2 || pair[0].typeId() != QMetaType::QString ||
            pair[1].typeId() != QMetaType::QString)
            return false;
        pairs.append({pair[0].toString(), pair[1].toString()});
    }
    return host::roleImagesFit(pairs) &&
           m_backend->commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), host::roleImageBatch(pairs), true);
}

// Both procedures take the supervisor's own worker number: another's list is not this desk's.
QVariant CentreSession::storeProcedure(const QString& name, const QString& paramText)
{
    QVariant result;
    if (!ownWorkNo(paramText) || !m_backend->storeProcedure(name, paramText, result))
        return {};
    return host::wire::toWire(result);
}

QVariant CentreSession::callDll(const QString& libraryName, const QVariant& in, bool flag)
{
    QVariant out;
    // Agent 0 with an empty target marks a call that names no agent, so a QC right limited to
    // permitted agents is enough here.
    if (!allowed(rights::kQc, "callDll", 0, {}) ||
        !m_backend->callDll(libraryName, host::wire::fromWire(in), out, flag))
        return {};
    // Wrapped in a list of one, so a call that succeeds without output still differs from the
    // invalid value of a refused or failed one.
    return QVariantList{host::wire::toWire(out)};
}

QString CentreSession::getSysParam(const QString& paramClass, const QString& paramId)
{
    return signedIn() ? m_backend->getSysParam(paramClass, paramId) : QString();
}

QVariant CentreSession::getPublicData(const QString& name)
{
    platform::DataPacket packet;
    if (!signedIn() || !m_backend->getPublicData(name, packet))
        return {};
    return host::wire::packetToWire(packet);
}

// From the same table every operation is checked against, so the menus show what will be allowed.
bool CentreSession::queryComponentEnable(const QString& actionName)
{
    // A right limited to permitted agents also counts as enabled, so a menu entry can be on while
    // the operation is still refused for a particular agent.
    return signedIn() && m_trust->accounts->grantOf(m_workNo, actionName) != CentreAccounts::Grant::Refused;
}

QVariant CentreSession::queryAgentStatusEx2(const QVariantList& workNos)
{
    if (!signedIn() || workNos.size() > kMaxBatch)
        return {};
    QList<quint16> list;
    for (const QVariant& v : workNos) {
        bool ok = false;
        const int w = v.toInt(&ok);
        // One unusable number fails the whole query, so the caller does not get a shorter answer
        // that looks complete.
        if (!ok || w <= 0 || w > 0xFFFF)
            return {};
        list.append(quint16(w));
    }
    std::vector<TAgentStatusRec> records;
    if (!m_backend->queryAgentStatusEx2(list, records))
        return {};
    return host::wire::recordsToBytes(records);
}

QString CentreSession::queryAgentIPAddress(int workNo)
{
    return signedIn() ? m_backend->queryAgentIPAddress(workNo) : QString();
}

QByteArray CentreSession::querySysStatus()
{
    TDBCCC_SYSTEM_INFO info;
    // The && binds tighter than the ?:, so the record is converted only after a sign-in and a
    // successful query; otherwise the answer is empty.
    return signedIn() && m_backend->querySysStatus(info) ? info.toByteArray() : QByteArray();
}

QByteArray CentreSession::queryCallStatisticsInfo()
{
    TDBCCC_CALL_STATIC_INFO info;
    return signedIn() && m_backend->queryCallStatisticsInfo(info) ? info.toByteArray() : QByteArray();
}

QVariant CentreSession::queryAcdIds()
{
    QList<int> ids;
    if (!signedIn() || !m_backend->queryAcdIds(ids))
        return {};
    // A centre without ACD ids gives a valid empty list, which the caller can tell from the
    // invalid value of a failure.
    QVariantList out;
    for (int id : ids)
        out.append(id);
    return out;
}

QByteArray CentreSession::querySkillQueueStat(int skillId)
{
    QByteArray buffer;
    return signedIn() && m_backend->querySkillQueueStat(skillId, buffer) ? buffer : QByteArray();
}

QByteArray CentreSession::querySkillInfo(int skillId)
{
    TSkillInfoEx info;
    return signedIn() && m_backend->querySkillInfo(skillId, info) ? info.toByteArray() : QByteArray();
}

QVariant CentreSession::queryTotalAgentAbstract()
{
    std::vector<TDBCCC_AGENT_ABSTRACT> records;
    if (!signedIn() || !m_backend->queryTotalAgentAbstract(records))
        return {};
    return host::wire::recordsToBytes(records);
}

bool CentreSession::subscribe()
{
    // Push is optional, so the pointer is tested here and again in signOut, which ends the
    // subscription.
    if (!signedIn() || !m_push)
        return false;
    m_push->subscribe(this, m_pendingBytes);
    return true;
}

bool CentreSession::getIsSignin()
{
    // Asks the backend about the worker's state there, which is a different question from whether
    // this session is signed in.
    return signedIn() && m_backend->isSignedIn(m_workNo);
}

bool CentreSession::getIsTalking()
{
    return signedIn() && m_backend->isTalking(m_workNo);
}

QString CentreSession::getWorkerNo()
{
    return signedIn() ? QString::number(m_workNo) : QString();
}

int CentreSession::getCallType()
{
    return signedIn() ? m_backend->callType(m_workNo) : 0;
}

QByteArray CentreSession::getCallingInfo()
{
    TCallingInfo info;
    return signedIn() && m_backend->callingInfo(m_workNo, info) ? info.toByteArray() : QByteArray();
}

bool CentreSession::monitorPhone(int workNo)
{
    // The backend also gets the supervisor's own number, taken from the session and not from the
    // call, so a desktop cannot act in another's name.
    return allowed(rights::kListen, "monitorPhone", workNo) && m_backend->monitorPhoneFor(m_workNo, workNo);
}

bool CentreSession::monitorScreen(int workNo)
{
    return allowed(rights::kScreen, "monitorScreen", workNo) && m_backend->monitorScreenFor(m_workNo, workNo);
}

bool CentreSession::orvscSendMsg(int workNo, const QString& text)
{
    return allowed(rights::kSendMessage, "orvscSendMsg", workNo) && m_backend->orvscSendMsg(workNo, text);
}

bool CentreSession::beListen(const QString& workNo)
{
    return allowedOn(rights::kListen, "beListen", workNo) && m_backend->beListen(workNo);
}

bool CentreSession::doCcsForceFree(const QString& workNo)
{
    return allowedOn(rights::kForceFree, "doCcsForceFree", workNo) && m_backend->doCcsForceFree(workNo);
}

bool CentreSession::doCcsForceBusy(const QString& workNo)
{
    return allowedOn(rights::kForceBusy, "doCcsForceBusy", workNo) && m_backend->doCcsForceBusy(workNo);
}

bool CentreSession::doCcsForceOut(const QString& workNo)
{
    return allowedOn(rights::kForceOut, "doCcsForceOut", workNo) && m_backend->doCcsForceOut(workNo);
}

int CentreSession::callInnerEx(const QString& workNo)
{
    // 0 stands for a refused call.
    return allowedOn(rights::kCallInner, "callInnerEx", workNo) ? m_backend->callInnerFor(m_workNo, workNo)
                                                                : 0;
}

bool CentreSession::doCcsPhoneInsert()
{
    return allowed(rights::kInsert, "doCcsPhoneInsert") && m_backend->phoneInsertFor(m_workNo);
}

bool CentreSession::doCcsForceGetPhone()
{
    return allowed(rights::kTakeOver, "doCcsForceGetPhone") && m_backend->forceGetPhoneFor(m_workNo);
}

bool CentreSession::releaseCall()
{
    return allowed(rights::kRelease, "releaseCall") && m_backend->releaseCallFor(m_workNo);
}

// The agent must be one this supervisor may check (the QC permission table).
bool CentreSession::mayCheck(quint16 agentWorkNo)
{
    QVariant result;
    if (!m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), QString::number(m_workNo),
                                   result))
        return false;
    // The procedure's rows are in element 3 of the returned array, and the first column holds an
    // agent's worker number.
    const platform::DataPacket permitted = platform::dataPacketFrom(platform::varArrayGet(result, 3));
    for (const QVariantList& row : permitted.rows) {
        // An empty row or a value that is no number reads as 0, which cannot match because
        // sendCcsMessage lets only 1 to 65535 through.
        if (row.value(0).toInt() == agentWorkNo)
            return true;
    }
    return false;
}

// A QC request (code 301) must come from this desk's supervisor, for an agent they may check.
bool CentreSession::sendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    if (!signedIn() || targetWorkNo <= 0 || targetWorkNo > 0xFFFF)
        return false;
    // The message holds little-endian 32-bit numbers: the sender's worker number at byte 0 and the
    // code at byte 8, hence the minimum of 12 bytes before reading. 301 arrives as 2D 01 00 00.
    // The stored procedure in mayCheck comes last, so it runs only when the right and the sender
    // already fit.
    if (message.size() >= 12 && qFromLittleEndian<qint32>(message.constData() + 8) == 301 &&
        (!allowed(rights::kQc, "sendCcsMessage", targetWorkNo) ||
         qFromLittleEndian<qint32>(message.constData()) != m_workNo || !mayCheck(quint16(targetWorkNo))))
        return false;
    return m_backend->sendCcsMessage(targetWorkNo, message);
}

// Its arrival is what keeps the connection open; the answer is what keeps the desktop's link up.
bool CentreSession::heartbeat()
{
    return signedIn();
}

// The one statement a CTI desktop writes: the answer to a break request, logged in T_AuxLog in the
// desk's own name whatever it says, with plain values bound.
int CentreSession::writeStatement(const QString& sql, const QVariantList& params)
{
    // Written without blanks and in capitals because the incoming statement is brought to that
    // form before the comparison. Spacing and case may differ, but table, columns and their order
    // may not.
    static const QString kAuxLog = QStringLiteral(
        "INSERTINTOT_AUXLOG(AUXLOG_GUID,AGENTID,STAFFID,ROLEGROUP,EXTENSION,POSITIONID,EXTRAINFO,PROCESSFLAG,"
        "PROCESSNOTES,PROCESSBY,PROCESSDATE)VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    // Position of PROCESSBY among the eleven columns, counted from 0. It must move with the column
    // list above.
    constexpr int kProcessBy = 9;
    if (!signedIn())
        return -1;
    QString shape = sql.toUpper();
    shape.remove(QRegularExpression(QStringLiteral("\\s+")));
    const bool plain = std::all_of(params.begin(), params.end(), [](const QVariant& v) {
        const int type = v.typeId();
        return type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong ||
               v.isNull();
    });
    // Eleven values for the eleven placeholders, each a string, an integer or null. The log takes
    // only the first 60 characters of a refused statement.
    if (shape != kAuxLog || params.size() != 11 || !plain) {
        m_trust->logRefusal(m_workNo, QStringLiteral("writeStatement"), sql.left(60));
        return -1;
    }
    if (!allowed(rights::kAuxAnswer, "writeStatement"))
        return -1;
    QVariantList values = params;
    // Whatever name the desktop sent is replaced by the number of the signed-in worker.
    values[kProcessBy] = QString::number(m_workNo);
    return m_backend->commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), {{sql, values}}, true) ? 1 : -1;
}

void CentreSession::onDeskEvent(quint16 supervisor, int messageId, const QByteArray& record, bool release)
{
    // Each session hears the events of all supervisors, so those of other workers are dropped
    // here, as are events that arrive after a sign-out.
    if (!signedIn() || supervisor != m_workNo)
        return;
    // A release goes out as a bare signal, without the message id and the record.
    if (release)
        Q_EMIT releaseSuccess();
    else
        Q_EMIT receiveMessage(messageId, record);
}

} // namespace sim
