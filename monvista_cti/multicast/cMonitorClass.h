#pragma once

#include "monvista_cti/multicast/LogService.h"
#include "monvista_cti/multicast/MonitorDatagram.h"
#include "platform/multicast/NotifyObject.h"

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Receives the agent notifications of the multicast group and raises one event per datagram of
// kind 12, 14 or 49. Every decoded notification can also go to the notification log "CTILOG"
// (SetLog switches that on and off).
class cMonitorClass final : public QObject
{
    Q_OBJECT
public:
    // Shows a message box with the resource text of that number (information icon, no title).
    using MessageBox = std::function<void(int resourceId)>;
    // The host's log service, WriteMessage(text, style).
    using HostMessage = std::function<void(const QString& text, int style)>;

    // `notificationLog` is opened as "CTILOG" here; without one nothing is logged.
    explicit cMonitorClass(std::unique_ptr<LogService> notificationLog = nullptr, QObject* parent = nullptr);
    ~cMonitorClass() override;

    void setMessageBox(MessageBox messageBox) { m_messageBox = std::move(messageBox); }
    void setHostMessage(HostMessage hostMessage) { m_hostMessage = std::move(hostMessage); }
    // When the list is not empty, datagrams from any other sender are dropped and counted.
    void setAllowedSenders(const QList<QHostAddress>& senders);
    qint64 droppedSenderCount() const { return m_droppedSenders; }
    // Datagrams with another magic, an unknown kind or too short for their numbers. The first of
    // these and the first from a sender not allowed are told to the host's log, once each.
    qint64 droppedDatagramCount() const { return m_droppedDatagrams; }

    platform::NotifyObject& receiver() { return m_receiver; }
    int logSwitch() const { return m_logSwitch; }

    void SetLog();
    void InitMultiCastAgent(const QString& vIP, qint32 vPortID);

    // One datagram as the receiver hands it over.
    void handleDatagram(QByteArrayView data, const QString& sourceIp);

    // Resource text 102, shown when reception cannot start.
    static constexpr int kInitFailedText = 102;

Q_SIGNALS:
    void AgentStatusTimeout(const QString& vAgentID, qint32 vStatus);
    void ChangeAgentID(const QString& vAgentID, const QString& vExtension, const QString& vANI,
                       const QString& vDNIS, qint16 vReportID);
    void RecordAgentID(const QString& vAgentID, const QString& vFlag, const QString& vChannelID,
                       const QString& vDN, const QString& vANI, const QString& vDNIS,
                       const QString& vRecordGUID);

private:
    bool senderAllowed(const QString& sourceIp) const;
    void reportOnce(const QString& what);
    bool logging() const;
    void raise(const MonitorDatagram::ChangeAgent& notice);
    void raise(const MonitorDatagram::Record& notice);
    void raise(const MonitorDatagram::StatusTimeout& notice);

    platform::NotifyObject m_receiver;
    std::unique_ptr<LogService> m_notificationLog;
    int m_logSwitch = 0;
    MessageBox m_messageBox;
    HostMessage m_hostMessage;
    QList<QHostAddress> m_allowedSenders;
    QStringList m_allowedSenderTexts;
    qint64 m_droppedSenders = 0;
    qint64 m_droppedDatagrams = 0;
};
