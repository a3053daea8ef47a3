#include "host/orvclient/PassSnapshot.h"

#include "host/centre/CentreWire.h"

#include <QtEndian>

#include <cstdio>

namespace host {

namespace {

// Work numbers come packed, two bytes each, low byte first: 39 05 (hex) is 0x0539, or 1337. The
// type check keeps a missing entry from passing as an empty list.
std::optional<QList<quint16>> workNosFrom(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    if (value.metaType() != QMetaType::fromType<QByteArray>() || bytes.size() % 2 != 0)
        return std::nullopt;
    QList<quint16> out;
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        out.append(qFromLittleEndian<quint16>(bytes.constData() + i));
    return out;
}

} // namespace

std::optional<PassSnapshot> PassSnapshot::fromWire(const QVariantMap& map)
{
    const auto workNos = workNosFrom(map.value(QStringLiteral("workNos")));
    // The records stay in the answer's bytes; a batch copies out only what it asks for.
    const QByteArray statuses = map.value(QStringLiteral("statuses")).toByteArray();
    // The sizes must match exactly, because statuses() later computes offsets into these bytes
    // with no further check.
    if (!workNos || statuses.size() != workNos->size() * qsizetype(TAgentStatusRec::Size))
        return std::nullopt;
    PassSnapshot s;
    s.m_statuses = statuses;
    s.m_index.reserve(workNos->size());
    // If a work number comes twice, the later record wins.
    for (qsizetype i = 0; i < workNos->size(); ++i)
        s.m_index.insert((*workNos)[i], int(i));
    s.m_sys = map.value(QStringLiteral("sys")).toByteArray();
    s.m_calls = map.value(QStringLiteral("calls")).toByteArray();
    for (const QVariant& entry : map.value(QStringLiteral("skills")).toList()) {
        const QVariantList e = entry.toList();
        // One malformed skill rejects the whole snapshot, not just that skill.
        if (e.size() != 3)
            return std::nullopt;
        const int id = e[0].toInt();
        QByteArray queue = e[1].toByteArray(); // sent without its trailing zeros
        if (queue.size() > ::kSkillQueueBufferSize)
            return std::nullopt;
        // Padding restores the full layout that skillQueueStat() insists on; a longer buffer was
        // refused above, so the count cannot be negative.
        queue.append(::kSkillQueueBufferSize - queue.size(), '\0');
        s.m_skillIds.append(id);
        s.m_queueStats.insert(id, queue);
        s.m_skillInfos.insert(id, e[2].toByteArray());
    }
    return s;
}

void PassSnapshot::statuses(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) const
{
    out.clear();
    out.reserve(size_t(workNos.size()));
    // Unknown numbers are skipped, so the result may be shorter than the request: asking for 7, 8,
    // 9 with 8 unknown gives the records of 7 and 9. A number asked twice gives two records.
    for (quint16 w : workNos) {
        if (const auto it = m_index.constFind(w); it != m_index.cend())
            out.emplace_back().assign(m_statuses.constData() +
                                          qsizetype(*it) * qsizetype(TAgentStatusRec::Size),
                                      TAgentStatusRec::Size);
    }
}

bool PassSnapshot::sysStatus(TDBCCC_SYSTEM_INFO& out) const
{
    return wire::recordFromBytes(m_sys, out);
}

bool PassSnapshot::callStatistics(TDBCCC_CALL_STATIC_INFO& out) const
{
    return wire::recordFromBytes(m_calls, out);
}

bool PassSnapshot::skillQueueStat(int skillId, QByteArray& buffer) const
{
    // An unknown skill yields an empty array, which fails the size test and leaves the buffer
    // untouched.
    const QByteArray b = m_queueStats.value(skillId);
    if (b.size() != ::kSkillQueueBufferSize)
        return false;
    buffer = b;
    return true;
}

bool PassSnapshot::skillInfo(int skillId, TSkillInfoEx& out) const
{
    return wire::recordFromBytes(m_skillInfos.value(skillId), out);
}

std::optional<AddressBook> AddressBook::fromWire(const QVariantMap& map)
{
    const auto workNos = workNosFrom(map.value(QStringLiteral("workNos")));
    const QByteArray ips = map.value(QStringLiteral("ips")).toByteArray();
    if (!workNos || ips.size() != 4 * workNos->size())
        return std::nullopt;
    AddressBook book;
    book.m_ips.reserve(workNos->size());
    // Addresses are four bytes each, so agent i starts at byte 4 * i.
    for (qsizetype i = 0; i < workNos->size(); ++i)
        book.m_ips.insert((*workNos)[i], qFromLittleEndian<quint32>(ips.constData() + 4 * i));
    return book;
}

// Made for thousands of agents in one pass: one small buffer, no intermediate strings.
QString AddressBook::dotted(quint32 ip)
{
    if (ip == 0)
        return {};
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF,
                                (ip >> 8) & 0xFF, ip & 0xFF);
    return QString::fromLatin1(text, n);
}

} // namespace host
