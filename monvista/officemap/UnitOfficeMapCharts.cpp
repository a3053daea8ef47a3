// The office map's two status charts: counting, their bars, and the office chart's double-click.
#include "monvista/officemap/UnitOfficeMapCharts.h"

#include "monvista/dialogs/UnitShowAgent.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/charts/BarChart.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>

namespace {

// Bars 0..9 in chart order.
constexpr std::array<int, 10> kBarStatus = {3, 2, 8, 4, 6, 1, 7, 5, 9, 10};

// A point without a colour of its own is drawn in this one (the chart's default series colour).
const QColor kSeriesColor = Qt::red;

platform::BarSeries* AddStatusSeries(platform::BarChart* chart, const QString& name)
{
    platform::BarSeries* series = chart->addSeries(name, kSeriesColor);
    series->setObjectName(name);
    series->setMarksVisible(true);
    return series;
}

// Rebuilds the series from scratch, so a point's index in the chart equals its place in
// StatusBars(); ShowAgentsOfBar() relies on that when it turns a hit into a status.
void FillSeries(platform::BarSeries* series, const TStatusCount& count, bool naming)
{
    const TConfigFile* store = ConfigFile();
    series->clear();
    for (const TStatusBar& bar : StatusBars(count, naming)) {
        // An invalid QColor marks a point without a colour of its own. The two sum bars take that
        // path, and so do all bars while there is no configuration store.
        const QColor color = bar.Status && store ? ToQColor(store->StatusColor(*bar.Status)) : QColor();
        series->add(bar.Value, bar.Label, color);
    }
}

} // namespace

// Statuses 0, 3, 3 and 12 give Total 4, SignedIn 3 and ByStatus[3] = 2; the bound check keeps the
// 12 out of the array.
void TStatusCount::Add(quint16 status)
{
    ++Total;
    if (status != 0)
        ++SignedIn;
    if (status < kAgentStatusCount)
        ++ByStatus[status];
}

// Bar 0 gives status 3 and bar 6 gives status 7; a negative bar or one past 9 gives nullopt.
std::optional<int> StatusOfBar(int bar)
{
    if (bar < 0 || bar >= int(kBarStatus.size()))
        return std::nullopt;
    return kBarStatus[std::size_t(bar)];
}

std::vector<TStatusBar> StatusBars(const TStatusCount& count, bool naming)
{
    std::vector<TStatusBar> bars;
    bars.reserve(kStatusBarCount);
    for (const int status : kBarStatus)
        bars.push_back({StatusDisplayName(naming, AgentStatusName(status)),
                        count.ByStatus[std::size_t(status)], status});
    // These two must stay last and in this order, to match kSignedInBar (10) and kTotalBar (11).
    bars.push_back({QStringLiteral("签入"), count.SignedIn, std::nullopt});
    bars.push_back({QStringLiteral("总数"), count.Total, std::nullopt});
    return bars;
}

// Needs the charts from buildLayout() and the menu from buildMenus().
void TfrmOfficeMap::setupStatusCharts()
{
    m_seriesOffice = AddStatusSeries(m_chartOfficeStatus, QStringLiteral("SeriesOffice"));
    m_seriesCenter = AddStatusSeries(m_chartCenterStatus, QStringLiteral("SeriesCenter"));
    connect(m_chartOfficeStatus, &platform::BarChart::doubleClicked, this,
            &TfrmOfficeMap::ChartOfficeStatusDblClick);
    if (QAction* item = m_pmAutoQE->findChild<QAction*>(QStringLiteral("pmiOfficeStatus"))) {
        item->setCheckable(true);
        item->setChecked(true);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &TfrmOfficeMap::pmiOfficeStatusClick);
    }
}

void TfrmOfficeMap::DrawOfficeChart()
{
    if (!ConfigFile())
        return;
    TStatusCount count;
    for (const TAgentImage* figure : std::as_const(m_agents))
        count.Add(figure->Status().status());
    FillSeries(m_seriesOffice, count, StatusNaming);
    DrawCenterChart();
}

void TfrmOfficeMap::DrawCenterChart()
{
    // Returning before FillSeries() leaves the earlier bars in place instead of showing zeros.
    if (!ConfigFile() || !RefreshData)
        return;
    TStatusCount count;
    TAgentStatusRec record;
    for (int i = 0; i < RefreshData->Count(); ++i) {
        RefreshData->GetStatus(i, record);
        count.Add(record.status());
    }
    FillSeries(m_seriesCenter, count, StatusNaming);
}

void TfrmOfficeMap::ChartOfficeStatusDblClick(const QPoint& pos)
{
    if (const std::optional<platform::BarHit> hit = m_chartOfficeStatus->hitTest(pos)) {
        ShowAgentsOfBar(hit->point);
        return;
    }
    // Elsewhere on the chart: the office chart alone, or above the centre chart.
    auto* page = qobject_cast<QSplitter*>(m_chartOfficeStatus->parentWidget());
    // isHidden() reports the chart's own hide state; isVisible() would also be false while another
    // tab is in front.
    if (m_chartCenterStatus->isHidden()) {
        const int top = m_pcOffice->height() / 2;
        m_chartCenterStatus->show();
        // A tab widget 500 high with a page of 470 gives 250 to the office chart and 220 to the
        // centre chart; max() keeps the second size from going negative.
        if (page)
            page->setSizes({top, std::max(0, page->height() - top)});
    } else {
        m_chartCenterStatus->hide();
    }
}

void TfrmOfficeMap::pmiOfficeStatusClick()
{
    // The new state comes from the panel, not from the check mark, which Qt has already flipped
    // when triggered arrives. setChecked() then makes the mark follow the panel and does not emit
    // triggered again.
    const bool visible = m_pcOffice->isHidden();
    m_pcOffice->setVisible(visible);
    if (QAction* item = m_pmAutoQE->findChild<QAction*>(QStringLiteral("pmiOfficeStatus")))
        item->setChecked(visible);
}

void TfrmOfficeMap::ShowAgentsOfBar(int bar)
{
    TfrmShowAgent list; // no owner: shown modally and freed here
    list.Agents = &m_agents;
    list.StatusNaming = StatusNaming;
    list.OnSelectAgent = [this](QObject*, TAgentImage* figure) {
        SelectAgent(figure);
        LocateAgent(figure);
    };
    // Bars 0 to 9 map to a status, bar 10 is tested next, and whatever is left, such as bar 11,
    // lists everyone.
    if (const std::optional<int> status = StatusOfBar(bar))
        list.FillByStatus(*status);
    else if (bar == kSignedInBar)
        list.FillSignedIn();
    else
        list.FillAll();
    list.ShowModal();
}
