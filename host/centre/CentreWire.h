#pragma once
// How the values of the host package cross the centre's connection: variants that the remote
// objects' stream can carry. Data packets become tagged maps, statements pairs of text and values,
// host records their bytes.

#include "host/centre/SqlStatement.h"
#include "platform/core/DataPacket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace host::wire {

// The name the session object is served under.
inline constexpr char kSessionName[] = "CentreSession";

// Turns every data packet inside (also inside arrays) into its wire form, and back. fromWire
// leaves a value it does not know as it is.
QVariant toWire(const QVariant& value);
QVariant fromWire(const QVariant& value);
QVariant packetToWire(const platform::DataPacket& packet);
// nullopt when the value is no packet in wire form.
std::optional<platform::DataPacket> packetFromWire(const QVariant& value);

QVariantList statementsToWire(const QList<SqlStatement>& statements);

// Records back to back, each exactly its size; nullopt when the bytes are no whole number of records.
template <typename Record>
QByteArray recordsToBytes(const std::vector<Record>& records)
{
    QByteArray out;
    out.reserve(qsizetype(records.size()) * qsizetype(Record::Size));
    for (const Record& r : records)
        out.append(QByteArrayView(r.data(), qsizetype(Record::Size)));
    return out;
}

template <typename Record>
std::optional<std::vector<Record>> recordsFromBytes(const QByteArray& bytes)
{
    if (bytes.size() % qsizetype(Record::Size) != 0)
        return std::nullopt;
    std::vector<Record> out(size_t(bytes.size()) / Record::Size);
    for (size_t k = 0; k < out.size(); ++k)
        out[k].assign(bytes.constData() + k * Record::Size, Record::Size);
    return out;
}

// One record from its bytes; false when the size is not the record's.
template <typename Record>
bool recordFromBytes(const QByteArray& bytes, Record& out)
{
    if (bytes.size() != qsizetype(Record::Size))
        return false;
    out.assign(bytes);
    return true;
}

} // namespace host::wire
