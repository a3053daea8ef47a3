// Opening 25 sites of a 10,000-agent simulated centre in the monitor window, one after the other
// as a supervisor does: the longest the user-interface thread is kept busy by one step (opening a
// site, or any later event-loop turn until every map has its floor plan and is painted), and the
// resident memory with all 25 open, after closing them, and after opening and closing them again. Run twice:
// with covered maps parked (packed picture, no back buffer) and with every map held whole, the way it was
// before. Beside them: decoding one floor plan on this thread, the resident memory before the first site
// opened, and switching back to a parked map.

#include "bench/common/BenchReport.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "platform/core/MemoryRelease.h"
#include "platform/core/ProgramDir.h"
#include "sim/servers/SimOrvBackend.h"
#include "sim/db/SimPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kAgents = 10000;
constexpr int kSites = 25;

double residentMb()
{
    return double(platform::residentBytes()) / 1048576.0;
}

struct Figures
{
    double longestStepMs = 0;
    double openMb = 0;
    double closedMb = 0;
    double trimmedMb = 0;
    double reopenMb = 0;
    double reclosedMb = 0;
    double beforeMb = 0;
    double decodeOneMs = 0;
    double switchBackMs = 0;
};
// By run: 0 every map held whole, 1 covered maps parked.
Figures g_figures[2];

// The longest single event-loop turn while the maps settle: each map's floor plan in and painted.
double settle(TfrmAgentFigure& window, const std::vector<quint16>& offices)
{
    double longest = 0;
    QElapsedTimer all;
    all.start();
    QElapsedTimer quiet;
    quiet.start();
    while (all.elapsed() < 20000 && quiet.elapsed() < 300) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        if (ms > 1.0)
            quiet.restart();
        const bool loaded = std::all_of(offices.begin(), offices.end(), [&](quint16 id) {
            TfrmOfficeMap* map = window.OfficeMap(id);
            return map && !map->MapHost()->MapFile().isEmpty() && map->MapHost()->HasMap();
        });
        if (!loaded)
            quiet.restart();
    }
    return longest;
}

// Raising the first site again, as a supervisor switching back to it: that step and its paint.
double switchBack(TfrmAgentFigure& window, quint16 office)
{
    QElapsedTimer step;
    step.start();
    window.ShowOfficeMap(office);
    QCoreApplication::processEvents();
    return double(step.nsecsElapsed()) / 1e6;
}

