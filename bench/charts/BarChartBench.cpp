// Repainting a bar chart of 500 categories, beside the bare QPainter work of the same bars and marks.
#include "bench/common/BenchReport.h"
#include "platform/charts/BarChart.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBars = 500;
// The chart, its image and the reference image share this size, so both benchmarks cover the same
// number of pixels.
const QSize kSize(1200, 500);

// Values run from 0 to 96 and vary from bar to bar: i = 3 in series 1 gives (111 + 11) % 97 = 25.
// The hue steps by 50 and must stay below 360, which allows up to eight series.
void fill(platform::BarChart& chart, int seriesCount)
{
    for (int s = 0; s < seriesCount; ++s) {
        platform::BarSeries* series =
            chart.addSeries(QStringLiteral("S%1").arg(s), QColor::fromHsv(s * 50, 200, 220));
        for (int i = 0; i < kBars; ++i)
            series->add((i * 37 + s * 11) % 97, QString::number(i));
    }
}

// Argument 0 is the number of series, argument 1 turns the 3D view on. The chart is filled before
// the loop, so only painting is timed.
void BM_ChartRender(benchmark::State& state)
{
    platform::BarChart chart;
    chart.resize(kSize);
    chart.setView3D(state.range(1) != 0);
    fill(chart, static_cast<int>(state.range(0)));
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.render(painter, image.rect());
    }
    state.SetItemsProcessed(state.iterations() * kBars * state.range(0));
}
BENCHMARK(BM_ChartRender)->Args({1, 0})->Args({1, 1})->Args({6, 1})->Unit(benchmark::kMicrosecond);

// The floor: the same number of filled rectangles and value texts, placed by a fixed rule.
void BM_ReferencePlainBars(benchmark::State& state)
{
    QImage image(kSize, QImage::Format_RGB32);
    const int count = kBars * static_cast<int>(state.range(0));
    // Kept fractional so the bars spread over the whole width: 500 bars get 2.4 pixels each, 3000
    // get 0.4.
    const double width = static_cast<double>(kSize.width()) / count;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        const QFontMetrics metrics(painter.font());
        for (int i = 0; i < count; ++i) {
            // At most 96 * 4 = 384, which leaves room in the 500-pixel image for the 16-pixel text
            // above the bar.
            const int height = (i * 37) % 97 * 4;
            // With 3000 bars the width truncates to 0, so it is raised to 1. Neighbours then
            // overlap, but none is skipped for lack of width.
            const QRect bar(static_cast<int>(i * width), kSize.height() - height,
                            std::max(1, static_cast<int>(width)), height);
            painter.fillRect(bar, Qt::blue);
            const QString text = QString::number(height);
            painter.drawText(QRect(bar.left(), bar.top() - 16, metrics.horizontalAdvance(text) + 4, 16),
                             Qt::AlignCenter, text);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReferencePlainBars)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv);
}
