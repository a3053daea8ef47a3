// Supervisor operations on the model, and the figures read from it.
#include "sim/model/CallCentreModel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace sim {

namespace {

// Model times are in milliseconds, while the counters and wait figures are in whole seconds.
constexpr qint64 kSecond = 1000;

} // namespace

// Linear search by the literal work number; 0 is not translated to the configured supervisor here,
// supervisorSlot and supervisor do that. Index 0 stays the configured one, because addSupervisor
// appends and removeSupervisor does not erase the front.
int CallCentreModel::findSupervisor(quint16 workNo) const
{
    for (size_t k = 0; k < m_supervisors.size(); ++k) {
        if (m_supervisors[k].workNo == workNo)
            return int(k);
    }
    return -1;
}

// Gives nullptr for an unknown number, so callers test it. The pointer goes into the vector and
// can dangle after addSupervisor or removeSupervisor; use it within one operation.
SupervisorState* CallCentreModel::supervisorSlot(quint16 who)
{
    if (who == 0)
        return &m_supervisors.front();
    const int k = findSupervisor(who);
    return k < 0 ? nullptr : &m_supervisors[size_t(k)];
}

const SupervisorState& CallCentreModel::supervisor(quint16 who) const
{
    // An unknown number reads as a signed-out supervisor with a free line, so monitorScreen
    // refuses it and supervisorCallType gives 0. It is static because a reference to it is
    // returned.
    static const SupervisorState absent = [] {
        SupervisorState s;
        s.signedIn = false;
        return s;
    }();
    if (who == 0)
        return m_supervisors.front();
    const int k = findSupervisor(who);
    return k < 0 ? absent : m_supervisors[size_t(k)];
}

void CallCentreModel::setSupervisorSignedIn(bool signedIn, quint16 who)
{
    if (SupervisorState* s = supervisorSlot(who))
        s->signedIn = signedIn;
}

void CallCentreModel::addSupervisor(quint16 workNo)
{
    if (workNo == 0 || findSupervisor(workNo) >= 0)
        return;
    SupervisorState s;
    s.workNo = workNo;
    m_supervisors.push_back(s);
}

void CallCentreModel::removeSupervisor(quint16 workNo)
{
    const int k = findSupervisor(workNo);
    if (k < 0)
        return;
    // The line is released while the entry still exists: the release looks the supervisor up by
    // number, lets go of an agent in an internal call and raises ReleaseSuccess.
    releaseSupervisorCall(workNo);
    if (k > 0)
        m_supervisors.erase(m_supervisors.begin() + k);
}

// The flags add up: an inserted line gives 0x00100005, which is in-call, monitor and inserted. An
// intercepted call drops the monitor bit, since the supervisor now holds the customer.
quint32 CallCentreModel::supervisorCallType(quint16 who) const
{
    using Line = SupervisorState::Line;
    switch (supervisor(who).line) {
    case Line::Free:
        return 0;
    case Line::Listening:
        return kCallTypeInCall | kCallTypeMonitor;
    case Line::Inserted:
        return kCallTypeInCall | kCallTypeMonitor | kCallTypeInserted;
    case Line::Intercepted:
        return kCallTypeInCall;
    case Line::InternalCall:
        return kCallTypeInCall | kCallTypeInternal;
    }
    return 0;
}

bool CallCentreModel::forceIdle(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0 || m_agents[i].status == StatusNotSignedIn)
        return false;
    AgentState& a = m_agents[i];
    ++m_version;
    // What happens depends on the status: a break ends, wrap-up is cut short and counted, and a
    // call goes on with only its pending flags cleared. An agent who is already idle also gives
    // true, and the version still moves.
    if (isOnBreak(a.status)) {
        endBreak(i);
    } else if (a.status == StatusWrapUp) {
        ++a.counters.idle;
        becomeIdle(i);
    } else if (isInCall(a.status)) {
        a.pendingBusy = a.pendingOut = false; // back to idle once the call is done
    }
    return true;
}

