/*
 * Drives TAgentFigureCharts over seven plain bar charts, without the monitor window around them.
 * The fixture fills a TChartSet and builds the controller from it; the tests then feed figures
 * through the Show calls or trigger menu actions. Results are read back in two ways: from the
 * series, which are looked up by name, and from the pixels of a chart painted into an image. The
 * pixel tests compare exact colours, so they fix depth, marks and legend before painting.
 */
#include "monvista/mainwindow/UnitAgentFigureCharts.h"

#include "platform/charts/BarChart.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::BarChart;
using platform::BarSeries;

class ChartsTest : public ::testing::Test
{
protected:
    ChartsTest()
    {
        // Holds the addresses of the set's members, so the loop below stores each new chart in
        // m_set itself. The set is complete before the controller is built from it, and m_host
        // owns the charts as their Qt parent.
        BarChart** slots[] = {&m_set.ChartSkiStatus,    &m_set.ChartOpeStatus,  &m_set.ChartCusStatus,
                              &m_set.ChartSysStatus,    &m_set.ChartTeamStatus, &m_set.ChartTeamOpeStatus,
                              &m_set.ChartTeamCusStatus};
        for (BarChart** slot : slots) {
            *slot = new BarChart(&m_host);
            (*slot)->setBackgroundColor(TColorToQColor(0xA25C37));
        }
        m_charts = std::make_unique<TAgentFigureCharts>(m_set, &m_host);
    }

    BarSeries* series(const char* name) const { return m_charts->SeriesByName(QString::fromLatin1(name)); }
    // Finds an entry by object name, not by its text, because the texts change with the state
    // (show or hide). findChild gives null when the menu has no such child.
    QAction* action(QMenu* menu, const QString& name) const { return menu->findChild<QAction*>(name); }

    QImage render(BarChart* chart, QSize size = {400, 300}) const
    {
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage has undefined pixels. Black gives those the chart leaves unpainted a known
        // value that matches none of the colours searched for.
        image.fill(Qt::black);
        QPainter p(&image);
        chart->render(p, QRect(QPoint(0, 0), size));
        return image;
    }
    // Bounding box of the pixels that have exactly this colour; blended edge pixels do not count.
    // The box starts null, and uniting a null rectangle with a pixel gives that pixel, so a colour
    // that is absent yields an empty result.
    static QRect extent(const QImage& image, const QColor& color)
    {
        QRect r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    // The centre skill chart with one group: 40 signed-in agents (blue), 20 idle (lime).
    BarChart* skillChart(bool view3D, bool marks)
    {
        // The position in the list decides the series: the fifth figure goes to Series3 (blue) and
        // the sixth to Series4 (lime). The zeroes keep the other series from adding bars of their
        // own.
        m_charts->ShowSkillBars({{QStringLiteral("甲"), {0, 0, 0, 0, 40, 20}}});
        BarChart* c = m_set.ChartSkiStatus;
        c->setView3D(view3D);
        c->setLegendVisible(false); // its swatches carry the series colours too
        for (int i = 0; i < c->seriesCount(); ++i)
            c->series(i)->setMarksVisible(marks);
        return c;
    }

    // Members are destroyed in reverse order, so m_charts goes while the charts owned by m_host
    // still exist.
    QWidget m_host;
    TChartSet m_set;
    std::unique_ptr<TAgentFigureCharts> m_charts;
};

const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);

