#pragma once
// TfrmAgentFigure, the seat-map monitor window: toolbar with the centre, site and work-group combos,
// the options menu, the charts panel, the scroll box holding one office map window per site, the
// per-user options file, start-up and closing. The form's methods are spread over files by concern:
// UnitAgentFigure.cpp (creation, start-up, closing, host events), UnitAgentFigureLayout.cpp (the
// controls), UnitAgentFigureNav.cpp (combos, office maps, window styles, labels),
// UnitAgentFigureOptions.cpp (options file), UnitAgentFigureRefresh.cpp (work numbers, refresh and
// the chart stages of each pass).

#include "monvista/dialogs/UnitSearchAgent.h"
#include "monvista/dialogs/UnitSetting.h"
#include "monvista/dialogs/UnitSkiNameTable.h"
#include "monvista/dialogs/UnitSkiQueSetting.h"
#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigureChartData.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/officemap/UnitOfficeMapQc.h"
#include "platform/core/DataPacket.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QObject;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TAgentFigureCharts;
class TAgentFigureLoopPlay;
class TConfigDB;
class TConfigFile;
class TOrvClient;
class TRefresh;

namespace platform {
class BarChart;
}

// The window style of the open monitor window (0 seat maps, 1 charts, 2 both); only the main
// thread writes it, the data thread reads it.
int AgentFigureWindowStyle();

class TfrmAgentFigure final : public QMainWindow, public OperationStatusLine
{
    Q_OBJECT

public:
    // owner: the bridge form, which frees the window; the Qt parent is the host's application window.
    // context: the bridge's, handed on to the maps, the refresh, the configuration and the dialogs.
    TfrmAgentFigure(QObject* owner, std::shared_ptr<host::MonvistaContext> context);
    ~TfrmAgentFigure() override;

    QString sUseType;
    // Maps covered by the one shown give up their back buffers and keep their pictures packed.
    // Switchable so that holding every map whole can still be measured beside it.
    bool ParkCoveredMaps = true;

    // 0 = normal top-level window, 1 = MDI child in the host frame's MDI area.
    int FormStyle() const { return m_formStyle; }
    void SetFormStyle(int style);

    void InitMonitor();
    // The office maps' supervisor operations are announced in the status line.
    void ShowOperationText(const QString& text, bool paintNow) override;
    // Shows the window, or brings it forward when it is already shown.
    void Show();