bool CallCentreModel::forceBusy(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0 || m_agents[i].status == StatusNotSignedIn)
        return false;
    AgentState& a = m_agents[i];
    ++m_version;
    // A call is not cut off; the wish is only noted in the flag. An agent who is already busy
    // returns below without startBreak, so a repeated request leaves the running busy period
    // alone.
    if (isInCall(a.status)) {
        a.pendingBusy = true;
        return true;
    }
    if (a.status == StatusBusy)
        return true;
    if (isOnBreak(a.status)) {
        // Leaving a leave period for busy: its time counts as leave.
        const quint32 seconds = secondsInStatus(i);
        a.counters.leaveSecs += seconds;
    }
    startBreak(i, StatusBusy);
    return true;
}

bool CallCentreModel::forceOut(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0 || m_agents[i].status == StatusNotSignedIn)
        return false;
    AgentState& a = m_agents[i];
    ++m_version;
    // A call that was still ringing returns to the front of its queue with a fresh arrival time
    // and 60 seconds of patience. Its earlier wait is dropped, and the queue is then no longer
    // sorted by arrival.
    if ((a.status == StatusReserved || a.status == StatusAnswering) && a.call == CallKind::Inbound) {
        m_queues[a.skill].push_front({m_nowMs, m_nowMs + 60 * kSecond});
    } else if (a.status == StatusTalking) {
        // This path ends the call through agentCallEnded and not endCall, so the talk time is
        // added here, in whole seconds: 61,900 ms counts as 61.
        a.counters.talkSecs += quint32((m_nowMs - a.talkStartMs) / kSecond);
        agentCallEnded(i);
    } else if (isOnBreak(a.status) && a.status != StatusBusy) {
        a.counters.leaveSecs += secondsInStatus(i);
    }
    // The agent stays away for 20 to 60 minutes, 1,200,000 to 3,600,000 ms. The draw comes from
    // the model's generator, so it shifts every later draw.
    signOut(i, m_rng.uniform(20, 60) * 60 * kSecond);
    return true;
}

bool CallCentreModel::monitorPhone(quint16 workNo, quint16 who)
{
    const int i = agentIndexOf(workNo);
    SupervisorState* s = supervisorSlot(who);
    // The agent has to be signed in but need not be talking; the line then takes whatever serial
    // the agent holds at this moment. A supervisor who already has a call must release it before
    // listening to another agent.
    if (i < 0 || m_agents[i].status == StatusNotSignedIn || !s || !s->signedIn ||
        s->line != SupervisorState::Line::Free)
        return false;
    ++m_version;
    s->line = SupervisorState::Line::Listening;
    s->agent = i;
    s->serial = m_agents[i].serial;
    s->callStartMs = m_nowMs;
    return true;
}

bool CallCentreModel::monitorScreen(quint16 workNo, quint16 who) const
{
    const int i = agentIndexOf(workNo);
    return i >= 0 && m_agents[i].status != StatusNotSignedIn && supervisor(who).signedIn;
}

bool CallCentreModel::beListened(quint16 workNo) const
{
    const int i = agentIndexOf(workNo);
    return i >= 0 && m_agents[i].status == StatusTalking && m_agents[i].listenedByOther;
}

bool CallCentreModel::insertIntoCall(quint16 who)
{
    SupervisorState* s = supervisorSlot(who);
    // The line is tested before the agent is indexed, because a free line has agent -1. Inserting
    // is possible only from listening, and only once the agent is talking.
    if (!s || s->line != SupervisorState::Line::Listening || m_agents[s->agent].status != StatusTalking)
        return false;
    ++m_version;
    s->line = SupervisorState::Line::Inserted;
    return true;
}

