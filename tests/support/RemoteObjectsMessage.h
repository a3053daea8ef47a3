#pragma once

// Messages of the remote-objects layer written by hand, as its peers stream them (little-endian):
// the kind and its content, and framed with the content's length in front.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <functional>

inline QByteArray remoteObjectsContent(quint16 kind, const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << kind;
    write(out);
    return bytes;
}

inline QByteArray remoteObjectsMessage(quint16 kind, const std::function<void(QDataStream&)>& write)
{
    const QByteArray body = remoteObjectsContent(kind, write);
    QByteArray framed(4, '\0');
    qToLittleEndian(quint32(body.size()), framed.data());
    return framed + body;
}
