#pragma once

// Between a connection's socket and the remote-objects layer on it: lets a message through only
// once it has come whole and its values passed StreamBounds. A message announcing more than its
// bytes can hold (a list of four billion elements in a hundred bytes) would make the layer reserve
// that much memory before it reads on; an invocation whose arguments are not those of its method
// in number and type would have the layer hand the method memory of another type, or none. Such
// messages, one larger than the budget and one of a kind the peer never sends are refused, and the
// connection has to go. Which kinds the peer sends, and what each must hold, is the policy's.

#include "host/centre/StreamBounds.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <memory>

namespace host::wire {

// Each method's parameter types (QMetaType ids), by the number the layer names it with.
using Signatures = QList<QList<int>>;

// Decides on one message from its kind and the bytes after it.
class GatePolicy
{
public:
    virtual ~GatePolicy() = default;
    virtual bool admits(quint16 kind, StreamBounds& content) const = 0;
};

// What a replica sends its source: handshakes, acquisitions, pings and calls of the source's slots.
class ReplicaMessages final : public GatePolicy
{
public:
    explicit ReplicaMessages(Signatures slotTypes) : m_slots(std::move(slotTypes)) {}
    bool admits(quint16 kind, StreamBounds& content) const override;

private:
    Signatures m_slots;
};

// What a source sends its replica: handshakes, its object list, the typed init with a value of each
// of propertyTypes, emitted signals (none naming a property), answers to calls, property changes
// and pings.
class SourceMessages final : public GatePolicy
{
public:
    SourceMessages(Signatures signalTypes, QList<int> propertyTypes)
        : m_signals(std::move(signalTypes)), m_properties(std::move(propertyTypes))
    {
    }
    bool admits(quint16 kind, StreamBounds& content) const override;

private:
    bool admitsInit(StreamBounds& content) const;
    bool admitsPropertyChange(StreamBounds& content) const;

    Signatures m_signals;
    QList<int> m_properties;
};

class MessageGate final : public QIODevice
{
    Q_OBJECT

public:
    MessageGate(QIODevice* socket, qint64 maxMessageBytes, std::shared_ptr<const GatePolicy> policy,
                QObject* parent = nullptr);

    // Takes what arrived before anyone listened (call once the gate is open and watched).
    void takeArrived() { onArrival(); }
    // Answers to calls larger than this go out as a failed answer instead (0: no limit), so no
    // reply can grow past what a peer takes; each one replaced is told by answerTooLarge.
    // With a limit the gate also paces what it writes: the socket is given a little at a time as it
    // drains, the rest waits here (bytesToWrite counts both).
    void setAnswerLimit(qint64 maxBytes) { m_maxAnswer = maxBytes; }
    // Bytes come but not read by the layer yet, whole messages or not.
    qint64 heldBytes() const { return m_pending.size() + m_ready.size(); }
    bool hasRefused() const { return m_refused; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_ready.size() + QIODevice::bytesAvailable(); }
    qint64 bytesToWrite() const override;

Q_SIGNALS:
    // A message failed its check; nothing more is let through.
    void refused();
    // After each arrival, once the layer above has read what it could.
    void taken();
    // An answer of that many bytes was replaced by a failed one.
    void answerTooLarge(qint64 bytes);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void onArrival();
    bool admissible(QByteArrayView message) const;
    qint64 writeLimited(const char* data, qint64 size);
    void feedSocket();

    QIODevice* m_socket;
    qint64 m_maxMessage;
    std::shared_ptr<const GatePolicy> m_policy;
    QByteArray m_pending; // the socket's bytes not checked yet
    QByteArray m_ready;   // checked, for the layer to read
    qint64 m_maxAnswer = 0;
    QByteArray m_outgoing; // the layer's bytes not yet a whole message (with a limit only)
    QByteArray m_paced;    // whole messages the socket has not been given yet, from m_pacedAt
    qsizetype m_pacedAt = 0;
    bool m_refused = false;
};

} // namespace host::wire
