#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QTcpSocket;

namespace platform {

// One line-delimited JSON connection to a CTI server, shared by an ECTIApp and the ECTIDN objects
// it registered (a DN object keeps the connection alive after its ECTIApp is gone).
class CtiConnection final : public QObject
{
    Q_OBJECT
public:
    explicit CtiConnection(QObject* parent = nullptr);
    ~CtiConnection() override;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // Connects and waits; false with lastError() set when that fails.
    bool connectTo(const QString& host, quint16 port);
    void close();
    bool isConnected() const;
    QString lastError() const { return m_lastError; }

    // Sends one request and waits for its reply. Throws CtiError when not connected, when no reply
    // comes in time, when the connection drops, or when the reply carries "error".
    QJsonObject request(const QString& op, const QJsonObject& args);
    // The reply's "result" number mapped to accepted (> 0) or refused.
    bool requestAccepted(const QString& op, const QJsonObject& args);

Q_SIGNALS:
    void eventArrived(const QJsonObject& event);

private:
    void readAvailable();
    void handleLine(const QByteArray& line);
    void deliverEvents();
    [[noreturn]] void raise(const QString& description);

    static constexpr qint64 kReadChunk = 64 * 1024;

    QTcpSocket* m_socket = nullptr;
    QByteArray m_buffer;
    QHash<qint64, QJsonObject> m_replies;
    QSet<qint64> m_pending;
    QList<QJsonObject> m_events;
    qint64 m_nextId = 1;
    int m_timeoutMs;
    int m_requestDepth = 0;
    bool m_deliveryQueued = false;
    QString m_lastError;
    QString m_dropReason; // why the client itself ended the connection
};

} // namespace platform
