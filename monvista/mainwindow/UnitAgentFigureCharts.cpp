/*
 * Draws the figures held by TAgentFigureChartData as bars on seven chart widgets, and adapts a
 * tree widget to the row interface through which that class reads check marks. Construction
 * creates the series, mostly from static tables, and then fills the histories with zero points.
 * The Show methods later address series by position, so the tables and the drawing code must
 * change together. Each Show call clears the series it fills before adding points, which makes it
 * a replacement of the earlier picture. Histories and hotlines are read straight from the data
 * object, so its arrays must be up to date before the call.
 */
#include "monvista/mainwindow/UnitAgentFigureCharts.h"

#include "platform/charts/BarChart.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Blue sits in the high byte and red in the low one, the reverse of the usual RRGGBB order, so
// these values must pass through TColorToQColor before Qt sees them.
constexpr quint32 clBlue = 0xFF0000;
constexpr quint32 clLime = 0x00FF00;
constexpr quint32 clRed = 0x0000FF;
constexpr quint32 clYellow = 0x00FFFF;
constexpr quint32 clGreen = 0x008000;
constexpr quint32 clWhite = 0xFFFFFF;
constexpr quint32 clGray = 0x808080;
constexpr quint32 clFuchsia = 0xFF00FF;
constexpr quint32 clMaroon = 0x000080;

struct SeriesDef
{
    // Becomes the object name that SeriesByName searches for, so it has to stay unique across the
    // charts; it is read as Latin-1, while the title is read as UTF-8.
    const char* name;
    const char* title;
    quint32 color;
    bool active;
};

// The inactive entry is added to the chart but left out of m_skillSeries. Switching an active flag
// here therefore shifts the positions ShowSkillBars relies on.
const SeriesDef kSkillSeries[] = {
    {"Series3", "签入座席数", clBlue, true},      {"Series4", "空闲座席数", clLime, true},
    {"Series5", "排队呼叫数", clRed, true},       {"Series6", "最长等待时间", clYellow, true},
    {"Series7", "估计等待时间", 0xAA00AA, false}, {"Series8", "平均通话时长", 0x9314FF, true},
};

// Row order is the index used in ShowTeamBars: 0 is signed in, 5 is average talk time.
const SeriesDef kTeamSeries[] = {
    {"TeamSeries1", "签入座席数", clBlue, true},     {"TeamSeries2", "空闲座席数", clLime, true},
    {"TeamSeries3", "排队呼叫数", clRed, true},      {"TeamSeries4", "最长排队时间", clYellow, true},
    {"TeamSeries5", "估计等待时间", 0xAA00AA, true}, {"TeamSeries6", "平均通话时长", 0x9314FF, true},
};

// Row order must match the first index of FHourStat and the numbers returned by HotlineSeries.
// Inactive rows still get a series and are filled like the others, so their bars are current when
// they are switched on.
const SeriesDef kHotlineSeries[] = {
    {"SeriesCall6581", "6581呼叫数目", clLime, true},
    {"SeriesCallAba6581", "6581呼损数目", clRed, true},
    {"SeriesCall6582", "6582呼叫数目", clGreen, true},
    {"SeriesCallAba6582", "6582呼损数目", 0x0046FF, true},
    {"SeriesCall6581Auto", "6581自动呼叫数目", clBlue, false},
    {"SeriesCallAba6581Auto", "6581自动呼损数目", clWhite, false},
    {"SeriesCall6581Agent", "6581人工呼叫数目", clGray, false},
    {"SeriesCallAba6581Agent", "6581人工呼损数目", clFuchsia, false},
    {"SeriesCall6582Auto", "6582自动呼叫数目", clMaroon, false},
    {"SeriesCallAba6582Auto", "6582自动呼损数目", 0x772709, false},
    {"SeriesCall6582Agent", "6582人工呼叫数目", 0x85E01F, false},
    {"SeriesCallAba6582Agent", "6582人工呼损数目", clYellow, false},
};

platform::BarSeries* add(platform::BarChart* chart, const SeriesDef& def)
{
    platform::BarSeries* s = chart->addSeries(QString::fromUtf8(def.title), TColorToQColor(def.color));
    s->setObjectName(QString::fromLatin1(def.name));
    s->setActive(def.active);
    return s;
}

QString people(quint32 value)
{
    return QStringLiteral(" ( ") + QString::number(value) + QStringLiteral(" 人 )");
}

} // namespace

