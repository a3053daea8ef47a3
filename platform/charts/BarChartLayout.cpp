#include "platform/charts/BarChartLayout.h"

#include "platform/charts/BarChart.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kMargin = 4;
constexpr int kSwatch = 12;
constexpr int kLegendPad = 4;
constexpr int kLegendGap = 8;
constexpr int kTickLength = 4;
constexpr int kMaxSlots = 100000;
constexpr int kMaxTicks = 1000;
constexpr double kTiny = 1e-9;
constexpr int kMarkShifts = 4; // places tried on each side of a mark's own
constexpr int kZeroMarkSlots = 12; // a single series' zeros are marked up to this many categories

// The pixels taken by the marks placed so far, one bit each, row by row: a crowded chart tries many
// places per mark, and each try costs a word per row.
class MarkMask final
{
public:
    // Rounds the row length up to whole words: bounds 800 pixels wide need (800 + 63) / 64 = 13
    // words per row.
    explicit MarkMask(const QRect& bounds)
        : m_origin(bounds.topLeft()), m_words((bounds.width() + 63) / 64),
          m_bits(static_cast<size_t>(m_words) * static_cast<size_t>(std::max(0, bounds.height())), 0)
    {
    }
    // box must lie within the bounds.
    bool hits(const QRect& box) const
    {
        bool hit = false;
        forEachWord(m_bits, box, [&hit](quint64 word, quint64 mask) { hit = hit || (word & mask) != 0; });
        return hit;
    }
    void add(const QRect& box)
    {
        forEachWord(m_bits, box, [](quint64& word, quint64 mask) { word |= mask; });
    }

private:
    // f(word, mask) for every word of every row that box covers, mask holding the covered bits.
    template <typename Bits, typename F>
    void forEachWord(Bits& bits, const QRect& box, F&& f) const
    {
        // Bits count from the left edge of the bounds, so a chart that does not start at (0, 0)
        // works too.
        const int x0 = box.left() - m_origin.x();
        const int x1 = box.right() - m_origin.x();
        for (int y = box.top() - m_origin.y(); y <= box.bottom() - m_origin.y(); ++y) {
            auto* row = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_words);
            for (int w = x0 / 64; w <= x1 / 64; ++w) {
                // lo and hi are the covered bits within word w, both inclusive. A box from x 60 to
                // 70 gives bits 60 to 63 of word 0 and bits 0 to 6 of word 1.
                const int lo = std::max(x0, w * 64) - w * 64;
                const int hi = std::min(x1, w * 64 + 63) - w * 64;
                // A fully covered word is a case of its own, because shifting a 64-bit value by 64
                // is undefined in C++.
                const quint64 ones = hi - lo == 63 ? ~quint64(0) : (quint64(1) << (hi - lo + 1)) - 1;
                f(row[w], ones << lo);
            }
        }
    }

    QPoint m_origin;
    int m_words;
    std::vector<quint64> m_bits;
};

// A step of 1, 2 or 5 times a power of ten that cuts range into about the wanted number of ticks.
double niceStep(double range, int ticks)
{
    // An empty range would send zero into the logarithm, so it gets a plain step of 1.
    if (range <= 0 || ticks < 1)
        return 1;
    const double raw = range / ticks;
    // For a range of 70 and 4 ticks, raw is 17.5, magnitude 10 and norm 1.75, which rounds up to 2
    // and gives a step of 20.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double nice = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
    return nice * magnitude;
}

int clampSlots(double count)
{
    // Clamping happens while the count is still a double, so a huge one cannot overflow the int.
    // The result is at least 1, which slotLength() relies on when it divides.
    return static_cast<int>(std::clamp<double>(std::floor(count + 0.5), 1, kMaxSlots));
}

} // namespace

