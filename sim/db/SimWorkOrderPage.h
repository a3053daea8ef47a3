#pragma once

#include <QString>

namespace sim {

// Below programDir: the sample work-order page "SHOULI/综合查询/工单明细质检.htm"; an existing page is kept.
bool writeWorkOrderPage(const QString& programDir, QString* error);

} // namespace sim
