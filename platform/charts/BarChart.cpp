/*
 * A bar chart widget that keeps the settings and series and leaves the geometry to BarChartLayout.
 * Setters store a value and ask for a repaint. Painting, hit testing and the mark boxes each build
 * a fresh layout from the current state, so there is no cached geometry to invalidate. A new
 * setting that affects the picture must therefore call update() as the others do.
 */
#include "platform/charts/BarChart.h"

#include "platform/charts/BarChartLayout.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform {

namespace {

// Chinese labels need a font that has the glyphs; the one the deployment installs is preferred.
const QString& chineseFamily()
{
    // Worked out on first use and kept for the life of the process, so a font installed later is
    // not noticed. An empty name means the font is missing and the widget keeps its default.
    static const QString family = [] {
        const QString wanted = QStringLiteral("WenQuanYi Micro Hei");
        return QFontDatabase::families().contains(wanted) ? wanted : QString();
    }();
    return family;
}

} // namespace

BarChart::BarChart(QWidget* parent) : QWidget(parent)
{
    if (!chineseFamily().isEmpty()) {
        QFont chartFont = font();
        chartFont.setFamily(chineseFamily());
        setFont(chartFont);
    }
    // Needed here because no font change event comes when the preferred family is missing, and the
    // title font would stay unset.
    updateFonts();
}

BarChart::~BarChart() = default;

BarSeries* BarChart::addSeries(const QString& title, const QColor& color)
{
    // The chart is the parent and deletes the series; callers get a pointer they must not delete
    // while the chart still uses it.
    auto* series = new BarSeries(title, color, this);
    connect(series, &BarSeries::changed, this, [this] { update(); });
    m_series.push_back(series);
    update();
    return series;
}

// Gives -1 for a series that is not in this chart, null included.
int BarChart::indexOfSeries(const BarSeries* series) const
{
    const auto found = std::find(m_series.begin(), m_series.end(), series);
    return found == m_series.end() ? -1 : static_cast<int>(found - m_series.begin());
}

void BarChart::setMultiBar(MultiBar mode)
{
    m_multiBar = mode;
    update();
}

void BarChart::setHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    update();
}

void BarChart::setView3D(bool on)
{
    m_view3D = on;
    update();
}

void BarChart::setDepthPercent(int percent)
{
    // Values outside the range are pulled to its ends: 150 becomes 100 and -5 becomes 0.
    m_depthPercent = std::clamp(percent, 0, 100);
    update();
}

void BarChart::setLegendVisible(bool visible)
{
    m_legendVisible = visible;
    update();
}

void BarChart::setLegendAlignment(LegendAlign align)
{
    m_legendAlign = align;
    update();
}

void BarChart::setBottomAxisFixed(double min, double max, double increment)
{
    m_bottomFixed = true;
    m_bottomMin = min;
    // Keeps the maximum from falling below the minimum: 10 and 5 give an axis from 10 to 10.
    m_bottomMax = std::max(min, max);
    m_bottomIncrement = increment;
    update();
}

void BarChart::setBottomAxisAutomatic()
{
    // The fixed limits stay stored but no longer apply.
    m_bottomFixed = false;
    update();
}

void BarChart::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void BarChart::setTitle(const QString& title)
{
    m_title = title;
    update();
}

void BarChart::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    update();
}

void BarChart::setAxisColor(const QColor& color)
{
    m_axisColor = color;
    update();
}

std::vector<QRect> BarChart::markRects() const
{
    // Uses the same rectangle and fonts as paintEvent, so the boxes agree with what is on screen.
    const BarChartLayout layout(*this, rect(), font(), m_titleFont);
    std::vector<QRect> rects;
    rects.reserve(layout.marks.size());
    for (const MarkBox& mark : layout.marks)
        rects.push_back(mark.box);
    return rects;
}

std::optional<BarHit> BarChart::hitTest(const QPoint& pos) const
{
    const BarChartLayout layout(*this, rect(), font(), m_titleFont);
    // Later bars are drawn over earlier ones, so the search runs backwards.
    for (auto bar = layout.bars.rbegin(); bar != layout.bars.rend(); ++bar) {
        // Tests the front face, so a click on the side or top of a 3D bar does not count as a hit
        // on it.
        if (bar->front.contains(pos))
            return BarHit{bar->series, bar->point};
    }
    return std::nullopt;
}

// Draws into any painter and rectangle, not just the widget's own. The order matters: each step
// paints over the ones before, so marks lie on top of bars. Font and clip are restored at the end
// for the caller.
void BarChart::render(QPainter& painter, const QRect& target) const
{
    const BarChartLayout layout(*this, target, font(), m_titleFont);
    painter.save();
    painter.setFont(font());
    painter.setClipRect(target);
    paintBackground(painter, layout);
    paintAxes(painter, layout);
    paintBars(painter, layout);
    paintMarks(painter, layout);
    paintLegend(painter, layout);
    paintTitle(painter, layout);
    painter.restore();
}

QSize BarChart::sizeHint() const
{
    return {400, 250};
}

void BarChart::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    render(painter, rect());
}

void BarChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepting keeps the double click from passing on to the parent widget.
    event->accept();
    Q_EMIT doubleClicked(event->position().toPoint());
}

void BarChart::changeEvent(QEvent* event)
{
    // Derives the title font again, or it would keep the old family and size after setFont().
    if (event->type() == QEvent::FontChange)
        updateFonts();
    QWidget::changeEvent(event);
}

void BarChart::updateFonts()
{
    // The title font is the widget's font in bold, so it follows that font in family and size.
    m_titleFont = font();
    m_titleFont.setBold(true);
    update();
}

} // namespace platform