BarChartLayout::BarChartLayout(const BarChart& chart, const QRect& bounds_, const QFont& font,
                               const QFont& titleFont)
    : bounds(bounds_), metrics(font), titleMetrics(titleFont), m_horizontal(chart.isHorizontal())
{
    // m_active holds indices into the chart's series, not positions among the active ones, so a
    // bar's series number can go straight back to chart.series().
    for (int i = 0; i < chart.seriesCount(); ++i) {
        if (chart.series(i)->isActive())
            m_active.push_back(i);
    }
    // placeTitle and placeLegend shrink this rectangle through the reference; placePlot gets the
    // remainder.
    QRect area = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    placeTitle(chart, area);
    placeLegend(chart, area);
    chooseCategories(chart);
    fillSlotLabels(chart);
    placePlot(chart, area);
    placeBars(chart);
    placeMarks(chart);
}

QString BarChartLayout::formatValue(double value)
{
    // The tolerance grows with the value, so tick sums such as 2.9999999999 print as 3. Other
    // numbers get six significant digits: 0.30000000000000004 becomes 0.3.
    const double rounded = std::round(value);
    if (std::abs(value - rounded) < kTiny * std::max(1.0, std::abs(value)))
        return QString::number(static_cast<qint64>(rounded));
    return QString::number(value, 'g', 6);
}

double BarChartLayout::slotLength() const
{
    // The length stays fractional, so 100 pixels over 3 slots give 33.33 each and the rounding
    // error does not add up along the axis.
    const int length = m_horizontal ? plot.height() : plot.width();
    return static_cast<double>(length) / slotCount;
}

double BarChartLayout::slotCentre(double slot) const
{
    // With 4 slots on 400 pixels, slot 1 is centred 150 pixels from the start of the axis.
    // Horizontal charts count upwards from the lower edge, which is bottom() + 1 because
    // QRect::bottom() is the last row inside.
    const double offset = (slot + 0.5) * slotLength();
    return m_horizontal ? plot.bottom() + 1 - offset : plot.left() + offset;
}

double BarChartLayout::valueToPixel(double value) const
{
    const double span = values.hi - values.lo;
    // Values beyond a fixed axis are held at its ends, so their bars stop at the plot's edge. On
    // an axis from 0 to 50, a value of 20 in a plot 200 pixels high lies 80 pixels above the lower
    // edge.
    const double t = span > 0 ? std::clamp((value - values.lo) / span, 0.0, 1.0) : 0.0;
    return m_horizontal ? plot.left() + t * plot.width() : plot.bottom() + 1 - t * plot.height();
}

void BarChartLayout::placeTitle(const BarChart& chart, QRect& area)
{
    // Without a title titleRect stays null, and a null QRect intersects nothing, so placeMarks
    // needs no special case. The same goes for legendRect.
    if (chart.title().isEmpty())
        return;
    titleRect = QRect(area.left(), area.top(), area.width(), titleMetrics.height());
    area.setTop(titleRect.bottom() + 1 + kMargin);
}

void BarChartLayout::placeLegend(const BarChart& chart, QRect& area)
{
    if (!chart.legendVisible() || m_active.empty())
        return;
    placeLegendItems(chart, area);
}

// One entry per active series; a chart of a single series lists its points instead, value and label,
// as many as the room allows.
void BarChartLayout::collectLegendEntries(const BarChart& chart, int room)
{
    if (m_active.size() > 1) {
        for (int index : m_active)
            legendItems.push_back(
                LegendItem{{}, {}, chart.series(index)->color(), chart.series(index)->title()});
        return;
    }
    // placeLegend has returned already when no series is active, so front() exists here.
    const BarSeries& series = *chart.series(m_active.front());
    // At least one point is listed even if the room came out as zero or negative, provided the
    // series has one.
    const int shown = std::min(series.count(), std::max(1, room));
    for (int i = 0; i < shown; ++i) {
        const QString label = series.point(i).label.trimmed();
        const QString value = formatValue(series.point(i).value);
        legendItems.push_back(LegendItem{
            {}, {}, series.pointColor(i), label.isEmpty() ? value : value + QLatin1Char(' ') + label});
    }
}

