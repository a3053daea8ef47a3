// The painting steps of BarChart, in the order render() runs them.
#include "platform/charts/BarChart.h"

#include "platform/charts/BarChartLayout.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace platform {

namespace {

// Kept equal to the constant of this name in BarChartLayout.cpp, which reserves kTickLength + 2
// pixels between the plot and its labels; a longer tick here would run into the text.
constexpr int kTickLength = 4;
// QColor::darker() takes a percentage: 120 divides the brightness by 1.2 and 150 by 1.5, so the
// side face comes out darker than the top.
constexpr int kTopFaceDarker = 120;
constexpr int kSideFaceDarker = 150;
const QColor kMarkFill(255, 255, 225);
const QColor kLegendFill(Qt::white);

// Rounds the way makeBar() rounds a bar's ends, so a bar whose value lies on a tick ends on the
// same pixel as that tick's line.
int px(double value)
{
    return static_cast<int>(std::lround(value));
}

QColor gridColor(const QColor& axis)
{
    QColor grid = axis;
    grid.setAlpha(90);
    return grid;
}

} // namespace

void BarChart::paintBackground(QPainter& painter, const BarChartLayout& layout) const
{
    painter.fillRect(layout.bounds, m_background);
}

void BarChart::paintAxes(QPainter& painter, const BarChartLayout& layout) const
{
    const QRect& plot = layout.plot;
    const int d = layout.depth;
    // A brush left over from an earlier step would fill the back wall, as drawRect() paints the
    // inside too.
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (d > 0) {
        // The back wall and the edges of the left and bottom walls.
        painter.setPen(QPen(m_axisColor, 1));
        const QRect back = plot.translated(d, -d);
        painter.drawRect(back.adjusted(0, 0, 0, 1));
        painter.drawLine(plot.topLeft(), back.topLeft());
        // The floor starts one row below plot.bottom(), which is where valueToPixel() puts the low
        // end of a vertical chart's scale.
        painter.drawLine(plot.bottomLeft() + QPoint(0, 1), back.bottomLeft() + QPoint(0, 1));
        painter.drawLine(plot.bottomRight() + QPoint(0, 1), back.bottomRight() + QPoint(0, 1));
    }
    paintValueAxis(painter, layout);
    paintCategoryAxis(painter, layout);
}

