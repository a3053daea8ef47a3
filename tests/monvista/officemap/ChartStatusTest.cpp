// The office map's status charts: what each bar counts, its label and colour, and what is drawn.
#include "OfficeMapFixture.h"

#include "monvista/officemap/UnitOfficeMapCharts.h"
#include "platform/charts/BarChart.h"

#include "monvista/dialogs/UnitShowAgent.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// In bar order, so an index here is a bar number: 0 to 9 are single statuses, 10 is the signed-in
// bar and 11 the total. Entry 4 has the wording used when StatusNaming is on.
const QStringList kLabels = {"占用", "预占用", "休息", "应答", "整理", "空闲",
                             "示忙", "通话",   "学习", "调整", "签入", "总数"};

QStringList Labels(const platform::BarSeries* s)
{
    QStringList labels;
    for (const auto& p : s->points())
        labels << p.label;
    return labels;
}

// Bar values are counts of agents, so the conversion to int loses nothing.
std::vector<int> Values(const platform::BarSeries* s)
{
    std::vector<int> values;
    for (const auto& p : s->points())
        values.push_back(int(p.value));
    return values;
}

// Draws the chart into an image of fixed size, independent of the widget's layout, so that bar
// lengths can be measured in pixels.
QImage Render(platform::BarChart* chart)
{
    QImage image(QSize(400, 400), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    chart->render(painter, image.rect());
    return image;
}

// Width of the pixels of exactly this colour (the front faces of horizontal bars); 0 when none.
int WidthOf(const QImage& image, const QColor& color)
{
    // The starting values lie outside the image, so right stays at -1 when no pixel matches and
    // the result is 0. Both ends are inclusive: matches in columns 10 to 14 give 14 - 10 + 1 = 5.
    // The result is the span from the leftmost to the rightmost match in any row, so of two bars
    // in one colour the longer decides.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}

class ChartStatusTest : public OfficeMapTest
{
protected:
    // One seat per status, in office 1, at 10.0.1.<n>.
    void seatOffice(const std::vector<quint16>& statuses,
                    std::vector<std::pair<quint32, TAgentStatusRec>>& agents)
    {
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            const quint32 ip = Ip(10, 0, 1, int(i));
            store.AddSeat(MakeSeat(1, ip, 40 * int(i), 0));
            agents.emplace_back(ip, MakeRecord(quint16(1000 + i), statuses[i]));
        }
    }
};

} // namespace

// Nine records are added, two of them with status 0, so the total is 9 and the signed-in bar 9 - 2
// = 7. The naming flag may change the label of bar 4 only, never a value or a status.
TEST(StatusBarsTest, CountsEachBarAndNamesStatusSixByTheNaming)
{
    TStatusCount count;
    for (quint16 status : {9, 0, 0, 1, 1, 3, 6, 10, 42})
        count.Add(status);
    // 42 has no bar of its own but is signed in; the two in status 0 count only in the total.
    const std::vector<int> expected = {1, 0, 0, 0, 1, 2, 0, 0, 1, 1, 7, 9};
    for (const bool naming : {true, false}) {
        const std::vector<TStatusBar> bars = StatusBars(count, naming);
        ASSERT_EQ(bars.size(), std::size_t(kStatusBarCount));
        for (int i = 0; i < kStatusBarCount; ++i) {
            const QString label = i == 4 && !naming ? QStringLiteral("工作态") : kLabels[i];
            EXPECT_EQ(bars[std::size_t(i)].Label, label) << i;
            EXPECT_EQ(bars[std::size_t(i)].Value, expected[std::size_t(i)]) << i;
            EXPECT_EQ(bars[std::size_t(i)].Status, StatusOfBar(i)) << i;
        }
    }
    EXPECT_EQ(StatusOfBar(0), 3);
    EXPECT_EQ(StatusOfBar(9), 10);
    // The signed-in bar sums several statuses, so it has no single status to return. Callers must
    // check for the empty result before using the value.
    EXPECT_EQ(StatusOfBar(kSignedInBar), std::nullopt);
}

// The office chart counts the figures of the loaded office, and the centre chart counts the
// delivered records whether or not they have a seat. Statuses 9, 0 and 1 therefore give the centre
// 2 signed in out of 3, while office 1 stays at zero.
TEST_F(ChartStatusTest, OfficeWithoutSeatsShowsTwelveZerosWhileTheCentreCountsEveryRecord)
{
    store.AddSeat(MakeSeat(2, Ip(10, 0, 2, 1), 0, 0));
    map->StatusNaming = true;
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 2, 1), MakeRecord(1, 9)},
             {Ip(10, 0, 2, 2), MakeRecord(2, 0)},
             {Ip(10, 0, 2, 3), MakeRecord(3, 1)}});
    map->RefreshOffice();

    EXPECT_EQ(Labels(map->SeriesOffice()), kLabels);
    EXPECT_EQ(Values(map->SeriesOffice()), std::vector<int>(12, 0));
    EXPECT_EQ(Labels(map->SeriesCenter()), kLabels);
    EXPECT_EQ(Values(map->SeriesCenter()), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 2, 3}));
}

