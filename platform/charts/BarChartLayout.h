#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <vector>

namespace platform {

class BarChart;

// The range of one axis: from lo to hi, ticks every step.
struct AxisScale
{
    double lo = 0;
    double hi = 1;
    double step = 1;
};

// One bar as it is drawn: its front face and, in 3D, how deep its box goes up and to the right.
struct BarGeometry
{
    QRect front;
    int depth = 0;
    int series = -1;
    int point = -1;
    QColor color;
    double value = 0;
};

// A value mark as it is drawn: its box and text, for the bar of that index in bars.
struct MarkBox
{
    QRect box;
    QString text;
    int bar = -1;
};

struct LegendItem
{
    QRect swatch;
    QRect text;
    QColor color;
    QString caption;
};

// Where every part of a chart goes for a given rectangle: computed once per paint and per hit test,
// shared by both so that what is hit is what was drawn. Bars are listed in drawing order.
class BarChartLayout final
{
public:
    BarChartLayout(const BarChart& chart, const QRect& bounds, const QFont& font, const QFont& titleFont);

    static QString formatValue(double value);

    QRect bounds;
    QRect titleRect;
    QRect legendRect;
    std::vector<LegendItem> legendItems;
    QRect plot; // the front plane; the back wall is plot moved by (depth, -depth)
    int depth = 0;
    AxisScale values;
    AxisScale categories; // lo and step of the category slots; hi = lo + (slotCount - 1) * step
    int slotCount = 1;
    std::vector<QString> slotLabels;
    // Category labels that do not fit side by side stand upright, reading upwards, when that
    // shows more of them; either way only every labelStride-th one is drawn, from the first.
    bool labelsRotated = false;
    int labelStride = 1;
    std::vector<BarGeometry> bars;
    // The marks of the series that show them, none overlapping another, the title or the legend,
    // each inside bounds; a mark with no free place near its bar is left out.
    std::vector<MarkBox> marks;
    QFontMetrics metrics;
    QFontMetrics titleMetrics;

    double valueToPixel(double value) const;
    double slotCentre(double slot) const;
    double slotLength() const;

private:
    struct Extent
    {
        double min = 0;
        double max = 0;
    };

    void placeTitle(const BarChart& chart, QRect& area);
    void placeLegend(const BarChart& chart, QRect& area);
    void placeLegendItems(const BarChart& chart, QRect& area);
    void collectLegendEntries(const BarChart& chart, int room);
    void placePlot(const BarChart& chart, QRect area);
    void chooseCategories(const BarChart& chart);
    Extent valueExtent(const BarChart& chart) const;
    void chooseValueScale(const BarChart& chart, int axisLength);
    void fillSlotLabels(const BarChart& chart);
    int categoryLabelWidth() const;
    int valueLabelWidth() const;
    int markReserve(const BarChart& chart) const;
    void chooseLabelLayout(int plotLength, int upright);
    bool fitIntoCategory(const BarChart& chart, const BarGeometry& bar, QRect& box) const;
    void placeBars(const BarChart& chart);
    void placeSeriesBars(const BarChart& chart, int seriesIndex, int layer, int boxDepth);
    void placeStackedBars(const BarChart& chart, int boxDepth);
    BarGeometry makeBar(double slotPos, double offset, double thickness, double from, double to) const;
    void placeMarks(const BarChart& chart);
    QRect markBox(const BarGeometry& bar, const QString& text) const;

    bool m_horizontal = false;
    std::vector<int> m_active;
};

} // namespace platform
