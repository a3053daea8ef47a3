#include "host/centre/MessageGate.h"

#include <QDataStream>
#include <QMetaObject>
#include <QVariant>
#include <QtEndian>

#include <cstring>

namespace host::wire {

namespace {

// The remote-objects layer's messages (Qt 6): a little-endian length, a 16-bit kind, the content.
constexpr qsizetype kLengthBytes = 4;
constexpr quint32 kNoProperty = 0xFFFFFFFF;
enum MessageKind : quint16
{
    Handshake = 1,
    InitPacket = 2,
    AddObject = 4,
    RemoveObject = 5,
    InvokePacket = 6,
    InvokeReplyPacket = 7,
    PropertyChangePacket = 8,
    ObjectList = 9,
    Ping = 10,
    Pong = 11,
};

// A value of the given type; a parameter of type QVariant takes any value within bounds.
// What a connection's outgoing buffer keeps of its room between messages.
constexpr qsizetype kKeptCapacity = 64 * 1024;
// What a paced connection lets wait in its socket.
constexpr qsizetype kPaceBytes = 32 * 1024;

// No signal of ours has more arguments than this.
constexpr quint32 kMostLeftovers = 4;

bool typedVariant(StreamBounds& in, int expected)
{
    quint32 type = 0;
    return in.variant(1, &type) && (expected == QMetaType::QVariant || type == quint32(expected));
}

// A call of one of the methods, with its arguments in number and type, then the serial and
// property numbers (the latter into `property`). Qt Remote Objects sends a signal with the
// arguments of an earlier one left over past its own when the earlier had two more (its list of
// marshalled arguments shrinks by half the difference only); the replica reads only the signal's
// own, so a source may send such leftovers, each a whole value.
bool invocation(StreamBounds& in, const Signatures& methods, quint32& property, bool leftoversAllowed = false)
{
    quint32 call = 0, index = 0, count = 0, serial = 0;
    if (!in.string() || !in.u32(call) || !in.u32(index) || call != QMetaObject::InvokeMetaMethod ||
        index >= quint32(methods.size()) || !in.u32(count))
        return false;
    const QList<int>& parameters = methods.at(qsizetype(index));
    if (count != quint32(parameters.size()) && !(leftoversAllowed && count > quint32(parameters.size()) &&
                                                   count <= quint32(parameters.size()) + kMostLeftovers))
        return false;
    for (int parameter : parameters) {
        if (!typedVariant(in, parameter))
            return false;
    }
    for (quint32 k = quint32(parameters.size()); k < count; ++k) {
        if (!in.variant())
            return false;
    }
    return in.u32(serial) && in.u32(property);
}

} // namespace

// A replica's messages, each exactly as the layer reads it: the object's name, then the kind's
// fields. The layer reads no further than the fields it knows and would take bytes left over for
// the start of another message (a fuzzed acquire with a tail made it read a 13 GB string), so a
// message must end where its last field does.
bool ReplicaMessages::admits(quint16 kind, StreamBounds& content) const
{
    bool whole = false;
    switch (kind) {
    case Handshake:
    case RemoveObject:
    case Ping:
    case Pong:
        whole = content.string();
        break;
    case AddObject:
        whole = content.string() && content.skip(1); // whether the replica is dynamic
        break;
    case InvokePacket: {
        quint32 property = 0; // not checked on this side
        whole = invocation(content, m_slots, property);
        break;
    }
    default:
        return false;
    }
    return whole && content.left() == 0;
}

// A source's messages are checked to their last byte: nothing may follow what the kind holds.
bool SourceMessages::admits(quint16 kind, StreamBounds& content) const
{
    bool whole = false;
    switch (kind) {
    case Handshake:
    case Ping:
    case Pong:
        whole = content.string();
        break;
    case ObjectList: {
        // Each entry: the object's name, its type's name and the signature of its interface.
        quint32 count = 0;
        whole = content.u32(count) && count <= quint32(content.left() / 12);
        for (quint32 i = 0; whole && i < count; ++i)
            whole = content.string() && content.string() && content.bytes();
        break;
    }
    case InitPacket:
        whole = admitsInit(content);
        break;
    case InvokePacket: {
        // A signal with a property's number would have the replica take that property's new value
        // from its first argument, there or not; no signal here carries one.
        quint32 property = 0;
        whole = invocation(content, m_signals, property, true) && property == kNoProperty;
        break;
    }
    case InvokeReplyPacket: {
        quint32 serial = 0;
        whole = content.string() && content.u32(serial) && content.variant();
        break;
    }
    case PropertyChangePacket:
        whole = admitsPropertyChange(content);
        break;
    default:
        return false;
    }
    return whole && content.left() == 0;
}

// The object's name, then each of its properties' values in order, as many as it has.
bool SourceMessages::admitsInit(StreamBounds& content) const
{
    quint32 count = 0;
    if (!content.string() || !content.u32(count) || count != quint32(m_properties.size()))
        return false;
    for (int type : m_properties) {
        if (!typedVariant(content, type))
            return false;
    }
    return true;
}

bool SourceMessages::admitsPropertyChange(StreamBounds& content) const
{
    quint32 index = 0;
    return content.string() && content.u32(index) && index < quint32(m_properties.size()) &&
           typedVariant(content, m_properties.at(qsizetype(index)));
}

MessageGate::MessageGate(QIODevice* socket, qint64 maxMessageBytes, std::shared_ptr<const GatePolicy> policy,
                         QObject* parent)
    : QIODevice(parent), m_socket(socket), m_maxMessage(maxMessageBytes), m_policy(std::move(policy))
{
    connect(m_socket, &QIODevice::readyRead, this, &MessageGate::onArrival);
    connect(m_socket, &QIODevice::bytesWritten, this, &MessageGate::bytesWritten);
    connect(m_socket, &QIODevice::bytesWritten, this, &MessageGate::feedSocket);
}

qint64 MessageGate::bytesToWrite() const
{
    return m_socket->bytesToWrite() + m_paced.size() - m_pacedAt + m_outgoing.size();
}

// At most kPaceBytes wait in the socket: a keyframe held here, rather than there and in the TLS
// layer's buffer, leaves no keyframe's worth of room behind it in each connection.
void MessageGate::feedSocket()
{
    while (m_pacedAt < m_paced.size() && m_socket->bytesToWrite() < kPaceBytes) {
        const qsizetype n = std::min(kPaceBytes, m_paced.size() - m_pacedAt);
        if (m_socket->write(m_paced.constData() + m_pacedAt, n) != n)
            return;
        m_pacedAt += n;
    }
    if (m_pacedAt == m_paced.size()) {
        m_pacedAt = 0;
        if (m_paced.capacity() > kKeptCapacity)
            m_paced = QByteArray();
        else
            m_paced.clear();
    }
}

qint64 MessageGate::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_ready.size());
    std::memcpy(data, m_ready.constData(), size_t(n));
    m_ready.remove(0, qsizetype(n));
    if (m_ready.isEmpty() && m_ready.capacity() > kKeptCapacity)
        m_ready = QByteArray();
    return n;
}

