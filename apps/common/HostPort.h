#pragma once

// "HOST:PORT" as the command lines take it (--listen, --centre).

#include <QString>

namespace host {

struct HostPort
{
    QString host;
    quint16 port = 0;
};

// false with the complaint when the text is not a host, a colon and a port 0 to 65535; an empty
// host is not allowed. allowPortZero: port 0 means "any free port".
bool parseHostPort(const QString& text, bool allowPortZero, HostPort& out, QString* error);

} // namespace host
