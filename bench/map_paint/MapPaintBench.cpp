// Painting an office map of 2,000 agent figures with captions: the full pass, and one figure
// redrawn through its message (2024) beside it.

#include "bench/common/BenchReport.h"
#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "platform/widgets/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFigures = 2000;
constexpr int kColumns = 50;
constexpr int kPitchX = 34;
constexpr int kPitchY = 28;

// A floor plan of grey rooms on white, the size an office map usually has.
QImage floorPlan()
{
    // 50 columns and 2,000 / 50 = 40 rows give 50 * 34 + 40 = 1,740 by 40 * 28 + 40 = 1,160
    // pixels, so the plan grows with the figure grid.
    QImage plan(QSize(kColumns * kPitchX + 40, (kFigures / kColumns) * kPitchY + 40), QImage::Format_RGB32);
    plan.fill(Qt::white);
    QPainter p(&plan);
    p.setPen(QPen(Qt::darkGray, 2));
    // 170 pixels is five columns and the 140 below is five rows, so each room holds a block of 25
    // figures.
    for (int x = 0; x < plan.width(); x += 170)
        p.drawLine(x, 0, x, plan.height());
    for (int y = 0; y < plan.height(); y += 140)
        p.drawLine(0, y, plan.width(), y);
    return plan;
}

// Counts the paint events the surface gets.
class PaintCounter final : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 otherwise; returning false lets the event
        // go on to the surface.
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// Members are destroyed in reverse order, so the counter, declared first, outlives the parent
// widget and the surface it filters. The surface belongs to the parent through Qt and is not
// deleted here.
struct OfficeMap
{
    PaintCounter paints;
    QWidget parent;
    TScrollBoxEx* surface = nullptr;
    std::vector<std::unique_ptr<TAgentImage>> owned;
    TScrollBoxEx::TFigureList figures;

    OfficeMap()
    {
        parent.resize(1200, 900);
        surface = new TScrollBoxEx(&parent);
        surface->installEventFilter(&paints);
        // The process id keeps two runs at the same time from sharing one file.
        const QString mapFile = QDir::temp().filePath(
            QStringLiteral("bench_map_paint_%1.bmp").arg(QCoreApplication::applicationPid()));
        floorPlan().save(mapFile, "BMP");
        surface->LoadMap(mapFile);
        while (surface->MapLoading()) // decoded off this thread; the file must stay until it is in
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QFile::remove(mapFile);
        static const char16_t* names[] = {u"张三", u"李四王五", u"赵六", u"孙七八", u"Zhou"};
        for (int i = 0; i < kFigures; ++i) {
            owned.push_back(std::make_unique<TAgentImage>(surface));
            TAgentImage* f = owned.back().get();
            AF_Seat seat;
            seat.IP = 0x0A000000u + quint32(i);
            // Figures fill the grid row by row: figure 57 is in column 7, row 1, at x = 20 + 7 *
            // 34 = 258 and y = 20 + 28 = 48.
            seat.PosX = 20 + (i % kColumns) * kPitchX;
            seat.PosY = 20 + (i / kColumns) * kPitchY;
            f->SetSeat(seat);
            TAgentStatusRec r;
            // Status cycles through 1 to 10 and shape through 0 to 6, so the mix of status, shape
            // and name repeats after 70 figures.
            r.setStatus(quint16(1 + i % 10));
            r.setWorkNo(quint16(1000 + i));
            r.setName(QString::fromUtf16(names[i % 5]));
            f->SetStatus(r);
            f->Shape = TShapeExType(i % 7);
            f->SetLabelStyle(lsName);
            f->SetLabelPosition(1);
            figures.append(f);
        }
        // The surface is given the list's address, so this object must stay where it was built;
        // office() creates it on the heap and never moves it.
        surface->SetFigures(&figures);
        parent.show();
        surface->PaintMap();
        // Handles messages queued during the set-up, so they are not charged to the first timed
        // iteration.
        deliver();
    }
    ~OfficeMap()
    {
        // The list the surface was given is emptied before the figures are freed, so it never
        // holds pointers to deleted figures.
        figures.clear();
        owned.clear();
    }
    static void deliver()
    {
        // A null receiver means every object, and the type limits delivery to window messages;
        // other posted events stay queued.
        QCoreApplication::sendPostedEvents(nullptr, platform::WindowMessageEvent::eventType());
    }
};

std::unique_ptr<OfficeMap> g_office;

// Made on first use, freed before the application object.
OfficeMap& office()
{
    // Both benchmarks share one map, and the library may call a benchmark function several times,
    // so the costly set-up happens once and outside the timed loops.
    if (!g_office)
        g_office = std::make_unique<OfficeMap>();
    return *g_office;
}

void BM_FullPaint(benchmark::State& state)
{
    OfficeMap& map = office();
    // The event loop does not turn in here, so window paints left in the queue are not part of
    // this figure.
    for (auto _ : state) {
        map.surface->PaintMap();
        benchmark::DoNotOptimize(map.surface->Buffer().constBits());
    }
    state.counters["figures"] = kFigures;
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RedrawOneFigureMessage2024(benchmark::State& state)
{
    OfficeMap& map = office();
    // Figure 1,000 sits in the middle of the list, at column 0 of row 20.
    TAgentGraph* figure = map.figures.at(kFigures / 2);
    // Clears what earlier work left posted before the two baselines are read, so the counters
    // describe this loop.
    QCoreApplication::sendPostedEvents();
    const int passes = map.surface->FullPassCount();
    const int paints = map.paints.count;
    bool flash = false;
    // Posting, handling, and the paint that copies the redrawn area to the window, as the event
    // loop would do them.
    for (auto _ : state) {
        // Alternates the message's first parameter 1, 0, 1, so successive redraws do not ask for
        // the same state.
        flash = !flash;
        // The figure travels as a bare address, so it must live until processEvents() has handled
        // the message; the office map owns it throughout.
        platform::postMessage(map.surface, WM_REDRAWFIGURE, flash ? 1 : 0, reinterpret_cast<qintptr>(figure));
        QCoreApplication::processEvents();
    }
    // Remains 0 if no message caused a full pass; a higher value means the time per figure
    // includes whole-map painting.
    state.counters["full_passes"] = map.surface->FullPassCount() - passes;
    state.counters["paints"] = map.paints.count - paints;
}
BENCHMARK(BM_RedrawOneFigureMessage2024)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        const std::string full = "full paint of " + std::to_string(kFigures) + " figures and captions";
        bench::printRatio(full.c_str(), recorder.ms("BM_FullPaint"), "one figure through message 2024",
                          recorder.ms("BM_RedrawOneFigureMessage2024"), "full < 8 ms, one figure < 50 us");
        // Runs inside the report step while the application object still exists, as widgets need
        // it; if neither benchmark ran, the pointer is empty and this does nothing.
        g_office.reset();
    });
}
