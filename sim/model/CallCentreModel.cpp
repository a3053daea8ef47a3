#include "sim/model/CallCentreModel.h"

#include "sim/model/WallClock.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace sim {

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kDayMs = 86400 * kSecond;
constexpr qint64 kNever = std::numeric_limits<qint64>::max();
constexpr double kHandleSec = 200.0; // ringing, talking and wrap-up of an average call

// Relative call volume at each hour of the day.
constexpr double kProfile[25] = {0.15, 0.10, 0.08, 0.07, 0.07, 0.10, 0.20, 0.45, 0.80, 1.00, 1.00, 0.95, 0.75,
                                 0.85, 0.95, 1.00, 0.90, 0.80, 0.70, 0.60, 0.50, 0.40, 0.30, 0.20, 0.15};

qint64 localDayStart(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    return QDateTime(t.date(), QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

quint32 CallCentreModel::leaveLimitSeconds(quint16 status)
{
    switch (status) {
    case StatusResting:
        return 900;
    case StatusStudying:
        return 1800;
    case StatusAdjusting:
        return 600;
    default:
        return 0;
    }
}

CallCentreModel::CallCentreModel(const SimConfig& config, qint64 startMs)
    : m_config(config), m_topology(buildTopology(config)), m_rng(config.seed)
{
    m_nowMs = startMs - startMs % kSecond;
    const int n = int(m_topology.agents.size());
    const int skills = int(m_topology.skills.size());
    m_agents.resize(n);
    m_qcChecks.resize(n);
    m_queues.resize(skills);
    m_idle.resize(skills);
    m_talkSum.assign(skills, 0.0);
    m_talkCount.assign(skills, 0);
    m_skillDay.assign(skills, SkillDay{});
    m_supervisors.emplace_back();
    m_supervisors.front().workNo = config.supervisorWorkNo;
    int onDuty = 0;
    for (const SimAgentProfile& a : m_topology.agents)
        onDuty += a.onDuty ? 1 : 0;
    for (const SimSkill& s : m_topology.skills)
        m_weightSum += s.weight;
    // Agents are on a break or signed out about a fifth of the time.
    m_peakRate = m_config.loadFactor * 0.8 * onDuty / kHandleSec;
    startDay(localDayStart(m_nowMs), true);

    for (int i = 0; i < n; ++i) {
        const SimAgentProfile& p = m_topology.agents[i];
        AgentState& a = m_agents[i];
        if (!p.onDuty) {
            a.sinceMs = m_dayStartMs;
            continue;
        }
        const double r = m_rng.real();
        if (r < 0.35) {
            a.call = CallKind::Inbound;
            a.skill = p.skills[m_rng.uniform(0, int(p.skills.size()) - 1)];
            a.queuedSinceMs = m_nowMs;
            ++m_skillDay[a.skill].offered;
            startTalk(i);
            HotlineSlot& hs = m_hotline[m_topology.skills[a.skill].hotline][slotOf(m_nowMs)];
            ++hs.offered; // the call was offered before the model started
            ++hs.agentOffered;
            a.sinceMs = a.talkStartMs = m_nowMs - m_rng.uniform(0, 150) * kSecond;
        } else if (r < 0.43) {
            setStatus(i, StatusWrapUp, m_rng.uniform(2, 30) * kSecond);
        } else if (r < 0.53) {
            startBreak(i, quint16(m_rng.uniform(StatusBusy, StatusAdjusting)));
            a.sinceMs -= m_rng.uniform(0, 120) * kSecond;
        } else if (r < 0.56) {
            signOut(i, m_rng.uniform(5, 40) * 60 * kSecond);
        } else {
            becomeIdle(i);
            a.sinceMs -= m_rng.uniform(0, 90) * kSecond;
        }
    }
}

void CallCentreModel::startDay(qint64 dayStartMs, bool synthesizeHistory)
{
    m_dayStartMs = dayStartMs;
    m_hotline = {};
    m_abandonedToday = 0;
    std::fill(m_talkSum.begin(), m_talkSum.end(), 0.0);
    std::fill(m_talkCount.begin(), m_talkCount.end(), 0u);
    std::fill(m_skillDay.begin(), m_skillDay.end(), SkillDay{});
    std::fill(m_qcChecks.begin(), m_qcChecks.end(), quint16(0));
    for (AgentState& a : m_agents)
        a.counters = {};
    if (!synthesizeHistory)
        return;
    // The part of today before the model starts, as the statistics would have recorded it.
    const int current = slotOf(m_nowMs);
    double elapsedLoad = 0.0;
    for (int slot = 0; slot < current; ++slot) {
        const double profile = dailyProfile(m_dayStartMs + slot * 1800 * kSecond + 900 * kSecond);
        elapsedLoad += profile * 1800.0;
        for (int h = 0; h < 2; ++h) {
            HotlineSlot& s = m_hotline[h][slot];
            s.agentOffered = quint32(m_rng.poisson(m_peakRate * 0.5 * profile * 1800.0));
            s.agentAnswered = quint32(s.agentOffered * (0.86 + 0.1 * m_rng.real()));
            s.autoOffered = quint32(m_rng.poisson(m_peakRate * 0.3 * profile * 1800.0));
            s.autoAnswered = quint32(s.autoOffered * (0.95 + 0.04 * m_rng.real()));
            s.offered = s.agentOffered + s.autoOffered;
            s.answered = s.agentAnswered + s.autoAnswered;
        }
    }
    for (int i = 0; i < m_agents.size(); ++i) {
        if (!m_topology.agents[i].onDuty)
            continue;
        AgentCounters& c = m_agents[i].counters;
        const double calls = elapsedLoad * m_config.loadFactor * 0.8 / kHandleSec;
        c.answered = quint16(m_rng.poisson(calls));
        c.talkSecs = quint32(c.answered * m_rng.uniform(140, 200));
        c.hold = quint16(m_rng.poisson(c.answered * 0.18));
        c.outgoing = quint16(m_rng.poisson(calls * 0.12));
        c.transfers = quint16(m_rng.poisson(c.answered * 0.05));
        c.transfersOut = quint16(m_rng.poisson(c.answered * 0.03));
        c.endedByAgent = quint16(m_rng.poisson(c.answered * 0.35));
        c.longUnanswered = quint16(m_rng.poisson(c.answered * 0.02));
        c.busy = quint16(m_rng.poisson(calls * 0.15));
        c.leave = quint16(m_rng.poisson(calls * 0.12));
        c.idle = quint16(c.busy + c.leave);
        c.leaveSecs = quint32(c.leave * m_rng.uniform(300, 900));
        c.overLeave = quint16(m_rng.poisson(c.leave * 0.1));
        c.overLeaveSecs = quint32(c.overLeave * m_rng.uniform(30, 400));
    }
}

int CallCentreModel::advanceTo(qint64 timeMs)
{
    int steps = 0;
    while (m_nowMs + kSecond <= timeMs) {
        step();
        ++steps;
    }
    return steps;
}

void CallCentreModel::step()
{
    m_nowMs += kSecond;
    ++m_version;
    if (m_nowMs >= m_dayStartMs + kDayMs)
        startDay(localDayStart(m_nowMs), false);
    arrivals(dailyProfile(m_nowMs));
    abandonments();
    advanceAgents();
    route();
    supervisorTick();
    deliverMessages();
}

double CallCentreModel::dailyProfile(qint64 ms) const
{
    const double hour = std::clamp(double(ms - m_dayStartMs) / 3600000.0, 0.0, 23.999);
    const int h = int(hour);
    const double f = hour - h;
    return kProfile[h] * (1.0 - f) + kProfile[h + 1] * f;
}

int CallCentreModel::slotOf(qint64 ms) const
{
    return int(std::clamp<qint64>((ms - m_dayStartMs) / (1800 * kSecond), 0, 47));
}

void CallCentreModel::arrivals(double profile)
{
    const int slot = slotOf(m_nowMs);
    for (int s = 0; s < int(m_queues.size()); ++s) {
        const SimSkill& skill = m_topology.skills[s];
        const int n = m_rng.poisson(m_peakRate * profile * skill.weight / m_weightSum);
        HotlineSlot& hs = m_hotline[skill.hotline][slot];
        for (int k = 0; k < n; ++k) {
            const qint64 patience = qint64(std::clamp(m_rng.exponential(90.0), 10.0, 600.0) * kSecond);
            m_queues[s].push_back({m_nowMs, m_nowMs + patience});
            ++m_skillDay[s].offered;
            ++hs.offered;
            ++hs.agentOffered;
        }
    }
    for (int h = 0; h < 2; ++h) {
        HotlineSlot& hs = m_hotline[h][slot];
        const int n = m_rng.poisson(m_peakRate * 0.3 * profile);
        for (int k = 0; k < n; ++k) {
            ++hs.offered;
            ++hs.autoOffered;
            if (m_rng.chance(0.97)) {
                ++hs.answered;
                ++hs.autoAnswered;
            }
        }
    }
}

void CallCentreModel::abandonments()
{
    for (std::size_t s = 0; s < m_queues.size(); ++s) {
        auto& queue = m_queues[s];
        const auto before = queue.size();
        std::erase_if(queue, [this](const QueuedCall& c) { return c.giveUpMs <= m_nowMs; });
        m_abandonedToday += quint32(before - queue.size());
        m_skillDay[s].abandoned += quint32(before - queue.size());
    }
}

void CallCentreModel::advanceAgents()
{
    for (int i = 0; i < m_agents.size(); ++i) {
        if (m_agents[i].phaseEndMs <= m_nowMs)
            advanceAgent(i);
    }
}

void CallCentreModel::advanceAgent(int index)
{
    AgentState& a = m_agents[index];
    switch (a.status) {
    case StatusNotSignedIn:
        becomeIdle(index);
        break;
    case StatusIdle:
        idleActivity(index);
        break;
    case StatusReserved:
        a.unanswered = a.call == CallKind::Inbound && m_rng.chance(0.02);
        setStatus(index, StatusAnswering, (a.unanswered ? 20 : m_rng.uniform(2, 8)) * kSecond);
        break;
    case StatusAnswering:
        if (a.unanswered) {
            // Nobody picked up: the call goes back to the head of its queue and the agent is set busy.
            m_queues[a.skill].push_front({m_nowMs, m_nowMs + 60 * kSecond});
            ++a.counters.longUnanswered;
            a.call = CallKind::None;
            a.unanswered = false;
            startBreak(index, StatusBusy);
        } else {
            startTalk(index);
        }
        break;
    case StatusOccupied:
        if (a.unanswered) {
            a.unanswered = false;
            a.call = CallKind::None;
            becomeIdle(index);
        } else {
            startTalk(index);
        }
        break;
    case StatusTalking:
        endCall(index, a.endsByAgent);
        break;
    case StatusWrapUp:
        afterWrapUp(index);
        break;
    default:
        endBreak(index);
        break;
    }
}

void CallCentreModel::setStatus(int index, quint16 status, qint64 phaseMs)
{
    AgentState& a = m_agents[index];
    a.status = status;
    a.sinceMs = m_nowMs;
    a.phaseEndMs = phaseMs >= 0 ? m_nowMs + qMax<qint64>(phaseMs, kSecond) : kNever;
}

void CallCentreModel::becomeIdle(int index)
{
    AgentState& a = m_agents[index];
    a.call = CallKind::None;
    a.skill = -1;
    a.serial.clear();
    a.pendingBusy = a.pendingOut = a.pendingRest = false;
    setStatus(index, StatusIdle, qint64(std::clamp(m_rng.exponential(1200.0), 30.0, 7200.0) * kSecond));
    ++a.idleEpoch;
    for (int s : m_topology.agents[index].skills) {
        auto& list = m_idle[s];
        list.emplace_back(index, a.idleEpoch);
        if (list.size() > size_t(4 * m_agents.size() + 16)) {
            std::erase_if(list, [this](const std::pair<int, quint32>& e) {
                const AgentState& x = m_agents[e.first];
                return x.status != StatusIdle || x.idleEpoch != e.second;
            });
        }
    }
}

void CallCentreModel::startBreak(int index, quint16 status)
{
    AgentState& a = m_agents[index];
    qint64 seconds = 0;
    switch (status) {
    case StatusBusy:
        ++a.counters.busy;
        seconds = m_rng.uniform(60, 360);
        break;
    case StatusResting:
        seconds = qint64(m_rng.logNormal(600.0, 0.35));
        break;
    case StatusStudying:
        seconds = m_rng.uniform(600, 2400);
        break;
    default:
        seconds = m_rng.uniform(120, 480);
        break;
    }
    if (status != StatusBusy)
        ++a.counters.leave;
    setStatus(index, status, seconds * kSecond);
}

void CallCentreModel::endBreak(int index)
{
    AgentState& a = m_agents[index];
    const quint32 limit = leaveLimitSeconds(a.status);
    if (limit > 0) {
        const quint32 seconds = secondsInStatus(index);
        a.counters.leaveSecs += seconds;
        if (seconds > limit) {
            ++a.counters.overLeave;
            a.counters.overLeaveSecs += seconds - limit;
        }
    }
    ++a.counters.idle;
    becomeIdle(index);
}

void CallCentreModel::startTalk(int index)
{
    AgentState& a = m_agents[index];
    a.talkStartMs = m_nowMs;
    a.serial = nextSerial();
    a.listenedByOther = m_rng.chance(0.02);
    a.endsByAgent = m_rng.chance(0.35);
    double seconds = 0.0;
    if (a.call == CallKind::Inbound) {
        ++a.counters.answered;
        SkillDay& day = m_skillDay[a.skill];
        ++day.answered;
        if (m_nowMs - a.queuedSinceMs <= kServiceTargetSec * kSecond)
            ++day.answeredInTarget;
        if (m_rng.chance(0.18))
            ++a.counters.hold;
        seconds = std::clamp(m_rng.logNormal(m_topology.skills[a.skill].talkMeanSec, 0.6), 15.0, 1800.0);
        HotlineSlot& hs = m_hotline[m_topology.skills[a.skill].hotline][slotOf(m_nowMs)];
        ++hs.answered;
        ++hs.agentAnswered;
        if (a.qc == QcState::WaitingCall) {
            const qint64 due = m_nowMs + m_rng.uniform(1, 3) * kSecond;
            queueMessage(due, m_topology.agents[index].workNo, 303, a.serial, a.qcFrom);
            queueMessage(due + m_rng.uniform(1, 2) * kSecond, m_topology.agents[index].workNo, 304, a.serial,
                         a.qcFrom);
            a.qc = QcState::Answered;
            ++m_qcChecks[index];
        }
    } else if (a.call == CallKind::Outgoing) {
        seconds = std::clamp(m_rng.logNormal(90.0, 0.6), 10.0, 900.0);
    } else {
        seconds = m_rng.uniform(30, 120);
    }
    for (SupervisorState& s : m_supervisors) {
        if (s.agent == index && s.line != SupervisorState::Line::Free)
            s.serial = a.serial;
    }
    setStatus(index, StatusTalking, qint64(seconds * kSecond));
}

void CallCentreModel::endCall(int index, bool byAgent)
{
    AgentState& a = m_agents[index];
    const quint32 seconds = quint32((m_nowMs - a.talkStartMs) / kSecond);
    a.counters.talkSecs += seconds;
    if (a.skill >= 0) {
        m_talkSum[a.skill] += seconds;
        ++m_talkCount[a.skill];
    }
    if (byAgent)
        ++a.counters.endedByAgent;
    if (a.call == CallKind::Inbound) {
        if (m_rng.chance(0.05))
            ++a.counters.transfers;
        else if (m_rng.chance(0.03))
            ++a.counters.transfersOut;
    }
    const bool internal = a.call == CallKind::Internal;
    agentCallEnded(index);
    a.call = CallKind::None;
    a.serial.clear();
    a.listenedByOther = false;
    setStatus(index, StatusWrapUp, (internal ? m_rng.uniform(1, 3) : m_rng.uniform(5, 40)) * kSecond);
}

void CallCentreModel::agentCallEnded(int index)
{
    using Line = SupervisorState::Line;
    for (SupervisorState& s : m_supervisors) {
        if (s.agent == index &&
            (s.line == Line::Listening || s.line == Line::Inserted || s.line == Line::InternalCall))
            freeLine(s);
    }
    AgentState& a = m_agents[index];
    if (a.qc == QcState::Answered) {
        qint64 due = m_nowMs + kSecond;
        const quint32 workNo = m_topology.agents[index].workNo;
        for (const PendingMessage& p : m_pending) {
            if (p.event.workNo == workNo)
                due = qMax(due, p.dueMs + kSecond / 2);
        }
        queueMessage(due, workNo, 305, a.serial, a.qcFrom);
        a.qc = QcState::None;
    }
}

void CallCentreModel::afterWrapUp(int index)
{
    AgentState& a = m_agents[index];
    if (a.pendingOut) {
        signOut(index, m_rng.uniform(20, 60) * 60 * kSecond);
    } else if (a.pendingBusy) {
        a.pendingBusy = false;
        startBreak(index, StatusBusy);
    } else if (a.pendingRest) {
        a.pendingRest = false;
        startBreak(index, StatusResting);
    } else {
        becomeIdle(index);
    }
}

void CallCentreModel::signOut(int index, qint64 awayMs)
{
    AgentState& a = m_agents[index];
    using Line = SupervisorState::Line;
    for (SupervisorState& s : m_supervisors) {
        if (s.agent == index && s.line == Line::Listening)
            freeLine(s);
    }
    a.call = CallKind::None;
    a.skill = -1;
    a.serial.clear();
    a.pendingBusy = a.pendingOut = a.pendingRest = false;
    a.qc = QcState::None;
    setStatus(index, StatusNotSignedIn, m_topology.agents[index].onDuty ? awayMs : -1);
}

void CallCentreModel::idleActivity(int index)
{
    AgentState& a = m_agents[index];
    const double r = m_rng.real();
    if (r < 0.55) {
        const double k = m_rng.real();
        startBreak(index, k < 0.45   ? StatusBusy
                          : k < 0.75 ? StatusResting
                          : k < 0.85 ? StatusStudying
                                     : StatusAdjusting);
    } else if (r < 0.85) {
        a.call = CallKind::Outgoing;
        a.unanswered = m_rng.chance(0.25);
        ++a.counters.outgoing;
        setStatus(index, StatusOccupied, m_rng.uniform(3, 12) * kSecond);
    } else if (r < 0.98) {
        a.phaseEndMs = m_nowMs + qint64(std::clamp(m_rng.exponential(1200.0), 30.0, 7200.0) * kSecond);
    } else {
        signOut(index, m_rng.uniform(20, 90) * 60 * kSecond);
    }
}

void CallCentreModel::route()
{
    const int skills = int(m_queues.size());
    if (skills == 0)
        return;
    const int first = int((m_nowMs / kSecond) % skills);
    for (int k = 0; k < skills; ++k) {
        const int s = (first + k) % skills;
        auto& queue = m_queues[s];
        auto& idle = m_idle[s];
        while (!queue.empty() && !idle.empty()) {
            const auto [agentIndex, epoch] = idle.front();
            idle.pop_front();
            AgentState& a = m_agents[agentIndex];
            if (a.status != StatusIdle || a.idleEpoch != epoch)
                continue;
            a.queuedSinceMs = queue.front().arrivalMs;
            queue.pop_front();
            a.call = CallKind::Inbound;
            a.skill = s;
            setStatus(agentIndex, StatusReserved, m_rng.uniform(1, 2) * kSecond);
        }
    }
}

void CallCentreModel::supervisorTick()
{
    for (SupervisorState& s : m_supervisors) {
        if (s.line == SupervisorState::Line::Intercepted && s.callEndMs <= m_nowMs)
            releaseSupervisorCall(s.workNo);
    }
}

// Ends the supervisor's line without touching the agent's call; the desk hears of it.
void CallCentreModel::freeLine(SupervisorState& s)
{
    s.line = SupervisorState::Line::Free;
    s.agent = -1;
    s.serial.clear();
    m_events.append({ModelEvent::Kind::ReleaseSuccess, s.workNo, 0, {}, s.workNo});
}

void CallCentreModel::queueMessage(qint64 dueMs, quint32 workNo, quint32 messageId, const QString& serial,
                                   quint16 supervisor)
{
    PendingMessage p;
    p.dueMs = dueMs;
    p.event = {ModelEvent::Kind::Message, workNo, messageId, serial.toLatin1().left(18), supervisor};
    const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), dueMs,
                                     [](qint64 due, const PendingMessage& x) { return due < x.dueMs; });
    m_pending.insert(at, p);
}

void CallCentreModel::deliverMessages()
{
    auto it = m_pending.begin();
    while (it != m_pending.end() && it->dueMs <= m_nowMs) {
        m_events.append(it->event);
        ++it;
    }
    m_pending.erase(m_pending.begin(), it);
}

QString CallCentreModel::nextSerial()
{
    // The local time of day, from the offset cached for the hour rather than through the zone.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(WallClock::local().wallMs(m_nowMs), Qt::UTC)
                              .toString(QStringLiteral("yyyyMMddHHmmss"));
    return stamp + QStringLiteral("%1").arg(m_serialSeq++ % 10000, 4, 10, QLatin1Char('0'));
}

quint32 CallCentreModel::secondsInStatus(int index) const
{
    return quint32(qMax<qint64>(0, m_nowMs - m_agents[index].sinceMs) / kSecond);
}

QVector<ModelEvent> CallCentreModel::takeEvents()
{
    QVector<ModelEvent> events;
    events.swap(m_events);
    return events;
}

} // namespace sim
