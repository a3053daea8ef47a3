/*
 * Answers the host's queries from arithmetic on an agent's index, the seed and a tick counter,
 * with no stored call data. Work numbers are turned into an index by indexOf, and statusOf gives
 * the status, where a forced one wins over the computed one. Only queryAgentStatusEx2 moves the
 * tick on; the other queries read it as it stands. Methods that use the tick or the forced
 * statuses take m_lock first.
 */
#include "host/apps/monvista-host/BuiltinOrvBackend.h"

#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"

#include <QDateTime>

namespace host {
namespace {
// Agent i has work number 1001 + i. With at most 10000 agents the highest is 11000, which fits the
// 16-bit fields.
constexpr int kFirstWorkNo = 1001;
constexpr int kSkills = 4;
} // namespace

BuiltinOrvBackend::BuiltinOrvBackend(int agents, quint32 seed, FrameHooks hooks)
    : m_agents(qBound(0, agents, 10000)), m_seed(seed), m_hooks(std::move(hooks)), m_forced(m_agents, -1)
{
}

bool BuiltinOrvBackend::openBySql(const QString&, const QString&, const QVariantList&,
                                  platform::DataPacket& out)
{
    // The packet is emptied so that nothing the caller left in it passes for a result.
    out = {};
    return true; // no database behind this stand-in: every select is empty
}

bool BuiltinOrvBackend::openByServerFlag(const QString&, const QString&, platform::DataPacket& out)
{
    out = {};
    return true;
}

QString BuiltinOrvBackend::getSysParam(const QString& paramClass, const QString& paramId)
{
    if (paramClass == QLatin1String("QC") && paramId == QLatin1String("6"))
        return QStringLiteral("Y");
    return {};
}

bool BuiltinOrvBackend::queryComponentEnable(const QString&, bool& enabled)
{
    enabled = true;
    return true;
}

int BuiltinOrvBackend::indexOf(int workNo) const
{
    const int index = workNo - kFirstWorkNo;
    // Numbers outside the range give -1, which callers must check before using it as an index.
    // With 20 agents, 1001 gives 0, 1020 gives 19 and 1021 gives -1.
    return index >= 0 && index < m_agents ? index : -1;
}

quint16 BuiltinOrvBackend::statusOf(int index) const
{
    // The caller must hold m_lock and pass a valid index, as neither is checked here.
    if (m_forced.at(index) >= 0)
        return quint16(m_forced.at(index));
    // Deterministic walk through the statuses, different per agent and seed.
    return quint16((quint32(index) * 7u + m_seed + m_tick / 3u) % 11u);
}

bool BuiltinOrvBackend::setStatus(const QString& workNo, quint16 status)
{
    QMutexLocker locker(&m_lock);
    // Text that is not a number converts to 0, which is no agent's number, so the call returns
    // false.
    const int index = indexOf(workNo.toInt());
    if (index < 0)
        return false;
    // Nothing sets the entry back to -1, so a forced status holds until another one replaces it.
    m_forced[index] = status;
    return true;
}

bool BuiltinOrvBackend::queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out)
{
    QMutexLocker locker(&m_lock);
    // The tick rises once per call, not per agent, so all records of one answer belong to the same
    // moment.
    ++m_tick;
    out.clear();
    for (quint16 workNo : workNos) {
        const int index = indexOf(workNo);
        // Unknown work numbers are left out, so out can be shorter than workNos and must be
        // matched by work number, not by position.
        if (index < 0)
            continue;
        TAgentStatusRec rec;
        rec.setWorkNo(workNo);
        rec.setName(QStringLiteral("座席%1").arg(workNo));
        rec.setWorkGroupId(quint16(1 + index % kSkills));
        rec.setStatus(statusOf(index));
        // Each tick adds 12 seconds, and the sum wraps at 600: index 0 shows 12 at tick 1 and 0
        // again at tick 50.
        rec.setStatusSeconds((m_tick * 12u + quint32(index)) % 600u);
        rec.setAnswerCount(quint16((index + m_tick) % 40));
        out.push_back(rec);
    }
    return true;
}

QString BuiltinOrvBackend::queryAgentIPAddress(int workNo)
{
    const int index = indexOf(workNo);
    if (index < 0)
        return {};
    // Each block holds 250 agents: index 249 ends in 0.250 and index 250 in 1.1, so no two agents
    // share an address.
    return QStringLiteral("10.0.%1.%2").arg(index / 250).arg(1 + index % 250);
}

bool BuiltinOrvBackend::querySysStatus(TDBCCC_SYSTEM_INFO& out)
{
    QMutexLocker locker(&m_lock);
    out.clear();
    out.setVersion(QStringLiteral("builtin-1.0"));
    out.setAgentsAtWork(quint16(m_agents));
    out.setQueuedCalls(quint16(m_tick % 9));
    out.setConfiguredSkills(kSkills);
    out.setConnections(1);
    return true;
}

bool BuiltinOrvBackend::queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out)
{
    out.clear();
    return true;
}

bool BuiltinOrvBackend::queryAcdIds(QList<int>& skillIds)
{
    skillIds.clear();
    // Gives the skills 100 to 103.
    for (int i = 0; i < kSkills; ++i)
        skillIds.append(100 + i);
    return true;
}

bool BuiltinOrvBackend::querySkillQueueStat(int skillId, QByteArray& buffer)
{
    buffer = QByteArray(kSkillQueueBufferSize, '\0');
    TSkillQueueStat stat;
    stat.setQueuedCalls(quint32(skillId % 5));
    stat.setSignedInAgents(0);
    // The record is copied over the zeroed buffer at a fixed offset; offset plus record size must
    // stay within the buffer size.
    std::memcpy(buffer.data() + kSkillQueueStatOffset, stat.data(), TSkillQueueStat::Size);
    return true;
}

bool BuiltinOrvBackend::querySkillInfo(int skillId, TSkillInfoEx& out)
{
    out.clear();
    out.setSkillId(quint32(skillId));
    // Skill 103 gets group 103 % 4 + 1 = 4, within the 1 to 4 range of the agents' work groups.
    out.setSkillName(QStringLiteral("普通语音电话,班组%1,技能%2").arg(skillId % kSkills + 1).arg(skillId));
    return true;
}

bool BuiltinOrvBackend::queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out)
{
    QMutexLocker locker(&m_lock);
    out.clear();
    for (int i = 0; i < m_agents; ++i) {
        TDBCCC_AGENT_ABSTRACT rec;
        rec.setCircuitNo(quint16(i));
        rec.setWorkNo(quint16(kFirstWorkNo + i));
        rec.setWorkGroup(quint16(1 + i % kSkills));
        rec.setStatus(quint8(statusOf(i)));
        out.push_back(rec);
    }
    return true;
}

void BuiltinOrvBackend::addToWndList(platform::WindowHandle window)
{
    // An empty std::function throws when called, so a hook that was not given is skipped.
    if (m_hooks.windowAdded)
        m_hooks.windowAdded(window);
}

void BuiltinOrvBackend::removeFromWndList(platform::WindowHandle window)
{
    if (m_hooks.windowRemoved)
        m_hooks.windowRemoved(window);
}

void BuiltinOrvBackend::writeLog(const QString& text, const QString& file)
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text;
    platform::appendLogLine(file.isEmpty() ? platform::logDir() + QStringLiteral("monvista-host.log") : file,
                            line);
}

} // namespace host
