#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <unordered_map>

class QTcpServer;
class QTcpSocket;

namespace sim {

class CallCentreModel;

// Waiting calls and longest wait of one queue.
struct QueueFigures
{
    int waiting = 0;
    int longestWaitSec = 0;
    bool operator==(const QueueFigures&) const = default;
};

// Figures of a queue named by a hotline ("6581", "6582": all its skills), a skill ID or a skill
// name; an unknown name has no calls.
QueueFigures queueFigures(const CallCentreModel& model, const QString& queue);

// The queue data server: a client sends {"subscribe":[names]} and then gets one
// {"queue","waiting","longestWait"} line per queue, at once and whenever its figures change.
// Runs on the thread that owns it; publish() is called after each model step.
class SimQueueFeed final : public QObject
{
    Q_OBJECT

public:
    explicit SimQueueFeed(QObject* parent = nullptr);
    ~SimQueueFeed() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorText() const { return m_error; }

    // Sends the figures that changed to every subscriber.
    void publish(const CallCentreModel& model);

Q_SIGNALS:
    // A client subscribed; the owner answers with publish() so it gets its first figures at once.
    void subscribed();

private:
    struct Client
    {
        QStringList queues;
        QList<QueueFigures> sent;
        QList<bool> known;
    };

    void accept();
    void read(QTcpSocket* socket);

    QTcpServer* m_server;
    std::unordered_map<QTcpSocket*, Client> m_clients;
    QString m_error;
};

} // namespace sim
