// The popup menus of the statistics charts.

#include "monvista/mainwindow/UnitAgentFigureCharts.h"

#include "platform/charts/BarChart.h"

#include <QAction>
#include <QMenu>

namespace {

// The captions name what the next click will do, so a visible legend shows the hide text.
const QString kShowLegend = QStringLiteral("显示图例");
const QString kHideLegend = QStringLiteral("隐藏图例");
const QString kShowValues = QStringLiteral("显示数值");
const QString kHideValues = QStringLiteral("隐藏数值");

// The object name is more than a label: OnSetSysSeriesVisible finds the series of a clicked item
// through it.
QAction* item(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The hotline items in their blocks: calls and lost calls of both lines, then automatic and agent
// calls of 6581, then of 6582. Numbers are positions in the series table.
constexpr int kSubmenuOrder[] = {0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9, 10, 11};

} // namespace

// The index is the item's position in the chart menu, so this table and the captions there must
// keep the same order. A null chart or an index outside 0 to 2 is ignored.
void TAgentFigureCharts::SetMultiBar(platform::BarChart* chart, int menuIndex)
{
    static const platform::MultiBar modes[] = {platform::MultiBar::None, platform::MultiBar::Side,
                                               platform::MultiBar::Stacked};
    if (chart && menuIndex >= 0 && menuIndex < 3)
        chart->setMultiBar(modes[menuIndex]);
}

// One chart menu: the bar layouts (when the chart has several series), 3D, legend and values. A
// follower chart (the customer chart of a pair) takes the state of the first chart.
QMenu* TAgentFigureCharts::chartMenu(const QString& name, const QString& prefix, platform::BarChart* chart,
                                     platform::BarChart* follower, bool multiBar, QWidget* parent)
{
    // The parent widget owns the menu. Item names are put together from "pmi", the prefix and a
    // suffix, so the prefix "Ski" gives "pmiSki3D".
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    if (multiBar) {
        const QString captions[] = {QStringLiteral("普通"), QStringLiteral("并排"), QStringLiteral("层叠")};
        const QString names[] = {QStringLiteral("None"), QStringLiteral("Side"), QStringLiteral("Stacked")};
        for (int i = 0; i < 3; ++i) {
            QAction* a = item(menu, QStringLiteral("pmi") + prefix + names[i], captions[i]);
            connect(a, &QAction::triggered, this, [chart, i] { SetMultiBar(chart, i); });
        }
        menu->addSeparator();
    }
    QAction* view3D = item(menu, QStringLiteral("pmi") + prefix + QStringLiteral("3D"), QStringLiteral("3D"));
    view3D->setCheckable(true);
    view3D->setChecked(chart->view3D());
    // Qt has already flipped the check mark of a checkable action when triggered arrives, so the
    // mark is set again from the chart's real state. The follower copies that state instead of
    // toggling its own, which keeps the pair equal.
    connect(view3D, &QAction::triggered, this, [chart, follower, view3D] {
        chart->setView3D(!chart->view3D());
        if (follower)
            follower->setView3D(chart->view3D());
        view3D->setChecked(chart->view3D());
    });
    menu->addSeparator();
    QAction* legend = item(menu, QStringLiteral("pmi") + prefix + QStringLiteral("Legend"),
                           chart->legendVisible() ? kHideLegend : kShowLegend);
    connect(legend, &QAction::triggered, this, [chart, follower, legend] {
        chart->setLegendVisible(!chart->legendVisible());
        if (follower)
            follower->setLegendVisible(chart->legendVisible());
        legend->setText(chart->legendVisible() ? kHideLegend : kShowLegend);
    });
    // The first series speaks for the whole chart; a chart without series gets the show caption.
    const bool marks = chart->seriesCount() > 0 && chart->series(0)->marksVisible();
    QAction* values = item(menu, QStringLiteral("pmi") + prefix + QStringLiteral("Values"),
                           marks ? kHideValues : kShowValues);
    // Every series of the first chart flips its own marks, then the new state of series 0 decides
    // the caption and is applied to all series of the follower.
    connect(values, &QAction::triggered, this, [chart, follower, values] {
        for (int i = 0; i < chart->seriesCount(); ++i)
            chart->series(i)->setMarksVisible(!chart->series(i)->marksVisible());
        const bool shown = chart->seriesCount() > 0 && chart->series(0)->marksVisible();
        if (follower) {
            for (int i = 0; i < follower->seriesCount(); ++i)
                follower->series(i)->setMarksVisible(shown);
        }
        values->setText(shown ? kHideValues : kShowValues);
    });
    // Both charts of a pair open the same menu, so its captions and marks hold for the two
    // together.
    bindMenu(chart, menu);
    if (follower)
        bindMenu(follower, menu);
    return menu;
}

// The menu is the context object of the connection, so the handler goes away with it. The position
// arrives in chart coordinates and has to be mapped to the screen.
void TAgentFigureCharts::bindMenu(platform::BarChart* chart, QMenu* menu)
{
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, menu, [this, chart, menu](const QPoint& pos) {
        // Compared on each request and not at binding time, because pmSysStatus is assigned only
        // after chartMenu, which does the binding, has returned. The check marks are refreshed
        // before the menu appears.
        if (menu == pmSysStatus)
            pmSysStatusPopup();
        menu->popup(chart->mapToGlobal(pos));
    });
}

