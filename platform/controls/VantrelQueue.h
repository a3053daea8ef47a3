#pragma once

// The queue monitor control: the waiting calls of its queues, fed by the queue data server
// (line-delimited JSON over TCP) or directly through updateQueue.
//
// Feed protocol: on connecting the control sends {"subscribe":["Q1","Q2"]}; the server sends
// one object per line, {"queue":"Q1","waiting":3,"longestWait":42} (seconds).

#include "platform/controls/ControlTexts.h"
#include "platform/controls/GridRowIndex.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QTableWidget;
class QTcpSocket;

namespace platform {

class VantrelQueue final : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto kNotShowPrefix = "#NOTSHOW#";

    explicit VantrelQueue(QWidget* parent = nullptr);

    // Queue names separated by "," or ";"; with the "#NOTSHOW#" prefix queues without waiting
    // calls are left out of the grid. Connects to the server when it and the port are given.
    // 1 when at least one queue is monitored, else -1.
    Q_INVOKABLE int StartQueue(const QString& queues, const QString& server, int port,
                               const QString& refreshTime, const QString& customerInfo, int customerMs);
    // Not 0: a beep when a queue starts to hold calls.
    Q_INVOKABLE void SetQueueOption(int playBeep);
    // The language of the grid's headers; Chinese until the host sets another.
    ControlLanguage language() const { return m_language; }
    void setLanguage(ControlLanguage language);

    // Ignored for queues not monitored.
    void updateQueue(const QString& queue, int waiting, int longestWaitSeconds);

    QStringList queues() const { return m_queues; }
    bool hidesIdleQueues() const { return m_hideIdle; }
    int waiting(const QString& queue) const;
    // Queues shown in the grid, top to bottom.
    QStringList shownQueues() const;
    int beepCount() const { return m_beeps; }
    QString refreshTime() const { return m_refreshTime; }
    QString customerInfo() const { return m_customerInfo; }
    int customerMs() const { return m_customerMs; }

Q_SIGNALS:
    void queueChanged(const QString& queue, int waiting);

private:
    void readFeed();
    void subscribe();
    void refreshGrid();
    void refreshRow(int index);
    void setCell(int row, int column, const QString& text);

    QTableWidget* m_grid;
    QTcpSocket* m_socket = nullptr;
    QStringList m_queues;
    QHash<QString, int> m_indexOfQueue;
    GridRowIndex m_rowOfQueue; // rebuilt whenever the shown rows change
    QList<int> m_waiting;
    QList<int> m_longest;
    ControlLanguage m_language = ControlLanguage::Chinese;
    bool m_hideIdle = false;
    int m_playBeep = 0;
    int m_beeps = 0;
    QString m_refreshTime;
    QString m_customerInfo;
    int m_customerMs = 0;
};

} // namespace platform
