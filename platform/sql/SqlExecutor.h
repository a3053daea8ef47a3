#pragma once

// Where a connection's statements run when it has no database of its own: a desktop of a shared
// centre hands them to the centre, which runs what it allows with its own account.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace platform {

class SqlExecutor
{
public:
    virtual ~SqlExecutor() = default;

    struct Rows
    {
        QStringList names;
        QVector<QVector<QVariant>> rows;
    };
    // One select with bound values; false with the reason.
    virtual bool select(const QString& sql, const QVariantList& params, Rows& out, QString* error) = 0;
    // One statement that writes; the rows it changed, or false with the reason.
    virtual bool write(const QString& sql, const QVariantList& params, int* affected, QString* error) = 0;
};

} // namespace platform