// The chart pointers and the hotline series must be in place beforehand: chartMenu reads the
// charts' current state, and the submenu uses series positions up to 11.
void TAgentFigureCharts::buildMenus(QWidget* parent)
{
    pmSkiStatus = chartMenu(QStringLiteral("pmSkiStatus"), QStringLiteral("Ski"), m_charts.ChartSkiStatus,
                            nullptr, true, parent);
    pmOpeCusStatus = chartMenu(QStringLiteral("pmOpeCusStatus"), QStringLiteral("OpeCus"),
                               m_charts.ChartOpeStatus, m_charts.ChartCusStatus, false, parent);
    pmTeamStatus = chartMenu(QStringLiteral("pmTeamStatus"), QStringLiteral("Team"), m_charts.ChartTeamStatus,
                             nullptr, true, parent);
    pmTeamStatus->addSeparator();
    pmiSkiTable = item(pmTeamStatus, QStringLiteral("pmiSkiTable"), QStringLiteral("技能队列对照表"));
    connect(pmiSkiTable, &QAction::triggered, this, [this] {
        // The callback is tested at the click, so an unset one makes the item do nothing.
        if (m_skiTable)
            m_skiTable();
    });
    pmTeamOpeCusStatus = chartMenu(QStringLiteral("pmTeamOpeCusStatus"), QStringLiteral("TeamOpeCus"),
                                   m_charts.ChartTeamOpeStatus, m_charts.ChartTeamCusStatus, false, parent);

    // The hotline chart: its items carry no prefix; item 9 is the series submenu.
    pmSysStatus =
        chartMenu(QStringLiteral("pmSysStatus"), QString(), m_charts.ChartSysStatus, nullptr, true, parent);
    pmSysStatus->addSeparator();
    pmSysSeries = pmSysStatus->addMenu(QStringLiteral("显示/隐藏"));
    pmSysSeries->setObjectName(QStringLiteral("pmiSysSeries"));
    // Items are stored by series position and not by their place in the submenu, so that
    // pmSysStatusPopup can walk both tables with one index.
    m_hotlineItems.assign(m_hotline.size(), nullptr);
    for (int index : kSubmenuOrder) {
        if (index < 0) {
            pmSysSeries->addSeparator();
            continue;
        }
        platform::BarSeries* s = m_hotline[std::size_t(index)];
        // The "Series" prefix is cut from the object name, so "SeriesX" gives an item named "X";
        // OnSetSysSeriesVisible adds it again to find the series.
        QAction* a = item(pmSysSeries, s->objectName().mid(int(qstrlen("Series"))), s->title());
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a] { OnSetSysSeriesVisible(a); });
        m_hotlineItems[std::size_t(index)] = a;
    }
    pmSysStatusPopup();
}

// Takes the marks from the series themselves. setChecked does not emit triggered, so this cannot
// set off OnSetSysSeriesVisible again.
void TAgentFigureCharts::pmSysStatusPopup()
{
    for (std::size_t i = 0; i < m_hotline.size(); ++i)
        m_hotlineItems[i]->setChecked(m_hotline[i]->isActive());
}

void TAgentFigureCharts::OnSetSysSeriesVisible(QAction* item)
{
    if (!item)
        return;
    if (platform::BarSeries* s = m_charts.ChartSysStatus->findChild<platform::BarSeries*>(
            QStringLiteral("Series") + item->objectName()))
        s->setActive(!s->isActive());
    // Runs even when no series was found, which brings the mark Qt flipped at the click back in
    // line with the series.
    pmSysStatusPopup();
}
