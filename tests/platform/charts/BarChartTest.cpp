#include "platform/charts/BarChart.h"
#include "platform/charts/BarChartLayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using platform::BarChart;
using platform::BarHit;
using platform::BarSeries;
using platform::LegendAlign;
using platform::MultiBar;

namespace {

// Pixels are matched exactly, so these must differ from each other and from the background, axes
// and marks. Two bars of one colour would merge into one box.
const QColor kRed(220, 0, 0);
const QColor kGreen(0, 170, 0);
const QColor kBlue(0, 0, 230);
const QColor kOrange(250, 140, 0);
const QColor kSeriesPurple(130, 40, 170);
// Has to equal the colour the chart fills its marks with; the mark tests search for exactly this
// value.
const QColor kMarkFill(255, 255, 225);

QImage renderChart(const BarChart& chart)
{
    // The image has the chart's size and is drawn from its origin, so a pixel position is also a
    // widget position and can go straight to hitTest or a mouse event.
    QImage image(chart.size(), QImage::Format_RGB32);
    // Magenta is not a colour the tests look for, so an area the chart leaves unpainted cannot
    // pass for its background.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    chart.render(painter, image.rect());
    return image;
}

// Bounding box of every pixel of exactly this colour; bars are drawn without antialiasing.
QRect colourBox(const QImage& image, const QColor& colour, const QRect& within = {})
{
    // Without a limit the whole image is searched. A given area is cut to the image, as pixel()
    // must not be asked for a point outside.
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    const QRgb wanted = colour.rgb();
    // Stays null if no pixel matches, so isEmpty() means "not drawn". The edges are inclusive:
    // matches at x 3 and x 6 give left 3, right 6 and width 4, hence the "+ 1" where tests expect
    // two boxes to touch.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == wanted)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// For things without a solid shape, such as text or partly covered boxes, where the amount of a
// colour says more than its bounds.
int countColour(const QImage& image, const QColor& colour, const QRect& within = {})
{
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
    }
    return count;
}

// Pixels much darker than the white background: text and frames.
int countDark(const QImage& image, const QRect& within)
{
    // The bar colours count as dark too: qGray gives 75 for kRed, 85 for kGreen and 35 for kBlue.
    // An area passed here must therefore leave the bars out.
    const QRect area = within & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return count;
}

class BarChartTest : public ::testing::Test
{
protected:
    BarChartTest()
    {
        chart.resize(400, 300);
        chart.setView3D(false);
        chart.setLegendVisible(false);
        chart.setBackgroundColor(Qt::white);
        chart.setAxisColor(Qt::black);
    }

    // One series, points of 10, 20 and 40 in red, green and blue, drawn without marks.
    BarSeries* addThreeBars()
    {
        BarSeries* series = chart.addSeries(QStringLiteral("counts"), kSeriesPurple);
        // Tests measure whole bars, and a mark's box could cover part of one. MarksTest switches
        // the marks back on after this call.
        series->setMarksVisible(false);
        series->add(10, QStringLiteral("a"), kRed);
        series->add(20, QStringLiteral("b"), kGreen);
        series->add(40, QStringLiteral("c"), kBlue);
        return series;
    }

