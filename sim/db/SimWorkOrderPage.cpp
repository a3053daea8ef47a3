#include "sim/db/SimWorkOrderPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The resource lives in a static library: nothing else would pull it in.
static void initSimData()
{
    Q_INIT_RESOURCE(SimData);
}

namespace sim {

bool writeWorkOrderPage(const QString& programDir, QString* error)
{
    initSimData();
    QString dir = QDir::fromNativeSeparators(programDir);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString path = dir + QStringLiteral("SHOULI/综合查询/工单明细质检.htm");
    if (QFileInfo::exists(path))
        return true;
    QFile source(QStringLiteral(":/sim/workorder.htm"));
    QFile target(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.flush()) {
        if (error)
            *error = QStringLiteral("cannot write the work-order page %1").arg(path);
        target.remove();
        return false;
    }
    return true;
}

} // namespace sim
