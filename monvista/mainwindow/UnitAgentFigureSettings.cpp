// The settings command of the monitor window and its debug window: the settings dialog, created on
// first use and prepared before every showing, and the debug window opened by Action_Debug.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "monvista/mainwindow/UnitDebug.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

void TfrmAgentFigure::buildSettingCommands()
{
    connect(pmiSetting, &QAction::triggered, this, &TfrmAgentFigure::pmiSettingClick);
    connect(Action_Debug, &QAction::triggered, this, &TfrmAgentFigure::Action_DebugExecute);
}

void TfrmAgentFigure::pmiSettingClick()
{
    if (!m_setting) {
        TSettingTarget target;
        target.TimerLoopPlay = TimerLoopPlay;
        target.UseType = [this] { return sUseType; };
        target.ShowNotLogin = [this] { return FShowNotLogin; };
        target.SetShowNotLogin = [this](bool show) { SetShowNotLogin(show); };
        target.RefreshInterval = [this] { return m_refreshSeconds; };
        target.SetRefreshInterval = [this](int seconds) { SetRefreshInterval(seconds); };
        m_setting = std::make_unique<TfrmSetting>(std::move(target), this);
    }
    m_setting->SetShowLoopGroup(FCentreFeature);
    m_setting->ShowModal();
}

void TfrmAgentFigure::SetRefreshInterval(int seconds)
{
    m_refreshSeconds = std::clamp(seconds, kMinRefreshSeconds, kMaxRefreshSeconds);
    // A running timer starts its new interval now; a stopped one (edit mode) keeps still.
    const bool running = RefreshTimer->isActive();
    RefreshTimer->setInterval(m_refreshSeconds * 1000);
    if (running)
        RefreshTimer->start();
}

void TfrmAgentFigure::Action_DebugExecute()
{
    TFormDebug debug(m_context.get(), this);
    debug.exec();
}
