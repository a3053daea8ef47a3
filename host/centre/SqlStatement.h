#pragma once
// A statement of a batch, apart from the backend interface: the centre's wire code carries batches
// both ways and must not need the host package to do so.

#include <QString>
#include <QVariantList>

namespace host {

// One statement of a batch, with its values bound to the "?" or ":name" placeholders of its text.
struct SqlStatement
{
    QString sql;
    QVariantList params;
};

} // namespace host