    void OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data);
    void OrvClientReleaseSuccess(TOrvClient* sender);
    // Handler of message 2025: the host's menu rights changed.
    void UpdateRandomCheck();
    // Whether the host right grants "抽检" as the window last applied it.
    bool randomCheckAllowed() const { return commandEnabled(actRandomCheck); }

    // --- real-time quality checks (UnitAgentFigureQc.cpp) -------------------------------------------
    void ShowCheckMsg(int count);
    void StartRtEvaluation();
    void TimerRequestEvtTimer();
    void actRandomCheckExecute();
    TQcRequestState& QcState() { return m_qc; }

    // --- navigation ---------------------------------------------------------------------------------
    void ShowOfficeMap(quint16 officeId);
    void ShowCityOffices(quint8 cityId);
    void HideOfficeMaps();
    void cbCitysChange();
    void cbOfficesChange();
    void cbWorkGroupsChange();
    void TimerDelayChangeTimer();

    // --- options ------------------------------------------------------------------------------------
    void SetSeatLabelStyle(TLabelStyle style);
    void SetShowNotLogin(bool show);
    void SetWindowStyle(int style);
    void ApplyWindowStyle(int style);
    void OnSetWindowsStyle(int menuIndex);
    void OnSetAgentLabelStyle(int menuIndex);
    void pmOptionsPopup();
    void pmiShowCenterClick();

    // --- refresh ------------------------------------------------------------------------------------
    void ApplyEditMode();
    void RefreshTimerTimer();
    void TimerOrv3Timer();
    void OnRefreshDone(TRefresh* sender);
    void UpdateWorkGroupCombo();
    void nLoopPlayClick();
    void pmiSelectClick();
    void pmiSkiTableClick();

    // --- search (UnitAgentFigureSearch.cpp) ---------------------------------------------------------
    void tbtnSearchAgentClick();
    // OnSeatChosen of the search dialog: opens the seat's office map and selects its figure.
    void LocateSeat(QObject* sender, const AF_Seat* seat);
    TfrmSearchAgent* SearchAgent() const { return m_searchAgent.get(); }

    // --- settings command and debug window (UnitAgentFigureSettings.cpp) ---------------------------
    void pmiSettingClick();
    void Action_DebugExecute();
    // Null until the settings command first ran.
    TfrmSetting* Setting() const { return m_setting.get(); }
    // Seconds between refresh passes (RefreshTimer), a per-worker option: 1 to 3600, 12 unless set.
    int RefreshIntervalSeconds() const { return m_refreshSeconds; }
    void SetRefreshInterval(int seconds);

    // --- edit mode, saving and the seat list export (UnitAgentFigureEdit*.cpp) ----------------------
    void tbtnEditModeClick();
    // Switches the mode when the database object grants it for FUserId.
    void SetEditMode(bool editing);
    void tbtnSaveToIniClick();
    void actSaveToDBExecute();
    void tbtnExportAllSeatsClick();
    void actEditModeUpdate();
    void actSaveToIniUpdate();
    // Role pictures (UnitAgentFigureRoles.cpp).
    void pmiRoleClick();

    // --- state read by the other windows and by tests ------------------------------------------------
    int WindowStyle() const { return m_windowStyle; }
    bool Editing() const { return FEditing; }
    TLabelStyle AgentLabelStyle() const { return FAgentLabelStyle; }
    TLabelStyle OfficeLabelStyle() const { return FOfficeLabelStyle; }
    bool StatusVisible() const { return FStatusVisible; }
    bool ShowNotLogin() const { return FShowNotLogin; }
    bool CentreFeature() const { return FCentreFeature; }
    // 1: the after-call status reads "整理", 0: "工作态".
    int StatusNaming() const { return FStatusNaming; }
    TDisType DisType() const { return FDisType; }
    int OfficeCount() const { return FOfficeCount; }
    // The window of an office ID, or null when it was never opened.
    TfrmOfficeMap* OfficeMap(quint16 officeId) const;
    TfrmOfficeMap* CurOfficeMap() const { return FCurOfficeMap; }
    TRefresh* Refresh() const { return FRefresh.get(); }
    const std::vector<quint16>& WorkNos() const { return FWorkNos; }
    QRecursiveMutex& MonitorLock() { return m_lock; }

    // A command is a menu action or a toolbar widget; these set and read its enabled state.
    static void setCommandEnabled(QObject* item, bool on);
    static bool commandEnabled(const QObject* item);

    // Role pictures by image index: 0 triangle, 1 circle, 2 square.
    QList<QPixmap> RoleImageList;
    // What the charts show, worked out at each pass; the lists below are its own.
    TAgentFigureChartData& ChartData() { return m_chartData; }
    TAgentFigureCharts* Charts() const { return m_charts; }
    TAgentFigureLoopPlay* LoopPlay() const { return m_loopPlay; }
    TfrmSkiQueSetting* SkiQueSetting() const { return m_skiQueSetting.get(); }
    TfrmSkiNameTable* SkiNameTable() const { return m_skiNameTable.get(); }

private:
    TAgentFigureChartData m_chartData{[this](const QString& line) { debugLog(line); }};

    TQcRequestState m_qc;