    BarChart chart;
};

TEST_F(BarChartTest, BarsShowTheirColoursAndHeightsInProportion)
{
    BarSeries* series = addThreeBars();
    series->add(30); // no own colour: drawn in the series colour
    const QImage image = renderChart(chart);
    const QRect red = colourBox(image, kRed);
    const QRect green = colourBox(image, kGreen);
    const QRect blue = colourBox(image, kBlue);
    const QRect purple = colourBox(image, kSeriesPurple);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(purple.isEmpty());
    EXPECT_LT(red.right(), green.left());
    EXPECT_LT(green.right(), blue.left());
    EXPECT_LT(blue.right(), purple.left());
    // Equal bottoms and widths leave the height as the only thing that carries the value.
    for (const QRect& bar : {green, blue, purple}) {
        EXPECT_EQ(bar.bottom(), red.bottom());
        EXPECT_EQ(bar.width(), red.width());
    }
    // The tolerance grows with the factor, as the rounding of the red bar is multiplied too: half
    // a pixel on red and half on blue can add up to 4 * 0.5 + 0.5 = 2.5 pixels.
    EXPECT_NEAR(green.height(), 2 * red.height(), 2);
    EXPECT_NEAR(blue.height(), 4 * red.height(), 3);
    EXPECT_NEAR(purple.height(), 3 * red.height(), 3);
    // The pixels are the bars' own: the centre of each box is its colour.
    EXPECT_EQ(image.pixel(blue.center()), kBlue.rgb());
}

TEST_F(BarChartTest, ClearRemovesTheBars)
{
    BarSeries* series = addThreeBars();
    series->clear();
    // Only the points go; the series itself stays valid and can still be asked for its count.
    EXPECT_EQ(series->count(), 0);
    EXPECT_EQ(countColour(renderChart(chart), kBlue), 0);
}

// Two series of two points; every point has its own colour so each bar can be found on its own.
struct MultiBarCase
{
    const char* name;
    MultiBar mode;
    // The letter is the series and the digit the category. A bar that is wholly covered arrives as
    // an empty box.
    std::function<void(const QRect& a0, const QRect& b0, const QRect& a1, const QRect& b1)> check;
};

// GoogleTest finds this by the argument's type and prints the name in its messages; otherwise it
// would dump the bytes of the struct.
void PrintTo(const MultiBarCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiBarTest : public BarChartTest, public ::testing::WithParamInterface<MultiBarCase>
{
};

TEST_P(MultiBarTest, PlacesTheSeriesOfOneCategory)
{
    chart.setMultiBar(GetParam().mode);
    // Both series share a colour that no point uses, so a box can only come from a point's own
    // colour.
    BarSeries* a = chart.addSeries(QStringLiteral("a"), kSeriesPurple);
    BarSeries* b = chart.addSeries(QStringLiteral("b"), kSeriesPurple);
    a->setMarksVisible(false);
    b->setMarksVisible(false);
    a->add(10, {}, kRed);
    a->add(30, {}, kOrange);
    b->add(20, {}, kBlue);
    b->add(10, {}, kGreen);
    const QImage image = renderChart(chart);
    // Must keep the order a0, b0, a1, b1 that the checks expect: red 10, blue 20, orange 30, green
    // 10.
    GetParam().check(colourBox(image, kRed), colourBox(image, kBlue), colourBox(image, kOrange),
                     colourBox(image, kGreen));
}

const MultiBarCase kMultiBarCases[] = {
    {"None", MultiBar::None,
     [](const QRect& a0, const QRect& b0, const QRect& a1, const QRect& b1) {
         // Overlapping: the later series covers the earlier one; the taller bar shows above it.
         EXPECT_TRUE(a0.isEmpty());
         EXPECT_EQ(a1.left(), b1.left());
         EXPECT_EQ(a1.width(), b1.width());
         // Of a1 (30) only the part above b1 (10) is visible, so its box ends one row above the
         // top of b1. In the other category b0 (20) hides a0 (10) completely.
         EXPECT_EQ(a1.bottom() + 1, b1.top());
         EXPECT_NEAR(b0.height(), 2 * b1.height(), 2);
     }},
    {"Side", MultiBar::Side,
     [](const QRect& a0, const QRect& b0, const QRect& a1, const QRect& b1) {
         EXPECT_LT(a0.right(), b0.left());
         // A difference of 1 means the bars touch; 2 allows a single free column between them.
         EXPECT_LE(b0.left() - a0.right(), 2);
         EXPECT_EQ(a0.bottom(), b0.bottom());
         EXPECT_NEAR(b0.height(), 2 * a0.height(), 2);
         // Both bars of the first category come before either bar of the second.
         EXPECT_LT(b0.right(), a1.left());
         EXPECT_LT(a1.right(), b1.left());
     }},
    {"Stacked", MultiBar::Stacked,
     [](const QRect& a0, const QRect& b0, const QRect& a1, const QRect& b1) {
         EXPECT_EQ(a0.left(), b0.left());
         EXPECT_EQ(a0.width(), b0.width());
         // The later series stands on the earlier one without a gap. Row numbers grow downwards,
         // so b0 ends one row before a0 begins.
         EXPECT_EQ(b0.bottom() + 1, a0.top());
         EXPECT_NEAR(b0.height(), 2 * a0.height(), 2);
         EXPECT_EQ(b1.bottom() + 1, a1.top());
         // The tallest stack (30 + 10) reaches higher than the other (10 + 20).
         EXPECT_LT(b1.top(), b0.top());
     }},
};

// The name becomes the last part of the test's name, so it has to be unique in the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Modes, MultiBarTest, ::testing::ValuesIn(kMultiBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarChartTest, SideBySideBarsAreNarrowerThanStacked)
{
    BarSeries* a = chart.addSeries(QStringLiteral("a"), kRed);
    BarSeries* b = chart.addSeries(QStringLiteral("b"), kBlue);
    a->add(10);
    b->add(10);
    chart.setMultiBar(MultiBar::Side);
    const int side = colourBox(renderChart(chart), kRed).width();
    chart.setMultiBar(MultiBar::Stacked);
    const int stacked = colourBox(renderChart(chart), kRed).width();
    // Two bars side by side share the room that one stacked bar has to itself. The doubled width
    // also doubles its rounding error, hence the tolerance.
    EXPECT_NEAR(2 * side, stacked, 2);
}

struct DepthCase
{
    const char* name;
    bool view3D;
    MultiBar mode;
};

void PrintTo(const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

class DepthTest : public BarChartTest, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(DepthTest, DrawsDarkerTopAndSideFacesOnlyIn3D)
{
    chart.setView3D(GetParam().view3D);
    // Set for the flat case as well, which shows that a depth alone draws no extra faces.
    chart.setDepthPercent(10);
    chart.setMultiBar(GetParam().mode);
    addThreeBars();
    const QImage image = renderChart(chart);
    // Blue is the last and tallest bar, so no neighbour can hide its side or top face.
    const QRect front = colourBox(image, kBlue);
    // The factors have to match those the chart shades with. darker(150) divides the brightness by
    // 1.5, which takes 230 to about 153; darker(120) gives about 192.
    const QRect side = colourBox(image, kBlue.darker(150));
    const QRect top = colourBox(image, kBlue.darker(120));
    ASSERT_FALSE(front.isEmpty());
    if (!GetParam().view3D) {
        EXPECT_TRUE(side.isEmpty());
        EXPECT_TRUE(top.isEmpty());
        return;
    }
    ASSERT_FALSE(side.isEmpty());
    ASSERT_FALSE(top.isEmpty());
    // The side face begins in the column right after the front, and both extra faces rise above
    // the front because the depth runs up and to the right.
    EXPECT_EQ(side.left(), front.right() + 1);
    EXPECT_LT(side.top(), front.top());
    EXPECT_LT(top.top(), front.top());
    EXPECT_GT(top.right(), front.right());
    // Guards against a depth that shrinks to a mere line.
    EXPECT_GE(side.width(), 4);
}

const DepthCase kDepthCases[] = {
    {"Flat", false, MultiBar::Side},
    {"Side3D", true, MultiBar::Side},
    {"None3D", true, MultiBar::None},
    {"Stacked3D", true, MultiBar::Stacked},
};

INSTANTIATE_TEST_SUITE_P(Views, DepthTest, ::testing::ValuesIn(kDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarChartTest, OverlappingSeriesIn3DLieOneBehindTheOther)
{
    chart.setView3D(true);
    chart.setMultiBar(MultiBar::None);
    // In 3D the first series stands in front, whereas in the flat view the later series covers the
    // earlier one.
    BarSeries* front = chart.addSeries(QStringLiteral("front"), kRed);
    BarSeries* back = chart.addSeries(QStringLiteral("back"), kBlue);
    front->setMarksVisible(false);
    back->setMarksVisible(false);
    front->add(10);
    // Twice the front value, so that the bar behind shows well above the front one.
    back->add(20);
    const QImage image = renderChart(chart);
    const QRect red = colourBox(image, kRed);
    const QRect blue = colourBox(image, kBlue);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    // The series behind is shifted up and right and shows above the front one.
    EXPECT_GT(blue.right(), red.right());
    EXPECT_LT(blue.top(), red.top());
    // The bar in front has to win even where the one behind lies under the same point. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(chart.hitTest(red.center()), (BarHit{0, 0}));
}

class MarksTest : public BarChartTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MarksTest, ShowsTheValueAboveTheBarOnlyWhenMarksAreOn)
{
    BarSeries* series = addThreeBars();
    series->setMarksVisible(GetParam());
    const QImage image = renderChart(chart);
    const QRect bar = colourBox(image, kRed);
    ASSERT_FALSE(bar.isEmpty());
    // Reaches four pixels past the bar on each side and ends two rows above its top: for a top at
    // 200 it covers rows 176 to 198. The bar must stay out, as countDark would count its red.
    const QRect above(bar.left() - 4, bar.top() - 24, bar.width() + 8, 23);
    if (GetParam()) {
        EXPECT_GT(countColour(image, kMarkFill, above), 10);
        EXPECT_GT(countDark(image, above), 5);
    } else {
        // Searched in the whole image, so a mark on any of the three bars would be noticed.
        EXPECT_EQ(countColour(image, kMarkFill), 0);
        EXPECT_EQ(countDark(image, above), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OnOff, MarksTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("On") : std::string("Off");
});

TEST_F(BarChartTest, HorizontalBarsGrowRightFromTheLeftAxisWithTheFirstAtTheBottom)
{
    chart.setHorizontal(true);
    addThreeBars();
    const QImage image = renderChart(chart);
    const QRect red = colourBox(image, kRed);
    const QRect green = colourBox(image, kGreen);
    const QRect blue = colourBox(image, kBlue);
    ASSERT_FALSE(red.isEmpty());
    // Lying down, the bars share their left edge and the width carries the value.
    EXPECT_EQ(red.left(), green.left());
    EXPECT_EQ(red.left(), blue.left());
    EXPECT_EQ(red.height(), blue.height());
    EXPECT_NEAR(green.width(), 2 * red.width(), 2);
    EXPECT_NEAR(blue.width(), 4 * red.width(), 3);
    // Larger row numbers are lower in the picture, so red, the first point, lies below green, and
    // green below blue.
    EXPECT_GT(red.top(), green.bottom());
    EXPECT_GT(green.top(), blue.bottom());
}

TEST_F(BarChartTest, HitTestFindsTheBarUnderThePointAndNothingElsewhere)
{
    addThreeBars();
    const QImage image = renderChart(chart);
    // In the order of the points, so that i is also the point index expected in the hit.
    const QRect colours[] = {colourBox(image, kRed), colourBox(image, kGreen), colourBox(image, kBlue)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chart.hitTest(colours[i].center()), (BarHit{0, i})) << i;
        // The corner pixel belongs to the bar: what is painted can be hit up to its edge.
        EXPECT_EQ(chart.hitTest(colours[i].topLeft()), (BarHit{0, i})) << i;
    }
    // Above the shortest bar, between two bars, and outside the plot.
    EXPECT_FALSE(chart.hitTest(QPoint(colours[0].center().x(), colours[0].top() - 5)).has_value());
    EXPECT_FALSE(
        chart.hitTest(QPoint((colours[0].right() + colours[1].left()) / 2, colours[0].bottom())).has_value());
    EXPECT_FALSE(chart.hitTest(QPoint(1, 1)).has_value());
}

TEST_F(BarChartTest, HitTestPicksTheSeriesDrawnOnTop)
{
    chart.setMultiBar(MultiBar::None);
    BarSeries* under = chart.addSeries(QStringLiteral("under"), kRed);
    BarSeries* over = chart.addSeries(QStringLiteral("over"), kBlue);
    // The lower bar is the taller one, so part of it stays visible. The red box covers only the
    // values from 10 to 20, and its centre lies clear of the blue bar.
    under->add(20);
    over->add(10);
    const QImage image = renderChart(chart);
    EXPECT_EQ(chart.hitTest(colourBox(image, kBlue).center()), (BarHit{1, 0}));
    EXPECT_EQ(chart.hitTest(colourBox(image, kRed).center()), (BarHit{0, 0}));
}

TEST_F(BarChartTest, InactiveSeriesIsNeitherDrawnNorHit)
{
    BarSeries* series = addThreeBars();
    // Taken while the bar is still drawn, as an inactive series leaves no pixels to find it by.
    const QPoint blueCentre = colourBox(renderChart(chart), kBlue).center();
    series->setActive(false);
    EXPECT_EQ(countColour(renderChart(chart), kBlue), 0);
    EXPECT_FALSE(chart.hitTest(blueCentre).has_value());
}

// With two series the legend lists them; the series colour appears only in its swatch, as every bar
// has its own colour.
struct LegendCase
{
    const char* name;
    bool visible;
    LegendAlign align;
    // Empty in the hidden case. Calling it there would throw, so the test returns before it gets
    // that far.
    std::function<bool(const QRect& swatch, const QRect& bars)> placed;
};

void PrintTo(const LegendCase& c, std::ostream* os)
{
    *os << c.name;
}

class LegendTest : public BarChartTest, public ::testing::WithParamInterface<LegendCase>
{
};

TEST_P(LegendTest, ShowsTheSeriesSwatchOnItsSideOrNothing)
{
    chart.setLegendVisible(GetParam().visible);
    chart.setLegendAlignment(GetParam().align);
    addThreeBars();
    // Has no points and so adds no bar, but as a second series it makes the legend list series;
    // with a single one it would list the points.
    chart.addSeries(QStringLiteral("empty"), kOrange);
    const QImage image = renderChart(chart);
    const QRect swatch = colourBox(image, kSeriesPurple);
    // Red and blue are the outer bars and blue is the tallest, so their union also encloses the
    // green one.
    const QRect bars = colourBox(image, kRed) | colourBox(image, kBlue);
    if (!GetParam().visible) {
        EXPECT_TRUE(swatch.isEmpty());
        return;
    }
    ASSERT_FALSE(swatch.isEmpty());
    EXPECT_TRUE(GetParam().placed(swatch, bars))
        << "swatch " << swatch.x() << "," << swatch.y() << " bars " << bars.x() << "," << bars.y() << " "
        << bars.width() << "x" << bars.height();
}

// The comparisons are strict: the swatch has to lie wholly outside the box of the bars on its
// side.
const LegendCase kLegendCases[] = {
    {"Hidden", false, LegendAlign::Right, nullptr},
    {"Left", true, LegendAlign::Left, [](const QRect& s, const QRect& b) { return s.right() < b.left(); }},
    {"Right", true, LegendAlign::Right, [](const QRect& s, const QRect& b) { return s.left() > b.right(); }},
    {"Top", true, LegendAlign::Top, [](const QRect& s, const QRect& b) { return s.bottom() < b.top(); }},
    {"Bottom", true, LegendAlign::Bottom,
     [](const QRect& s, const QRect& b) { return s.top() > b.bottom(); }},
};

INSTANTIATE_TEST_SUITE_P(Places, LegendTest, ::testing::ValuesIn(kLegendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarChartTest, LegendOfASingleSeriesListsItsPoints)
{
    chart.setLegendVisible(true);
    chart.setLegendAlignment(LegendAlign::Right);
    addThreeBars();
    const QImage image = renderChart(chart);
    // The bars stand on the axis, below the vertically centred legend: the last blue on that row ends them.
    const QRect baseline(0, colourBox(image, kRed).bottom(), image.width(), 1);
    // Searching the whole image would also find the blue swatch in the legend. If nothing is blue
    // on this row, right() is -1 and the next check stops the test.
    const int barsEnd = colourBox(image, kBlue, baseline).right();
    ASSERT_GT(barsEnd, 0);
    // Starts in the column after the last bar: with barsEnd at 299 in a 400 pixel image it is 100
    // wide and covers columns 300 to 399.
    const QRect rightOfBars(barsEnd + 1, 0, image.width() - barsEnd - 1, image.height());
    // Each point has its own colour and the legend shows those, so the series colour has no place
    // left.
    EXPECT_EQ(countColour(image, kSeriesPurple), 0);
    for (const QColor& colour : {kRed, kGreen, kBlue})
        EXPECT_GT(countColour(image, colour, rightOfBars), 20);
}

TEST_F(BarChartTest, FixedBottomAxisGivesEveryHourItsSlot)
{
    BarSeries* series = chart.addSeries(QStringLiteral("hours"), kSeriesPurple);
    series->setMarksVisible(false);
    // Only x 0 and 3 get a point; the positions between them still take up their slots.
    series->addXY(0, 5, {}, kRed);
    series->addXY(3, 5, {}, kBlue);
    const QImage automatic = renderChart(chart);
    chart.setBottomAxisFixed(0, 23, 1);
    const QImage fixed = renderChart(chart);

    const QRect autoRed = colourBox(automatic, kRed);
    const QRect fixedRed = colourBox(fixed, kRed);
    const QRect fixedBlue = colourBox(fixed, kBlue);
    ASSERT_FALSE(fixedRed.isEmpty());
    ASSERT_FALSE(fixedBlue.isEmpty());
    // Automatic: four slots (x 0 .. 3); fixed: 24 slots, so the bars are six times narrower.
    EXPECT_NEAR(static_cast<double>(autoRed.width()) / fixedRed.width(), 6.0, 0.6);
    // Three slots apart, a bar filling 70 % of its slot.
    const double apart = fixedBlue.center().x() - fixedRed.center().x();
    // 3 / 0.7 is about 4.29. With slots of 15 pixels the centres are 45 apart, which gives 4.5 or
    // 4.09 for a bar of 10 or 11.
    EXPECT_NEAR(apart / fixedRed.width(), 3 / 0.7, 0.4);
    // The first slot starts at the left of the plot, half a slot's gap before the bar.
    EXPECT_LT(fixedRed.left(), autoRed.left());
}

TEST_F(BarChartTest, FixedBottomAxisOfHorizontalBarsScalesTheValues)
{
    chart.setHorizontal(true);
    addThreeBars();
    // With horizontal bars the bottom axis carries the values, not the categories. On a scale to
    // 40 the blue bar spans all of it, on one to 80 half.
    chart.setBottomAxisFixed(0, 40, 10);
    const int full = colourBox(renderChart(chart), kBlue).width();
    chart.setBottomAxisFixed(0, 80, 10);
    const int half = colourBox(renderChart(chart), kBlue).width();
    EXPECT_NEAR(2 * half, full, 2);
    chart.setBottomAxisAutomatic();
    EXPECT_FALSE(chart.bottomAxisFixed());
}

TEST_F(BarChartTest, BarWidthPercentSetsTheBarThickness)
{
    BarSeries* series = addThreeBars();
    // At 100 % a bar fills its slot and touches its neighbours; its own colour still sets it
    // apart.
    series->setBarWidthPercent(100);
    const int wide = colourBox(renderChart(chart), kRed).width();
    series->setBarWidthPercent(50);
    const int narrow = colourBox(renderChart(chart), kRed).width();
    EXPECT_NEAR(2 * narrow, wide, 2);
}

TEST_F(BarChartTest, BackgroundAndTitleColours)
{
    const QColor back(0x37, 0x5C, 0xA2);
    // Replaces the fixture's white, so that any white in the title band can only come from the
    // title.
    chart.setBackgroundColor(back);
    addThreeBars();
    const QRect titleBand(0, 0, chart.width(), 24);
    chart.setTitle(QStringLiteral("中心呼叫量统计图"));
    chart.setTitleColor(Qt::white);
    const QImage withTitle = renderChart(chart);
    // The corner lies outside the plot, where nothing but the background is painted.
    EXPECT_EQ(withTitle.pixel(1, 1), back.rgb());
    EXPECT_GT(countColour(withTitle, Qt::white, titleBand), 10);
    chart.setTitle(QString());
    EXPECT_EQ(countColour(renderChart(chart), Qt::white, titleBand), 0);
}

TEST_F(BarChartTest, UsesTheChineseFontWhenInstalled)
{
    // A machine without the font skips the test rather than failing it.
    if (!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        GTEST_SKIP() << "WenQuanYi Micro Hei is not installed";
    // QFontInfo tells which font is really used; the QFont alone would only repeat the family
    // asked for.
    EXPECT_EQ(QFontInfo(chart.font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
}

TEST_F(BarChartTest, DoubleClickReportsThePositionForTheHitTest)
{
    addThreeBars();
    const QPoint blue = colourBox(renderChart(chart), kBlue).center();
    // Has to be listening before the click, as it records only signals sent after it is made.
    QSignalSpy spy(&chart, &BarChart::doubleClicked);
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, blue);
    // Stops here if no signal came, since the next line reads the first one's argument.
    ASSERT_EQ(spy.count(), 1);
    const QPoint reported = spy.at(0).at(0).toPoint();
    EXPECT_EQ(reported, blue);
    EXPECT_EQ(chart.hitTest(reported), (BarHit{0, 2}));
}

TEST_F(BarChartTest, SeriesAreFoundByIndexAndName)
{
    BarSeries* first = chart.addSeries(QStringLiteral("签入座席数"), Qt::blue);
    BarSeries* second = chart.addSeries(QStringLiteral("空闲座席数"), Qt::green);
    // findChild goes by the object name, not by the title given to addSeries, and it searches the
    // chart's children, so a series has to be a child of its chart.
    second->setObjectName(QStringLiteral("Series4"));
    EXPECT_EQ(chart.seriesCount(), 2);
    EXPECT_EQ(chart.series(0), first);
    EXPECT_EQ(chart.indexOfSeries(second), 1);
    EXPECT_EQ(chart.findChild<BarSeries*>(QStringLiteral("Series4")), second);
}

} // namespace

namespace {

// The hotline chart of the demo: two lines' calls and lost calls by hour, side by side in 3D.
void fillHotlines(BarChart& chart)
{
    // One row per series and one column per hour. Each row needs 24 values, as the loop below
    // indexes them unchecked. The marks are left at their default, and the test relies on their
    // being shown.
    const std::vector<std::vector<int>> values = {
        {351,  279,  192,  206,  245,  459,  944,  1816, 2647, 2913, 2798, 2511,
         2344, 2690, 2774, 2830, 2427, 2185, 1904, 1644, 40,   0,    0,    0},
        {25,  23,  16,  20,  22,  38,  71,  126, 170, 171, 225, 152,
         169, 212, 196, 133, 111, 138, 150, 94,  0,   0,   0,   0},
        {370,  247,  229,  185,  241,  478,  985,  1775, 2614, 2935, 2850, 2448,
         2346, 2647, 2794, 2801, 2524, 2176, 1984, 1623, 47,   0,    0,    0},
        {21,  21,  16,  10,  13,  27,  42, 143, 164, 188, 240, 134,
         131, 187, 135, 211, 235, 171, 96, 141, 0,   0,   0,   0},
    };
    chart.setTitle(QStringLiteral("中心呼叫量统计图"));
    chart.setBottomAxisFixed(0, 23, 1);
    chart.setDepthPercent(10);
    chart.setLegendVisible(false);
    for (size_t s = 0; s < values.size(); ++s) {
        // The hues are 0, 80, 160 and 240. A sixth series would reach 400, beyond the 359 that
        // fromHsv accepts.
        BarSeries* series = chart.addSeries(QString::number(s), QColor::fromHsv(int(s) * 80, 200, 200));
        for (int hour = 0; hour < 24; ++hour)
            series->addXY(hour, values[s][size_t(hour)], QString::number(hour));
    }
}

} // namespace

// Neighbouring bars of like values ("29" under "2935"): their marks never overlap, never leave the
// chart and never leave their bar's hour, so each is read as its own bar's. At the size of the
// full-width chart every non-zero bar has its mark; in the narrow panel an hour is narrower than
// any mark, so none is drawn rather than a pile. Zeros get no mark beside other series' bars.
TEST(BarChartMarks, MarksOfACrowdedChartNeitherOverlapNorLeaveTheirCategory)
{
    const struct
    {
        QSize size;
        size_t marks;
        bool exact; // else at least
    } cases[] = {{QSize(1276, 327), 82u, true}, {QSize(700, 327), 24u, false}, {QSize(296, 327), 0u, true}};
    for (const auto& c : cases) {
        BarChart chart;
        chart.resize(c.size);
        fillHotlines(chart);
        const std::vector<QRect> marks = chart.markRects();
        if (c.exact)
            EXPECT_EQ(marks.size(), c.marks) << c.size.width();
        else
            EXPECT_GE(marks.size(), c.marks) << c.size.width();
        // The plot spans the 24 hours; each mark stays within one twenty-fourth of it.
        const QImage image = renderChart(chart);
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_TRUE(chart.rect().contains(marks[i])) << c.size.width() << " mark " << i;
            EXPECT_LE(marks[i].width(), c.size.width() / 24) << c.size.width() << " mark " << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(marks[i].intersects(marks[j])) << c.size.width() << " marks " << j << ", " << i;
            // What is listed is what is drawn: each box framed and filled.
            EXPECT_EQ(image.pixelColor(marks[i].topLeft()), QColor(Qt::black));
            EXPECT_EQ(image.pixelColor(marks[i].left() + 1, marks[i].bottom() - 1), kMarkFill);
        }
    }
}

// Category labels that do not fit side by side stand upright when they are short (city names),
// and are thinned evenly when they are long (time labels); a label is never drawn over another.
TEST(BarChartLabels, CrowdedLabelsStandUprightOrAreThinned)
{
    const struct
    {
        const char* label;
        int count;
        int height;
        bool rotated;
        int stride;
    } cases[] = {
        {"广州", 4, 145, false, 1},      // room for all
        {"广州", 16, 145, true, 1},      // short names stand upright
        {"22:45:12", 24, 115, false, 5}, // long labels: every fifth at most
    };
    for (const auto& c : cases) {
        BarChart chart;
        chart.resize(296, c.height);
        chart.setView3D(false);
        chart.setLegendVisible(false);
        BarSeries* series = chart.addSeries(QStringLiteral("s"), Qt::blue);
        for (int i = 0; i < c.count; ++i)
            series->add(i, QString::fromUtf8(c.label));
        const platform::BarChartLayout layout(chart, chart.rect(), chart.font(), chart.font());
        EXPECT_EQ(layout.labelsRotated, c.rotated) << c.count;
        EXPECT_LE(layout.labelStride, c.stride) << c.count;
        // Neighbouring drawn labels do not overlap along the axis.
        const int extent = c.rotated ? layout.metrics.height()
                                     : layout.metrics.horizontalAdvance(QString::fromUtf8(c.label));
        EXPECT_GE(layout.slotLength() * layout.labelStride, extent) << c.count;
        EXPECT_GT(layout.plot.height(), c.height / 3) << c.count;
    }
}

// A history of 24 samples, mostly zero, marks only its non-zero bars; twelve status counts, the
// zeros among them, are all marked.
TEST(BarChartMarks, ZerosAreMarkedOnlyOnShortSingleSeriesCharts)
{
    const struct
    {
        int bars;
        size_t marks;
    } cases[] = {{24, 2u}, {12, 12u}};
    for (const auto& c : cases) {
        BarChart chart;
        chart.resize(900, 200);
        chart.setLegendVisible(false);
        BarSeries* series = chart.addSeries(QStringLiteral("s"), Qt::green);
        for (int i = 0; i < c.bars; ++i)
            series->add(i >= c.bars - 2 ? 40 + i : 0, QString());
        EXPECT_EQ(chart.markRects().size(), c.marks) << c.bars;
    }
}
