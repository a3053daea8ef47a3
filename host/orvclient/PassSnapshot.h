#pragma once

// What one data pass of the monitor reads, fetched from the centre in one answer (statuses of
// every agent, system status, call statistics, the skills) and the agents' addresses; the remote
// backend answers a pass's many small queries from them while they are fresh.

#include "host/orvclient/Unttypdef.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace host {

class PassSnapshot final
{
public:
    // nullopt when the answer is malformed.
    static std::optional<PassSnapshot> fromWire(const QVariantMap& map);

    // As the backend answers: one record per known work number, in the order asked.
    void statuses(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) const;
    bool sysStatus(TDBCCC_SYSTEM_INFO& out) const;
    bool callStatistics(TDBCCC_CALL_STATIC_INFO& out) const;
    const QList<int>& skillIds() const { return m_skillIds; }
    bool skillQueueStat(int skillId, QByteArray& buffer) const;
    bool skillInfo(int skillId, TSkillInfoEx& out) const;

private:
    QHash<quint16, int> m_index; // work number -> record
    QByteArray m_statuses;       // the records back to back
    QByteArray m_sys, m_calls;
    QList<int> m_skillIds;
    QHash<int, QByteArray> m_queueStats;
    QHash<int, QByteArray> m_skillInfos;
};

class AddressBook final
{
public:
    static std::optional<AddressBook> fromWire(const QVariantMap& map);
    // The IPv4 address as a number; 0 when unknown or signed out.
    quint32 ip(int workNo) const { return m_ips.value(quint16(workNo)); }
    // Dotted text; empty when unknown or signed out.
    QString address(int workNo) const { return dotted(ip(workNo)); }
    // "a.b.c.d" of the number, empty for 0.
    static QString dotted(quint32 ip);

private:
    QHash<quint16, quint32> m_ips;
};

} // namespace host