TEST_F(ChartsTest, SeriesCarryTheirTitlesColoursAndStates)
{
    const struct
    {
        const char* name;
        const char* title;
        quint32 tcolor;
        bool active;
    } cases[] = {
        {"Series3", "签入座席数", 0xFF0000, true},
        {"Series7", "估计等待时间", 0xAA00AA, false},
        {"Series8", "平均通话时长", 0x9314FF, true},
        {"SeriesOpe", "空闲话务员数", 0x00FF00, true},
        {"TeamSeries4", "最长排队时间", 0x00FFFF, true},
        {"SeriesTeamCus", "客户排队数", 0x0000FF, true},
        {"SeriesCallAba6582", "6582呼损数目", 0x0046FF, true},
        {"SeriesCall6581Auto", "6581自动呼叫数目", 0xFF0000, false},
        {"SeriesCallAba6582Auto", "6582自动呼损数目", 0x772709, false},
        {"SeriesCall6582Agent", "6582人工呼叫数目", 0x85E01F, false},
    };
    // The name is streamed into each check, so a failure tells which table row it belongs to. The
    // ASSERT ends the test before a missing series is dereferenced.
    for (const auto& c : cases) {
        BarSeries* s = series(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->title(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(s->color(), TColorToQColor(c.tcolor)) << c.name;
        EXPECT_EQ(s->isActive(), c.active) << c.name;
    }
    // A TColor keeps blue in the high byte and red in the low one: 0x9314FF is blue 0x93, green
    // 0x14, red 0xFF.
    EXPECT_EQ(TColorToQColor(0x9314FF), QColor(0xFF, 0x14, 0x93));
    EXPECT_EQ(series("SeriesOpe")->barWidthPercent(), 50);
    EXPECT_EQ(m_set.ChartSysStatus->seriesCount(), 12);
    // The histories start as 24 zero points labelled " " in green and red.
    BarSeries* ope = series("SeriesOpe");
    ASSERT_EQ(ope->count(), 24);
    EXPECT_EQ(ope->point(23).label, " ");
    EXPECT_EQ(ope->pointColor(0), QColor(0, 0x80, 0));
    EXPECT_EQ(series("SeriesTeamCus")->pointColor(5), QColor(255, 0, 0));
    // Charts of several series carry their legend from the start; the one-series histories do not.
    for (platform::BarChart* c : {m_set.ChartSkiStatus, m_set.ChartSysStatus, m_set.ChartTeamStatus})
        EXPECT_TRUE(c->legendVisible()) << c->objectName().toStdString();
    for (platform::BarChart* c : {m_set.ChartOpeStatus, m_set.ChartCusStatus, m_set.ChartTeamOpeStatus})
        EXPECT_FALSE(c->legendVisible()) << c->objectName().toStdString();
    // The text names what the next click does, so a chart with a visible legend offers to hide it.
    EXPECT_EQ(action(m_charts->pmSkiStatus, "pmiSkiLegend")->text(), "隐藏图例");
    EXPECT_FALSE(m_set.ChartTeamOpeStatus->view3D());
    EXPECT_EQ(m_set.ChartSysStatus->depthPercent(), 10);
}

TEST_F(ChartsTest, StagesFillTheSeries)
{
    // Six different figures for the first group show where each position lands: 9 in Series6, 3 in
    // Series5, 7 in Series8, 5 in Series3 and 2 in Series4. The fourth one has no bar here, and
    // Series7 stays empty.
    m_charts->ShowSkillBars(
        {{QStringLiteral("甲"), {9, 3, 7, 0, 5, 2}}, {QStringLiteral("乙"), {1, 1, 1, 1, 1, 1}}});
    ASSERT_EQ(series("Series3")->count(), 2);
    EXPECT_EQ(series("Series3")->point(1).label, "乙");
    EXPECT_EQ(series("Series3")->point(0).value, 5);
    EXPECT_EQ(series("Series4")->point(0).value, 2);
    EXPECT_EQ(series("Series5")->point(0).value, 3);
    EXPECT_EQ(series("Series6")->point(0).value, 9);
    EXPECT_EQ(series("Series8")->point(0).value, 7);
    EXPECT_TRUE(series("Series4")->point(0).label.isEmpty());
    EXPECT_EQ(series("Series7")->count(), 0);

    // The leading number of an entry becomes its axis label, so 4 and 9 appear as text, not as
    // positions 0 and 1.
    m_charts->ShowTeamBars({{4, {1, 2, 3, 4, 5, 6}}, {9, {}}}, QStringLiteral("甲"));
    EXPECT_EQ(m_set.ChartTeamStatus->title(), "普通语音电话队列 ( 甲 )");
    EXPECT_EQ(series("TeamSeries1")->point(0).label, "4");
    EXPECT_EQ(series("TeamSeries1")->point(1).label, "9");
    EXPECT_EQ(series("TeamSeries5")->point(0).value, 4);
    EXPECT_EQ(series("TeamSeries6")->point(0).value, 3);

    // The newest sample is the last element, which lands on point 23. The centre customer history
    // is left untouched and therefore shows 0 in its title, while the team one shows 3.
    TAgentFigureChartData data;
    data.FOpeHist.back() = 12;
    data.FTeamCusHist.back() = 3;
    data.FHistLabels.back() = "10:00:00";
    m_charts->ShowCentreHistory(data);
    m_charts->ShowTeamHistory(data, QStringLiteral("甲"));
    EXPECT_EQ(m_set.ChartOpeStatus->title(), "空闲话务员数 ( 12 人 )");
    EXPECT_EQ(m_set.ChartCusStatus->title(), "客户排队数 ( 0 人 )");
    EXPECT_EQ(m_set.ChartTeamCusStatus->title(), "客户排队数 ( 3 人 )( 甲 )");
    EXPECT_EQ(series("SeriesOpe")->point(23).label, "10:00:00");
    EXPECT_EQ(series("SeriesOpe")->pointColor(23), kLime);

    // The first index picks the kind of count and the second the hour: row 0 feeds SeriesCall6581
    // and row 1 SeriesCallAba6581. ShowHotline with 0 leaves the 6582 series without points.
    data.FHourStat[0][7] = 30;
    data.FHourStat[1][7] = 4;
    m_charts->ShowHotline(data, 0);
    ASSERT_EQ(series("SeriesCall6581")->count(), 24);
    EXPECT_EQ(series("SeriesCall6581")->point(7).value, 30);
    EXPECT_EQ(series("SeriesCall6581")->pointColor(7), QColor(0, 0x80, 0));
    EXPECT_EQ(series("SeriesCallAba6581")->pointColor(7), QColor(255, 0, 0));
    EXPECT_EQ(series("SeriesCall6582")->count(), 0);
}

TEST_F(ChartsTest, MenusSetLayoutsAndToggleLegendValuesAnd3D)
{
    action(m_charts->pmSkiStatus, "pmiSkiStacked")->trigger();
    EXPECT_EQ(m_set.ChartSkiStatus->multiBar(), platform::MultiBar::Stacked);
    action(m_charts->pmSysStatus, "pmiNone")->trigger();
    EXPECT_EQ(m_set.ChartSysStatus->multiBar(), platform::MultiBar::None);

    // Pairs: the customer chart follows the operator chart.
    QAction* legend = action(m_charts->pmOpeCusStatus, "pmiOpeCusLegend");
    EXPECT_EQ(legend->text(), "显示图例");
    legend->trigger();
    EXPECT_TRUE(m_set.ChartCusStatus->legendVisible());
    EXPECT_EQ(legend->text(), "隐藏图例");
    QAction* values = action(m_charts->pmOpeCusStatus, "pmiOpeCusValues");
    EXPECT_EQ(values->text(), "隐藏数值");
    values->trigger();
    EXPECT_FALSE(series("SeriesCus")->marksVisible());
    EXPECT_EQ(values->text(), "显示数值");
    // Puts the pair out of step: customer chart in 3D, operator chart flat. One trigger must bring
    // both to 3D; toggling each chart by itself would turn the customer chart flat.
    m_set.ChartCusStatus->setView3D(true);
    QAction* view3D = action(m_charts->pmOpeCusStatus, "pmiOpeCus3D");
    view3D->trigger();
    EXPECT_TRUE(m_set.ChartOpeStatus->view3D());
    EXPECT_TRUE(m_set.ChartCusStatus->view3D());
    EXPECT_TRUE(view3D->isChecked());
    view3D->trigger();
    EXPECT_FALSE(m_set.ChartCusStatus->view3D());

    // The hotline submenu is item 9 and toggles series by the item's name.
    ASSERT_GT(m_charts->pmSysStatus->actions().size(), 9);
    EXPECT_EQ(m_charts->pmSysStatus->actions().at(9)->menu(), m_charts->pmSysSeries);
    // The item name is the series name without its "Series" prefix, so this item switches
    // SeriesCallAba6582Agent.
    QAction* agent = action(m_charts->pmSysSeries, "CallAba6582Agent");
    ASSERT_NE(agent, nullptr);
    EXPECT_FALSE(agent->isChecked());
    agent->trigger();
    EXPECT_TRUE(series("SeriesCallAba6582Agent")->isActive());
    EXPECT_TRUE(agent->isChecked());
    EXPECT_EQ(m_charts->pmSysSeries->actions().size(), 14); // twelve series, two separators

    bool shown = false;
    m_charts->setSkiTableHandler([&shown] { shown = true; });
    m_charts->pmiSkiTable->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(ChartsTest, SideBySideBarsStandApartInTheirColoursAndHeights)
{
    BarChart* c = skillChart(false, false);
    c->setMultiBar(platform::MultiBar::Side);
    const QImage image = render(c);
    const QRect blue = extent(image, kBlue);
    const QRect lime = extent(image, kLime);
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(lime.isEmpty());
    EXPECT_LE(blue.right(), lime.left());         // side by side
    EXPECT_NEAR(blue.bottom(), lime.bottom(), 1); // on one base line
    // 40 against 20 agents gives a ratio of 2.0; the tolerance absorbs rounding to whole pixels.
    EXPECT_NEAR(double(blue.height()) / lime.height(), 2.0, 0.1);
}

TEST_F(ChartsTest, StackedBarsSitOnTopOfEachOther)
{
    BarChart* c = skillChart(false, false);
    c->setMultiBar(platform::MultiBar::Stacked);
    const QImage image = render(c);
    const QRect blue = extent(image, kBlue);
    const QRect lime = extent(image, kLime);
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(lime.isEmpty());
    EXPECT_EQ(blue.left(), lime.left());
    EXPECT_EQ(blue.width(), lime.width());
    // QRect::bottom() is the last row inside the rectangle, so the bar below starts one row
    // further down.
    EXPECT_NEAR(lime.bottom() + 1, blue.top(), 1); // idle on top of signed-in
    EXPECT_NEAR(double(blue.height()) / lime.height(), 2.0, 0.1);
}

TEST_F(ChartsTest, DepthAndMarksAreDrawnOnlyWhenOn)
{
    auto count = [](const QImage& image, auto pred) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += pred(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // Side faces of the blue bar: a darker blue, neither the bar nor the background.
    auto darkBlue = [](const QColor& c) {
        // The chart background (red 0x37, green 0x5C) fails the zero tests, black fails the lower
        // limit and the bar's own 255 the upper one.
        return c.red() == 0 && c.green() == 0 && c.blue() > 60 && c.blue() < 250;
    };
    auto markFill = [](const QColor& c) { return c == QColor(255, 255, 225); };
    // All three images come from the same chart. skillChart sets both switches anew on each call,
    // and each image is finished before the next call changes them.
    const QImage flat = render(skillChart(false, false));
    const QImage deep = render(skillChart(true, false));
    const QImage marked = render(skillChart(false, true));
    EXPECT_EQ(count(flat, darkBlue), 0);
    EXPECT_GT(count(deep, darkBlue), 20);
    EXPECT_EQ(count(flat, markFill), 0);
    EXPECT_GT(count(marked, markFill), 20);
}

} // namespace
