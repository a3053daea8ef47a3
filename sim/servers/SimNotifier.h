#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

namespace sim {

class CallCentreModel;

// Watches the model's agents and produces the notification datagrams of their changes: kind 12
// when an agent's status or call changes, kind 14 when a recorded call starts (flag 1) and ends
// (flag 0), kind 49 once when a leave status runs over its limit. The first scan only takes the
// picture; every later scan reports what changed since the one before. Beside the changes, as a
// switch does, every signed-in agent's current state goes out once per announcement cycle, spread
// evenly over it and starting with the feed, so that a receiver that joins late (or lost a
// datagram) knows every agent within one cycle.
class SimNotifier final
{
public:
    static constexpr qint64 kDefaultAnnounceCycleMs = 3000;

    QList<QByteArray> scan(const CallCentreModel& model, const QDateTime& now);
    // Forgets what was seen, so the next scan only takes the picture again.
    void reset()
    {
        m_seen.clear();
        m_cycleStartMs = -1;
    }
    // 0: changes only.
    void setAnnounceCycleMs(qint64 ms) { m_announceCycleMs = ms; }

    // The calling and called numbers shown for an agent's current call; callKey tells calls apart.
    static QString callerNumber(const CallCentreModel& model, int index, qint64 callKey);
    static QString calledNumber(const CallCentreModel& model, int index, qint64 callKey);
    static QString recordGuid(const QString& serial);

private:
    void announce(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out);
    void announceUpTo(const CallCentreModel& model, int due, const QDateTime& now, QList<QByteArray>& out);
    QByteArray changeOf(const CallCentreModel& model, int index, const QDateTime& now) const;

    struct Seen
    {
        quint16 status = 0;
        quint8 call = 0;
        qint64 sinceMs = 0;
        qint64 callKey = 0;
        QString serial;
        qint64 timedOutSince = -1; // the leave period already reported as running over
    };

    QVector<Seen> m_seen;
    qint64 m_announceCycleMs = kDefaultAnnounceCycleMs;
    qint64 m_cycleStartMs = -1;
    int m_announced = 0; // agents of the current cycle already announced
};

} // namespace sim
