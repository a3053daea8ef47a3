/*
 * Finds packet fields by name, carries packets in variants and walks their rows with a cursor. The
 * cursor is m_row plus two flags: next and prior set m_eof and m_bof when they cannot move
 * further, not on reaching the end row. A closed dataset counts no rows, and reading fields or
 * locating in it throws.
 */
#include "platform/core/DataPacket.h"

#include <stdexcept>

namespace platform {

int DataPacket::fieldIndex(const QString& name) const
{
    // Of names that differ only in case, the first wins.
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant toVariant(const DataPacket& packet)
{
    return QVariant::fromValue(packet);
}

bool isDataPacket(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<DataPacket>();
}

DataPacket dataPacketFrom(const QVariant& value)
{
    return isDataPacket(value) ? value.value<DataPacket>() : DataPacket();
}

void ClientDataSet::setData(const DataPacket& packet)
{
    m_packet = packet;
    open();
}

void ClientDataSet::open()
{
    m_active = true;
    first();
}

void ClientDataSet::close()
{
    // The packet is kept, so open() shows the same rows again from the first.
    m_active = false;
    m_row = 0;
    m_eof = m_bof = true;
}

int ClientDataSet::recordCount() const
{
    return m_active ? int(m_packet.rows.size()) : 0;
}

void ClientDataSet::first()
{
    m_row = 0;
    m_bof = true;
    // True at once for an empty packet, so a loop that runs until eof() never enters its body.
    m_eof = recordCount() == 0;
}

void ClientDataSet::last()
{
    const int count = recordCount();
    m_row = count > 0 ? count - 1 : 0;
    // Set although the last row is current; next() arriving on that row leaves it false.
    m_eof = true;
    m_bof = count == 0;
}

void ClientDataSet::next()
{
    // With three rows, two calls reach m_row 2; the third stays there and sets m_eof, so the last
    // row remains readable.
    if (m_row + 1 < recordCount()) {
        ++m_row;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void ClientDataSet::prior()
{
    if (m_row > 0 && recordCount() > 0) {
        --m_row;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool ClientDataSet::eof() const
{
    return !m_active || m_eof;
}

bool ClientDataSet::bof() const
{
    return !m_active || m_bof;
}

int ClientDataSet::recNo() const
{
    return recordCount() == 0 ? 0 : m_row + 1;
}

void ClientDataSet::requireActive() const
{
    if (!m_active)
        throw std::runtime_error("Cannot perform this operation on a closed dataset");
}

QVariant ClientDataSet::cell(int row, int column) const
{
    // No rows, or a row shorter than the field list, reads as null instead of failing.
    if (row < 0 || row >= recordCount())
        return QVariant::fromValue(nullptr);
    const QVariantList& values = m_packet.rows.at(row);
    return column < values.size() ? values.at(column) : QVariant::fromValue(nullptr);
}

QVariant ClientDataSet::fieldByName(const QString& name) const
{
    requireActive();
    const int column = m_packet.fieldIndex(name);
    if (column < 0)
        throw std::runtime_error("Field '" + name.toStdString() + "' not found");
    return cell(m_row, column);
}

QVariant ClientDataSet::field(int index) const
{
    requireActive();
    if (index < 0 || index >= fieldCount())
        throw std::out_of_range("Field index " + std::to_string(index) + " out of range");
    return cell(m_row, index);
}

bool ClientDataSet::locate(const QString& fieldName, const QVariant& value)
{
    requireActive();
    const int column = m_packet.fieldIndex(fieldName);
    if (column < 0)
        throw std::runtime_error("Field '" + fieldName.toStdString() + "' not found");
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant v = cell(row, column);
        // The text comparison lets the number 5 match "5"; it is skipped when either side is null,
        // so null does not pass for an empty text.
        const bool equal = v == value || (!v.isNull() && !value.isNull() && v.toString() == value.toString());
        if (equal) {
            m_row = row;
            m_bof = m_eof = false;
            return true;
        }
    }
    // Without a match the cursor and its flags stay as they were.
    return false;
}

} // namespace platform
