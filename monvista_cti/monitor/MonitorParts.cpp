#include "monvista_cti/monitor/MonitorParts.h"

#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/monitor/EvaluationAddIns.h"

MonitorParts::MonitorParts(std::unique_ptr<FrmMainParts> rest)
    : m_rest(rest ? std::move(rest) : std::make_unique<FrmMainParts>())
{
    registerEvaluationAddIns();
}

MonitorParts::~MonitorParts() = default;

void MonitorParts::setScreenViewFactory(ScreenViewFactory factory)
{
    m_screenViewFactory = std::move(factory);
    if (m_events && m_screenViewFactory)
        m_events->setScreenViewFactory(m_screenViewFactory);
}

MonitorEvents& MonitorParts::eventsFor(FrmMainState& state)
{
    if (!m_events) {
        m_events = std::make_unique<MonitorEvents>(state);
        if (m_screenViewFactory)
            m_events->setScreenViewFactory(m_screenViewFactory);
    }
    return *m_events;
}

void MonitorParts::connectControlEvents(FrmMainState& state)
{
    eventsFor(state).connectControl();
    m_rest->connectControlEvents(state);
}

void MonitorParts::connectMulticastEvents(FrmMainState& state)
{
    if (state.mMonitorClassAgent)
        state.mMonitorClassAgent->setAllowedSenders(state.context->senderAllowList(QStringLiteral("NOTALW")));
    eventsFor(state).connectMulticast();
    m_rest->connectMulticastEvents(state);
}

void MonitorParts::changeAgentID(FrmMainState& state, const QString& vAgentID, const QString& vExtension,
                                 const QString& vANI, const QString& vDNIS, qint16 vReportID)
{
    eventsFor(state).ChangeAgentID(vAgentID, vExtension, vANI, vDNIS, vReportID);
}

std::unique_ptr<CtiSession> MonitorParts::createCtiSession(FrmMainState& state)
{
    auto session = std::make_unique<cCTIInfo>(state.context);
    if (m_sessionSetup)
        m_sessionSetup(*session);
    return session;
}

std::unique_ptr<QWidget> MonitorParts::openAuxWindow(FrmMainState& state, const QString& auxIp,
                                                     qint32 auxPort, qint32 auxLocalPort)
{
    return m_rest->openAuxWindow(state, auxIp, auxPort, auxLocalPort);
}