bool CallCentreModel::interceptCall(quint16 who)
{
    using Line = SupervisorState::Line;
    SupervisorState* s = supervisorSlot(who);
    if (!s || (s->line != Line::Listening && s->line != Line::Inserted) ||
        m_agents[s->agent].status != StatusTalking || m_agents[s->agent].call == CallKind::Internal)
        return false;
    ++m_version;
    // The index is copied and the line switched before endCall, which thus runs with the line
    // already marked as intercepted. The supervisor keeps the customer for another 60 to 240
    // seconds unless the line is released sooner.
    const int agentIndex = s->agent;
    s->line = Line::Intercepted; // the customer stays with the supervisor
    s->callEndMs = m_nowMs + m_rng.uniform(60, 240) * kSecond;
    endCall(agentIndex, false);
    return true;
}

bool CallCentreModel::releaseSupervisorCall(quint16 who)
{
    using Line = SupervisorState::Line;
    SupervisorState* s = supervisorSlot(who);
    if (!s || s->line == Line::Free)
        return false;
    ++m_version;
    // These values are copied before the line is reset, since the steps below still need them
    // while the line must already read as free when endCall or becomeIdle runs.
    const Line line = s->line;
    const int agentIndex = s->agent;
    const quint16 workNo = s->workNo;
    s->line = Line::Free;
    s->agent = -1;
    s->serial.clear();
    // Only an internal call has an agent at its other end to let go: a talking agent goes through
    // endCall, a ringing one straight to idle. Releasing a listening or inserted line leaves the
    // agent's call running.
    if (line == Line::InternalCall && agentIndex >= 0) {
        AgentState& a = m_agents[agentIndex];
        if (a.status == StatusTalking)
            endCall(agentIndex, false);
        else if (a.status == StatusAnswering && a.call == CallKind::Internal)
            becomeIdle(agentIndex);
    }
    // The copied number is the supervisor's real one even when the caller passed 0, so the event
    // can be matched to its desk.
    m_events.append({ModelEvent::Kind::ReleaseSuccess, workNo, 0, {}, workNo});
    return true;
}

bool CallCentreModel::callInner(quint16 workNo, quint16 who)
{
    // The agent's phone rings as for a supervisor extension's call; the host supervisor's line holds it.
    SupervisorState* s = supervisorSlot(who);
    // ringAgent comes last because it changes the agent; the short circuit keeps the phone from
    // ringing when the supervisor is signed out or already has a call.
    if (!s || !s->signedIn || s->line != SupervisorState::Line::Free || !ringAgent(workNo))
        return false;
    s->line = SupervisorState::Line::InternalCall;
    s->agent = agentIndexOf(workNo);
    s->serial.clear();
    s->callStartMs = m_nowMs;
    return true;
}

bool CallCentreModel::sendNotice(quint16 workNo) const
{
    const int i = agentIndexOf(workNo);
    return i >= 0 && m_agents[i].status != StatusNotSignedIn;
}

bool CallCentreModel::requestQc(quint16 fromWorkNo, quint16 targetWorkNo)
{
    const int i = agentIndexOf(targetWorkNo);
    if (i < 0 || m_agents[i].status == StatusNotSignedIn)
        return false; // the agent's desktop is not connected
    AgentState& a = m_agents[i];
    ++m_version;
    // A repeated request succeeds without queueing more messages or drawing random numbers, and
    // the first asker stays in qcFrom. A desktop in the Ignored state gets a new draw instead.
    if (a.qc == QcState::Answered || a.qc == QcState::WaitingCall)
        return true;
    a.qcFrom = fromWorkNo;
    if (m_rng.chance(0.12)) {
        a.qc = QcState::Ignored; // now and then a desktop does not answer at all
        return true;
    }
    // With draws of 3 and 2, message 303 falls due 3 seconds from now and 304 at 5 seconds, so 304
    // comes at least a second after 303. The check is counted now, not at delivery.
    if (a.status == StatusTalking && a.call == CallKind::Inbound) {
        const qint64 due = m_nowMs + m_rng.uniform(1, 4) * kSecond;
        queueMessage(due, targetWorkNo, 303, a.serial, fromWorkNo);
        queueMessage(due + m_rng.uniform(1, 2) * kSecond, targetWorkNo, 304, a.serial, fromWorkNo);
        a.qc = QcState::Answered;
        ++m_qcChecks[i];
    } else {
        a.qc = QcState::WaitingCall;
    }
    return true;
}

