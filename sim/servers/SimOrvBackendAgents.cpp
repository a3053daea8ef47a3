// The agent, system and skill queries of the backend: the host records filled from the model.
#include "sim/servers/SimOrvBackend.h"

#include "host/orvclient/HotlineAnswer.h"
#include "platform/core/DataPacket.h"

#include <QDateTime>
#include <QHostAddress>

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// The most work numbers one status query may ask for: a request for 100 is answered, one for 101
// is refused as a whole.
constexpr int kMaxBatch = 100;

} // namespace

// Fills the two per-agent vectors in the order of the topology's agents, so an agent's index in
// the model is also its index here. fillStatus() and picture() read them by that index without a
// check, so this has to run before either, and again should the topology's agents ever change.
void SimOrvBackend::buildStatusTemplates()
{
    const Topology& t = m_model->topology();
    m_statusTemplates.resize(size_t(t.agents.size()));
    m_pcIps.resize(size_t(t.agents.size()));
    for (int i = 0; i < t.agents.size(); ++i) {
        const QHostAddress ip(t.agents[i].pcIp);
        m_pcIps[size_t(i)] = ip.protocol() == QAbstractSocket::IPv4Protocol ? ip.toIPv4Address() : 0;
        TAgentStatusRec& rec = m_statusTemplates[size_t(i)];
        rec.clear();
        rec.setWorkNo(t.agents[i].workNo);
        rec.setName(t.agents[i].name);
        // An agent's workGroup is a position in t.workGroups; the record carries the id found
        // there.
        rec.setWorkGroupId(t.workGroups[t.agents[i].workGroup].id);
    }
}

// Takes no lock itself: the caller holds m_mutex, so that the status, its seconds and the counters
// belong to one moment.
void SimOrvBackend::fillStatus(int index, TAgentStatusRec& rec) const
{
    const AgentState& a = m_model->agent(index);
    const AgentCounters& c = a.counters;
    // Copying the whole template first overwrites whatever rec held, which lets a caller reuse one
    // record for many agents. It has to come before the setters below, or it would wipe their
    // values.
    rec = m_statusTemplates[index]; // the parts that never change, name already encoded
    rec.setStatus(a.status);
    rec.setStatusSeconds(m_model->secondsInStatus(index));
    rec.setHoldCount(c.hold);
    rec.setAnswerCount(c.answered);
    rec.setCallOutCount(c.outgoing);
    rec.setTransferCount(c.transfers);
    rec.setTransferOutCount(c.transfersOut);
    rec.setInnerCallCount(c.internalCalls);
    rec.setLongNoAnswerCount(c.longUnanswered);
    rec.setBusyCount(c.busy);
    rec.setIdleCount(c.idle);
    rec.setLeaveCount(c.leave);
    rec.setOverLeaveCount(c.overLeave);
    rec.setLeaveSeconds(c.leaveSecs);
    rec.setOverLeaveSeconds(c.overLeaveSecs);
    rec.setAgentReleaseCount(c.endedByAgent);
    rec.setTotalTalkSeconds(c.talkSecs);
}

bool SimOrvBackend::queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out)
{
    std::lock_guard lock(m_mutex);
    out.clear();
    // The raw request is counted, duplicates and unknown numbers included. On refusal out is
    // already empty.
    if (workNos.size() > kMaxBatch)
        return false;
    out.reserve(size_t(workNos.size()));
    for (quint16 workNo : workNos) {
        const int i = m_model->agentIndexOf(workNo);
        // The answer can therefore be shorter than the request, and positions need not match:
        // asking for a known, an unknown and another known number gives two records. Callers pair
        // them by the work number in the record. If no number is known, the result is an empty
        // list and still true.
        if (i < 0)
            continue; // the server knows no such agent: no record
        out.emplace_back();
        fillStatus(i, out.back());
    }
    return true;
}

QString SimOrvBackend::queryAgentIPAddress(int workNo)
{
    std::lock_guard lock(m_mutex);
    // The range is checked before narrowing, since 65537 cast to quint16 would become 1 and find
    // another agent.
    const int i = (workNo > 0 && workNo <= 0xFFFF) ? m_model->agentIndexOf(quint16(workNo)) : -1;
    if (i < 0 || m_model->agent(i).status == StatusNotSignedIn)
        return {};
    return m_model->topology().agents[i].pcIp;
}

bool SimOrvBackend::querySysStatus(TDBCCC_SYSTEM_INFO& out)
{
    std::lock_guard lock(m_mutex);
    const SystemSnapshot s = m_model->systemSnapshot();
    // The record's counts are 16 bits wide. A larger value stays at the top, 70000 giving 65535,
    // where a plain cast would wrap to 4464.
    auto u16 = [](quint32 v) { return quint16(qMin<quint32>(v, 0xFFFF)); };
    out.clear();
    out.setVersion(QStringLiteral("ORVSC-SIM 3.2.1"));
    out.setCallsInSystem(u16(s.callsInSystem));
    out.setQueuedCalls(u16(s.queued));
    out.setAgentsTalking(u16(s.talking));
    out.setAgentsAtWork(u16(s.atWork));
    out.setBusyAgents(u16(s.busy));
    out.setIdleAgents(u16(s.idle));
    out.setConfiguredSkills(u16(quint32(m_model->topology().skills.size())));
    out.setConnections(u16(s.atWork + 1));
    return true;
}

