#pragma once

#include "platform/charts/BarSeries.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace platform {

class BarChartLayout;

// How the bars of several series share one category (the library's TBarSeries.MultiBar).
enum class MultiBar
{
    None,    // mbNone: every series at full width, later series drawn over earlier ones
    Side,    // mbSide: the series side by side within the category
    Stacked, // mbStacked: each series on top of the previous one
};

// Where the legend sits (TChart.Legend.Alignment: laLeft, laRight, laTop, laBottom).
enum class LegendAlign
{
    Left,
    Right,
    Top,
    Bottom,
};

// The bar under a point: index of the series in the chart and of the point in the series.
struct BarHit
{
    int series = -1;
    int point = -1;
    bool operator==(const BarHit&) const = default;
};

// A small bar chart painted with QPainter, standing in for the chart library's TChart.
// Mapping of the library's properties:
//   SeriesList, AddSeries         -> addSeries(), series(), seriesCount()
//   TBarSeries.MultiBar           -> setMultiBar(); one mode for the chart (every menu sets all series)
//   THorizBarSeries               -> setHorizontal(true): categories left, values on the bottom axis
//   View3D, Chart3DPercent        -> setView3D(), setDepthPercent()
//   Legend.Visible, .Alignment    -> setLegendVisible(), setLegendAlignment()
//   BottomAxis.SetMinMax, .Increment, .Automatic -> setBottomAxisFixed(), setBottomAxisAutomatic()
//   Color (the back colour)       -> setBackgroundColor()
//   Title.Text, Title.Font.Color  -> setTitle(), setTitleColor()
//   axis label and line colour    -> setAxisColor()
//   Tag                           -> tag(), setTag()
//   OnDblClick                    -> doubleClicked()
//   Series.Clicked(x, y)          -> hitTest()
// The legend lists the active series; with one active series it lists that series' points (value, label).
// The bottom axis is the horizontal one: the categories (point x values) of vertical bars, the values of
// horizontal bars. Defaults follow the library: 3D with 15 % depth, legend shown on the right, side by side.
// A chart neither zooms nor pans.
class BarChart final : public QWidget
{
    Q_OBJECT
public:
    explicit BarChart(QWidget* parent = nullptr);
    ~BarChart() override;

    // The chart owns its series; they live as long as it does.
    BarSeries* addSeries(const QString& title, const QColor& color);
    int seriesCount() const { return static_cast<int>(m_series.size()); }
    BarSeries* series(int index) const { return m_series.at(static_cast<size_t>(index)); }
    int indexOfSeries(const BarSeries* series) const;

    MultiBar multiBar() const { return m_multiBar; }
    void setMultiBar(MultiBar mode);
    bool isHorizontal() const { return m_horizontal; }
    void setHorizontal(bool horizontal);
    bool view3D() const { return m_view3D; }
    void setView3D(bool on);
    int depthPercent() const { return m_depthPercent; }
    void setDepthPercent(int percent);

    bool legendVisible() const { return m_legendVisible; }
    void setLegendVisible(bool visible);
    LegendAlign legendAlignment() const { return m_legendAlign; }
    void setLegendAlignment(LegendAlign align);

    // Fixes the bottom axis to [min, max] with ticks every increment; automatic again on request.
    void setBottomAxisFixed(double min, double max, double increment);
    void setBottomAxisAutomatic();
    bool bottomAxisFixed() const { return m_bottomFixed; }
    double bottomAxisMin() const { return m_bottomMin; }
    double bottomAxisMax() const { return m_bottomMax; }
    double bottomAxisIncrement() const { return m_bottomIncrement; }

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color);
    QColor axisColor() const { return m_axisColor; }
    void setAxisColor(const QColor& color);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The bar whose front face holds pos (widget coordinates), the front-most one where bars overlap.
    std::optional<BarHit> hitTest(const QPoint& pos) const;

    // The boxes of the value marks as drawn at the current size, in drawing order; a mark that finds
    // no free place near its bar is not drawn and not listed.
    std::vector<QRect> markRects() const;

    // Paints the whole chart into target; a QImage painter works as well as the widget's own.
    using QWidget::render;
    void render(QPainter& painter, const QRect& target) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void doubleClicked(const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintBackground(QPainter& painter, const BarChartLayout& layout) const;
    void paintAxes(QPainter& painter, const BarChartLayout& layout) const;
    void paintValueAxis(QPainter& painter, const BarChartLayout& layout) const;
    void paintCategoryAxis(QPainter& painter, const BarChartLayout& layout) const;
    void paintBars(QPainter& painter, const BarChartLayout& layout) const;
    void paintMarks(QPainter& painter, const BarChartLayout& layout) const;
    void paintLegend(QPainter& painter, const BarChartLayout& layout) const;
    void paintTitle(QPainter& painter, const BarChartLayout& layout) const;
    void updateFonts();

    std::vector<BarSeries*> m_series;
    MultiBar m_multiBar = MultiBar::Side;
    bool m_horizontal = false;
    bool m_view3D = true;
    int m_depthPercent = 15;
    bool m_legendVisible = true;
    LegendAlign m_legendAlign = LegendAlign::Right;
    bool m_bottomFixed = false;
    double m_bottomMin = 0;
    double m_bottomMax = 0;
    double m_bottomIncrement = 1;
    QColor m_background = Qt::white;
    QString m_title;
    QColor m_titleColor = Qt::blue;
    QColor m_axisColor = Qt::black;
    int m_tag = 0;
    QFont m_titleFont;
};

} // namespace platform
