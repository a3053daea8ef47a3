#pragma once
// TfrmOfficeMap: one office (site) of the seat map. Its map surface draws one agent figure per
// configured seat; the status list shows the selected agent. The monitor window creates one per
// office, keeps it and calls RefreshOffice on every refresh pass.

#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/officemap/UnitOfficeMapLabels.h"
#include "monvista/officemap/OperationStatusLine.h"
#include "monvista/officemap/UnitOfficeMapLookup.h"

#include "monvista/config/UnitConfigFile.h"
#include "platform/core/DataPacket.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QAction;
class QCloseEvent;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TOrvClient;
class TRefresh;

namespace host {
class MonvistaContext;
}

namespace platform {
class BarChart;
class BarSeries;
} // namespace platform

// The figure shape of a role image index: 0 triangle, 1 circle, any other square.
TShapeExType ShapeOfRoleImage(int index);

class TfrmOfficeMap final : public QWidget
{
    Q_OBJECT

public:
    using TAgentList = QList<TAgentImage*>;

    // FormCreate: empty figure list, label style lsName, the work-group table from the host.
    // context: the plug-in's (the monitor window's); not owned. Null: no host calls.
    explicit TfrmOfficeMap(QWidget* parent = nullptr, host::MonvistaContext* context = nullptr);
    ~TfrmOfficeMap() override;

    // The monitor window's refresh object; not owned. Null: RefreshOffice does nothing.
    TRefresh* RefreshData = nullptr;
    // The host's use-type start parameter; "0" shows the QC items of the menus.
    QString UseType;
    // How many pictures the monitor window's role image list holds; a role image index must lie
    // below it to choose a figure shape.
    int RoleImageCount = 0;
    // The monitor window's status naming flag: status 6 reads "整理" when set, else "工作态".
    bool StatusNaming = false;
    // The monitor window's status-list option, handed to its current map; kept, no other use.
    bool StatusVisible = true;
    // Where the operations are announced; not owned. Null: they are only logged.
    OperationStatusLine* StatusLine = nullptr;
    // The context the map was made with, for its host calls.
    host::MonvistaContext* Context = nullptr;

    // Shows the office: reuses the figures in seat order, creates missing ones, frees the rest.
    void LoadOffice(const AF_Office& office);
    // Takes the current statuses, roles and shapes from RefreshData, then labels and list.
    void RefreshOffice();
    // Places every visible figure's label where it overlaps no figure and no earlier label.
    void ArrangeLabels();
    // The literal all-pairs form of ArrangeLabels (the reference its result must equal).
    void ArrangeLabelsAllPairs();

    void SetEditMode(bool editing);
    void SetLabelStyle(TLabelStyle style);
    void SetShowNotLogin(bool show);
    void SetFigureSize(int size);
    void SetDisType(TDisType disType);

    void SelectAgent(TAgentImage* figure);
    // Scrolls the map to the figure's seat position and selects it there.
    void LocateAgent(TAgentImage* figure);
    // The first figure with the seat's office ID and IP address, or null.
    TAgentImage* FindAgentBySeat(const AF_Seat& seat) const;

    // --- quality-check dispatch (UnitOfficeMapQc.cpp, UnitOfficeMapQcEval.cpp) ---------------------
    // The check before a request; false refuses (with a message for a call or ten pending).
    bool CanRequestQC();
    // Sends the 12-byte request; false (nothing sent) when a work number is no decimal number.
    bool SendQCRequest(const QString& ownWorkNo, const QString& targetWorkNo) const;
    void pmiFullListenClick();
    void itemImmClick();
    void pmiAutoEvaClick();
    void pmiCancelClick();
    void pmiCancelManualClick();
    void pmiCancelAllClick();
    // Signed in at a seat of this office, as the last refresh pass saw it.
    bool IsOnDutyHere(quint16 workNo) const;
    // The spot check: listens to a randomly chosen signed-in agent; false with the reason.
    bool RandomCheck(QString& message);
    // "相关工单": the work order of the current call in the work-order browser (UnitOfficeMapBill.cpp).
    void actShowBillExecute();

    // Supervisor operations on the agent whose work number popAgent's "Tag" holds
    // (UnitOfficeMapOperations.cpp). The menus ask the host for the rights each time they open.
    void popAgentPopup();
    void PmAutoQEPopup();
    void pmiListenClick();
    void pmiMonitorClick();
    void pmiInsertClick();
    void pmiGetPhoneClick();
    void N2Click();
    void pmiForceFreeClick();
    void pmiForceBusyClick();
    void pmiForceOutClick();
    void pmiInCallClick();
    void NSendNoticeClick();

