/*
 * Exchanges newline-ended JSON with a server over TCP and makes each request a blocking call. A
 * request writes its line, then reads until a reply with its id has been filed. The socket's
 * signal and that wait loop feed the same reader, which splits the bytes into lines and sorts them
 * into replies and events. Events are queued and emitted from the event loop, and are held back
 * while a request is in progress.
 */
#include "platform/cti/CtiConnection.h"

#include "platform/cti/CtiProtocol.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>

namespace platform {

namespace {
const QString kId = QStringLiteral("id");

// Keeps the depth count right whichever way a request leaves.
class DepthGuard final
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};
} // namespace

CtiConnection::CtiConnection(QObject* parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_timeoutMs(CtiProtocol::kDefaultTimeoutMs)
{
    // Qt stops taking bytes from the kernel once this much waits, so a server that sends without
    // end never makes the client hold more than one line and one chunk.
    m_socket->setReadBufferSize(kReadChunk);
    connect(m_socket, &QTcpSocket::readyRead, this, &CtiConnection::readAvailable);
}

CtiConnection::~CtiConnection()
{
    // Cuts the slot off first, so that aborting cannot call back into an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool CtiConnection::connectTo(const QString& host, quint16 port)
{
    close();
    m_lastError.clear();
    m_socket->connectToHost(host, port);
    if (m_socket->waitForConnected(m_timeoutMs))
        return true;
    m_lastError = m_socket->errorString();
    m_socket->abort();
    return false;
}

void CtiConnection::close()
{
    // Dropping the pending ids and replies keeps answers from an old connection from being matched
    // later. Events already read stay in m_events and can still be delivered. A request waiting
    // further up the stack finds the connection gone and throws.
    m_dropReason.clear();
    m_socket->abort();
    m_buffer.clear();
    m_replies.clear();
    m_pending.clear();
}

bool CtiConnection::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void CtiConnection::raise(const QString& description)
{
    m_lastError = description;
    throw CtiError(description);
}

QJsonObject CtiConnection::request(const QString& op, const QJsonObject& args)
{
    if (!isConnected())
        raise(QStringLiteral("not connected to the CTI server"));
    // Closing does not reset the counter, so a new connection carries on with fresh ids.
    const qint64 id = m_nextId++;
    const QJsonObject message{{kId, id}, {QStringLiteral("op"), op}, {QStringLiteral("args"), args}};
    m_socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    m_socket->flush();

    QJsonObject reply;
    {
        const DepthGuard guard(m_requestDepth);
        m_pending.insert(id);
        const QDeadlineTimer deadline(m_timeoutMs);
        while (!m_replies.contains(id)) {
            if (!isConnected()) {
                m_pending.remove(id);
                raise(m_dropReason.isEmpty() ? QStringLiteral("connection to the CTI server lost")
                                             : m_dropReason);
            }
            // The remaining time is worked out anew on each pass, so events and other traffic do
            // not extend the wait: with a limit of 5000 ms, an event after 3000 ms leaves about
            // 2000 ms for the reply.
            const qint64 left = deadline.remainingTime();
            if (left == 0 || !m_socket->waitForReadyRead(int(left))) {
                m_pending.remove(id);
                if (deadline.hasExpired())
                    raise(QStringLiteral("no answer from the CTI server to ") + op);
                raise(m_socket->errorString());
            }
            // The readyRead slot may already have taken these bytes during the wait; this call
            // then finds nothing to read.
            readAvailable();
        }
        m_pending.remove(id);
        reply = m_replies.take(id);
    }
    // Events read while the depth was above zero scheduled no delivery, so it is arranged here,
    // once the guard has brought the depth back down.
    if (!m_events.isEmpty() && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &CtiConnection::deliverEvents, Qt::QueuedConnection);
    }
    if (reply.contains(QStringLiteral("error")))
        raise(reply.value(QStringLiteral("error")).toString());
    return reply;
}

bool CtiConnection::requestAccepted(const QString& op, const QJsonObject& args)
{
    // A missing or non-numeric result reads as 0 and so counts as refused.
    return request(op, args).value(QStringLiteral("result")).toInt() > 0;
}

void CtiConnection::readAvailable()
{
    while (m_socket->bytesAvailable() > 0) {
        const qsizetype from = m_buffer.size();
        m_buffer += m_socket->read(kReadChunk);
        qsizetype start = 0;
        // The first search skips the bytes kept from earlier, which hold no newline. With "ab"
        // kept and "c\nd" read, from is 2, the newline is found at 3, "abc" is handled and "d"
        // stays for the next read.
        for (qsizetype end = m_buffer.indexOf('\n', from); end >= 0; end = m_buffer.indexOf('\n', start)) {
            handleLine(m_buffer.mid(start, end - start));
            start = end + 1;
        }
        m_buffer.remove(0, start);
        if (m_buffer.size() > CtiProtocol::kMaxLineBytes) {
            const QString reason = QStringLiteral("line from the CTI server too long");
            // close() empties m_dropReason, so the reason is set after it; a waiting request then
            // throws this text instead of the general one.
            close();
            m_dropReason = reason;
            m_lastError = reason;
            return;
        }
    }
}

void CtiConnection::handleLine(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return; // not ours to interpret; the server's next line may still be good
    const QJsonObject object = document.object();
    if (object.contains(QStringLiteral("event"))) {
        m_events.append(object);
        if (m_requestDepth == 0 && !m_deliveryQueued) {
            m_deliveryQueued = true;
            QMetaObject::invokeMethod(this, &CtiConnection::deliverEvents, Qt::QueuedConnection);
        }
        return;
    }
    // A reply without a numeric id gives -1, which is never pending because ids start at 1. Late
    // replies to requests that timed out are dropped by the same check.
    const qint64 id = object.value(kId).toInteger(-1);
    if (m_pending.contains(id))
        m_replies.insert(id, object);
}

void CtiConnection::deliverEvents()
{
    // Cleared before the loop, so that a request made by a handler can schedule another turn for
    // the events it read.
    m_deliveryQueued = false;
    // A handler may make a request; events read meanwhile wait for the next turn.
    while (m_requestDepth == 0 && !m_events.isEmpty())
        Q_EMIT eventArrived(m_events.takeFirst());
}

} // namespace platform
