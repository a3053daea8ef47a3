// The yardstick for the hosts' start-up: a bare Qt program that starts, shows the same rows or
// seats and quits once they are painted, printing "first paint" as the hosts do when asked.
//   bench_startup_reference grid ROWS
//   bench_startup_reference seats SEATS [FLOOR_PLAN_PICTURE]

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Called on each paint, but only the first call counts: the static flag keeps a repaint before the
// exit from printing the line twice.
void quitAfterThisPaint()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Queued, so it runs once control is back in the event loop. The grid's event filter calls
    // this before the viewport has handled its paint event; a direct call would report rows that
    // are not drawn yet.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            std::fputs("first paint\n", stdout);
            // Output to a pipe is normally buffered until exit; without the flush a parent process
            // timing this line would measure the shutdown too.
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

class GridViewport final : public QObject
{
public:
    // Returning false passes every event on, so the viewport still paints itself after the filter
    // has seen the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            quitAfterThisPaint();
        return false;
    }
};

// A floor plan with a 24x24 figure and a name under it at each seat.
class Seats final : public QWidget
{
public:
    Seats(int seats, const QString& picture) : m_seats(seats), m_plan(picture)
    {
        // Without a picture, or with one that cannot be loaded, the image is null and a plain
        // 1600x1000 plan takes its place, so there is still a full background to draw.
        if (m_plan.isNull()) {
            m_plan = QImage(1600, 1000, QImage::Format_RGB32);
            m_plan.fill(QColor(0xE8, 0xE4, 0xDA));
        }
        m_figure = QImage(24, 24, QImage::Format_RGB32);
        m_figure.fill(Qt::darkGreen);
        resize(m_plan.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_plan);
        // Seats lie 80 pixels apart across and 60 down. On a plan 1600 wide 20 fit in a row, so
        // seat 25 is in column 5 of row 1, at (420, 120). qMax keeps the divisor at 1 or more on a
        // plan narrower than 80.
        const int perRow = qMax(1, width() / 80);
        for (int i = 0; i < m_seats; ++i) {
            const QPoint at(20 + (i % perRow) * 80, 60 + (i / perRow) * 60);
            p.drawImage(at, m_figure);
            p.drawText(QRect(at.x() - 20, at.y() + 26, 64, 16), Qt::AlignHCenter,
                       QStringLiteral("坐席%1").arg(i));
        }
        quitAfterThisPaint();
    }

private:
    int m_seats;
    QImage m_plan;
    QImage m_figure;
};

int usage()
{
    std::fputs("usage: bench_startup_reference grid ROWS | seats SEATS [PICTURE]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return usage();
    const int count = args[2].toInt();
    if (args[1] == QLatin1String("grid")) {
        QTableWidget grid(0, 9);
        grid.setObjectName(QStringLiteral("AgentGrid"));
        grid.verticalHeader()->hide();
        grid.resize(1000, 640);
        GridViewport watch;
        grid.viewport()->installEventFilter(&watch);
        // The rows must exist before the loop, as setItem does not add any.
        grid.setRowCount(count);
        for (int i = 0; i < count; ++i) {
            grid.setItem(i, 0, new QTableWidgetItem(QString::number(60000 + i)));
            grid.setItem(i, 1, new QTableWidgetItem(QString::number(1000 + i)));
            grid.setItem(i, 2, new QTableWidgetItem(QStringLiteral("坐席%1").arg(i)));
        }
        grid.show();
        return app.exec();
    }
    if (args[1] == QLatin1String("seats")) {
        QScrollArea area;
        area.resize(1280, 900);
        // The scroll area takes ownership of the widget, hence the plain new. value(3) gives an
        // empty string when no picture was named, which leads to the plain plan.
        area.setWidget(new Seats(count, args.value(3)));
        area.show();
        return app.exec();
    }
    return usage();
}
