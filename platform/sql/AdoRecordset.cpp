#include "platform/sql/AdoRecordset.h"

#include <QSqlRecord>

namespace platform {

AdoRecordset::AdoRecordset(QString error, int recordsAffected, QObject* parent)
    : QObject(parent), m_recordsAffected(recordsAffected), m_error(std::move(error))
{
}

AdoRecordset::AdoRecordset(QSqlQuery query, CursorType cursor, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_query(std::move(query)), m_open(true)
{
    readNames(m_query.record());
    if (m_cursor == CursorType::Static) {
        while (m_query.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < m_names.size(); ++i)
                row << m_query.value(i);
            m_rows << row;
        }
        m_query.finish();
    } else {
        fetchForward();
    }
}

AdoRecordset::AdoRecordset(QStringList names, QVector<QVector<QVariant>> rows, QObject* parent)
    : QObject(parent), m_cursor(CursorType::Static), m_names(std::move(names)), m_rows(std::move(rows)),
      m_open(true)
{
}

void AdoRecordset::readNames(const QSqlRecord& record)
{
    for (int i = 0; i < record.count(); ++i)
        m_names << record.fieldName(i);
}

void AdoRecordset::fetchForward()
{
    m_current.reset();
    if (!m_query.isActive() || !m_query.next())
        return;
    QVector<QVariant> row;
    for (int i = 0; i < m_names.size(); ++i)
        row << m_query.value(i);
    m_current = row;
}

bool AdoRecordset::Eof() const
{
    if (!m_open)
        return true;
    return m_cursor == CursorType::Static ? m_position >= m_rows.size() : !m_current.has_value();
}

bool AdoRecordset::MoveNext()
{
    if (Eof())
        return false;
    if (m_cursor == CursorType::Static)
        ++m_position;
    else
        fetchForward();
    return !Eof();
}

bool AdoRecordset::MoveFirst()
{
    if (m_cursor != CursorType::Static) {
        m_error = QStringLiteral("A forward-only record set cannot move back");
        return false;
    }
    m_position = 0;
    return !Eof();
}

int AdoRecordset::RecordCount() const
{
    if (m_cursor != CursorType::Static)
        return -1;
    return m_open ? static_cast<int>(m_rows.size()) : 0;
}

QVariant AdoRecordset::Fields(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    return {};
}

QVariant AdoRecordset::Field(int index) const
{
    if (Eof())
        return {};
    const QVector<QVariant>& row = m_cursor == CursorType::Static ? m_rows[m_position] : *m_current;
    return row.value(index);
}

void AdoRecordset::Close()
{
    m_open = false;
    m_current.reset();
    m_rows.clear();
    m_query.finish();
    m_query = QSqlQuery();
}

} // namespace platform
