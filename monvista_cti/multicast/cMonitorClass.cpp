#include "monvista_cti/multicast/cMonitorClass.h"

#include "monvista_cti/texts/ResourceTexts.h"
#include "platform/controls/MessageBoxes.h"

#include <QDateTime>

#include <exception>

namespace {

// The date and time at the head of each notification log line.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

} // namespace

cMonitorClass::cMonitorClass(std::unique_ptr<LogService> notificationLog, QObject* parent)
    : QObject(parent), m_notificationLog(std::move(notificationLog))
{
    if (m_notificationLog)
        m_notificationLog->OpenLog(QStringLiteral("CTILOG"));
    // Using this as the context ends the connection with the object. The second and fourth values
    // of the signal are not needed here.
    connect(&m_receiver, &platform::NotifyObject::OnDataArrive, this,
            [this](const QByteArray& pbyte, int, const QString& bstrSourceIP, quint16) {
                handleDatagram(pbyte, bstrSourceIP);
            });
}

// Replaces the whole list and keeps the text form of each address beside it, so that senderAllowed
// can usually compare strings without parsing. Both lists must change together.
void cMonitorClass::setAllowedSenders(const QList<QHostAddress>& senders)
{
    m_allowedSenders = senders;
    m_allowedSenderTexts.clear();
    for (const QHostAddress& sender : senders)
        m_allowedSenderTexts.append(sender.toString());
}

// Reception stops before the members that handleDatagram uses are destroyed.
cMonitorClass::~cMonitorClass()
{
    m_receiver.StopReceive();
}

// A toggle, not a setter: two calls leave logging as it was. It starts at 0, which is off.
void cMonitorClass::SetLog()
{
    m_logSwitch = m_logSwitch == 1 ? 0 : 1;
}

void cMonitorClass::InitMultiCastAgent(const QString& vIP, qint32 vPortID)
{
    try {
        if (m_receiver.StartReceive(vIP, vPortID, 0))
            return;
        // The box says only that it failed; the host's log says what is wrong (a CTIIP that is no
        // multicast group, a CTIPOR of 0).
        if (m_hostMessage)
            m_hostMessage(QStringLiteral("[Monvista]-[InitMultiCast]:%1:%2 %3")
                              .arg(vIP)
                              .arg(vPortID)
                              .arg(m_receiver.lastError()),
                          0);
        if (m_messageBox)
            m_messageBox(kInitFailedText);
        else
            platform::msgBox(Module1::LoadResString(kInitFailedText), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
    } catch (const std::exception& error) {
        if (m_hostMessage)
            m_hostMessage(
                QStringLiteral("[Monvista]-[InitMultiCast]:") + QString::fromLocal8Bit(error.what()), 0);
    }
}

bool cMonitorClass::senderAllowed(const QString& sourceIp) const
{
    // An empty list means no restriction.
    if (m_allowedSenders.isEmpty())
        return true;
    // The receiver hands over addresses in their usual text form; parse only what does not match.
    if (m_allowedSenderTexts.contains(sourceIp))
        return true;
    const QHostAddress source(sourceIp);
    for (const QHostAddress& allowed : m_allowedSenders) {
        if (allowed.isEqual(source, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void cMonitorClass::handleDatagram(QByteArrayView data, const QString& sourceIp)
{
    if (!senderAllowed(sourceIp)) {
        // The old value is compared, so the report is made when the count goes from 0 to 1; later
        // datagrams just raise it.
        if (m_droppedSenders++ == 0)
            reportOnce(QStringLiteral("datagrams from %1 ignored: not an allowed sender").arg(sourceIp));
        return;
    }
    const MonitorDatagram::Notice notice = MonitorDatagram::decode(data);
    if (std::holds_alternative<std::monostate>(notice)) {
        if (m_droppedDatagrams++ == 0)
            reportOnce(QStringLiteral("datagram of %1 bytes from %2 ignored: not an agent notification")
                           .arg(data.size())
                           .arg(sourceIp));
        return;
    }
    // The generic lambda lets overload resolution choose the raise for the notice held. There is
    // no overload for monostate, so that case has to be discarded at compile time, although it has
    // already returned above.
    std::visit(
        [this](const auto& decoded) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(decoded)>, std::monostate>)
                raise(decoded);
        },
        notice);
}

// A flood of bad datagrams must not flood the host's log: the first one is told, the rest counted.
void cMonitorClass::reportOnce(const QString& what)
{
    if (m_hostMessage)
        m_hostMessage(QStringLiteral("[Monvista]-[MultiCast]:") + what +
                          QStringLiteral("; further ones are only counted"),
                      0);
}

// The switch may be on without a log; the raise methods rely on this check before they use the
// pointer.
bool cMonitorClass::logging() const
{
    return m_logSwitch == 1 && m_notificationLog;
}

// The log line is written before the signal is emitted, so it is there even if a receiver of the
// signal fails. The other overloads keep this order.
void cMonitorClass::raise(const MonitorDatagram::ChangeAgent& notice)
{
    if (logging())
        m_notificationLog->WriteLine(now() + QStringLiteral("-Staff---DN") + notice.extension +
                                     QStringLiteral("  AgentID:") + notice.agentId + QStringLiteral(" ANI:") +
                                     notice.ani + QStringLiteral("  DNIS:") + notice.dnis +
                                     QStringLiteral("   ReportID:") + QString::number(notice.reportId));
    Q_EMIT ChangeAgentID(notice.agentId, notice.extension, notice.ani, notice.dnis, notice.reportId);
}

void cMonitorClass::raise(const MonitorDatagram::Record& notice)
{
    // The signal carries both numbers as text, and the report ID travels as its vFlag argument.
    const QString flag = QString::number(notice.reportId);
    const QString channel = QString::number(notice.channelId);
    if (logging())
        m_notificationLog->WriteLine(now() + QStringLiteral("-Reocrd---AgentID:") + notice.agentId +
                                     QStringLiteral(" ChannelID:") + channel + QStringLiteral("  Exte:") +
                                     notice.dn + QStringLiteral("   ReportID:") + flag +
                                     QStringLiteral(" ANI:") + notice.ani + QStringLiteral(" DNIS:") +
                                     notice.dnis + QStringLiteral(" RecordGUID:") + notice.recordGuid);
    Q_EMIT RecordAgentID(notice.agentId, flag, channel, notice.dn, notice.ani, notice.dnis,
                         notice.recordGuid);
}

void cMonitorClass::raise(const MonitorDatagram::StatusTimeout& notice)
{
    if (logging())
        m_notificationLog->WriteLine(now() + QStringLiteral("-TimeOut---AgentID:") + notice.agentId);
    // The 16-bit status is widened with its sign, so -1 stays -1. It goes out with the signal and
    // is not part of the log line.
    Q_EMIT AgentStatusTimeout(notice.agentId, qint32(notice.status));
}
