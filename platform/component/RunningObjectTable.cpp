/*
 * Keeps a process-wide list of objects by ProgID behind one mutex: registering appends an entry
 * and hands out a cookie, revoking erases by that cookie, and a lookup first prunes entries whose
 * object is gone.
 */
#include "platform/component/RunningObjectTable.h"

#include "platform/component/ComponentRegistry.h"

#include <QMutex>
#include <QPointer>

#include <vector>

namespace platform {

namespace {

struct Entry
{
    int cookie;
    QString progId;
    QPointer<QObject> object;
};

struct Table
{
    QMutex mutex;
    std::vector<Entry> entries;
    int nextCookie = 1;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

int registerRunningObject(const QString& progId, QObject* object)
{
    if (!object || !ComponentRegistry::isValidProgId(progId))
        return 0;
    QMutexLocker lock(&table().mutex);
    const int cookie = table().nextCookie++;
    table().entries.push_back({cookie, progId, object});
    return cookie;
}

bool revokeRunningObject(int cookie)
{
    QMutexLocker lock(&table().mutex);
    auto& entries = table().entries;
    const auto before = entries.size();
    std::erase_if(entries, [cookie](const Entry& e) { return e.cookie == cookie; });
    return entries.size() != before;
}

QObject* GetObject(const QString& progId, QString* error)
{
    QMutexLocker lock(&table().mutex);
    auto& entries = table().entries;
    // A QPointer turns null when its object is destroyed; those entries stay in the list until a
    // lookup erases them here.
    std::erase_if(entries, [](const Entry& e) { return e.object.isNull(); });
    // Registration appends, so the search runs from the back: of cookies 1 and 2 under one ProgID,
    // 2 is found, and 1 again once 2 is revoked.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->progId.compare(progId, Qt::CaseInsensitive) == 0)
            return it->object.data();
    }
    if (error)
        *error = QStringLiteral("No running instance of %1").arg(progId);
    return nullptr;
}

} // namespace platform
