#pragma once

// A read-only result of AdoConnection::Execute. Forward-only sets step through the rows as the
// driver delivers them; static sets hold every row, so they know their count and can rewind.

#include "platform/sql/SqlExport.h"

#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace platform {

class PLATFORM_SQL_EXPORT AdoRecordset final : public QObject
{
    Q_OBJECT
public:
    enum class CursorType
    {
        ForwardOnly,
        Static
    };
    Q_ENUM(CursorType)

    // A closed set carrying a failure (or the outcome of a statement without rows).
    explicit AdoRecordset(QString error, int recordsAffected = -1, QObject* parent = nullptr);
    // A static set of rows read elsewhere (a shared centre's answer).
    AdoRecordset(QStringList names, QVector<QVector<QVariant>> rows, QObject* parent = nullptr);
    // Takes an executed query; a static set reads all its rows now.
    AdoRecordset(QSqlQuery query, CursorType cursor, QObject* parent = nullptr);

    Q_INVOKABLE bool Eof() const;
    Q_INVOKABLE bool MoveNext();
    // Static sets only; false (with an error) on a forward-only set.
    Q_INVOKABLE bool MoveFirst();
    // The number of rows of a static set; -1 for a forward-only set, as the driver cannot tell.
    Q_INVOKABLE int RecordCount() const;
    Q_INVOKABLE int FieldCount() const { return static_cast<int>(m_names.size()); }
    Q_INVOKABLE QString FieldName(int index) const { return m_names.value(index); }
    // The field of the current row by name (without regard to case) or by index; an invalid
    // variant past the end or for an unknown field.
    Q_INVOKABLE QVariant Fields(const QString& name) const;
    Q_INVOKABLE QVariant Field(int index) const;
    Q_INVOKABLE void Close();
    Q_INVOKABLE bool IsOpen() const { return m_open; }
    // Rows changed by a statement without a result set; -1 when unknown.
    Q_INVOKABLE int RecordsAffected() const { return m_recordsAffected; }
    Q_INVOKABLE bool Failed() const { return !m_error.isEmpty(); }
    Q_INVOKABLE QString Error() const { return m_error; }

private:
    void readNames(const QSqlRecord& record);
    void fetchForward();

    CursorType m_cursor = CursorType::ForwardOnly;
    QSqlQuery m_query;
    QStringList m_names;
    QVector<QVector<QVariant>> m_rows;          // static sets
    int m_position = 0;                         // static sets
    std::optional<QVector<QVariant>> m_current; // forward-only sets
    bool m_open = false;
    int m_recordsAffected = -1;
    QString m_error;
};

} // namespace platform
