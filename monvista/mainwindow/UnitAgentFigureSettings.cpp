// The settings command of the monitor window and its debug window: the settings dialog, created on
// first use and prepared before every showing, and the debug window opened by Action_Debug.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "monvista/mainwindow/UnitDebug.h"

#include <QAction>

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
        m_setting = std::make_unique<TfrmSetting>(std::move(target), this);
    }
    m_setting->SetShowLoopGroup(FCentreFeature);
    m_setting->ShowModal();
}

void TfrmAgentFigure::Action_DebugExecute()
{
    TFormDebug debug(this);
    debug.exec();
}