bool CallCentreModel::takeOverCall(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    // A ringing call cannot be taken over, and neither can an internal one, which has no customer
    // to move.
    if (i < 0 || m_agents[i].status != StatusTalking || m_agents[i].call == CallKind::Internal)
        return false;
    ++m_version;
    endCall(i, false);
    return true;
}

bool CallCentreModel::disconnectCall(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0 || !isInCall(m_agents[i].status))
        return false;
    AgentState& a = m_agents[i];
    ++m_version;
    if (a.status == StatusTalking) {
        endCall(i, false);
        return true;
    }
    // The call is put back before agentCallEnded and becomeIdle, while its kind and skill are
    // still at hand. Internal calls carry skill -1 and are not queued again.
    if (a.call == CallKind::Inbound && a.skill >= 0)
        m_queues[a.skill].push_front({m_nowMs, m_nowMs + 60 * kSecond});
    agentCallEnded(i);
    a.unanswered = false;
    becomeIdle(i);
    return true;
}

bool CallCentreModel::ringAgent(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0)
        return false;
    AgentState& a = m_agents[i];
    // A call can interrupt wrap-up and breaks, busy included, but not another call or a signed-out
    // agent.
    if (a.status != StatusIdle && a.status != StatusWrapUp && !isOnBreak(a.status))
        return false;
    ++m_version;
    // Leave time is booked before setStatus, because secondsInStatus measures the status that is
    // about to end. Busy time is not leave and is left out.
    if (isOnBreak(a.status) && a.status != StatusBusy)
        a.counters.leaveSecs += secondsInStatus(i);
    a.call = CallKind::Internal;
    // No queue stands behind an internal call; -1 keeps disconnectCall from pushing it into one.
    a.skill = -1;
    a.unanswered = false;
    ++a.counters.internalCalls;
    setStatus(i, StatusAnswering, 3 * kSecond);
    return true;
}

bool CallCentreModel::startRequestedBreak(quint16 workNo)
{
    const int i = agentIndexOf(workNo);
    if (i < 0 || m_agents[i].status == StatusNotSignedIn || m_agents[i].status == StatusResting)
        return false;
    AgentState& a = m_agents[i];
    ++m_version;
    // Wrap-up is named separately because isInCall stops at StatusTalking. The rest request
    // replaces an earlier pending busy, so both do not wait for the same call.
    if (isInCall(a.status) || a.status == StatusWrapUp) {
        a.pendingRest = true;
        a.pendingBusy = false;
        return true;
    }
    if (isOnBreak(a.status) && a.status != StatusBusy)
        a.counters.leaveSecs += secondsInStatus(i);
    startBreak(i, StatusResting);
    return true;
}

quint32 CallCentreModel::longestWaitSec(int skill) const
{
    // Starting from the present makes an empty queue give 0. The whole queue is scanned because
    // calls put back at the front carry newer arrival times than those behind them.
    qint64 oldest = m_nowMs;
    for (const QueuedCall& c : m_queues[skill])
        oldest = qMin(oldest, c.arrivalMs);
    return quint32((m_nowMs - oldest) / kSecond);
}