void BarChartLayout::placeLegendItems(const BarChart& chart, QRect& area)
{
    const LegendAlign align = chart.legendAlignment();
    const bool column = align == LegendAlign::Left || align == LegendAlign::Right;
    const int rowHeight = std::max(metrics.height(), kSwatch) + 2;
    const int rowRoom = (area.height() - 2 * kLegendPad) / rowHeight;
    // For rows, the factor only limits how many points of a single series are collected: room for
    // 10 rows gives at most 80. The wrapping below drops those that do not fit.
    collectLegendEntries(chart, column ? rowRoom : rowRoom * 8);
    // First the items relative to the legend's top-left corner, then the legend's place.
    int x = 0;
    int y = 0;
    int widest = 0;
    const int rowLimit = std::max(1, area.width() - 2 * kLegendPad);
    for (size_t i = 0; i < legendItems.size(); ++i) {
        LegendItem& item = legendItems[i];
        const int textWidth = metrics.horizontalAdvance(item.caption);
        const int itemWidth = kSwatch + 4 + textWidth;
        // An item wider than the row stays where it is when it comes first; wrapping it would only
        // leave an empty row above.
        if (!column && x > 0 && x + itemWidth > rowLimit) {
            // Rows above or below the plot may take at most half of the chart's height.
            if (y + 2 * rowHeight > area.height() / 2) {
                legendItems.resize(i);
                break;
            }
            x = 0;
            y += rowHeight;
        }
        item.swatch = QRect(x, y + (rowHeight - kSwatch) / 2, kSwatch, kSwatch);
        item.text = QRect(x + kSwatch + 4, y, textWidth, rowHeight);
        widest = std::max(widest, x + itemWidth);
        if (column)
            y += rowHeight;
        else
            x += itemWidth + kLegendGap;
    }
    // In a column y has already moved past the last item, in rows it is still the top of the last
    // one.
    const int contentHeight = column ? y : y + rowHeight;
    const QSize size(widest + 2 * kLegendPad, contentHeight + 2 * kLegendPad);
    QPoint corner;
    // The legend is centred along its side, and the area gives up its size plus a margin there.
    switch (align) {
    case LegendAlign::Left:
        corner = QPoint(area.left(), area.top() + (area.height() - size.height()) / 2);
        area.setLeft(area.left() + size.width() + kMargin);
        break;
    case LegendAlign::Right:
        corner = QPoint(area.right() + 1 - size.width(), area.top() + (area.height() - size.height()) / 2);
        area.setRight(corner.x() - 1 - kMargin);
        break;
    case LegendAlign::Top:
        corner = QPoint(area.left() + (area.width() - size.width()) / 2, area.top());
        area.setTop(area.top() + size.height() + kMargin);
        break;
    case LegendAlign::Bottom:
        corner = QPoint(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height());
        area.setBottom(corner.y() - 1 - kMargin);
        break;
    }
    legendRect = QRect(corner, size);
    const QPoint shift = corner + QPoint(kLegendPad, kLegendPad);
    for (LegendItem& item : legendItems) {
        item.swatch.translate(shift);
        item.text.translate(shift);
    }
}