public:
    // The QC request state, shared with the office maps (see UnitOfficeMapQc.h).
    QString& SendMsgStaffList = m_qc.SendMsgStaffList;
    QString& SerialNo = m_qc.SerialNo;
    int& OnLineEva = m_qc.OnLineEva;
    int& RtQcWorkNo = m_qc.RtQcWorkNo;
    QString& FEvaType = m_qc.FEvaType;
    int& FRequestWait = m_qc.FRequestWait;

    // Work groups and skill names found by the refresh cycle (those of the chart data).
    QStringList& FWorkGroups = m_chartData.FWorkGroups;
    QStringList& FPrevWorkGroups = m_chartData.FPrevWorkGroups;
    QStringList& FSkillNames = m_chartData.FSkillNames;
    QStringList& FPrevSkillNames = m_chartData.FPrevSkillNames;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The bridge's client; null once the window closed.
    TOrvClient* orvClient() const { return host::orvClientOf(m_context.get()); }
    // The host's default log (UnitAgentFigureQc.cpp).
    void log(const QString& text) const;

    // creation (UnitAgentFigure.cpp)
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FreeMonitor();

    // controls (UnitAgentFigureLayout.cpp)
    void buildLayout();
    void buildToolBar();
    void buildOptionsMenu();
    void buildChartPanel();
    void buildTimers();
    void buildRoleImages();
    void buildChartParts();
    void buildSearchAgent();
    void buildSettingCommands();
    void buildEditCommands();
    void updateEditCommands();
    void discardChanges();
    void setLoopRunning(bool running);
    QAction* commandAction(const QString& name, const QString& caption);
    void setToolVisible(QWidget* widget, bool visible);
    void connectCombos();
    void disconnectCombos();

    // navigation (UnitAgentFigureNav.cpp)
    void LoadConfiguration();
    void fillCombos();
    void preselect();
    void forEachOfficeMap(const char* stage, const std::function<void(TfrmOfficeMap*)>& f);
    void parkCoveredMaps(const TfrmOfficeMap* shown);

    // options file (UnitAgentFigureOptions.cpp)
    QString optionsPath() const;
    void LoadUserOptions();
    void SaveUserOptions();

    // work numbers and refresh (UnitAgentFigureRefresh.cpp)
    void QueryAgentWorkNos();
    bool permittedWorkNos(TOrvClient* client, QList<quint16>& permitted);
    void handWorkNos();
    void refreshOfficeMaps();
    // The chart stages of a pass; false when the pass ends after the work-group step.
    bool refreshCharts(TRefresh* refresh);
    void RefreshSkillQueSta();
    void RefreshTeamSkillQueStaStatus(const QString& group);
    void RefreshTeamOpeCus(TRefresh* refresh, const QString& group);
    void RefreshSystemStatus(TRefresh* refresh);
    void queryHotline(int hotline);
    template <typename F>
    void guarded(const char* stage, F&& f);
    template <typename F>
    void guarded(const char* stage, const char* mark, F&& f);
    void debugLog(const QString& text);

    // real-time quality checks (UnitAgentFigureQc.cpp)
    void setupQc();
    void applyRandomCheckRight(bool fromInit);
    void handleQcMessage(quint32 workNo, quint32 messageId);
    void answerRequest(quint32 workNo);
    void releaseChecked(quint32 workNo);