TEST_F(ChartStatusTest, RefreshCountsTheFiguresAndColoursBarsByStatus)
{
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
    // Eight seats, one with status 0, give 7 signed in and a total of 8. The extra record with
    // status 5 has no seat in this office, so it raises only the centre's figures, to 8 and 9.
    seatOffice({3, 3, 3, 3, 1, 1, 9, 0}, agents);
    agents.emplace_back(Ip(10, 0, 9, 9), MakeRecord(2000, 5)); // elsewhere in the centre
    // WidthOf finds a bar by its exact colour, so two statuses must not share one. Each step
    // changes only the third byte: status 0 gets 0x102030 and status 3 gets 0x2E2030.
    for (int i = 0; i < kAgentStatusCount; ++i)
        store.SetStatusColor(i, TColor(0x00102030 + 0x0A0000 * i)); // distinct, none is red
    map->LoadOffice(office(1));
    deliver(agents);
    map->RefreshOffice(); // drawn by the refresh, with no call of the chart from outside

    const platform::BarSeries* office = map->SeriesOffice();
    EXPECT_EQ(Values(office), (std::vector<int>{4, 0, 0, 0, 0, 2, 0, 0, 1, 0, 7, 8}));
    EXPECT_EQ(Values(map->SeriesCenter()), (std::vector<int>{4, 0, 0, 0, 0, 2, 0, 1, 1, 0, 8, 9}));
    // Stops before bar 10 because the last two bars have no status to dereference; they use the
    // colour of the series.
    for (int bar = 0; bar < 10; ++bar)
        EXPECT_EQ(office->pointColor(bar), ToQColor(store.StatusColor(*StatusOfBar(bar)))) << bar;
    EXPECT_EQ(office->pointColor(kSignedInBar), office->color());
    EXPECT_EQ(office->pointColor(kTotalBar), office->color());

    // Drawn: each bar's front face in its colour, as long as its value says.
    map->ChartOfficeStatus()->setView3D(false);
    const QImage image = Render(map->ChartOfficeStatus());
    const int occupied = WidthOf(image, ToQColor(store.StatusColor(3)));
    const int idle = WidthOf(image, ToQColor(store.StatusColor(1)));
    const int studying = WidthOf(image, ToQColor(store.StatusColor(9)));
    // The bar of one agent is the unit for the lengths that follow. Without this lower limit an
    // empty picture would pass them all, since every width would be 0.
    ASSERT_GT(studying, 5);
    EXPECT_NEAR(idle, 2 * studying, 2);
    EXPECT_NEAR(occupied, 4 * studying, 3);
    EXPECT_EQ(WidthOf(image, ToQColor(store.StatusColor(2))), 0);  // a bar of 0
    // The signed-in bar (7) and the total (8) share the series colour. WidthOf measures the widest
    // extent, so the result is that of the total, 8 units.
    EXPECT_NEAR(WidthOf(image, office->color()), 8 * studying, 4); // the total is the longest
}

TEST_F(ChartStatusTest, StatusChangesMoveAgentsBetweenBarsOnTheNextRefresh)
{
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
    seatOffice({9, 0}, agents);
    map->LoadOffice(office(1));
    deliver(agents);
    map->RefreshOffice();
    EXPECT_EQ(Values(map->SeriesOffice())[8], 1);
    EXPECT_EQ(Values(map->SeriesOffice())[kSignedInBar], 1);

    // Status 9 becomes 0 and status 0 becomes 7, so the signed-in count stays at 1 although the
    // agents behind it have swapped. Only the single bars show the move, from bar 8 to bar 6.
    agents[0].second.setStatus(0);
    agents[1].second.setStatus(7);
    deliver(agents);
    map->RefreshOffice();
    EXPECT_EQ(Values(map->SeriesOffice()), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2}));
}