void BarChartLayout::chooseCategories(const BarChart& chart)
{
    // Only vertical bars have their categories on the bottom axis; for horizontal ones a fixed
    // range belongs to chooseValueScale.
    if (!m_horizontal && chart.bottomAxisFixed()) {
        categories.lo = chart.bottomAxisMin();
        categories.step = chart.bottomAxisIncrement() > 0 ? chart.bottomAxisIncrement() : 1;
        // Both ends count as slots: 1 to 12 in steps of 1 gives 12.
        slotCount = clampSlots((chart.bottomAxisMax() - categories.lo) / categories.step + 1);
    } else {
        bool any = false;
        double minX = 0;
        double maxX = 0;
        for (int index : m_active) {
            for (const BarSeries::Point& p : chart.series(index)->points()) {
                minX = any ? std::min(minX, p.x) : p.x;
                maxX = any ? std::max(maxX, p.x) : p.x;
                any = true;
            }
        }
        // Slots are one x unit apart, so x values from 2001 to 2005 make 5 slots. Without points
        // this leaves a single slot at 0.
        categories.lo = minX;
        categories.step = 1;
        slotCount = clampSlots(maxX - minX + 1);
    }
    // Follows from the rounded slot count and may differ from the maximum asked for: 0 to 10 in
    // steps of 4 gives 4 slots and ends at 12.
    categories.hi = categories.lo + (slotCount - 1) * categories.step;
}

void BarChartLayout::fillSlotLabels(const BarChart& chart)
{
    slotLabels.assign(static_cast<size_t>(slotCount), QString());
    for (int index : m_active) {
        for (const BarSeries::Point& p : chart.series(index)->points()) {
            // A point labels its nearest slot. The range is checked before the cast, so an x far
            // outside never becomes an index.
            const double slot = std::round((p.x - categories.lo) / categories.step);
            if (slot < 0 || slot >= slotCount || p.label.isEmpty())
                continue;
            QString& label = slotLabels[static_cast<size_t>(slot)];
            // Where several points share a slot, the first non-empty label wins, in series order.
            if (label.isEmpty())
                label = p.label;
        }
    }
    for (int i = 0; i < slotCount; ++i) {
        QString& label = slotLabels[static_cast<size_t>(i)];
        if (label.isEmpty())
            label = formatValue(categories.lo + i * categories.step);
    }
}

BarChartLayout::Extent BarChartLayout::valueExtent(const BarChart& chart) const
{
    // Both ends start at 0 and only move outwards, so an automatic axis includes the zero line the
    // bars grow from.
    Extent extent;
    if (chart.multiBar() != MultiBar::Stacked) {
        for (int index : m_active) {
            for (const BarSeries::Point& p : chart.series(index)->points()) {
                extent.min = std::min(extent.min, p.value);
                extent.max = std::max(extent.max, p.value);
            }
        }
        return extent;
    }
    // Stacks are built by point index; positive and negative values pile up apart.
    std::vector<double> up;
    std::vector<double> down;
    for (int index : m_active) {
        const auto& points = chart.series(index)->points();
        // Both piles grow to the longest series so far. Values 3, -2 and 4 at one index end as up
        // 7 and down -2.
        up.resize(std::max(up.size(), points.size()), 0.0);
        down.resize(up.size(), 0.0);
        for (size_t j = 0; j < points.size(); ++j)
            (points[j].value >= 0 ? up[j] : down[j]) += points[j].value;
    }
    for (size_t j = 0; j < up.size(); ++j) {
        extent.max = std::max(extent.max, up[j]);
        extent.min = std::min(extent.min, down[j]);
    }
    return extent;
}

void BarChartLayout::chooseValueScale(const BarChart& chart, int axisLength)
{
    if (m_horizontal && chart.bottomAxisFixed()) {
        values.lo = chart.bottomAxisMin();
        // A maximum at or below the minimum is replaced by one just above it.
        values.hi = std::max(chart.bottomAxisMax(), values.lo + kTiny);
        // Without a usable increment the whole range is one step, with a tick at each end.
        values.step = chart.bottomAxisIncrement() > 0 ? chart.bottomAxisIncrement() : values.hi - values.lo;
    } else {
        const Extent extent = valueExtent(chart);
        const double lo = extent.min;
        // As the extent includes zero, a span this small means the values are practically all
        // zero; the axis then runs one unit up.
        const double hi = extent.max - extent.min < kTiny ? extent.min + 1 : extent.max;
        // Pixels wanted per tick, about twice the label's size in the axis direction, so that
        // labels keep a gap.
        const int spacing =
            m_horizontal ? metrics.horizontalAdvance(formatValue(hi)) * 2 + 8 : metrics.height() * 2;
        values.step = niceStep(hi - lo, std::max(2, axisLength / std::max(1, spacing)));
        // Widens the range to whole steps: values up to 47 with a step of 10 end at 50. The tiny
        // offset stops rounding noise from adding one more step.
        values.lo = std::floor(lo / values.step + kTiny) * values.step;
        values.hi = std::ceil(hi / values.step - kTiny) * values.step;
    }
    // Bounds the tick loops for small fixed increments: 0 to 5000 by 1 would need 5000 ticks, so
    // the step becomes 10.
    while ((values.hi - values.lo) / values.step > kMaxTicks)
        values.step *= 10;
}