// The host defines this record; ours carries today's totals as 32-bit counts from offset 0:
// offered, answered, abandoned, self-service, queued, talking, idle, signed in.
bool SimOrvBackend::queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out)
{
    std::lock_guard lock(m_mutex);
    const SystemSnapshot s = m_model->systemSnapshot();
    out.clear();
    // The position in this array fixes the place in the record: the value at index k goes to byte
    // 4 * k, so atWork, at index 7, lands at byte 28. Reordering the entries changes what the
    // reader sees.
    const quint32 values[] = {s.offeredToday, s.answeredToday, s.abandonedToday, s.autoToday,
                              s.queued,       s.talking,       s.idle,           s.atWork};
    for (size_t k = 0; k < std::size(values); ++k)
        out.setU32(4 * k, values[k]);
    return true;
}

// Ids come in topology order; picture() relies on it to keep its ids, queue buffers and skill
// records parallel.
bool SimOrvBackend::queryAcdIds(QList<int>& skillIds)
{
    std::lock_guard lock(m_mutex);
    skillIds.clear();
    for (const SimSkill& s : m_model->topology().skills)
        skillIds.append(int(s.id));
    return true;
}

// Rebuilds the snapshot only when the model's version has moved, so picture(), asking for skill
// after skill under one lock, reuses it while the version stays the same. The reference points
// into the member that the next rebuild overwrites: use it only while holding m_mutex.
const SkillSnapshot& SimOrvBackend::skills()
{
    if (m_skillCacheVersion != m_model->version()) {
        m_skillCache = m_model->skillSnapshot();
        m_skillCacheVersion = m_model->version();
    }
    return m_skillCache;
}

bool SimOrvBackend::querySkillQueueStat(int skillId, QByteArray& buffer)
{
    std::lock_guard lock(m_mutex);
    const QVector<SimSkill>& all = m_model->topology().skills;
    int index = -1;
    for (int k = 0; k < all.size(); ++k) {
        if (int(all[k].id) == skillId)
            index = k;
    }
    // An unknown skill leaves the caller's buffer as it was.
    if (index < 0)
        return false;
    // The snapshot's entries are read by topology position, so both must list the skills in the
    // same order.
    const SkillSnapshot::Entry& e = skills().skills[index];
    // The buffer always has its full size, and bytes that no record or list reaches stay zero.
    buffer = QByteArray(::kSkillQueueBufferSize, '\0');
    TSkillQueueStat stat;
    stat.setU32(0, quint32(skillId));
    stat.setLongestWaitTime(e.longestWaitSec);
    stat.setQueuedCalls(e.queued);
    stat.setAvgTalkDuration(e.avgTalkSec);
    stat.setEstimatedWaitTime(e.estWaitSec);
    // The lists follow the record back to back; each is cut to its capacity and to the buffer's end.
    int offset = ::kSkillQueueStatOffset + int(TSkillQueueStat::Size);
    for (int k = 0; k < TSkillQueueStat::ListCount; ++k) {
        // Counted in whole two-byte entries: with 5 bytes left there is room for 2, and the last
        // byte stays zero. Once the buffer is full, the remaining lists get length 0.
        const int room = (::kSkillQueueBufferSize - offset) / 2;
        const int n = std::min({int(e.lists[k].size()), TSkillAgentList::capacity(k), room});
        stat.setListLength(k, quint32(n));
        for (int j = 0; j < n; ++j) {
            // Each entry is written low byte first, whatever the machine's byte order: 0x1234 is
            // stored as 34 12.
            buffer[offset] = char(e.lists[k][j] & 0xFF);
            buffer[offset + 1] = char(e.lists[k][j] >> 8);
            offset += 2;
        }
    }
    stat.setSeventhCount(quint32(e.lists[0].size()));
    // The record goes in last, though it lies before the lists, because its list lengths are known
    // only after the loop has cut them.
    std::memcpy(buffer.data() + ::kSkillQueueStatOffset, stat.data(), TSkillQueueStat::Size);
    return true;
}

bool SimOrvBackend::querySkillInfo(int skillId, TSkillInfoEx& out)
{
    std::lock_guard lock(m_mutex);
    for (const SimSkill& s : m_model->topology().skills) {
        if (int(s.id) != skillId)
            continue;
        out.clear();
        out.setSkillId(s.id);
        out.setSkillName(s.name);
        // A skill tied to a work group gets 1; a negative workGroup, meaning no group, gets 5.
        out.setPriority(s.workGroup >= 0 ? 1 : 5);
        return true;
    }
    return false;
}

