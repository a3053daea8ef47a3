/*
 * Maps each key to an ascending list of distinct rows, so the lowest row is the list's first
 * element.
 */
#include "platform/controls/GridRowIndex.h"

#include <algorithm>

namespace platform {

int GridRowIndex::first(const QString& key) const
{
    const auto it = m_rows.constFind(key);
    return it == m_rows.cend() || it->isEmpty() ? -1 : it->first();
}

void GridRowIndex::add(const QString& key, int row)
{
    QList<int>& rows = m_rows[key];
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at == rows.end() || *at != row)
        rows.insert(at, row);
}

void GridRowIndex::remove(const QString& key, int row)
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return;
    it->removeOne(row);
    // An empty list must not stay behind: contains() and keyCount() look at the keys alone.
    if (it->isEmpty())
        m_rows.erase(it);
}

} // namespace platform
