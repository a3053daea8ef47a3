#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <vector>

namespace platform {

// One bar series of a BarChart (the chart library's TBarSeries / THorizBarSeries).
// Mapping of the library's properties:
//   Title -> title(), SeriesColor -> color(), Active -> isActive(), Marks.Visible -> marksVisible(),
//   BarWidthPercent -> barWidthPercent(), Add(value, label, colour) -> add(), AddXY -> addXY(),
//   Clear -> clear(), Count -> count(). The component name (Series3, SeriesOpe, ...) is the objectName.
// A point added with an invalid colour (the library's clTeeColor) is drawn in the series colour.
class BarSeries final : public QObject
{
    Q_OBJECT
public:
    struct Point
    {
        double x = 0;
        double value = 0;
        QColor color;
        QString label;
    };

    explicit BarSeries(const QString& title, const QColor& color, QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool marksVisible() const { return m_marksVisible; }
    void setMarksVisible(bool visible);
    int barWidthPercent() const { return m_barWidthPercent; }
    void setBarWidthPercent(int percent);

    // Appends a point at x = count(); returns its index.
    int add(double value, const QString& label = {}, const QColor& color = {});
    int addXY(double x, double value, const QString& label = {}, const QColor& color = {});
    void clear();

    int count() const { return static_cast<int>(m_points.size()); }
    const Point& point(int index) const { return m_points.at(static_cast<size_t>(index)); }
    const std::vector<Point>& points() const { return m_points; }
    // The colour a point is drawn in: its own, or the series colour.
    QColor pointColor(int index) const;

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QColor m_color;
    bool m_active = true;
    bool m_marksVisible = true;
    int m_barWidthPercent = 70;
    std::vector<Point> m_points;
};

} // namespace platform
