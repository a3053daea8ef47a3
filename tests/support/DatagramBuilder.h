#pragma once

// Builds a datagram of the centre's multicast messages byte by byte, so a test can cut or corrupt
// it anywhere: 16-bit magic at 0, 32-bit total length at 2, 16-bit kind at 6, little-endian.

#include "platform/core/Ansi.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

namespace support {

class Datagram
{
public:
    // The magic every monitor and break datagram starts with.
    static constexpr quint16 kMagic = 0xABCD;

    Datagram(quint16 kind, int size, quint16 magic = kMagic) : m_bytes(size, '\0')
    {
        put16(0, magic);
        put32(2, quint32(size));
        put16(6, kind);
    }
    Datagram& put16(int offset, quint16 value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    Datagram& put32(int offset, quint32 value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    // The raw code-page bytes of a text, without a NUL.
    Datagram& text(int offset, const QString& value)
    {
        const QByteArray bytes = platform::Ansi::encode(value);
        std::memcpy(m_bytes.data() + offset, bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    // A whole field: cleared to NUL, then the text.
    Datagram& field(int offset, int width, const QString& value)
    {
        fill(offset, width, '\0');
        return text(offset, value);
    }
    Datagram& fill(int offset, int width, char c)
    {
        std::memset(m_bytes.data() + offset, c, size_t(width));
        return *this;
    }
    Datagram& cut(int size)
    {
        m_bytes.truncate(size);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace support
