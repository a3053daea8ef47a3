#include "host/orvclient/Unttypdef.h"

#include "platform/core/Ansi.h"

namespace host {

QString recordText(const std::uint8_t* field, std::size_t size)
{
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    std::memcpy(bytes.data(), field, size);
    return platform::Ansi::readField(bytes);
}

void setRecordText(std::uint8_t* field, std::size_t size, const QString& text)
{
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    // One byte stays for the terminator, so a reader that stops at the NUL never runs past the field.
    platform::Ansi::writeField(bytes.data(), static_cast<qsizetype>(size) - 1, text);
    std::memcpy(field, bytes.constData(), size);
}

} // namespace host