qint64 MessageGate::writeData(const char* data, qint64 size)
{
    return m_maxAnswer > 0 ? writeLimited(data, size) : m_socket->write(data, size);
}

// Whole messages go on as they are, but an answer past the limit keeps only its object name and
// serial number and carries an empty value: the caller sees its call fail.
qint64 MessageGate::writeLimited(const char* data, qint64 size)
{
    m_outgoing.append(data, qsizetype(size));
    while (m_outgoing.size() >= kLengthBytes) {
        const qint64 length = qFromLittleEndian<quint32>(m_outgoing.constData());
        if (m_outgoing.size() - kLengthBytes < length)
            break;
        const qsizetype whole = kLengthBytes + qsizetype(length);
        QByteArrayView message = QByteArrayView(m_outgoing).first(whole);
        QByteArray replaced;
        if (length > m_maxAnswer && length >= 2 &&
            qFromLittleEndian<quint16>(message.constData() + kLengthBytes) == InvokeReplyPacket) {
            StreamBounds in(message.sliced(kLengthBytes + 2), QDataStream::LittleEndian);
            quint32 serial = 0;
            if (in.string() && in.u32(serial)) {
                const qsizetype head = whole - qsizetype(in.left());
                QByteArray body = message.sliced(kLengthBytes, head - kLengthBytes).toByteArray();
                QDataStream out(&body, QIODevice::Append);
                out.setByteOrder(QDataStream::LittleEndian);
                out << QVariant();
                replaced = QByteArray(kLengthBytes, '\0') + body;
                qToLittleEndian(quint32(body.size()), replaced.data());
                Q_EMIT answerTooLarge(length);
            }
        }
        if (replaced.isEmpty())
            m_paced.append(message);
        else
            m_paced.append(replaced);
        m_outgoing.remove(0, whole);
    }
    // A keyframe's worth of room is not kept for each connection once it has gone out.
    if (m_outgoing.isEmpty() && m_outgoing.capacity() > kKeptCapacity)
        m_outgoing = QByteArray();
    feedSocket();
    return size;
}

bool MessageGate::admissible(QByteArrayView message) const
{
    StreamBounds in(message, QDataStream::LittleEndian);
    quint16 kind = 0;
    return in.u16(kind) && m_policy->admits(kind, in);
}

void MessageGate::onArrival()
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
    if (m_pending.isEmpty() && m_pending.capacity() > kKeptCapacity)
        m_pending = QByteArray();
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

} // namespace host::wire
