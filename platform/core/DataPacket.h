#pragma once

// The host's data packet (named fields, rows of values) and the client data set that reads it
// row by row with a cursor.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace platform {

struct DataPacket
{
    QStringList fieldNames;
    QList<QVariantList> rows; // a short row reads as null in its missing cells

    int fieldIndex(const QString& name) const; // without regard to case; -1 when missing
    bool isEmpty() const { return rows.isEmpty(); }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::DataPacket)

namespace platform {

// Data packets travel inside variants (an element of a result array, an out value).
QVariant toVariant(const DataPacket& packet);
bool isDataPacket(const QVariant& value);
// An empty packet when the variant holds none.
DataPacket dataPacketFrom(const QVariant& value);

class ClientDataSet final
{
public:
    ClientDataSet() = default;

    // Takes the packet and opens the set on its first record.
    void setData(const DataPacket& packet);
    const DataPacket& data() const { return m_packet; }
    void open();
    void close();
    bool active() const { return m_active; }

    // 0 when closed.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    // 1-based number of the current record; 0 when closed or empty.
    int recNo() const;

    // Values of the current record; null when there is no current record.
    // fieldByName throws std::runtime_error for an unknown field or a closed set;
    // field throws std::out_of_range for a bad position.
    QVariant fieldByName(const QString& name) const;
    QVariant field(int index) const;
    int fieldCount() const { return int(m_packet.fieldNames.size()); }
    QStringList fieldNames() const { return m_packet.fieldNames; }

    // Moves to the first record whose field equals value and returns true; otherwise the cursor
    // stays and returns false. An unknown field throws std::runtime_error.
    bool locate(const QString& fieldName, const QVariant& value);

private:
    void requireActive() const;
    QVariant cell(int row, int column) const;

    DataPacket m_packet;
    bool m_active = false;
    int m_row = 0; // 0-based current row
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace platform
