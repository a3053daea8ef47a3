/*
 * Shows the waiting calls and longest wait of each monitored queue. StartQueue parses the names,
 * resets the figures and, given a server and port, opens a socket: its connected signal sends the
 * subscription, and its readyRead passes parsed lines to updateQueue. m_queues, m_waiting and
 * m_longest run in parallel by queue index, while m_rowOfQueue gives the grid row, which can
 * differ once idle queues are hidden.
 */
#include "platform/controls/VantrelQueue.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace platform {

namespace {

// Bounds both a single read and the unread bytes kept while waiting for a line end.
constexpr qint64 kMaxLine = 64 * 1024;

} // namespace

VantrelQueue::VantrelQueue(QWidget* parent) : QWidget(parent), m_grid(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("VantrelQueue"));
    m_grid->setObjectName(QStringLiteral("QueueGrid"));
    setLanguage(m_language);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

void VantrelQueue::setLanguage(ControlLanguage language)
{
    m_language = language;
    m_grid->setHorizontalHeaderLabels({controlText(ControlText::QueueHeaderName, language),
                                       controlText(ControlText::QueueHeaderWaiting, language),
                                       controlText(ControlText::QueueHeaderLongestWait, language)});
}

int VantrelQueue::StartQueue(const QString& queues, const QString& server, int port,
                             const QString& refreshTime, const QString& customerInfo, int customerMs)
{
    QString list = queues;
    // The prefix counts only at the very start and is cut before splitting, or it would stick to
    // the first name. "#NOTSHOW#Q1, Q2;Q1" hides idle queues and monitors Q1 and Q2.
    m_hideIdle = list.startsWith(QLatin1String(kNotShowPrefix));
    if (m_hideIdle)
        list.remove(0, static_cast<int>(qstrlen(kNotShowPrefix)));
    m_queues.clear();
    m_indexOfQueue.clear();
    for (const QString& name : list.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString queue = name.trimmed();
        // Skipping blanks and repeats keeps each stored index equal to the name's position in
        // m_queues.
        if (!queue.isEmpty() && !m_indexOfQueue.contains(queue)) {
            m_indexOfQueue.insert(queue, int(m_queues.size()));
            m_queues << queue;
        }
    }
    // Both lists must have the new size before refreshGrid reads them by index. With all counts at
    // 0, a grid that hides idle queues starts empty.
    m_waiting = QList<int>(m_queues.size(), 0);
    m_longest = QList<int>(m_queues.size(), 0);
    m_refreshTime = refreshTime;
    m_customerInfo = customerInfo;
    m_customerMs = customerMs;
    refreshGrid();

    // Deleting the old socket ends its connections, so a second start gets no more updates from
    // the previous feed.
    delete m_socket;
    m_socket = nullptr;
    if (!server.trimmed().isEmpty() && port > 0 && port < 65536 && !m_queues.isEmpty()) {
        m_socket = new QTcpSocket(this);
        m_socket->setProxy(QNetworkProxy::NoProxy); // the feed is on the local network
        connect(m_socket, &QTcpSocket::connected, this, &VantrelQueue::subscribe);
        connect(m_socket, &QTcpSocket::readyRead, this, &VantrelQueue::readFeed);
        // Returns before the connection is made; subscribe runs later, on the connected signal.
        m_socket->connectToHost(server.trimmed(), static_cast<quint16>(port));
    }
    // Tells only whether there are queues; an invalid port or a failed connection still gives 1.
    return m_queues.isEmpty() ? -1 : 1;
}

void VantrelQueue::SetQueueOption(int playBeep)
{
    m_playBeep = playBeep;
}

void VantrelQueue::updateQueue(const QString& queue, int waiting, int longestWaitSeconds)
{
    const int index = m_indexOfQueue.value(queue, -1);
    if (index < 0)
        return;
    const int before = m_waiting[index];
    m_waiting[index] = qMax(0, waiting);
    m_longest[index] = qMax(0, longestWaitSeconds);
    // Only a rise from 0 beeps: 0 to 3 does, 3 to 5 does not, and after a return to 0 the next
    // call beeps again.
    if (m_playBeep != 0 && before == 0 && m_waiting[index] > 0) {
        ++m_beeps;
        QApplication::beep();
    }
    // Only a queue that appears or disappears lays the grid out anew.
    if (m_hideIdle && (before == 0) != (m_waiting[index] == 0))
        refreshGrid();
    else
        refreshRow(index);
    // Raised after the grid is up to date, with the clamped count, even when the figures did not
    // change.
    Q_EMIT queueChanged(queue, m_waiting[index]);
}

int VantrelQueue::waiting(const QString& queue) const
{
    const int index = m_indexOfQueue.value(queue, -1);
    return index < 0 ? 0 : m_waiting[index];
}

QStringList VantrelQueue::shownQueues() const
{
    QStringList shown;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        shown << m_grid->item(row, 0)->text();
    return shown;
}

void VantrelQueue::subscribe()
{
    QJsonObject request;
    request.insert(QStringLiteral("subscribe"), QJsonArray::fromStringList(m_queues));
    // The compact form holds no line breaks, so the added one marks the end of the request.
    m_socket->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
}

void VantrelQueue::readFeed()
{
    // An incomplete line stays in the socket's buffer until more data arrives.
    while (m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine(kMaxLine);
        // Malformed JSON gives an empty object, which the check for a queue name then skips. A
        // missing number reads as 0.
        const QJsonObject update = QJsonDocument::fromJson(line).object();
        if (update.value(QStringLiteral("queue")).isString())
            updateQueue(update.value(QStringLiteral("queue")).toString(),
                        update.value(QStringLiteral("waiting")).toInt(),
                        update.value(QStringLiteral("longestWait")).toInt());
    }
    // A line longer than any update is garbage; drop it rather than buffer without end.
    if (m_socket->bytesAvailable() > kMaxLine)
        m_socket->readAll();
}

void VantrelQueue::refreshGrid()
{
    m_grid->setRowCount(0);
    m_rowOfQueue.clear();
    for (int i = 0; i < m_queues.size(); ++i) {
        if (m_hideIdle && m_waiting[i] == 0)
            continue;
        // The row is not the queue's index: with Q1 idle and hidden, Q2 has index 1 but row 0.
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        // Must come before refreshRow, which finds the row through this entry.
        m_rowOfQueue.add(m_queues[i], row);
        m_grid->setItem(row, 0, new QTableWidgetItem(m_queues[i]));
        refreshRow(i);
    }
}

void VantrelQueue::refreshRow(int index)
{
    const int row = m_rowOfQueue.first(m_queues[index]);
    // A hidden queue that stays at 0 ends here; its figures are kept in the lists.
    if (row < 0)
        return;
    setCell(row, 1, QString::number(m_waiting[index]));
    setCell(row, 2, QString::number(m_longest[index]));
}

void VantrelQueue::setCell(int row, int column, const QString& text)
{
    // Reuses the item and sets the text only when it differs, so repeated figures cause no
    // needless cell changes.
    if (QTableWidgetItem* cell = m_grid->item(row, column)) {
        if (cell->text() != text)
            cell->setText(text);
        return;
    }
    m_grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace platform