SkillSnapshot CallCentreModel::skillSnapshot() const
{
    SkillSnapshot snap;
    const int skills = int(m_topology.skills.size());
    snap.skills.resize(skills);
    for (int i = 0; i < m_agents.size(); ++i) {
        const quint16 status = m_agents[i].status;
        if (status == StatusNotSignedIn)
            continue;
        const quint16 workNo = m_topology.agents[i].workNo;
        // Signed-out agents are skipped above, so what no branch below matches is a break, list 3.
        int list = 3;
        if (status == StatusIdle)
            list = 2;
        else if (status == StatusTalking || status == StatusOccupied)
            list = 1;
        else if (status == StatusWrapUp)
            list = 4;
        else if (status == StatusReserved || status == StatusAnswering)
            list = 5;
        // An agent is listed once under each of their skills, in list 0 and in one status list, so
        // sums over the skills exceed the number of agents.
        for (int s : m_topology.agents[i].skills) {
            snap.skills[s].lists[0].append(workNo);
            snap.skills[s].lists[list].append(workNo);
        }
    }
    for (int s = 0; s < skills; ++s) {
        SkillSnapshot::Entry& e = snap.skills[s];
        e.queued = quint32(m_queues[s].size());
        qint64 oldest = m_nowMs;
        for (const QueuedCall& c : m_queues[s])
            oldest = qMin(oldest, c.arrivalMs);
        e.longestWaitSec = quint32((m_nowMs - oldest) / kSecond);
        // Until a call has been counted today, the skill's configured mean stands in, which also
        // avoids a division by zero.
        e.avgTalkSec = m_talkCount[s] ? quint32(m_talkSum[s] / m_talkCount[s])
                                      : quint32(m_topology.skills[s].talkMeanSec);
        // The estimate is for a caller joining now, with 30 seconds added to each call. With 4
        // queued, a 170 second average and 10 agents not on a break it gives 5 * 200 / 10 = 100
        // seconds. The floor of 1 avoids dividing by zero.
        const int staffed = qMax(1, int(e.lists[0].size()) - int(e.lists[3].size()));
        e.estWaitSec = e.queued ? quint32((e.queued + 1) * (e.avgTalkSec + 30) / staffed) : 0;
    }
    return snap;
}

SystemSnapshot CallCentreModel::systemSnapshot() const
{
    SystemSnapshot s;
    for (const AgentState& a : m_agents) {
        if (a.status == StatusNotSignedIn)
            continue;
        ++s.atWork;
        if (a.status == StatusIdle)
            ++s.idle;
        else if (a.status == StatusTalking)
            ++s.talking;
        else if (isOnBreak(a.status))
            ++s.busy;
        // Only inbound calls count here, and the queued ones are added below: 3 with agents and 2
        // waiting make 5. Agents ringing or in wrap-up are at work but neither idle, talking nor
        // busy, so those three need not add up to atWork.
        if (isInCall(a.status) && a.call == CallKind::Inbound)
            ++s.callsInSystem;
    }
    for (const auto& q : m_queues)
        s.queued += quint32(q.size());
    s.callsInSystem += s.queued;
    for (const auto& day : m_hotline) {
        for (const HotlineSlot& slot : day) {
            s.offeredToday += slot.agentOffered;
            s.answeredToday += slot.agentAnswered;
            s.autoToday += slot.autoOffered;
        }
    }
    s.abandonedToday = m_abandonedToday;
    return s;
}

// The state is written in a fixed order and hashed, so adding, dropping or moving a field changes
// the digest of an unchanged run. Queues enter by length only, and the generator's state is not
// included.
QByteArray CallCentreModel::stateDigest() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << m_nowMs << m_serialSeq << m_abandonedToday;
    for (const AgentState& a : m_agents) {
        const AgentCounters& c = a.counters;
        out << a.status << a.sinceMs << a.phaseEndMs << quint8(a.call) << a.skill << a.serial << quint8(a.qc)
            << a.pendingRest << c.hold << c.answered << c.outgoing << c.transfers << c.transfersOut
            << c.internalCalls << c.longUnanswered << c.busy << c.idle << c.leave << c.overLeave
            << c.endedByAgent << c.leaveSecs << c.overLeaveSecs << c.talkSecs;
    }
    for (const auto& q : m_queues)
        out << quint32(q.size());
    for (const auto& day : m_hotline)
        for (const HotlineSlot& h : day)
            out << h.offered << h.answered << h.autoOffered << h.agentOffered;
    for (const SupervisorState& s : m_supervisors)
        out << quint8(s.line) << s.agent << s.serial;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace sim