TEST_F(ChartStatusTest, WithoutAStoreTheChartsKeepTheirBars)
{
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
    seatOffice({1}, agents);
    map->LoadOffice(office(1));
    deliver(agents);
    map->RefreshOffice();
    agents[0].second.setStatus(9);
    deliver(agents);
    // The store is removed after new data has been delivered, so a refresh that still counted
    // would move the agent from bar 5 to bar 8.
    SetConfigFile(nullptr);
    map->RefreshOffice();
    EXPECT_EQ(Values(map->SeriesOffice())[5], 1); // still idle: not counted again
    EXPECT_EQ(Values(map->SeriesCenter())[5], 1);
}

TEST_F(ChartStatusTest, DoubleClickBesideTheBarsTogglesTheCentreChart)
{
    map->show();
    map->LoadOffice(office(1)); // no bars at all: every point is beside them
    ASSERT_FALSE(map->ChartCenterStatus()->isHidden());
    map->ChartOfficeStatusDblClick(QPoint(2, 2));
    EXPECT_TRUE(map->ChartCenterStatus()->isHidden());
    map->ChartOfficeStatusDblClick(QPoint(2, 2));
    EXPECT_FALSE(map->ChartCenterStatus()->isHidden());
    EXPECT_NEAR(map->ChartOfficeStatus()->height(), map->pcOffice()->height() / 2.0, 3);
}

TEST_F(ChartStatusTest, OfficeStatusItemTogglesTheLeftPagesAndItsMark)
{
    // Child widgets report visible only while their window is shown, so the isVisible checks below
    // need this call.
    map->show();
    QAction* item = map->PmAutoQE()->findChild<QAction*>(QStringLiteral("pmiOfficeStatus"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(map->pcOffice()->isVisible());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(map->pcOffice()->isVisible());
    EXPECT_TRUE(item->isChecked());
}

namespace {

// A point of the chart over the given bar.
std::optional<QPoint> PointOnBar(const platform::BarChart* chart, int bar)
{
    // Scans every second pixel row by row from the top and returns the first hit. A bar without a
    // hit area, such as one of value 0, gives an empty result, which the caller has to check.
    for (int y = 0; y < chart->height(); y += 2)
        for (int x = 0; x < chart->width(); x += 2)
            if (const auto hit = chart->hitTest(QPoint(x, y)); hit && hit->point == bar)
                return QPoint(x, y);
    return std::nullopt;
}

} // namespace

TEST_F(ChartStatusTest, DoubleClickOnABarListsItsAgentsAndARowSelectsTheFigure)
{
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
    seatOffice({9, 0, 1, 1, 3}, agents);
    map->show();
    map->LoadOffice(office(1));
    deliver(agents);
    map->RefreshOffice();
    platform::BarChart* chart = map->ChartOfficeStatus();
    chart->resize(300, 400);

    // Work numbers follow the seat order: 1000 has status 9, 1001 status 0, 1002 and 1003 status
    // 1, and 1004 status 3. The two summary bars list them by rising status and not by bar
    // position, with status 0 added at the end for the total only.
    struct Case
    {
        int bar;
        QStringList workNos;
    } cases[] = {{5, {"1002", "1003"}},
                 {8, {"1000"}},
                 {kSignedInBar, {"1002", "1003", "1004", "1000"}},
                 {kTotalBar, {"1002", "1003", "1004", "1000", "1001"}}};
    for (const Case& c : cases) {
        const std::optional<QPoint> pos = PointOnBar(chart, c.bar);
        ASSERT_TRUE(pos) << c.bar;
        QStringList listed;
        // The double click opens a modal list and does not return until it is closed. The timer is
        // therefore set beforehand and fires inside the list's own event loop, where it reads the
        // rows, picks one and closes the list. The captured locals are still alive then because
        // the outer call is waiting.
        QTimer::singleShot(0, [&] {
            auto* list = qobject_cast<TfrmShowAgent*>(QApplication::activeModalWidget());
            if (!list)
                return;
            for (int i = 0; i < list->lvAgent->topLevelItemCount(); ++i)
                listed << list->lvAgent->topLevelItem(i)->text(0);
            // The handler is called directly, without a mouse event, so the row it is to act on
            // must be made current first.
            list->lvAgent->setCurrentItem(list->lvAgent->topLevelItem(0));
            list->lvAgentDblClick();
            list->close();
        });
        map->ChartOfficeStatusDblClick(*pos);
        EXPECT_EQ(listed, c.workNos) << c.bar;
        ASSERT_NE(map->SelectedAgent(), nullptr);
        EXPECT_EQ(QString::number(map->SelectedAgent()->Status().workNo()), c.workNos.first()) << c.bar;
        EXPECT_TRUE(map->SelectedAgent()->Selected());
    }
    EXPECT_FALSE(map->ChartCenterStatus()->isHidden()); // a bar is no place for the layout toggle
}
