#pragma once

// Finds out, with plain sockets and none of our code, whether this machine delivers multicast on
// the loopback interface, so a sandbox without it skips the round-trip tests instead of failing.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

namespace multicast_test {

inline const QString kGroup = QStringLiteral("239.255.77.12");

// A UDP port that was free a moment ago.
inline quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    return socket.localPort();
}

inline QNetworkInterface loopbackInterface()
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip() == QHostAddress(QHostAddress::LocalHost))
                return iface;
        }
    }
    return {};
}

// Empty when loopback multicast works, else the reason it does not.
inline QString loopbackMulticastProblem()
{
    const QNetworkInterface lo = loopbackInterface();
    if (!lo.isValid())
        return QStringLiteral("no interface holds 127.0.0.1");
    const quint16 port = freeUdpPort();
    QUdpSocket receiver;
    if (!receiver.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress) ||
        !receiver.joinMulticastGroup(QHostAddress(kGroup), lo))
        return QStringLiteral("cannot join a multicast group on loopback: ") + receiver.errorString();
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    sender.setSocketOption(QAbstractSocket::MulticastTtlOption, 0);
    sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    sender.setMulticastInterface(lo);
    if (sender.writeDatagram("probe", QHostAddress(kGroup), port) != 5)
        return QStringLiteral("cannot send multicast out of loopback: ") + sender.errorString();
    QElapsedTimer timer;
    timer.start();
    while (!receiver.hasPendingDatagrams() && timer.elapsed() < 2000)
        QTest::qWait(10);
    return receiver.hasPendingDatagrams() ? QString()
                                          : QStringLiteral("multicast sent on loopback never arrived");
}

} // namespace multicast_test
