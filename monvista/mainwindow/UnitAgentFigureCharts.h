#pragma once
// The monitor window's statistics charts as widgets: their series with titles and colours, what each
// refresh stage draws into them, and their popup menus (bar layout, 3D, legend, values, the hotline
// series on/off submenu). The numbers come from TAgentFigureChartData.

#include "monvista/mainwindow/UnitAgentFigureChartData.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;

namespace platform {
class BarChart;
class BarSeries;
} // namespace platform

// A TColor value ($BBGGRR) as a colour.
QColor TColorToQColor(quint32 bgr);

// The selection dialog's check-box list seen as rows for the refresh.
class TTreeCheckRows final : public TCheckRows
{
public:
    explicit TTreeCheckRows(QTreeWidget* list) : m_list(list) {}
    int rowCount() const override;
    bool rowChecked(int row) const override;
    void resetRows(const QStringList& captions, const std::vector<bool>& checks) override;
    int topRow() const override;
    void selectRow(int row) override;

private:
    QTreeWidget* m_list;
};

struct TChartSet
{
    platform::BarChart* ChartSkiStatus = nullptr;
    platform::BarChart* ChartOpeStatus = nullptr;
    platform::BarChart* ChartCusStatus = nullptr;
    platform::BarChart* ChartSysStatus = nullptr;
    platform::BarChart* ChartTeamStatus = nullptr;
    platform::BarChart* ChartTeamOpeStatus = nullptr;
    platform::BarChart* ChartTeamCusStatus = nullptr;
};

class TAgentFigureCharts final : public QObject
{
    Q_OBJECT

public:
    // Adds the series to the charts and binds the popup menus (parented to menuParent).
    TAgentFigureCharts(const TChartSet& charts, QWidget* menuParent);

    // --- drawing the stages' results -----------------------------------------------------------------
    void ShowSkillBars(const std::vector<TGroupBar>& bars);
    void ShowTeamBars(const std::vector<TTeamBar>& bars, const QString& groupText);
    void ShowCentreHistory(const TAgentFigureChartData& data);
    void ShowTeamHistory(const TAgentFigureChartData& data, const QString& group);
    void ShowHotline(const TAgentFigureChartData& data, int hotline);
    // 24 zero points labelled " " in each history series (the window's creation).
    void ResetHistories();

    // --- menus -----------------------------------------------------------------------------------------
    // Sets the multi-bar mode of a chart from a menu index (0 none, 1 side, 2 stacked).
    static void SetMultiBar(platform::BarChart* chart, int menuIndex);
    void pmSysStatusPopup();
    void OnSetSysSeriesVisible(QAction* item);
    // The enabled state of the commands that other parts of the window decide.
    void setSkiTableHandler(std::function<void()> handler) { m_skiTable = std::move(handler); }

    const TChartSet& Charts() const { return m_charts; }
    platform::BarSeries* SeriesByName(const QString& objectName) const;

    QMenu* pmSkiStatus = nullptr;
    QMenu* pmOpeCusStatus = nullptr;
    QMenu* pmSysStatus = nullptr;
    QMenu* pmTeamStatus = nullptr;
    QMenu* pmTeamOpeCusStatus = nullptr;
    QMenu* pmSysSeries = nullptr; // the "显示/隐藏" submenu, item 9 of pmSysStatus
    QAction* pmiSkiTable = nullptr;

private:
    void addSeries();
    void buildMenus(QWidget* menuParent);
    QMenu* chartMenu(const QString& name, const QString& prefix, platform::BarChart* chart,
                     platform::BarChart* follower, bool multiBar, QWidget* parent);
    void bindMenu(platform::BarChart* chart, QMenu* menu);
    static void redrawHistory(platform::BarSeries* series, const TAgentFigureChartData::History& values,
                              const TAgentFigureChartData& data, const QColor& color);

    TChartSet m_charts;
    std::vector<platform::BarSeries*> m_skillSeries; // Series3, 4, 5, 6, 8 (the filled ones)
    std::vector<platform::BarSeries*> m_teamSeries;  // TeamSeries1 .. 6
    std::vector<platform::BarSeries*> m_hotline;     // the twelve, in table order
    std::vector<QAction*> m_hotlineItems;
    std::function<void()> m_skiTable;
};
