#pragma once

#include "platform/core/DataPacket.h"
#include "sim/model/SimTopology.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;

namespace sim {

// A database location: "sqlite:/path/file.db" (or a bare path) or
// "postgresql://user[:password]@host:port/database".
struct DbUrl
{
    QString driver; // "QSQLITE" or "QPSQL"; empty when the text was not understood
    QString database;
    QString host;
    int port = -1;
    QString user;
    QString password;

    bool isValid() const { return !driver.isEmpty() && !database.isEmpty(); }
    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }
    // The URL without its password, for logs and messages.
    QString displayText() const;
};

DbUrl parseDbUrl(const QString& url);
QString defaultDbUrl(const QString& programDir);

// Adds and opens a connection under the given (process-unique) name. Error texts never carry the password.
bool openDatabase(const DbUrl& url, const QString& connectionName, QString* error);

// Every table the products read or write, created when missing.
QStringList schemaTables();
bool createSchema(const QSqlDatabase& db, QString* error);
// Fills the tables for this call centre unless they already hold it (same seed and size).
bool seedDatabase(QSqlDatabase db, const Topology& topology, const SimConfig& config, QString* error);

// The screen viewer's password of the seeded parameters (PORPWD), made from the seed.
QString viewerPasswordOf(const SimConfig& config);

// The options text of the seat map as stored in Evaluat_AgentFigureControl (picture mode).
QString seatMapOptionsText();

// A select statement alone: first word SELECT or WITH, no second statement after a ';' outside quotes.
bool isSingleSelect(const QString& sql);
bool isSingleStatement(const QString& sql);

// Runs a prepared statement with positional values.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& params, QString* error);
// Reads every row of an executed select into a data packet.
platform::DataPacket toDataPacket(QSqlQuery& query);

} // namespace sim
