#pragma once

#include <QHostAddress>
#include <QNetworkInterface>

namespace platform {

// The network interface that carries `address`, or an invalid interface when none does.
QNetworkInterface interfaceForAddress(const QHostAddress& address);

// True for an IPv4 multicast group address (224.0.0.0/4).
bool isIpv4Multicast(const QHostAddress& address);

} // namespace platform
