#include "sim/CentreGate.h"

#include <QTcpSocket>
#include <QtEndian>

#include <cstring>

namespace sim {

namespace {

// The remote-objects layer's messages (Qt 6): a little-endian length, a 16-bit kind, the content.
constexpr qsizetype kLengthBytes = 4;
enum MessageKind : quint16
{
    Handshake = 1,
    AddObject = 4,
    RemoveObject = 5,
    InvokePacket = 6,
    Ping = 10,
    Pong = 11,
};

} // namespace

CentreGate::CentreGate(QTcpSocket* socket, qint64 maxMessageBytes, Signatures signatures, QObject* parent)
    : QIODevice(parent), m_socket(socket), m_maxMessage(maxMessageBytes), m_signatures(std::move(signatures))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &CentreGate::onArrival);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CentreGate::bytesWritten);
}

qint64 CentreGate::bytesToWrite() const
{
    return m_socket->bytesToWrite();
}

qint64 CentreGate::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_ready.size());
    std::memcpy(data, m_ready.constData(), size_t(n));
    m_ready.remove(0, qsizetype(n));
    return n;
}

qint64 CentreGate::writeData(const char* data, qint64 size)
{
    return m_socket->write(data, size);
}

// Only what a desktop sends: the kinds of a replica, each exactly as the layer reads it. Every
// kind starts with the object's name; the layer reads no further than the fields it knows, and
// would take bytes left over for the start of another message (a fuzzed acquire with a tail made
// it read a string of 13 GB), so a message must end where its last field does.
bool CentreGate::admissible(QByteArrayView message) const
{
    host::wire::StreamBounds in(message, QDataStream::LittleEndian);
    quint16 kind = 0;
    if (!in.u16(kind) || !in.string())
        return false;
    bool fields = false;
    switch (kind) {
    case Handshake:
    case RemoveObject:
    case Ping:
    case Pong:
        fields = true;
        break;
    case AddObject:
        fields = in.skip(1); // whether the replica is dynamic
        break;
    case InvokePacket:
        fields = admissibleInvocation(in);
        break;
    default:
        return false;
    }
    return fields && in.left() == 0;
}

// A call of a slot the session has, with its arguments in number and type; a parameter of type
// QVariant takes any value within bounds.
bool CentreGate::admissibleInvocation(host::wire::StreamBounds& in) const
{
    quint32 call = 0, index = 0, count = 0, serial = 0, property = 0;
    if (!in.u32(call) || !in.u32(index) || call != QMetaObject::InvokeMetaMethod ||
        index >= quint32(m_signatures.size()) || !in.u32(count))
        return false;
    const QList<int>& parameters = m_signatures.at(qsizetype(index));
    if (count != quint32(parameters.size()))
        return false;
    for (int parameter : parameters) {
        quint32 type = 0;
        if (!in.variant(1, &type) || (parameter != QMetaType::QVariant && type != quint32(parameter)))
            return false;
    }
    return in.u32(serial) && in.u32(property);
}

void CentreGate::onArrival()
{
    if (m_refused || !isOpen())
        return;
    m_pending += m_socket->readAll();
    bool passed = false;
    while (m_pending.size() >= kLengthBytes) {
        const qint64 length = qFromLittleEndian<quint32>(m_pending.constData());
        if (length > m_maxMessage) {
            m_refused = true;
            break;
        }
        if (m_pending.size() - kLengthBytes < length)
            break; // the rest is still on its way
        const qsizetype whole = kLengthBytes + qsizetype(length);
        if (!admissible(QByteArrayView(m_pending).sliced(kLengthBytes, qsizetype(length)))) {
            m_refused = true;
            break;
        }
        m_ready += QByteArrayView(m_pending).first(whole);
        m_pending.remove(0, whole);
        passed = true;
    }
    if (passed && !m_refused)
        Q_EMIT readyRead();
    if (m_refused) {
        m_pending.clear();
        m_ready.clear();
        Q_EMIT refused();
        return;
    }
    Q_EMIT taken();
}

} // namespace sim