    // Status charts, legend and alarm (UnitOfficeMapCharts.cpp, UnitOfficeMapLegend.cpp,
    // UnitOfficeMapAlarm.cpp). DrawOfficeChart ends with DrawCenterChart.
    void DrawOfficeChart();
    void DrawCenterChart();
    void ChartOfficeStatusDblClick(const QPoint& pos);
    void pmiOfficeStatusClick();
    void spbAlarmClick();
    void TimerAlarmTimer();
    // The alarm is on while spbAlarm's hint reads "停止报警".
    bool AlarmOn() const;
    platform::BarSeries* SeriesOffice() const { return m_seriesOffice; }
    platform::BarSeries* SeriesCenter() const { return m_seriesCenter; }
    QToolButton* spbAlarm() const { return m_spbAlarm; }
    QTimer* TimerAlarm() const { return m_timerAlarm; }
    using TLegendControls = std::array<QLabel*, kAgentStatusCount>;
    const TLegendControls& LegendShapes() const { return m_legendShapes; }
    const TLegendControls& LegendLabels() const { return m_legendLabels; }
    const TLegendControls& LegendImages() const { return m_legendImages; }

    const AF_Office& Office() const { return m_office; }
    const TAgentList& Agents() const { return m_agents; }
    TAgentImage* SelectedAgent() const { return m_selectedAgent; }
    bool EditMode() const { return m_editMode; }
    TLabelStyle LabelStyle() const { return m_labelStyle; }
    bool ShowNotLogin() const { return m_showNotLogin; }
    TDisType DisType() const { return m_disType; }

    // Components other windows and tests reach (also found by objectName).
    TScrollBoxEx* MapHost() const { return m_mapHost; }
    QScrollArea* sbParent() const { return m_sbParent; }
    QTableWidget* lvAgentStatus() const { return m_lvAgentStatus; }
    QMenu* popAgent() const { return m_popAgent; }
    QMenu* PmAutoQE() const { return m_pmAutoQE; }
    QTabWidget* pcOffice() const { return m_pcOffice; }
    platform::BarChart* ChartOfficeStatus() const { return m_chartOfficeStatus; }
    platform::BarChart* ChartCenterStatus() const { return m_chartCenterStatus; }
    platform::ClientDataSet& cdsStaffClass() { return m_cdsStaffClass; }

Q_SIGNALS:
    // The window was closed: it holds nothing of its site any more, and its owner may free it.
    void Closed();

protected:
    // Keeps the map host at least as large as the visible part of sbParent.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Switches the status alarm off and gives back what the site took.
    void closeEvent(QCloseEvent* e) override;

private:
    // The host's client of the map's context; null without one.
    TOrvClient* orvClient() const;
    void buildLayout();
    void buildMenus();
    QWidget* buildLegendPanel();
    TAgentImage* createFigure(const AF_Seat& seat);
    void AgentClicked(TAgentGraph* sender);
    void ShowAgentStatus();
    void lvAgentStatusCustomDrawItem(int row);
    void refreshFigure(TAgentImage* figure, const TIPIndex& ips);
    std::vector<TLabelInput> labelInputs();
    void applyLabelPositions(const std::vector<quint8>& positions);
    void giveFocusOnce();
    void applyStoreStyle();
    void updateMenuVisibility();
    void connectQcItems();
    void setupBill();
    void announce(const QString& text);
    void connectOperations();
    QAction* menuItem(const char* name) const;
    quint16 targetWorkNo() const;
    void applyCallType();
    bool beginOperation(const QString& verb, const QString& workNoText, bool needsData);
    void callOperation(bool (TOrvClient::*op)(), const QString& verb, const QString& announcement);
    void forceOperation(bool (TOrvClient::*op)(const QString&), const QString& verb,
                        const QString& announcement);
    void setupStatusCharts();
    void ShowAgentsOfBar(int bar);
    void createLegendControls();
    void buildLegend();
    // The role icons "班长", "前台", "后台": each drawn in the figure shape of its role image.
    void addRoleLegend(QHBoxLayout* row);
    void setupAlarm();
    void switchAlarmOff();

    AF_Office m_office;
    TAgentList m_agents;
    TAgentImage* m_selectedAgent = nullptr;
    bool m_editMode = false;
    TLabelStyle m_labelStyle = lsName;
    bool m_showNotLogin = false;
    TDisType m_disType = dtDraw;
    bool m_focusDone = false;
    platform::ClientDataSet m_cdsStaffClass;
    TRoleIndex m_roles;
    TLabelArranger m_arranger;
    TTextWidthCache m_textWidths;

    QTabWidget* m_pcOffice = nullptr;
    platform::BarChart* m_chartOfficeStatus = nullptr;
    platform::BarChart* m_chartCenterStatus = nullptr;
    QTableWidget* m_lvAgentStatus = nullptr;
    QLabel* m_lbAgentStatusHint = nullptr; // shown on the status page while no agent is chosen
    QScrollArea* m_sbParent = nullptr;
    TScrollBoxEx* m_mapHost = nullptr;
    QGroupBox* m_gbGraphList = nullptr;
    QToolButton* m_spbAlarm = nullptr;
    QTimer* m_timerAlarm = nullptr;
    QMenu* m_popAgent = nullptr;
    QMenu* m_pmAutoQE = nullptr;
    QAction* m_actShowBill = nullptr;
    QList<QAction*> m_qcItems; // shown only for use type "0"
    platform::BarSeries* m_seriesOffice = nullptr;
    platform::BarSeries* m_seriesCenter = nullptr;
    TLegendControls m_legendShapes{};
    TLegendControls m_legendLabels{};
    TLegendControls m_legendImages{};
};
