// The per-user options file ".\CFG\AgentFigureOptions.ini": label styles and the status-list option
// for the PC, the last centre, site and work group and the refresh interval per signed-in worker.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QComboBox>

namespace {

const QString kOptions = QStringLiteral("OPTIONS");
const QString kRefreshKey = QStringLiteral("RefreshInterval"); // seconds

// A style the menu cannot show reads as the default.
TLabelStyle labelStyleFrom(int value)
{
    return value >= lsNone && value <= lsDescription ? TLabelStyle(value) : lsName;
}

} // namespace

QString TfrmAgentFigure::optionsPath() const
{
    return platform::resolvePath(QStringLiteral(".\\CFG\\AgentFigureOptions.ini"));
}

void TfrmAgentFigure::LoadUserOptions()
{
    platform::IniFile ini;
    ini.load(optionsPath());
    FAgentLabelStyle = labelStyleFrom(ini.readInteger(kOptions, QStringLiteral("AGENT_LABEL"), lsName));
    FOfficeLabelStyle = labelStyleFrom(ini.readInteger(kOptions, QStringLiteral("OFFICE_LABEL"), lsName));
    FStatusVisible = ini.readBool(kOptions, QStringLiteral("STATUS_VISIBLE"), true);
    FSavedLabelStyle = FAgentLabelStyle;
    FCityName.clear();
    FOfficeName.clear();
    FWorkGroupName.clear();
    int refresh = kDefaultRefreshSeconds;
    if (TOrvClient* client = orvClient()) {
        const QString worker = client->GetWorkerNO();
        FCityName = ini.readString(worker, QStringLiteral("CityName"));
        FOfficeName = ini.readString(worker, QStringLiteral("OfficeName"));
        FWorkGroupName = ini.readString(worker, QStringLiteral("WorkGroupName"));
        refresh = ini.readInteger(worker, kRefreshKey, kDefaultRefreshSeconds);
    }
    SetRefreshInterval(refresh);
}

void TfrmAgentFigure::SaveUserOptions()
{
    TOrvClient* client = orvClient();
    if (!client)
        return;
    // Read afresh, so that the sections of other workers stay as they are now.
    platform::IniFile ini;
    ini.load(optionsPath());
    // Edit mode forces descriptions on the figures; the style kept is the one chosen before it.
    ini.writeInteger(kOptions, QStringLiteral("AGENT_LABEL"), FEditing ? FSavedLabelStyle : FAgentLabelStyle);
    ini.writeInteger(kOptions, QStringLiteral("OFFICE_LABEL"), FOfficeLabelStyle);
    ini.writeBool(kOptions, QStringLiteral("STATUS_VISIBLE"), FStatusVisible);
    const QString worker = client->GetWorkerNO();
    ini.writeString(worker, QStringLiteral("CityName"), cbCitys->currentText());
    ini.writeString(worker, QStringLiteral("OfficeName"), cbOffices->currentText());
    ini.writeString(worker, QStringLiteral("WorkGroupName"), cbWorkGroups->currentText());
    ini.writeInteger(worker, kRefreshKey, m_refreshSeconds);
    // The old file stays whole; the window is closing, so the log is where this is told.
    QString reason;
    if (!ini.save(optionsPath(), &reason))
        client->WriteLog(QStringLiteral("写入INI配置文件失败：") + reason);
}
