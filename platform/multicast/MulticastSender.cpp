/*
 * Builds a binary message in a zero-filled buffer and sends it as one UDP datagram to a multicast
 * group. StartSend checks its arguments, binds a socket and keeps the destination; the Put methods
 * fill the buffer NewMessage made, and SendMessage passes it to send, which adds the key trailer.
 * Sending needs a successful StartSend first, while filling the buffer does not.
 */
#include "platform/multicast/MulticastSender.h"

#include "platform/core/Ansi.h"
#include "platform/multicast/FeedKey.h"
#include "platform/multicast/MulticastInterface.h"

#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>
#include <QtEndian>

#include <cstring>

namespace platform {

// The defaults are read once, here: a later setDefaultFeedKey does not reach a sender that already
// exists.
MulticastSender::MulticastSender(QObject* parent)
    : QObject(parent), m_interface(defaultMulticastInterface()), m_ttl(defaultMulticastTtl()),
      m_feedKey(defaultFeedKey())
{
}

MulticastSender::~MulticastSender()
{
    StopSend();
}

bool MulticastSender::StartSend(const QString& group, int port, int localPort)
{
    // The old socket goes before the arguments are checked, so a failed call leaves the sender
    // stopped.
    StopSend();
    m_lastError.clear();
    const QHostAddress groupAddress(group.trimmed());
    if (!isIpv4Multicast(groupAddress) || port <= 0 || port > 65535 || localPort < 0 || localPort > 65535) {
        m_lastError = QStringLiteral("invalid group or port");
        return false;
    }
    const QNetworkInterface iface = interfaceForAddress(m_interface);
    if (!iface.isValid()) {
        m_lastError = QStringLiteral("no interface holds ") + m_interface.toString();
        return false;
    }
    auto* socket = new QUdpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy); // multicast never goes through a proxy; skip the lookup
    if (!socket->bind(m_interface, quint16(localPort), QAbstractSocket::ShareAddress)) {
        m_lastError = socket->errorString();
        delete socket;
        return false;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, m_ttl);
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, m_loop ? 1 : 0);
    socket->setMulticastInterface(iface);
    // Set only once the socket is bound, so a non-null m_socket means the group and port below are
    // valid too.
    m_socket = socket;
    m_group = groupAddress;
    m_port = quint16(port);
    return true;
}

void MulticastSender::StopSend()
{
    if (!m_socket)
        return;
    m_socket->close();
    // Deletion waits for the event loop, so a handler of the socket's own signals may call this;
    // the cleared pointer makes a second call do nothing.
    m_socket->deleteLater();
    m_socket = nullptr;
}

quint16 MulticastSender::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void MulticastSender::NewMessage(int size)
{
    m_message = QByteArray(qMax(size, 0), '\0');
}

bool MulticastSender::fits(int offset, qsizetype size) const
{
    // In a 10-byte message a 4-byte value fits at offset 6 (4 <= 4) but not at 7 (4 <= 3).
    return offset >= 0 && size >= 0 && size <= m_message.size() - offset;
}

bool MulticastSender::PutLong(qint32 value, int offset)
{
    if (!fits(offset, 4))
        return false;
    qToLittleEndian(value, m_message.data() + offset);
    return true;
}

bool MulticastSender::PutInteger(qint16 value, int offset)
{
    if (!fits(offset, 2))
        return false;
    qToLittleEndian(value, m_message.data() + offset);
    return true;
}

bool MulticastSender::PutByte(quint8 value, int offset)
{
    if (!fits(offset, 1))
        return false;
    m_message[offset] = char(value);
    return true;
}

bool MulticastSender::PutDouble(double value, int offset)
{
    if (!fits(offset, 8))
        return false;
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, m_message.data() + offset);
    return true;
}

bool MulticastSender::PutText(const QString& text, int offset, int width)
{
    // An offset equal to the size passes and leaves no room; a width above 0 is then refused.
    if (offset < 0 || offset > m_message.size())
        return false;
    const qsizetype room = m_message.size() - offset;
    if (width >= 0) {
        if (width > room)
            return false;
        Ansi::writeField(m_message.data() + offset, width, text);
        return true;
    }
    // Cut at the end of the message; the NUL goes in only when there is a byte left for it.
    const QString cut = Ansi::leftBytes(text, room);
    const QByteArray bytes = Ansi::encode(cut);
    std::memcpy(m_message.data() + offset, bytes.constData(), size_t(bytes.size()));
    if (bytes.size() < room)
        m_message[offset + bytes.size()] = '\0';
    return true;
}

bool MulticastSender::SendMessage()
{
    return send(m_message);
}

bool MulticastSender::send(const QByteArray& datagram)
{
    if (!m_socket) {
        m_lastError = QStringLiteral("not bound");
        return false;
    }
    // The trailer goes onto a copy, so m_message stays as built and can be sent again; the size
    // check below counts the trailer too.
    const QByteArray tagged = withFeedKey(datagram, m_feedKey);
    const qint64 written = m_socket->writeDatagram(tagged, m_group, m_port);
    if (written != tagged.size()) {
        m_lastError = m_socket->errorString();
        return false;
    }
    return true;
}

} // namespace platform
