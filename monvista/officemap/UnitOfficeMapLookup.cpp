/*
 * Serves an office refresh with two lookups: the status record index for a PC address, and the
 * role for a work number. Each index keeps a copy of its source, compares it at Update and
 * rebuilds its hashes only on a difference. Role answers are put together on demand from three
 * tables and remembered until one of the tables changes. The lookups read only what the last
 * Update stored, so Update has to run first.
 */
#include "monvista/officemap/UnitOfficeMapLookup.h"

#include "monvista/config/UnitConfigFile.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"

void TIPIndex::Update(const TRefresh& data)
{
    const int count = data.Count();
    // A different count already means a rebuild; with equal counts the loop stops at the first
    // address that differs.
    bool same = int(m_ips.size()) == count;
    for (int i = 0; same && i < count; ++i)
        same = m_ips[std::size_t(i)] == data.IP(i);
    if (same)
        return;
    m_ips.resize(std::size_t(count));
    m_index.clear();
    m_index.reserve(count);
    for (int i = 0; i < count; ++i) {
        const quint32 ip = data.IP(i);
        m_ips[std::size_t(i)] = ip;
        // A record without an address stays in m_ips, so that positions still line up at the next
        // comparison, but gets no hash entry.
        if (ip != kInvalidIP)
            if (!m_index.contains(ip))
                m_index.insert(ip, i); // the first record of an address wins
    }
}

int TIPIndex::IndexOf(quint32 ip) const
{
    return m_index.value(ip, -1);
}

TIPIndex& SharedIPIndex()
{
    static TIPIndex index;
    return index;
}

void TRoleIndex::index(const QStringList& lines, QChar separator, QHash<QString, QString>& map)
{
    map.clear();
    map.reserve(lines.size());
    for (const QString& line : lines) {
        const qsizetype sep = line.indexOf(separator);
        if (sep < 0)
            continue; // a line without the separator has no name
        const QString name = line.left(sep).toCaseFolded();
        // Only the first separator splits the line: with '=' the line "12=a=b" gives name "12" and
        // value "a=b".
        if (!map.contains(name))
            map.insert(name, line.mid(sep + 1));
    }
}

bool TRoleIndex::take(QStringList& mine, const QStringList& theirs)
{
    // Lists that still share their data are equal without comparing thousands of lines.
    if (mine.size() == theirs.size() && mine.constData() == theirs.constData())
        return false;
    const bool changed = mine != theirs;
    // Assigned even when the contents are equal: Qt lists share their data on assignment, so the
    // pointer test above can succeed next time.
    mine = theirs;
    return changed;
}

void TRoleIndex::Update(const TConfigFile& store)
{
    bool changed = false;
    if (take(m_staffLines, store.StaffRoles.lines())) {
        index(m_staffLines, store.StaffRoles.separator(), m_staffRoles);
        changed = true;
    }
    if (take(m_imageLines, store.RoleImages.lines())) {
        index(m_imageLines, store.RoleImages.separator(), m_roleImages);
        changed = true;
    }
    if (take(m_nameLines, store.RoleNames.lines())) {
        index(m_nameLines, store.RoleNames.separator(), m_roleNames);
        changed = true;
    }
    // A remembered role combines all three tables, so a change in any one makes every answer
    // stale.
    if (changed)
        m_byWorkNo.clear();
}

TAgentRole TRoleIndex::RoleOf(quint16 workNo) const
{
    if (const auto it = m_byWorkNo.constFind(workNo); it != m_byWorkNo.constEnd())
        return *it;
    TAgentRole role;
    role.id = m_staffRoles.value(QString::number(workNo));
    const QString key = role.id.toCaseFolded();
    bool ok = false;
    // An absent key gives an empty text, which fails the conversion just as a non-number does, so
    // both end as -1.
    const int image = m_roleImages.value(key).toInt(&ok);
    role.imageIndex = ok ? image : -1;
    role.name = m_roleNames.value(key);
    // Unknown work numbers are remembered too, so repeated questions about them also cost a single
    // lookup.
    m_byWorkNo.insert(workNo, role);
    return role;
}
