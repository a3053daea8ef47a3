#include "platform/multicast/NotifyObject.h"

#include "platform/multicast/FeedKey.h"
#include "platform/multicast/MulticastInterface.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>

namespace platform {

namespace {
// Bursts of notifications must not overflow the kernel queue between two event-loop turns.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
} // namespace

NotifyObject::NotifyObject(QObject* parent)
    : QObject(parent), m_interface(defaultMulticastInterface()), m_feedKey(defaultFeedKey())
{
}

NotifyObject::~NotifyObject()
{
    StopReceive();
}

bool NotifyObject::fail(const QString& reason)
{
    m_lastError = reason;
    StopReceive();
    return false;
}

bool NotifyObject::StartReceive(const QString& group, int port, int flags)
{
    StopReceive();
    m_lastError.clear();
    const QHostAddress groupAddress(group.trimmed());
    if (!isIpv4Multicast(groupAddress))
        return fail(QStringLiteral("not an IPv4 multicast group: ") + group);
    if (port <= 0 || port > 65535 || flags != 0)
        return fail(QStringLiteral("invalid port or flags"));
    const QNetworkInterface iface = interfaceForAddress(m_interface);
    if (!iface.isValid())
        return fail(QStringLiteral("no interface holds ") + m_interface.toString());

    m_socket = new QUdpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy); // multicast never goes through a proxy; skip the lookup
    if (!m_socket->bind(QHostAddress::AnyIPv4, quint16(port),
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return fail(m_socket->errorString());
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    if (!m_socket->joinMulticastGroup(groupAddress, iface))
        return fail(m_socket->errorString());
    m_group = groupAddress;
    m_joinedInterface = iface;
    connect(m_socket, &QUdpSocket::readyRead, this, &NotifyObject::readPending);
    return true;
}

void NotifyObject::StopReceive()
{
    if (!m_socket)
        return;
    QUdpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (!m_group.isNull() && socket->state() == QAbstractSocket::BoundState)
        socket->leaveMulticastGroup(m_group, m_joinedInterface);
    m_group.clear();
    socket->close();
    socket->deleteLater();
}

void NotifyObject::readPending()
{
    // A handler may stop reception; re-check the socket before each datagram.
    for (int handled = 0; m_socket && m_socket->hasPendingDatagrams(); ++handled) {
        // The rest waits for the next turn: each read re-arms the socket's own read notification,
        // which fires again while datagrams are queued. Reading them from anywhere else would let
        // a notification already due find the queue empty; a readyRead answered without a read
        // leaves that notification off, and the receiver deaf.
        if (handled == kMaxDatagramsPerTurn)
            return;
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        // Bound to any address, the socket also sees unicast to the port and, on some systems,
        // other groups joined on it elsewhere; only the group's own traffic counts.
        const QHostAddress destination = datagram.destinationAddress();
        if (!destination.isNull() && !destination.isEqual(m_group, QHostAddress::TolerantConversion))
            continue;
        KeyedDatagram keyed = splitFeedKey(datagram.data());
        // Everything of one's own centre carries its key: the rest is another centre's, or a
        // sender that knows of no key, on the same group.
        if (m_feedKey != 0 && keyed.key != m_feedKey) {
            ++m_otherCentres;
            continue;
        }
        const QByteArray data = std::move(keyed.data);
        QHostAddress sender = datagram.senderAddress();
        bool isV4 = false;
        const quint32 v4 = sender.toIPv4Address(&isV4);
        if (isV4)
            sender = QHostAddress(v4);
        Q_EMIT OnDataArrive(data, int(data.size()), sender.toString(), quint16(datagram.senderPort()));
    }
}

} // namespace platform
