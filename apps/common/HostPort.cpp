/*
 * Splits the text at its last colon, so a bracketed IPv6 address keeps its own: "[::1]:5000" gives
 * host "::1" and port 5000.
 */
#include "apps/common/HostPort.h"

namespace host {

bool parseHostPort(const QString& text, bool allowPortZero, HostPort& out, QString* error)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    // A missing colon (-1) and an empty host (0) both skip the conversion and are refused below.
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (colon <= 0 || !ok || port > 65535 || (port == 0 && !allowPortZero)) {
        *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
        return false;
    }
    out.host = text.left(colon);
    if (out.host.startsWith(u'[') && out.host.endsWith(u']'))
        out.host = out.host.mid(1, out.host.size() - 2);
    out.port = quint16(port);
    return true;
}

} // namespace host