bool SimOrvBackend::queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out)
{
    std::lock_guard lock(m_mutex);
    const Topology& t = m_model->topology();
    out.assign(size_t(t.agents.size()), TDBCCC_AGENT_ABSTRACT());
    for (int i = 0; i < t.agents.size(); ++i) {
        TDBCCC_AGENT_ABSTRACT& r = out[size_t(i)];
        // Numbered from 1 by position in the topology, so the first agent has circuit 1.
        r.setCircuitNo(quint16(i + 1));
        r.setAgentType(1);
        r.setWorkNo(t.agents[i].workNo);
        r.setWorkGroup(t.workGroups[t.agents[i].workGroup].id);
        r.setStatus(quint8(m_model->agent(i).status));
    }
    return true;
}

// Takes no lock, so the caller holds m_mutex. Slots are copied position by position, and the
// initialiser below depends on the field order of the target slot.
host::centre::HotlineDay SimOrvBackend::hotlineDay(int hotline) const
{
    host::centre::HotlineDay day;
    day.dayStartMs = m_model->hotlineDayStartMs();
    const auto& slots = m_model->hotlineDay(hotline);
    for (size_t k = 0; k < slots.size(); ++k) {
        const HotlineSlot& s = slots[k];
        day.slots[k] = {s.offered, s.answered, s.autoOffered, s.autoAnswered, s.agentOffered, s.agentAnswered};
    }
    return day;
}

// Half-hourly rows of one hotline for the days asked; only today is kept by the model.
bool SimOrvBackend::hotlineRows(int hotline, const QString& paramText, platform::DataPacket& out)
{
    // The current time is the model's, not the machine's, so the answer agrees with a simulated
    // clock.
    return host::hotlineAnswer(hotlineDay(hotline), m_model->nowMs(), paramText, out);
}

void SimOrvBackend::picture(host::centre::CentrePicture& p)
{
    // The copies below step through flat byte arrays by the picture's own record sizes. Were a
    // host record to differ, neighbours would overlap or leave gaps, so a mismatch stops the
    // build.
    static_assert(TAgentStatusRec::Size == host::centre::kStatusRecordSize);
    static_assert(TDBCCC_AGENT_ABSTRACT::Size == host::centre::kAbstractRecordSize);
    static_assert(TDBCCC_SYSTEM_INFO::Size == host::centre::kSysRecordSize);
    static_assert(TDBCCC_CALL_STATIC_INFO::Size == host::centre::kCallsRecordSize);
    static_assert(TSkillInfoEx::Size == host::centre::kSkillInfoRecordSize);
    static_assert(::kSkillQueueBufferSize == host::centre::kSkillQueueBufferBytes);
    // Held to the end, so that all parts show the same moment. The queries called below lock
    // m_mutex again on this thread, which works only because it is a recursive mutex.
    std::lock_guard lock(m_mutex);
    const Topology& t = m_model->topology();
    const qsizetype n = t.agents.size();
    p.modelTimeMs = m_model->nowMs();
    p.workNos.resize(n);
    p.statuses.resize(n * host::centre::kStatusRecordSize);
    p.statusSinceMs.resize(n);
    p.ips.resize(n);
    p.abstracts.resize(n * host::centre::kAbstractRecordSize);
    std::vector<TDBCCC_AGENT_ABSTRACT> abstracts;
    queryTotalAgentAbstract(abstracts);
    TAgentStatusRec rec;
    for (qsizetype i = 0; i < n; ++i) {
        p.workNos[i] = t.agents[i].workNo;
        fillStatus(int(i), rec);
        // With the running seconds removed, the record of an agent whose status and counters have
        // not changed has the same bytes in the next picture.
        rec.setStatusSeconds(0);
        std::memcpy(p.statuses.data() + i * host::centre::kStatusRecordSize, rec.data(), rec.Size);
        const AgentState& a = m_model->agent(int(i));
        p.statusSinceMs[i] = a.sinceMs;
        p.ips[i] = a.status != StatusNotSignedIn ? m_pcIps[size_t(i)] : 0;
        std::memcpy(p.abstracts.data() + i * host::centre::kAbstractRecordSize, abstracts[size_t(i)].data(),
                    TDBCCC_AGENT_ABSTRACT::Size);
    }
    TDBCCC_SYSTEM_INFO sys;
    querySysStatus(sys);
    p.sys = sys.toByteArray();
    TDBCCC_CALL_STATIC_INFO calls;
    queryCallStatisticsInfo(calls);
    p.calls = calls.toByteArray();
    QList<int> ids;
    queryAcdIds(ids);
    p.skillIds = ids;
    // Sized before the loop so that entry k of both lists belongs to skillIds[k].
    p.skillQueues.resize(ids.size());
    p.skillInfos.resize(ids.size());
    for (qsizetype k = 0; k < ids.size(); ++k) {
        querySkillQueueStat(ids[k], p.skillQueues[k]);
        TSkillInfoEx info;
        querySkillInfo(ids[k], info);
        p.skillInfos[k] = info.toByteArray();
    }
    p.hotlines = {hotlineDay(0), hotlineDay(1)};
}

} // namespace sim