QColor TColorToQColor(quint32 bgr)
{
    // For example 0x9314FF gives red 0xFF = 255, green 0x14 = 20 and blue 0x93 = 147.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// --- the selection lists ------------------------------------------------------------------------------

int TTreeCheckRows::rowCount() const
{
    return m_list->topLevelItemCount();
}

bool TTreeCheckRows::rowChecked(int row) const
{
    // topLevelItem returns null for a row out of range, which then counts as unchecked.
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void TTreeCheckRows::resetRows(const QStringList& captions, const std::vector<bool>& checks)
{
    // Clearing deletes the old items, so no item pointer may be kept across a reset.
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        auto* item = new QTreeWidgetItem(QStringList{captions.at(i)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A row without a mark starts checked: with three captions and two marks, the third row is
        // on.
        const bool on = std::size_t(i) < checks.size() ? checks[std::size_t(i)] : true;
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    // The tree takes ownership of the items here; adding them in one call avoids a view update per
    // row.
    m_list->addTopLevelItems(items);
}

int TTreeCheckRows::topRow() const
{
    if (m_list->topLevelItemCount() == 0)
        return -1;
    // The position is in viewport coordinates, so this is the item at the upper left corner of the
    // scrolled view. If nothing is hit there, row 0 stands in.
    QTreeWidgetItem* top = m_list->itemAt(0, 0);
    return top ? m_list->indexOfTopLevelItem(top) : 0;
}

void TTreeCheckRows::selectRow(int row)
{
    // A row out of range, including the -1 that topRow gives for an empty list, changes nothing.
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        // Scrolling to the top makes this the counterpart of topRow: a row saved before a reset
        // returns to the same place, as far as the list is long enough to scroll.
        m_list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

// --- the charts -----------------------------------------------------------------------------------------

TAgentFigureCharts::TAgentFigureCharts(const TChartSet& charts, QWidget* menuParent)
    : QObject(menuParent), m_charts(charts)
{
    // The series must exist first, because ResetHistories takes series 0 of each history chart.
    addSeries();
    buildMenus(menuParent);
    ResetHistories();
}

void TAgentFigureCharts::addSeries()
{
    for (const SeriesDef& def : kSkillSeries) {
        platform::BarSeries* s = add(m_charts.ChartSkiStatus, def);
        if (def.active)
            m_skillSeries.push_back(s);
    }
    for (const SeriesDef& def : kTeamSeries)
        m_teamSeries.push_back(add(m_charts.ChartTeamStatus, def));
    for (const SeriesDef& def : kHotlineSeries)
        m_hotline.push_back(add(m_charts.ChartSysStatus, def));
    // Each history chart gets exactly one series here, which is why the history methods can use
    // series(0).
    add(m_charts.ChartOpeStatus, {"SeriesOpe", "空闲话务员数", clLime, true})->setBarWidthPercent(50);
    add(m_charts.ChartCusStatus, {"SeriesCus", "客户排队数", clRed, true})->setBarWidthPercent(50);
    add(m_charts.ChartTeamOpeStatus, {"SeriesTeamOpe", "空闲话务员数", clLime, true});
    add(m_charts.ChartTeamCusStatus, {"SeriesTeamCus", "客户排队数", clRed, true});
    for (platform::BarChart* c :
         {m_charts.ChartSkiStatus, m_charts.ChartOpeStatus, m_charts.ChartCusStatus, m_charts.ChartSysStatus,
          m_charts.ChartTeamStatus, m_charts.ChartTeamOpeStatus, m_charts.ChartTeamCusStatus}) {
        // This loop has to run after the series are added, since the legend setting below depends
        // on their count.
        c->setBackgroundColor(TColorToQColor(0xA25C37));
        c->setTitleColor(Qt::white);
        c->setAxisColor(Qt::white);
        // A chart of several series says which colour is which; a history of one needs no legend.
        c->setLegendVisible(c->seriesCount() > 1);
        c->setLegendAlignment(platform::LegendAlign::Bottom);
    }
    // The histories are flat with one bar per hour slot; the hotline chart shows the hours of the day.
    for (platform::BarChart* c : {m_charts.ChartOpeStatus, m_charts.ChartCusStatus,
                                  m_charts.ChartTeamOpeStatus, m_charts.ChartTeamCusStatus}) {
        c->setView3D(false);
        // Slots 0 to 23 match the 24 samples of a history; a change of kHistoryLength needs a new
        // upper limit here.
        c->setBottomAxisFixed(0, 23, 1);
    }
    m_charts.ChartSysStatus->setBottomAxisFixed(0, 23, 1);
    m_charts.ChartSysStatus->setDepthPercent(10);
    // The skill chart is short: its legend goes beside the plot, leaving the height to the bars.
    m_charts.ChartSkiStatus->setLegendAlignment(platform::LegendAlign::Right);
}

platform::BarSeries* TAgentFigureCharts::SeriesByName(const QString& objectName) const
{
    for (platform::BarChart* c :
         {m_charts.ChartSkiStatus, m_charts.ChartOpeStatus, m_charts.ChartCusStatus, m_charts.ChartSysStatus,
          m_charts.ChartTeamStatus, m_charts.ChartTeamOpeStatus, m_charts.ChartTeamCusStatus}) {
        // The charts are searched in turn and the first match wins; an unknown name ends in null,
        // which callers must check.
        if (auto* s = c->findChild<platform::BarSeries*>(objectName))
            return s;
    }
    return nullptr;
}

void TAgentFigureCharts::ShowSkillBars(const std::vector<TGroupBar>& bars)
{
    for (platform::BarSeries* s : m_skillSeries)
        s->clear();
    for (const TGroupBar& b : bars) {
        // Each group adds one point to each of the five series, which keeps the bars of a group at
        // the same position. Only the first series carries the group label. Index 4 is Series8,
        // because the inactive Series7 was not stored.
        m_skillSeries[0]->add(b.Sum.SignedIn, b.Group);
        m_skillSeries[1]->add(b.Sum.Idle);
        m_skillSeries[2]->add(b.Sum.Queued);
        m_skillSeries[3]->add(b.Sum.LongestWait);
        m_skillSeries[4]->add(b.Sum.AvgTalk);
    }
}

void TAgentFigureCharts::ShowTeamBars(const std::vector<TTeamBar>& bars, const QString& groupText)
{
    for (platform::BarSeries* s : m_teamSeries)
        s->clear();
    for (const TTeamBar& b : bars) {
        m_teamSeries[5]->add(b.Stat.AvgTalk);
        m_teamSeries[4]->add(b.Stat.EstimatedWait);
        m_teamSeries[3]->add(b.Stat.LongestWait);
        m_teamSeries[2]->add(b.Stat.Queued);
        m_teamSeries[1]->add(b.Stat.Idle);
        m_teamSeries[0]->add(b.Stat.SignedIn, QString::number(b.Entry));
    }
    // The title is set even when there are no bars, so an empty chart still names the selected
    // group.
    m_charts.ChartTeamStatus->setTitle(QStringLiteral("普通语音电话队列 ( ") + groupText +
                                       QStringLiteral(" )"));
}

// Array index is the x position, so the newest sample, at the back of the array, is drawn at slot
// 23. Centre and team histories share FHistLabels, so both show the same time labels.
void TAgentFigureCharts::redrawHistory(platform::BarSeries* series,
                                       const TAgentFigureChartData::History& values,
                                       const TAgentFigureChartData& data, const QColor& color)
{
    series->clear();
    for (int x = 0; x < TAgentFigureChartData::kHistoryLength; ++x)
        series->addXY(x, values[std::size_t(x)], data.FHistLabels[std::size_t(x)], color);
}

void TAgentFigureCharts::ShowCentreHistory(const TAgentFigureChartData& data)
{
    auto* ope = m_charts.ChartOpeStatus->series(0);
    auto* cus = m_charts.ChartCusStatus->series(0);
    redrawHistory(ope, data.FOpeHist, data, ope->color());
    // The title repeats the newest sample: a last value of 5 appends " ( 5 人 )".
    m_charts.ChartOpeStatus->setTitle(QStringLiteral("空闲话务员数") + people(data.FOpeHist.back()));
    redrawHistory(cus, data.FCusHist, data, TColorToQColor(clRed));
    m_charts.ChartCusStatus->setTitle(QStringLiteral("客户排队数") + people(data.FCusHist.back()));
}

void TAgentFigureCharts::ShowTeamHistory(const TAgentFigureChartData& data, const QString& group)
{
    auto* ope = m_charts.ChartTeamOpeStatus->series(0);
    auto* cus = m_charts.ChartTeamCusStatus->series(0);
    const QString suffix = QStringLiteral("( ") + group + QStringLiteral(" )");
    redrawHistory(ope, data.FTeamOpeHist, data, ope->color());
    m_charts.ChartTeamOpeStatus->setTitle(QStringLiteral("空闲话务员数") + people(data.FTeamOpeHist.back()) +
                                          suffix);
    redrawHistory(cus, data.FTeamCusHist, data, TColorToQColor(clRed));
    m_charts.ChartTeamCusStatus->setTitle(QStringLiteral("客户排队数") + people(data.FTeamCusHist.back()) +
                                          suffix);
}

void TAgentFigureCharts::ResetHistories()
{
    // These colours are given to the single points, so the zero bars of the idle charts are green
    // although their series was created in lime.
    const QColor green = TColorToQColor(clGreen);
    const QColor red = TColorToQColor(clRed);
    for (auto [chart, color] :
         {std::pair{m_charts.ChartOpeStatus, green}, std::pair{m_charts.ChartCusStatus, red},
          std::pair{m_charts.ChartTeamOpeStatus, green}, std::pair{m_charts.ChartTeamCusStatus, red}}) {
        platform::BarSeries* s = chart->series(0);
        s->clear();
        for (int x = 0; x < TAgentFigureChartData::kHistoryLength; ++x)
            s->addXY(x, 0, QStringLiteral(" "), color);
    }
}

void TAgentFigureCharts::ShowHotline(const TAgentFigureChartData& data, int hotline)
{
    // Only the six series of the given hotline are redrawn; the remaining ones keep the bars of
    // their last drawing.
    for (int index : TAgentFigureChartData::HotlineSeries(hotline)) {
        platform::BarSeries* s = m_hotline[std::size_t(index)];
        s->clear();
        // The calls of 6581 are drawn in green over their lime legend colour.
        const QColor color = index == 0 ? TColorToQColor(clGreen) : QColor();
        const auto& hours = data.FHourStat[std::size_t(index)];
        for (int h = 0; h < TAgentFigureChartData::kHours; ++h)
            s->addXY(h, hours[std::size_t(h)], QString(), color);
    }
}
