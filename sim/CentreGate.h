#pragma once

// Between a desktop's socket and the remote-objects layer of the centre: lets a message through
// only once it has come whole and its values passed host::wire::StreamBounds. A message announcing
// more than its bytes can hold (a list of four billion elements in a hundred bytes) would make the
// layer reserve that much memory before it reads on; an invocation whose arguments are not those of
// its slot in number and type would have the layer hand the slot memory of another type, or none.
// Such messages, one larger than the budget and one a desktop never sends are refused, and the
// connection has to go.

#include "host/orvclient/StreamBounds.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

class QTcpSocket;

namespace sim {

class CentreGate final : public QIODevice
{
    Q_OBJECT

public:
    // Each slot's parameter types (QMetaType ids), by the number the layer invokes it under.
    using Signatures = QList<QList<int>>;

    CentreGate(QTcpSocket* socket, qint64 maxMessageBytes, Signatures signatures, QObject* parent = nullptr);

    // Takes what arrived before anyone listened (call once the gate is open and watched).
    void takeArrived() { onArrival(); }
    // Bytes come but not read by the layer yet, whole messages or not.
    qint64 heldBytes() const { return m_pending.size() + m_ready.size(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_ready.size() + QIODevice::bytesAvailable(); }
    qint64 bytesToWrite() const override;

Q_SIGNALS:
    // A message failed its check; nothing more is let through.
    void refused();
    // After each arrival, once the layer above has read what it could.
    void taken();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void onArrival();
    bool admissible(QByteArrayView message) const;
    bool admissibleInvocation(host::wire::StreamBounds& in) const;

    QTcpSocket* m_socket;
    qint64 m_maxMessage;
    Signatures m_signatures;
    QByteArray m_pending; // the socket's bytes not checked yet
    QByteArray m_ready;   // checked, for the layer to read
    bool m_refused = false;
};

} // namespace sim