void BarChart::paintValueAxis(QPainter& painter, const BarChartLayout& layout) const
{
    const QRect& plot = layout.plot;
    const int d = layout.depth;
    const AxisScale& scale = layout.values;
    const QPen gridPen(gridColor(m_axisColor), 1, Qt::DotLine);
    const QPen axisPen(m_axisColor, 1);
    const int textHeight = layout.metrics.height();
    // The slack keeps the last tick when repeated addition overshoots: 0 to 0.3 by 0.1 arrives at
    // 0.30000000000000004, which a plain comparison with 0.3 would drop. valueLabelWidth() runs
    // the same loop, so the labels measured there are those drawn here.
    for (double v = scale.lo; v <= scale.hi + scale.step * 1e-9; v += scale.step) {
        const int at = px(layout.valueToPixel(v));
        const QString text = BarChartLayout::formatValue(v);
        if (m_horizontal) {
            painter.setPen(gridPen);
            // The grid line lies on the back wall, hence the shift by (d, -d); in 3D a slanted
            // line across the floor joins it to its tick on the front plane.
            painter.drawLine(at + d, plot.top() - d, at + d, plot.bottom() + 1 - d);
            if (d > 0)
                painter.drawLine(at, plot.bottom() + 1, at + d, plot.bottom() + 1 - d);
            painter.setPen(axisPen);
            painter.drawLine(at, plot.bottom() + 1, at, plot.bottom() + 1 + kTickLength);
            const int width = layout.metrics.horizontalAdvance(text);
            painter.drawText(
                QRect(at - width / 2 - 1, plot.bottom() + 2 + kTickLength, width + 2, textHeight),
                Qt::AlignCenter, text);
        } else {
            painter.setPen(gridPen);
            painter.drawLine(plot.left() + d, at - d, plot.right() + d, at - d);
            if (d > 0)
                painter.drawLine(plot.left(), at, plot.left() + d, at - d);
            painter.setPen(axisPen);
            painter.drawLine(plot.left() - 1 - kTickLength, at, plot.left() - 1, at);
            // With bounds.left() at 0 and plot.left() at 50 the box covers pixels 0 to 42 and the
            // tick 45 to 49, leaving two pixels between them.
            const QRect box(layout.bounds.left(), at - textHeight / 2,
                            plot.left() - 3 - kTickLength - layout.bounds.left(), textHeight);
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    // Drawn after the grid so that the dotted lines don't show on top of it, and one pixel outside
    // the plot, where bars that start at the plot's edge leave it visible.
    painter.setPen(axisPen);
    if (m_horizontal)
        painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    else
        painter.drawLine(plot.left() - 1, plot.top(), plot.left() - 1, plot.bottom() + 1);
}

void BarChart::paintCategoryAxis(QPainter& painter, const BarChartLayout& layout) const
{
    const QRect& plot = layout.plot;
    painter.setPen(QPen(m_axisColor, 1));
    if (m_horizontal)
        painter.drawLine(plot.left() - 1, plot.top(), plot.left() - 1, plot.bottom() + 1);
    else
        painter.drawLine(plot.left() - 1, plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    const int textHeight = layout.metrics.height();
    // Labels that would touch the previous one are left out, as on a crowded time axis.
    int lastEdge = m_horizontal ? plot.bottom() + textHeight : plot.left() - 10000;
    // lastEdge is the top of the last label drawn on a horizontal chart, whose slots run upwards,
    // and the right end of it on a vertical one. The stride alone isn't enough once slots are
    // thinner than a pixel: 1000 slots on 400 pixels with 16-pixel text give a stride of 17 slots,
    // just 6.8 pixels, so the check below lets every third of those through.
    for (int i = 0; i < layout.slotCount; i += layout.labelStride) {
        const QString& text = layout.slotLabels[static_cast<size_t>(i)];
        const int centre = px(layout.slotCentre(i));
        if (layout.labelsRotated) {
            // Upright, reading upwards, ending just below the axis.
            const int width = layout.metrics.horizontalAdvance(text);
            // The rotation turns the x axis upwards, so the box from -width to 0 hangs below the
            // translated origin with the end of the text nearest the axis. Without save and
            // restore the transforms would add up from label to label.
            painter.save();
            painter.translate(centre, plot.bottom() + 2 + kTickLength);
            painter.rotate(-90);
            painter.drawText(QRect(-width, -textHeight / 2, width, textHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
            painter.restore();
            continue;
        }
        if (m_horizontal) {
            const int top = centre - textHeight / 2;
            if (top + textHeight > lastEdge)
                continue;
            lastEdge = top;
            const QRect box(layout.bounds.left(), top, plot.left() - 3 - kTickLength - layout.bounds.left(),
                            textHeight);
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            const int width = layout.metrics.horizontalAdvance(text);
            const int left = centre - width / 2;
            if (left <= lastEdge + 2)
                continue;
            lastEdge = left + width;
            // This overload takes the baseline, so the ascent is added to bring the top of the
            // text just under the tick.
            painter.drawText(QPoint(left, plot.bottom() + 2 + kTickLength + layout.metrics.ascent()), text);
        }
    }
}

void BarChart::paintBars(QPainter& painter, const BarChartLayout& layout) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    QPolygon face(4);
    // Keep the layout's order: later bars paint over earlier ones, which is how front bars hide
    // those behind and a neighbour covers a side face.
    for (const BarGeometry& bar : layout.bars) {
        const QRect& f = bar.front;
        if (bar.depth > 0) {
            const int d = bar.depth;
            // QRect::right() is one less than left + width. A front at 10 with width 20 fills
            // pixels 10 to 29, so the side face has to begin at 30 to join it without overlap.
            const int right = f.left() + f.width();
            const int bottom = f.top() + f.height();
            face.setPoints(4, f.left(), f.top(), right, f.top(), right + d, f.top() - d, f.left() + d,
                           f.top() - d);
            painter.setBrush(bar.color.darker(kTopFaceDarker));
            painter.drawConvexPolygon(face);
            face.setPoints(4, right, f.top(), right + d, f.top() - d, right + d, bottom - d, right, bottom);
            painter.setBrush(bar.color.darker(kSideFaceDarker));
            painter.drawConvexPolygon(face);
        }
        // A zero value has an empty front. In 3D a vertical bar then still shows its top face as a
        // flat slab, while its side face collapses to a line.
        if (!f.isEmpty())
            painter.fillRect(f, bar.color);
    }
    painter.setBrush(Qt::NoBrush);
}

void BarChart::paintMarks(QPainter& painter, const BarChartLayout& layout) const
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(kMarkFill);
    const int ascent = layout.metrics.ascent();
    for (const MarkBox& mark : layout.marks) {
        // A one-pixel pen makes drawRect() cover one pixel more than the rectangle each way; the
        // shrink keeps the outline inside the box that the layout checked for overlaps.
        painter.drawRect(mark.box.adjusted(0, 0, -1, -1));
        // Drawing at a baseline skips the text layout that a rectangle with alignment needs.
        painter.drawText(QPoint(mark.box.left() + 2, mark.box.top() + 1 + ascent), mark.text);
    }
    painter.setBrush(Qt::NoBrush);
}

void BarChart::paintLegend(QPainter& painter, const BarChartLayout& layout) const
{
    // Tested on the items, not on legendRect: a single series without points gets a rectangle but
    // no entries, and would show an empty frame.
    if (layout.legendItems.empty())
        return;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(kLegendFill);
    painter.drawRect(layout.legendRect.adjusted(0, 0, -1, -1));
    for (const LegendItem& item : layout.legendItems) {
        painter.setBrush(item.color);
        painter.drawRect(item.swatch.adjusted(0, 0, -1, -1));
        painter.drawText(item.text, Qt::AlignLeft | Qt::AlignVCenter, item.caption);
    }
    painter.setBrush(Qt::NoBrush);
}

void BarChart::paintTitle(QPainter& painter, const BarChartLayout& layout) const
{
    if (layout.titleRect.isEmpty())
        return;
    painter.setFont(m_titleFont);
    painter.setPen(m_titleColor);
    painter.drawText(layout.titleRect, Qt::AlignCenter, m_title);
    // The other steps draw text measured with the layout's normal metrics, so the title font must
    // not stay set on the painter.
    painter.setFont(font());
}

} // namespace platform
