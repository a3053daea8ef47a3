#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace platform {

// Multicast receiver. Joins a group on one local interface (loopback unless told otherwise) and
// raises OnDataArrive for every datagram sent to the group, on the thread that owns the object,
// one at a time. Datagrams addressed to anything else that reach the port are not handed on.
// At most kMaxDatagramsPerTurn are handed on in one event-loop turn, so a flood never keeps the
// thread from painting and answering the user.
class NotifyObject final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxDatagramsPerTurn = 256;

    explicit NotifyObject(QObject* parent = nullptr);
    ~NotifyObject() override;

    // Set (defaultFeedKey() at first): only datagrams tagged with this key are handed on; the
    // others (another centre's, untagged ones) are dropped and counted. 0: every datagram. A
    // datagram is handed on without its tag (FeedKey.h).
    void setFeedKey(quint64 key) { m_feedKey = key; }
    quint64 feedKey() const { return m_feedKey; }
    qint64 otherCentresDropped() const { return m_otherCentres; }

    // The local interface address the group is joined on; takes effect at the next StartReceive.
    void setInterfaceAddress(const QHostAddress& address) { m_interface = address; }
    QHostAddress interfaceAddress() const { return m_interface; }

    // Starts reception of `group` (an IPv4 multicast address) on `port`. `flags` is kept for the
    // caller's interface and must be 0. Returns false, and stays idle, when the group is not a
    // multicast address, the port is out of range, or binding or joining fails.
    bool StartReceive(const QString& group, int port, int flags = 0);
    void StopReceive();

    bool isReceiving() const { return m_socket != nullptr; }
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    // `pbyte` holds exactly the received datagram; `nSize` is its length.
    void OnDataArrive(const QByteArray& pbyte, int nSize, const QString& bstrSourceIP, quint16 sourcePort);

private:
    void readPending();
    bool fail(const QString& reason);

    QHostAddress m_interface;
    QHostAddress m_group;
    QNetworkInterface m_joinedInterface;
    QUdpSocket* m_socket = nullptr;
    QString m_lastError;
    quint64 m_feedKey = 0;
    qint64 m_otherCentres = 0;
};

} // namespace platform
