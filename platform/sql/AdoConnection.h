#pragma once

// An ADO-like connection to the call-centre database over Qt SQL. Statements take their values
// only as bound parameters ("?" placeholders, bound in order). Failures are returned, never
// thrown: the record set and LastError() carry the driver's message.

#include "platform/sql/AdoRecordset.h"
#include "platform/sql/SqlExecutor.h"
#include "platform/sql/SqlExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QVariantList>

#include <memory>

namespace platform {

class PLATFORM_SQL_EXPORT AdoConnection final : public QObject
{
    Q_OBJECT
public:
    using CursorType = AdoRecordset::CursorType;

    explicit AdoConnection(QObject* parent = nullptr);
    ~AdoConnection() override;

    // "sqlite:PATH", "sqlite:///ABSOLUTE/PATH", a plain file path, ":memory:", or
    // "postgresql://USER:PASSWORD@HOST:PORT/DATABASE?option=value".
    Q_INVOKABLE bool Open(const QString& url);
    // Every statement goes to the executor instead (selects give static sets); transactions are
    // then each statement's own.
    bool OpenWith(std::shared_ptr<SqlExecutor> executor);
    Q_INVOKABLE void Close();
    Q_INVOKABLE bool IsOpen() const;

    // Runs one statement. A statement with rows gives an open record set; one without gives a
    // closed set with RecordsAffected; a failure gives a closed set with Error().
    std::unique_ptr<AdoRecordset> Execute(const QString& sql, const QVariantList& params = {},
                                          CursorType cursor = CursorType::ForwardOnly);
    // The same for late-bound callers; the set is owned by the caller.
    Q_INVOKABLE platform::AdoRecordset* ExecuteQuery(const QString& sql, const QVariantList& params = {},
                                                     bool staticCursor = false);

    Q_INVOKABLE bool BeginTrans();
    Q_INVOKABLE bool CommitTrans();
    Q_INVOKABLE bool RollbackTrans();

    Q_INVOKABLE QString LastError() const { return m_lastError; }
    QString driverName() const;
    // The URL with any password replaced by "***", for logs and messages.
    static QString redactedUrl(const QString& url);

private:
    bool fail(const QString& error);
    void closeRecordsets();

    QString m_name;
    QSqlDatabase m_db;
    QString m_lastError;
    QList<QPointer<AdoRecordset>> m_recordsets;
    std::shared_ptr<SqlExecutor> m_executor;
    std::unique_ptr<AdoRecordset> executeElsewhere(const QString& sql, const QVariantList& params);
};

} // namespace platform
