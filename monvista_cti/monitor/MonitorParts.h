#pragma once

// FrmMain's parts from this folder: the CTI session and the handlers of the monitor control's
// and the multicast channel's events. What it does not serve itself (the auxiliary request
// window) it leaves to the parts it wraps.

#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/monitor/MonitorEvents.h"

#include <functional>
#include <memory>

class MonitorParts final : public FrmMainParts
{
public:
    // Runs on every session made, before FrmMain gets it (tests set the login runner here).
    using SessionSetup = std::function<void(cCTIInfo& session)>;

    explicit MonitorParts(std::unique_ptr<FrmMainParts> rest = nullptr);
    ~MonitorParts() override;

    void setSessionSetup(SessionSetup setup) { m_sessionSetup = std::move(setup); }
    void setScreenViewFactory(ScreenViewFactory factory);
    // The handlers, once connectControlEvents has run.
    MonitorEvents* events() const { return m_events.get(); }

    void connectControlEvents(FrmMainState& state) override;
    void connectMulticastEvents(FrmMainState& state) override;
    void changeAgentID(FrmMainState& state, const QString& vAgentID, const QString& vExtension,
                       const QString& vANI, const QString& vDNIS, qint16 vReportID) override;
    std::unique_ptr<CtiSession> createCtiSession(FrmMainState& state) override;
    std::unique_ptr<QWidget> openAuxWindow(FrmMainState& state, const QString& auxIp, qint32 auxPort,
                                           qint32 auxLocalPort) override;

private:
    MonitorEvents& eventsFor(FrmMainState& state);

    std::unique_ptr<FrmMainParts> m_rest;
    std::unique_ptr<MonitorEvents> m_events;
    SessionSetup m_sessionSetup;
    ScreenViewFactory m_screenViewFactory;
};