int BarChartLayout::categoryLabelWidth() const
{
    int widest = 0;
    for (const QString& label : slotLabels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest;
}

int BarChartLayout::valueLabelWidth() const
{
    int widest = 0;
    // Repeated adding drifts, and the tolerance keeps the last tick in. Needs the scale from
    // chooseValueScale.
    for (double v = values.lo; v <= values.hi + values.step * kTiny; v += values.step)
        widest = std::max(widest, metrics.horizontalAdvance(formatValue(v)));
    return widest;
}

int BarChartLayout::markReserve(const BarChart& chart) const
{
    const bool anyMarks = std::any_of(m_active.begin(), m_active.end(), [&chart](int index) {
        return chart.series(index)->marksVisible() && chart.series(index)->count() > 0;
    });
    if (!anyMarks)
        return 0;
    // Covers what markBox takes beyond a bar, the text height plus 2 and a gap of 3. The 8 in the
    // horizontal case likewise covers 4 plus 3.
    if (!m_horizontal)
        return metrics.height() + 6;
    const Extent extent = valueExtent(chart);
    return std::max(metrics.horizontalAdvance(formatValue(extent.max)),
                    metrics.horizontalAdvance(formatValue(extent.min))) +
           8;
}

void BarChartLayout::placePlot(const BarChart& chart, QRect area)
{
    const int labelHeight = metrics.height() + kTickLength + 2;
    const int marks = markReserve(chart);
    if (m_horizontal)
        area.setLeft(area.left() + categoryLabelWidth() + kTickLength + 2);
    // Upright labels may take at most this much of the chart's height.
    const int upright = area.height() * 3 / 10;
    area.setBottom(area.bottom() - labelHeight);
    if (chart.view3D()) {
        const int shorter = std::max(0, std::min(area.width(), area.height()));
        depth = static_cast<int>(std::lround(shorter * chart.depthPercent() / 100.0));
    }
    plot = area.adjusted(0, depth, -depth, 0);
    if (m_horizontal) {
        plot.setRight(plot.right() - marks);
        chooseValueScale(chart, plot.width());
        const int overhang = valueLabelWidth() / 2 - marks - depth;
        if (overhang > 0)
            plot.setRight(plot.right() - overhang);
        chooseLabelLayout(plot.height(), upright);
    } else {
        plot.setTop(plot.top() + marks);
        chooseValueScale(chart, plot.height());
        plot.setLeft(plot.left() + valueLabelWidth() + kTickLength + 2);
        chooseLabelLayout(plot.width(), upright);
        if (labelsRotated) {
            // Room for the upright labels below the plot, and a value scale for the shorter plot.
            const int left = plot.left() - valueLabelWidth();
            plot.setBottom(plot.bottom() - (categoryLabelWidth() - metrics.height()));
            chooseValueScale(chart, plot.height());
            plot.setLeft(left + valueLabelWidth());
        }
    }
    if (plot.width() < 1)
        plot.setWidth(1);
    if (plot.height() < 1)
        plot.setHeight(1);
}

// Side by side when every label fits its slot; otherwise upright when that needs fewer labels left
// out and they are short enough; otherwise side by side, every so many.
void BarChartLayout::chooseLabelLayout(int plotLength, int upright)
{
    const double slot = std::max(1.0, static_cast<double>(plotLength) / slotCount);
    const int textHeight = metrics.height();
    auto stride = [slot](int extent) { return std::max(1, static_cast<int>(std::ceil(extent / slot))); };
    labelsRotated = false;
    if (m_horizontal) {
        labelStride = stride(textHeight + 1);
        return;
    }
    const int widest = categoryLabelWidth();
    labelStride = stride(widest + 6);
    if (labelStride == 1)
        return;
    const int uprightStride = stride(textHeight + 1);
    if (widest <= upright && uprightStride < labelStride) {
        labelsRotated = true;
        labelStride = uprightStride;
    }
}

void BarChartLayout::placeBars(const BarChart& chart)
{
    const int count = static_cast<int>(m_active.size());
    if (count == 0)
        return;
    size_t total = 0;
    for (int index : m_active)
        total += chart.series(index)->points().size();
    bars.reserve(total);
    switch (chart.multiBar()) {
    case MultiBar::None: {
        // In 3D every series gets its own slice of the depth, the first one in front;
        // drawing goes from the back so the front bars cover the ones behind.
        const int layerDepth = depth / count;
        // Three series in a depth of 60 get 20 each and are drawn as layers 2, 1, 0, the rearmost
        // shifted by 40. Flat charts draw 0, 1, 2, so later series cover earlier ones.
        for (int k = 0; k < count; ++k) {
            const int layer = depth > 0 ? count - 1 - k : k;
            placeSeriesBars(chart, m_active[static_cast<size_t>(layer)], layer, layerDepth);
        }
        break;
    }
    case MultiBar::Side: {
        size_t longest = 0;
        for (int index : m_active)
            longest = std::max(longest, chart.series(index)->points().size());
        // Category by category, so a box's side face lies under its right-hand neighbour.
        for (size_t j = 0; j < longest; ++j) {
            for (int k = 0; k < count; ++k) {
                const BarSeries& series = *chart.series(m_active[static_cast<size_t>(k)]);
                if (j >= series.points().size())
                    continue;
                const BarSeries::Point& p = series.points()[j];
                // The series share the width of one bar: a slot of 90 at 70 % gives 63, so three
                // series get 21 each, starting at -31.5, -10.5 and 10.5 from the centre.
                const double width = slotLength() * series.barWidthPercent() / 100.0;
                const double thickness = width / count;
                BarGeometry bar = makeBar((p.x - categories.lo) / categories.step, -width / 2 + k * thickness,
                                          thickness, 0, p.value);
                // Null means the point lies off the category axis. A zero value has one side of
                // zero length only, which QRect does not count as null, so it is kept.
                if (bar.front.isNull())
                    continue;
                bar.depth = depth;
                bar.series = m_active[static_cast<size_t>(k)];
                bar.point = static_cast<int>(j);
                bar.color = series.pointColor(static_cast<int>(j));
                bar.value = p.value;
                bars.push_back(bar);
            }
        }
        break;
    }
    case MultiBar::Stacked:
        placeStackedBars(chart, depth);
        break;
    }
}

void BarChartLayout::placeSeriesBars(const BarChart& chart, int seriesIndex, int layer, int boxDepth)
{
    const BarSeries& series = *chart.series(seriesIndex);
    const double width = slotLength() * series.barWidthPercent() / 100.0;
    const auto& points = series.points();
    for (size_t j = 0; j < points.size(); ++j) {
        BarGeometry bar =
            makeBar((points[j].x - categories.lo) / categories.step, -width / 2, width, 0, points[j].value);
        if (bar.front.isNull())
            continue;
        // Moves the bar back into its own slice of the depth, up and to the right.
        bar.front.translate(layer * boxDepth, -layer * boxDepth);
        bar.depth = boxDepth;
        bar.series = seriesIndex;
        bar.point = static_cast<int>(j);
        bar.color = series.pointColor(static_cast<int>(j));
        bar.value = points[j].value;
        bars.push_back(bar);
    }
}

void BarChartLayout::placeStackedBars(const BarChart& chart, int boxDepth)
{
    size_t longest = 0;
    for (int index : m_active)
        longest = std::max(longest, chart.series(index)->points().size());
    for (size_t j = 0; j < longest; ++j) {
        double up = 0;
        double down = 0;
        for (int index : m_active) {
            const BarSeries& series = *chart.series(index);
            if (j >= series.points().size())
                continue;
            const BarSeries::Point& p = series.points()[j];
            // A reference, so the addition below moves the right pile. Values 3, -2 and 4 become
            // bars from 0 to 3, 0 to -2 and 3 to 7.
            double& base = p.value >= 0 ? up : down;
            const double width = slotLength() * series.barWidthPercent() / 100.0;
            BarGeometry bar =
                makeBar((p.x - categories.lo) / categories.step, -width / 2, width, base, base + p.value);
            // The pile grows even if this bar is off the category axis, in line with the sums in
            // valueExtent.
            base += p.value;
            if (bar.front.isNull())
                continue;
            bar.depth = boxDepth;
            bar.series = index;
            bar.point = static_cast<int>(j);
            bar.color = series.pointColor(static_cast<int>(j));
            bar.value = p.value;
            bars.push_back(bar);
        }
    }
}

// Where a bar's mark goes unless another one is there: above a vertical bar, right of a horizontal one
// (below or left for negative values).
QRect BarChartLayout::markBox(const BarGeometry& bar, const QString& text) const
{
    const int height = metrics.height() + 2;
    const int width = metrics.horizontalAdvance(text) + 4;
    const QRect& f = bar.front;
    const int d = bar.depth;
    if (m_horizontal) {
        // Half the depth is taken off so that the mark is centred on the whole box and not on its
        // front face.
        const int middle = f.top() + f.height() / 2 - d / 2;
        const int left = bar.value >= 0 ? f.left() + f.width() + d + 3 : f.left() - 3 - width;
        return QRect(left, middle - height / 2, width, height);
    }
    const int middle = f.left() + f.width() / 2 + d / 2;
    const int top = bar.value >= 0 ? f.top() - d - 3 - height : f.top() + f.height() + 3;
    return QRect(middle - width / 2, top, width, height);
}

// Each mark takes the first free place of its own, then one to four steps along the value axis,
// outwards first; labels of neighbouring bars with like values thus stack instead of overlapping.
void BarChartLayout::placeMarks(const BarChart& chart)
{
    MarkMask placed(bounds);
    // The category labels stay readable too: below the plot, or left of it for horizontal bars.
    const QRect categoryLabels =
        m_horizontal
            ? QRect(QPoint(bounds.left(), plot.top()), QPoint(plot.left() - 1, plot.bottom()))
            : QRect(QPoint(plot.left(), plot.bottom() + 2), QPoint(plot.right() + depth, bounds.bottom()));
    // Where several series share a category, or a long axis holds many bars, a missing bar says 0
    // well enough; a mark for every zero would only fill the plot with boxes.
    const bool zeroMarks = m_active.size() < 2 && slotCount <= kZeroMarkSlots;
    for (size_t i = 0; i < bars.size(); ++i) {
        const BarGeometry& bar = bars[i];
        if (!chart.series(bar.series)->marksVisible() || (!zeroMarks && bar.value == 0))
            continue;
        MarkBox mark{{}, formatValue(bar.value), static_cast<int>(i)};
        QRect own = markBox(bar, mark.text);
        if (!fitIntoCategory(chart, bar, own))
            continue;
        const int outward = bar.value >= 0 ? 1 : -1;
        const QPoint step =
            m_horizontal ? QPoint(outward * (own.width() + 1), 0) : QPoint(0, -outward * (own.height() + 1));
        for (int k = 0; k <= 2 * kMarkShifts && mark.box.isNull(); ++k) {
            const int shift = k <= kMarkShifts ? k : kMarkShifts - k; // 0, 1 .. 4, then -1 .. -4
            const QRect box = own.translated(step * shift);
            if (bounds.contains(box) && !box.intersects(titleRect) && !box.intersects(legendRect) &&
                !box.intersects(categoryLabels) && !placed.hits(box))
                mark.box = box;
        }
        if (mark.box.isNull())
            continue;
        placed.add(mark.box);
        marks.push_back(std::move(mark));
    }
}

// A mark is read as its bar's only while it stays within that bar's category: it is moved across
// the category axis into the category's slot, and left out when it is wider than the slot, so a
// crowded chart shows fewer marks rather than a pile.
bool BarChartLayout::fitIntoCategory(const BarChart& chart, const BarGeometry& bar, QRect& box) const
{
    const BarSeries::Point& p = chart.series(bar.series)->points()[static_cast<size_t>(bar.point)];
    const double length = slotLength();
    const double centre = slotCentre((p.x - categories.lo) / categories.step);
    if (m_horizontal) {
        if (box.height() > length + 2)
            return false;
        const int top = static_cast<int>(std::lround(centre - length / 2)) - bar.depth / 2;
        box.moveTop(std::clamp(box.top(), top, std::max(top, top + static_cast<int>(length) - box.height())));
        return true;
    }
    if (box.width() > length + 2)
        return false;
    const int left = static_cast<int>(std::lround(centre - length / 2)) + bar.depth / 2;
    box.moveLeft(std::clamp(box.left(), left, std::max(left, left + static_cast<int>(length) - box.width())));
    return true;
}

// A bar of the category at slotPos, running across [offset, offset + thickness] from the slot centre
// and along the value axis from one value to another. A bar outside the category axis comes back null.
BarGeometry BarChartLayout::makeBar(double slotPos, double offset, double thickness, double from,
                                    double to) const
{
    BarGeometry bar;
    // Accepts half a slot beyond the first and last centre: with 4 slots, positions from -0.5 to
    // 3.5.
    if (slotPos < -0.5 || slotPos > slotCount - 0.5)
        return bar;
    const double centre = slotCentre(slotPos);
    // Categories run upwards in a horizontal chart while pixel rows run downwards, so offsets are
    // mirrored and the first series of a category lies lowest.
    const double sign = m_horizontal ? -1 : 1;
    const double a = centre + sign * offset;
    const double b = centre + sign * (offset + thickness);
    // The thickness is rounded once, so the bars of one series come out equally thick.
    const int c1 = static_cast<int>(std::lround(std::min(a, b)));
    // At least one pixel, so bars stay visible when slots are very narrow.
    const int c2 = c1 + std::max(1, static_cast<int>(std::lround(thickness)));
    const double va = valueToPixel(from);
    const double vb = valueToPixel(to);
    const int v1 = static_cast<int>(std::lround(std::min(va, vb)));
    const int v2 = static_cast<int>(std::lround(std::max(va, vb)));
    // Also reached by values too small to fill a pixel, and by stacked parts wholly past the end
    // of a fixed axis, where both ends are clamped to the same edge.
    if (v2 == v1) {
        // A zero value has no face but keeps its place, so its mark still shows.
        bar.front = m_horizontal ? QRect(v1, c1, 0, c2 - c1) : QRect(c1, v1, c2 - c1, 0);
        return bar;
    }
    bar.front = m_horizontal ? QRect(v1, c1, v2 - v1, c2 - c1) : QRect(c1, v1, c2 - c1, v2 - v1);
    return bar;
}

} // namespace platform
