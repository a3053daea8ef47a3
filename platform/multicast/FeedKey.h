#pragma once

// The feed key: several simulated centres on one machine share the configured multicast groups
// and ports, so each tags what it sends with a key of its own run (and publishes it in its
// parameters), and a receiver that knows its centre's key takes only what carries that key. The
// tag is a trailer after the datagram's own bytes ("MVK1" and the key, 8 bytes little-endian), and
// only on datagrams whose length field (at offset 2, as this system writes it) gives their own
// size: a peer reading the layout, or the length, sees the datagram as before. A receiver without
// a key (a centre that publishes none, as a real one) takes every datagram. It tells centres
// apart; it is no protection against a sender that lies.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace platform {

inline constexpr char kFeedKeyTag[] = "MVK1";
inline constexpr int kFeedKeyTrailerSize = 12;

// The datagram with the key's trailer; unchanged when key is 0 or its length field does not
// give its size.
QByteArray withFeedKey(const QByteArray& datagram, quint64 key);

struct KeyedDatagram
{
    QByteArray data;            // without the trailer
    std::optional<quint64> key; // none: it carried no trailer
};
KeyedDatagram splitFeedKey(const QByteArray& datagram);

// What senders and receivers of this process take unless told otherwise (kept in platform/core,
// so that the host and every library it loads agree); 0 until set: untagged sending, and
// receiving from every centre.
quint64 defaultFeedKey();
void setDefaultFeedKey(quint64 key);
// A fresh key for one run, never 0.
quint64 newFeedKey();
QString feedKeyText(quint64 key);
// 0 for a text that is not 1 to 16 hex digits.
quint64 feedKeyFromText(const QString& text);

} // namespace platform