public:
    // Public so that the other windows and the tests find the controls by their names.
    QToolBar* tbMain = nullptr;
    QAction* actSearchAgent = nullptr;
    QAction* actRandomCheck = nullptr;
    QAction* actEditMode = nullptr;
    QAction* actSaveToIni = nullptr;
    QAction* actExportAllSeats = nullptr;
    QAction* actSaveToDB = nullptr;
    QAction* actAdd = nullptr;
    QAction* actEdit = nullptr;
    QAction* actDel = nullptr;
    QAction* actImport = nullptr;
    QAction* Action_Debug = nullptr;
    QToolButton* nSearch = nullptr;
    QToolButton* TeThemeSpeedButton6 = nullptr;
    QToolButton* spdLoopPlay = nullptr;
    QToolButton* randomCheck = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbCitys = nullptr;
    QComboBox* cbCitysAid = nullptr;
    QComboBox* cbOffices = nullptr;
    QComboBox* cbOfficesAid = nullptr;
    QComboBox* cbWorkGroups = nullptr;
    QMenu* pmOptions = nullptr;
    QMenu* miSetAgentLabelStyle1 = nullptr;
    QMenu* N8 = nullptr;
    QAction* pmiShowCenter = nullptr;
    QAction* pmiSetting = nullptr;
    QAction* pmiSelect = nullptr;
    QAction* pmiRole = nullptr;
    QAction* nLoopPlay = nullptr;
    QAction* pmiTile = nullptr;
    QWidget* PanelMid = nullptr;
    QTabWidget* pcChart = nullptr;
    QSplitter* m_splitter = nullptr;
    QScrollArea* sbVessel = nullptr;
    QWidget* PanelCheckMsg = nullptr;
    QLabel* LbCheckMsg = nullptr;
    platform::BarChart* ChartSkiStatus = nullptr;
    platform::BarChart* ChartOpeStatus = nullptr;
    platform::BarChart* ChartCusStatus = nullptr;
    platform::BarChart* ChartSysStatus = nullptr;
    platform::BarChart* ChartTeamStatus = nullptr;
    platform::BarChart* ChartTeamOpeStatus = nullptr;
    platform::BarChart* ChartTeamCusStatus = nullptr;
    QTimer* RefreshTimer = nullptr;
    QTimer* TimerLoopPlay = nullptr;
    QTimer* TimerDelayChange = nullptr;
    QTimer* TimerOrv3 = nullptr;
    QTimer* TimerRequestEvt = nullptr;
    platform::ClientDataSet cds6581;
    platform::ClientDataSet cds6582;

private:
    QObject* m_owner;
    std::shared_ptr<host::MonvistaContext> m_context;
    int m_formStyle = 0;
    bool m_closed = false;
    QWidget* m_vesselClient = nullptr;
    QRecursiveMutex m_lock;

    int m_windowStyle = 0;
    bool FEditing = false;
    bool FEditAllowed = true;
    quint16 FUserId = 0; // never assigned: printed in the export header, passed to the edit switch
    TLabelStyle FAgentLabelStyle = lsName;
    TLabelStyle FOfficeLabelStyle = lsName;
    TLabelStyle FSavedLabelStyle = lsName;
    bool FStatusVisible = true;
    bool FShowNotLogin = false;
    bool FCentreFeature = true;
    QString FCityName;
    QString FOfficeName;
    QString FWorkGroupName;
    int FOfficeCount = 0;
    // Open office map windows by office ID, in ID order. Keyed rather than indexed up to the office
    // count, so that a configured office whose ID lies above the count opens as well.
    std::map<quint16, QPointer<TfrmOfficeMap>> FOfficeMaps;
    QPointer<TfrmOfficeMap> FCurOfficeMap;
    std::unique_ptr<TRefresh> FRefresh;
    QString FChangedCombo;
    TDisType FDisType = dtDraw;
    int FStatusNaming = 0;
    std::vector<quint16> FWorkNos;
    platform::ClientDataSet CDSStaff;
    QStringList m_orgaNames;
    std::unique_ptr<TConfigDB> m_configDB;
    std::unique_ptr<TConfigFile> m_config;
    bool m_combosConnected = false;
    TAgentFigureCharts* m_charts = nullptr;
    TAgentFigureLoopPlay* m_loopPlay = nullptr;
    std::unique_ptr<TfrmSkiQueSetting> m_skiQueSetting;
    std::unique_ptr<TfrmSkiNameTable> m_skiNameTable;
    std::unique_ptr<TfrmSearchAgent> m_searchAgent;
    std::unique_ptr<TfrmSetting> m_setting;
    // Mirrors m_loopPlay->Playing() for the navigation code; set with the loop-play captions.
    bool m_loopPlaying = false;
    // The site chosen at start-up waits for the first pass rather than for TimerDelayChange.
    bool m_firstMapPending = false;
    int m_refreshSeconds = kDefaultRefreshSeconds;
};
