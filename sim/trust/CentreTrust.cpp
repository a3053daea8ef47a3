/*
 * Tears down the accounts' database connection in the order Qt needs, and appends time-stamped log
 * lines, refusals included.
 */
#include "sim/trust/CentreTrust.h"

#include "platform/core/LogFile.h"

#include <QDateTime>
#include <QSqlDatabase>

namespace sim {

CentreTrust::~CentreTrust()
{
    sql.reset();
    accounts.reset();
    if (accountsConnection.isEmpty())
        return;
    {
        // The handle has its own block because removeDatabase wants no QSqlDatabase copy left in
        // scope; false keeps a closed connection from being opened here.
        QSqlDatabase db = QSqlDatabase::database(accountsConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(accountsConnection);
}

void CentreTrust::log(const QString& line) const
{
    if (!logFile.isEmpty())
        platform::appendLogLine(logFile, QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + line);
}

void CentreTrust::logRefusal(quint16 workNo, const QString& operation, const QString& target) const
{
    log(QStringLiteral("refused: worker %1, operation %2, target %3")
            .arg(workNo)
            .arg(operation, target.isEmpty() ? QStringLiteral("-") : target));
}

} // namespace sim
