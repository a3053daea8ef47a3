#pragma once

// The one write a desktop of a shared centre may ask for: the role-picture table rewritten as a
// whole. The batch is built here so that the remote backend knows it when it sees it and sends it
// as a typed request instead of SQL.

#include "host/centre/SqlStatement.h"

#include <QList>
#include <QPair>
#include <QString>

namespace host {

using RoleImageEntry = QPair<QString, QString>; // role ID, image name

// The column sizes of EVALUAT_ROLEIMAGE, and how many rows one save may carry.
inline constexpr int kRoleIdMaxChars = 20;
inline constexpr int kImageNameMaxChars = 100;
inline constexpr int kMaxRoleImages = 4096;

// Delete every row, then one bound insert per entry, in order.
QList<SqlStatement> roleImageBatch(const QList<RoleImageEntry>& entries);
// The entries when statements are exactly such a batch; false otherwise.
bool roleImagesOfBatch(const QList<SqlStatement>& statements, QList<RoleImageEntry>& entries);
// Every entry fits its columns and the count its bound.
bool roleImagesFit(const QList<RoleImageEntry>& entries);

} // namespace host