void BM_OpenTwentyFiveSites(benchmark::State& state)
{
    const bool park = state.range(0) != 0;
    Figures& figures = g_figures[park ? 1 : 0];
    for (auto _ : state) {
        QTemporaryDir dir;
        platform::setProgramDir(dir.path());
        sim::SimBackendOptions options;
        options.config.agents = kAgents;
        options.programDir = dir.path();
        auto backend = std::make_shared<sim::SimOrvBackend>(options);
        if (!backend->isReady()) {
            state.SkipWithError("the simulated centre did not start");
            return;
        }
        std::vector<quint16> offices;
        QString firstPlan;
        backend->withModel([&](sim::CallCentreModel& m) {
            for (const sim::SimOffice& o : m.topology().offices) {
                if (int(offices.size()) < kSites)
                    offices.push_back(o.id);
            }
            firstPlan = sim::storedNameToPath(m.topology().offices.first().mapFile, dir.path());
            return 0;
        });
        host::setOrvBackend(backend);
        {
            TOrvClient client;
            const auto context = std::make_shared<host::MonvistaContext>();
            context->setOrvClient(&client);
            auto window = std::make_unique<TfrmAgentFigure>(nullptr, context);
            window->sUseType = QStringLiteral("1");
            window->ParkCoveredMaps = park;
            window->InitMonitor();
            window->resize(1280, 900);
            window->show();
            settle(*window, {});
            QElapsedTimer decode;
            decode.start();
            QImage plan(firstPlan);
            figures.decodeOneMs = double(decode.nsecsElapsed()) / 1e6;
            plan = QImage();
            platform::releaseFreedMemory(); // measured as the closed state is: the heap trimmed
            figures.beforeMb = residentMb();

            double longest = 0;
            for (const quint16 id : offices) {
                QElapsedTimer step;
                step.start();
                window->ShowOfficeMap(id);
                longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
            }
            longest = std::max(longest, settle(*window, offices));
            int shown = 0;
            for (const quint16 id : offices)
                shown += window->OfficeMap(id) && window->OfficeMap(id)->MapHost()->HasMap() ? 1 : 0;
            if (shown != kSites) {
                state.SkipWithError("not every site shows its floor plan");
                return;
            }
            figures.longestStepMs = longest;
            figures.openMb = residentMb();
            figures.switchBackMs = switchBack(*window, offices.front());
            for (const quint16 id : offices)
                window->OfficeMap(id)->close();
            settle(*window, {});
            figures.closedMb = residentMb();
            platform::releaseFreedMemory(); // what the allocator kept for later, handed back
            figures.trimmedMb = residentMb();
            // The same 25 again: what the first opening loaded once for the process (fonts and
            // their glyphs, image readers) stays; what a site takes must come back when it closes.
            for (const quint16 id : offices) {
                window->ShowOfficeMap(id);
                QCoreApplication::processEvents();
            }
            settle(*window, offices);
            figures.reopenMb = residentMb();
            for (const quint16 id : offices)
                window->OfficeMap(id)->close();
            settle(*window, {});
            platform::releaseFreedMemory();
            figures.reclosedMb = residentMb();
            window.reset();
            context->setOrvClient(nullptr);
        }
        host::setOrvBackend(nullptr);
        state.counters["longest_step_ms"] = figures.longestStepMs;
        state.counters["switch_back_ms"] = figures.switchBackMs;
        state.counters["open_MB"] = figures.openMb;
        state.counters["closed_MB"] = figures.closedMb;
    }
}
BENCHMARK(BM_OpenTwentyFiveSites)
    ->ArgName("park")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void printRun(const char* name, const Figures& f)
{
    if (f.openMb <= 0)
        return; // not run (filtered out, or skipped with its error)
    std::printf("-- %s\n", name);
    bench::printRatio("longest user-interface step while opening 25 sites", f.longestStepMs,
                      "decoding one floor plan on this thread", f.decodeOneMs,
                      f.longestStepMs <= 50 ? "at most 50 ms: met" : "at most 50 ms: MISSED");
    bench::printRatio("switching back to the first site, with its paint", f.switchBackMs,
                      "decoding one floor plan on this thread", f.decodeOneMs,
                      f.switchBackMs <= 50 ? "at most 50 ms: met" : "at most 50 ms: MISSED");
    const char* memoryTarget = f.openMb <= 150 ? "within 150 MB: met" : "within 150 MB: MISSED";
    std::printf("resident with 25 sites open: %.1f MB | reference before the first site: %.1f MB | "
                "ratio %.3g | target %s\n",
                f.openMb, f.beforeMb, f.beforeMb > 0 ? f.openMb / f.beforeMb : 0.0, memoryTarget);
    std::printf("resident after closing them: %.1f MB (%.1f MB of the %.1f MB they took given back)\n",
                f.closedMb, f.openMb - f.closedMb, f.openMb - f.beforeMb);
    std::printf("resident after closing them and trimming the heap: %.1f MB\n", f.trimmedMb);
    std::printf("opened again: %.1f MB, closed again: %.1f MB (%.1f MB of the %.1f MB the second opening "
                "took given back)\n",
                f.reopenMb, f.reclosedMb, f.reopenMb - f.reclosedMb, f.reopenMb - f.trimmedMb);
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) {
        const Figures& whole = g_figures[0];
        const Figures& parked = g_figures[1];
        printRun("every map held whole", whole);
        printRun("covered maps parked", parked);
        const double parkedGrowth = parked.openMb - parked.beforeMb;
        const double wholeGrowth = whole.openMb - whole.beforeMb;
        if (parkedGrowth > 0 && wholeGrowth > 0)
            std::printf(
                "growth of resident memory by opening 25 sites, parked / held whole: %.1f / %.1f MB | "
                "ratio %.3g\n",
                parkedGrowth, wholeGrowth, parkedGrowth / wholeGrowth);
    });
}
