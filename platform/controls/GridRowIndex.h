#pragma once

// Rows of a grid by a key (an extension, an agent ID, a queue), so that a lookup costs the same at
// 10 rows as at 10,000. A key may name several rows; the lowest one is the one found, as a scan
// from the top would find it.

#include <QHash>
#include <QList>
#include <QString>

namespace platform {

class GridRowIndex final
{
public:
    // The lowest row of the key; -1 when none.
    int first(const QString& key) const;
    bool contains(const QString& key) const { return m_rows.contains(key); }
    void add(const QString& key, int row);
    void remove(const QString& key, int row);
    void clear() { m_rows.clear(); }

private:
    QHash<QString, QList<int>> m_rows; // each list ascending
};

} // namespace platform
