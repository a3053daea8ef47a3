#pragma once

#include <QHostAddress>
#include <QNetworkInterface>

namespace platform {

// The network interface that carries `address`, or an invalid interface when none does.
QNetworkInterface interfaceForAddress(const QHostAddress& address);

// What receivers and senders use unless told otherwise: the interface named by
// MONVISTA_MULTICAST_INTERFACE (a desktop whose centre is elsewhere on the LAN), else loopback;
// the TTL of MONVISTA_MULTICAST_TTL, else 0 on loopback and 1 on another interface.
QHostAddress defaultMulticastInterface();
int defaultMulticastTtl();

// True for an IPv4 multicast group address (224.0.0.0/4).
bool isIpv4Multicast(const QHostAddress& address);

} // namespace platform
