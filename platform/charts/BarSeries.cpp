/*
 * Stores the points and display settings of one series. Each change emits changed(), even when the
 * new value equals the old one.
 */
#include "platform/charts/BarSeries.h"

#include <algorithm>

namespace platform {

BarSeries::BarSeries(const QString& title, const QColor& color, QObject* parent)
    : QObject(parent), m_title(title), m_color(color)
{
}

void BarSeries::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT changed();
}

void BarSeries::setColor(const QColor& color)
{
    m_color = color;
    Q_EMIT changed();
}

void BarSeries::setActive(bool active)
{
    m_active = active;
    Q_EMIT changed();
}

void BarSeries::setMarksVisible(bool visible)
{
    m_marksVisible = visible;
    Q_EMIT changed();
}

void BarSeries::setBarWidthPercent(int percent)
{
    // Out of range values are pulled in, not refused: 0 becomes 1 and 250 becomes 100.
    m_barWidthPercent = std::clamp(percent, 1, 100);
    Q_EMIT changed();
}

int BarSeries::add(double value, const QString& label, const QColor& color)
{
    // count() is read before the point is appended, so the fourth point gets x = 3.
    return addXY(count(), value, label, color);
}

int BarSeries::addXY(double x, double value, const QString& label, const QColor& color)
{
    m_points.push_back(Point{x, value, color, label});
    Q_EMIT changed();
    return count() - 1;
}

void BarSeries::clear()
{
    m_points.clear();
    Q_EMIT changed();
}

QColor BarSeries::pointColor(int index) const
{
    // point() is range checked, so a bad index throws std::out_of_range.
    const QColor& own = point(index).color;
    return own.isValid() ? own : m_color;
}

} // namespace platform
