// The multicast notifications handed on to the agent monitor control, agent IDs resolved by
// AgentIdMode: 0 the notification's own, above 0 the one mapped to the extension, negative the
// notification's as it is.

#include "monvista_cti/monitor/MonitorEvents.h"

#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/OcxMain.h"

void MonitorEvents::connectMulticast()
{
    cMonitorClass* channel = m_state.mMonitorClassAgent.get();
    if (!channel)
        return;
    connect(channel, &cMonitorClass::AgentStatusTimeout, this, &MonitorEvents::AgentStatusTimeout);
    connect(channel, &cMonitorClass::ChangeAgentID, this, &MonitorEvents::ChangeAgentID);
    connect(channel, &cMonitorClass::RecordAgentID, this, &MonitorEvents::RecordAgentID);
}

void MonitorEvents::AgentStatusTimeout(const QString& vAgentID, qint32 vStatus)
{
    if (m_state.OcxMain1)
        m_state.OcxMain1->AgentTimeout(vAgentID, vStatus);
}

void MonitorEvents::ChangeAgentID(const QString& vAgentID, const QString& vExtension, const QString& vANI,
                                  const QString& vDNIS, qint16 vReportID)
{
    if (!m_state.OcxMain1)
        return;
    const QString key = vExtension.trimmed();
    const bool mapped = m_state.AgentIdMode > 0 && m_state.AgentMap.contains(key);
    const QString agentId = mapped ? m_state.AgentMap.value(key) : vAgentID;
    m_state.OcxMain1->ChangeAgent(vExtension, vANI, vReportID, agentId, QString(), vDNIS);
}

QString MonitorEvents::shownRecordAgent(const QString& vAgentID, const QString& vDN) const
{
    const QString byExtension = QStringLiteral("DN:(") + vDN + QLatin1Char(')');
    if (m_state.AgentIdMode < 0)
        return vAgentID;
    if (m_state.AgentIdMode == 0)
        return vAgentID.isEmpty() ? byExtension : vAgentID;
    // The key is looked up as the notification carries it, untrimmed.
    return m_state.AgentMap.contains(vDN) ? m_state.AgentMap.value(vDN) : byExtension;
}

void MonitorEvents::RecordAgentID(const QString& vAgentID, const QString& vFlag, const QString& vChannelID,
                                  const QString& vDN, const QString& vANI, const QString& vDNIS,
                                  const QString& vRecordGUID)
{
    if (!m_state.OcxMain1)
        return;
    m_state.OcxMain1->RecordAgent(shownRecordAgent(vAgentID, vDN), Module1::number(vFlag), vChannelID, vANI,
                                  vDNIS, vRecordGUID);
}

void MonitorEvents::UnknownExtensionLimitReached(int limit)
{
    context().writeLine(QStringLiteral("[Monvista]-[OcxMain]:%1 rows for extensions not in the staff list; "
                                       "notifications for further extensions are dropped and counted")
                            .arg(limit));
}
