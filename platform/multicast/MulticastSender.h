#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace platform {

// Multicast sender. Builds one message at a time in a fixed-size buffer (NewMessage, Put*) and
// sends it to the group (SendMessage). Sends out of one local interface (loopback unless told
// otherwise) with a settable TTL (0 by default: the datagram never leaves the host) and with
// multicast loop on, so receivers on this host see their own group's traffic.
//
// Numbers are written little-endian. A Put* whose value would not fit inside the message buffer
// writes nothing and returns false; nothing is ever written outside the buffer.
class MulticastSender final : public QObject
{
    Q_OBJECT
public:
    explicit MulticastSender(QObject* parent = nullptr);
    ~MulticastSender() override;

    // Settings take effect at the next StartSend.
    void setInterfaceAddress(const QHostAddress& address) { m_interface = address; }
    void setTimeToLive(int ttl) { m_ttl = ttl; }
    void setMulticastLoop(bool on) { m_loop = on; }
    // Every datagram sent carries this key's trailer (FeedKey.h); 0: none. defaultFeedKey() at first.
    void setFeedKey(quint64 key) { m_feedKey = key; }
    quint64 feedKey() const { return m_feedKey; }
    QHostAddress interfaceAddress() const { return m_interface; }
    int timeToLive() const { return m_ttl; }
    bool multicastLoop() const { return m_loop; }

    // Binds to the interface address and `localPort` (0: any free port) and aims at `group`:`port`.
    // Returns false when the group is not a multicast address, a port is out of range or binding fails.
    bool StartSend(const QString& group, int port, int localPort);
    void StopSend();
    bool isBound() const { return m_socket != nullptr; }
    quint16 localPort() const;

    // Starts a new message of `size` bytes, all zero.
    void NewMessage(int size);
    bool PutLong(qint32 value, int offset);
    bool PutInteger(qint16 value, int offset);
    bool PutByte(quint8 value, int offset);
    bool PutDouble(double value, int offset);
    // The text in code page 936 at `offset`. With a width, the field is cut to `width` bytes
    // (never splitting a character) and padded with NUL bytes; without one, the text runs to at
    // most the end of the message and is followed by a NUL when there is room.
    bool PutText(const QString& text, int offset, int width = -1);
    // Sends the current message; true when the whole datagram was handed to the network.
    bool SendMessage();
    // Sends ready-made bytes to the group.
    bool send(const QByteArray& datagram);

    const QByteArray& message() const { return m_message; }
    QString lastError() const { return m_lastError; }

private:
    bool fits(int offset, qsizetype size) const;

    QHostAddress m_interface;
    int m_ttl = 0;
    bool m_loop = true;
    quint64 m_feedKey = 0;
    QHostAddress m_group;
    quint16 m_port = 0;
    QUdpSocket* m_socket = nullptr;
    QByteArray m_message;
    QString m_lastError;
};

} // namespace platform
