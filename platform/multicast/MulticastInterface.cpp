#include "platform/multicast/MulticastInterface.h"

namespace platform {

QNetworkInterface interfaceForAddress(const QHostAddress& address)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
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

} // namespace platform
