/*
 * Finds the network interface that holds an address and supplies the default interface and TTL for
 * multicast, with environment variables taking precedence over built-in values.
 */
#include "platform/multicast/MulticastInterface.h"

namespace platform {

QNetworkInterface interfaceForAddress(const QHostAddress& address)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            // Tolerant comparison also matches an IPv4 address with its IPv4-mapped IPv6 form.
            if (entry.ip().isEqual(address, QHostAddress::TolerantConversion))
                return iface;
        }
    }
    return {};
}

bool isIpv4Multicast(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.isMulticast();
}

QHostAddress defaultMulticastInterface()
{
    const QHostAddress named(qEnvironmentVariable("MONVISTA_MULTICAST_INTERFACE"));
    // An unset variable and text that is no address both parse to a null address, which selects
    // loopback.
    return named.isNull() ? QHostAddress(QHostAddress::LocalHost) : named;
}

int defaultMulticastTtl()
{
    bool ok = false;
    const int ttl = qEnvironmentVariableIntValue("MONVISTA_MULTICAST_TTL", &ok);
    // A value out of range is ignored, not clamped: 300 gives the default, not 255.
    if (ok && ttl >= 0 && ttl <= 255)
        return ttl;
    return defaultMulticastInterface().isLoopback() ? 0 : 1;
}

} // namespace platform
