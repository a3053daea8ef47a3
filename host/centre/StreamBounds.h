#pragma once

// A look at streamed values before QDataStream reads them. QDataStream reserves room for a list's
// whole announced count before it reads one element, so a few bytes announcing four billion
// elements ask for a hundred gigabytes. This walks the bytes first: every list and map may announce
// no more elements than the bytes left could hold, values nest boundedly and only the plain types
// the centre's session carries are let through.

#include <QByteArrayView>
#include <QDataStream>

namespace host::wire {

class StreamBounds final
{
public:
    static constexpr int kMaxDepth = 16;

    StreamBounds(QByteArrayView bytes, QDataStream::ByteOrder order) : m_bytes(bytes), m_order(order) {}

    // Each step is false when the bytes end first or break the bounds; the walk then stops there.
    bool skip(qsizetype n);
    bool u16(quint16& value);
    bool u32(quint32& value);
    bool string();
    bool bytes();
    // One variant; its streamed type into `type` when given.
    bool variant(int depth = 0, quint32* type = nullptr);
    // A count and that many variants, as a QVariantList is streamed.
    bool variantList(int depth = 0);
    qsizetype left() const { return m_bytes.size() - m_pos; }

private:
    template <typename Element>
    bool elements(qsizetype leastBytes, Element element);
    bool dateTime();

    QByteArrayView m_bytes;
    QDataStream::ByteOrder m_order;
    qsizetype m_pos = 0;
};

} // namespace host::wire
