// The refresh cycle at one pass a second, live: the real monitor window on a simulated call centre of
// 10,000 agents whose calls move on in real time (stepped on a thread of its own, so that its work
// counts on neither side). For some seconds each, it measures the CPU time of the user-interface
// thread and of the data thread, per second of the cycle: with the start-up site open (window style
// 0) and with the charts as well (style 2). Beside the UI figure: the same window with its refresh
// timer stopped, and (style 2) the window repainted whole after every pass, as it was while the chart
// rebuild froze the whole window; beside the data thread's: the part of it spent inside the host.

#include "bench/common/BenchReport.h"
#include "bench/refresh_cycle/ThreadCpuBackend.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/ProgramDir.h"
#include "sim/model/SimClock.h"
#include "sim/servers/SimOrvBackend.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kAgents = 10000;
constexpr int kTickMs = 250;

int measureSeconds()
{
    return qEnvironmentVariableIsSet("BENCH_SECONDS")
               ? std::max(2, qEnvironmentVariableIntValue("BENCH_SECONDS"))
               : 10;
}

// The simulated centre and the thread that moves it on with the wall clock.
struct Centre
{
    Centre()
    {
        platform::setProgramDir(dir.path());
        sim::SimBackendOptions options;
        options.config.agents = kAgents;
        options.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("centre.db"));
        options.programDir = dir.path(); // floor plans, so that the maps paint what a user sees
        options.clock = clock;
        options.tickMs = 0;
        sim = std::make_shared<sim::SimOrvBackend>(options);
        backend = std::make_shared<ThreadCpuBackend>(sim);
        stepper.moveToThread(&thread);
        stepper.setInterval(kTickMs);
        QObject::connect(&stepper, &QTimer::timeout, &stepper, [this] {
            clock->advance(kTickMs);
            sim->advance();
        });
        QObject::connect(&thread, &QThread::started, &stepper, qOverload<>(&QTimer::start));
        QObject::connect(&thread, &QThread::finished, &stepper, &QTimer::stop);
        thread.start();
    }
    ~Centre()
    {
        thread.quit(); // the stepper stops with its thread's event loop
        thread.wait();
    }

    QTemporaryDir dir;
    std::shared_ptr<sim::ManualClock> clock =
        std::make_shared<sim::ManualClock>(QDateTime(QDate::currentDate(), QTime(10, 0)).toMSecsSinceEpoch());
    std::shared_ptr<sim::SimOrvBackend> sim;
    std::shared_ptr<ThreadCpuBackend> backend;
    QThread thread;
    QTimer stepper;
};

struct Figures
{
    double uiMsPerSecond = 0;
    double dataMsPerSecond = 0;
    double insideMsPerSecond = 0;
    double passesPerSecond = 0;
};

std::map<std::string, Figures>& results()
{
    static std::map<std::string, Figures> r;
    return r;
}

void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the window's own event loop for the measured seconds and takes both threads' CPU time.
Figures measure(Centre& centre, int seconds)
{
    clockid_t dataClock{};
    const bool haveData = centre.backend->dataThreadClock(dataClock);
    const double ui0 = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double data0 = haveData ? threadCpuMs(dataClock) : 0;
    const double inside0 = centre.backend->insideMs();
    const int passes0 = centre.backend->passes();
    QElapsedTimer wall;
    wall.start();
    runLoop(seconds * 1000);
    const double wallSeconds = double(wall.elapsed()) / 1e3;
    Figures f;
    f.uiMsPerSecond = (threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0) / wallSeconds;
    f.dataMsPerSecond = haveData ? (threadCpuMs(dataClock) - data0) / wallSeconds : 0;
    f.insideMsPerSecond = (centre.backend->insideMs() - inside0) / wallSeconds;
    f.passesPerSecond = double(centre.backend->passes() - passes0) / wallSeconds;
    return f;
}

void BM_OneSecondCycle(benchmark::State& state)
{
    const int style = int(state.range(0));
    const bool wholeRepaint = state.range(1) != 0;
    Centre centre;
    if (!centre.sim->isReady()) {
        state.SkipWithError("simulated centre not ready");
        return;
    }
    host::setOrvBackend(centre.backend);
    TOrvClient client;
    const auto context = std::make_shared<host::MonvistaContext>();
    context->setOrvClient(&client);
    {
        TfrmAgentFigure window(nullptr, context);
        window.sUseType = QStringLiteral("1");
        window.InitMonitor();
        window.resize(1280, 800);
        window.show();
        window.OnSetWindowsStyle(style);
        window.SetRefreshInterval(1); // what the settings dialog sets
        if (wholeRepaint) {
            // What the rebuild of the skill chart did to the whole window at every pass.
            auto pass = window.Refresh()->OnRefresh;
            window.Refresh()->OnRefresh = [pass, &window](TRefresh* r) {
                window.setUpdatesEnabled(false);
                window.setUpdatesEnabled(true);
                pass(r);
            };
        }
        runLoop(3000); // start-up: first pass, the first map, the hotline query
        Figures idle;
        Figures cycle;
        for (auto _ : state) {
            window.RefreshTimer->stop();
            runLoop(1500); // a pass under way ends
            idle = measure(centre, measureSeconds());
            window.RefreshTimer->start();
            cycle = measure(centre, measureSeconds());
            state.SetIterationTime(cycle.uiMsPerSecond / 1e3);
        }
        state.counters["ui_ms_per_s"] = cycle.uiMsPerSecond;
        state.counters["data_ms_per_s"] = cycle.dataMsPerSecond;
        state.counters["passes_per_s"] = cycle.passesPerSecond;
        const std::string key = std::to_string(style) + (wholeRepaint ? "/whole" : "");
        results()["cycle/" + key] = cycle;
        results()["idle/" + key] = idle;
        window.close();
    }
    context->setOrvClient(nullptr);
    host::setOrvBackend(nullptr);
}
BENCHMARK(BM_OneSecondCycle)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void report()
{
    for (int style : {0, 2}) {
        const auto cycle = results().find("cycle/" + std::to_string(style));
        const auto idle = results().find("idle/" + std::to_string(style));
        if (cycle == results().end() || idle == results().end())
            continue;
        const Figures& c = cycle->second;
        std::printf("window style %d, 10,000 agents, %.2f passes per second (1-s cycle):\n", style,
                    c.passesPerSecond);
        std::printf("  UI thread %.2f %% of a core, data thread %.2f %% (of which %.2f %% inside the "
                    "simulated host)\n",
                    c.uiMsPerSecond / 10, c.dataMsPerSecond / 10, c.insideMsPerSecond / 10);
        bench::printRatio("  UI thread CPU per second", c.uiMsPerSecond, "same window, refresh timer off",
                          idle->second.uiMsPerSecond, "<= 20 ms per second (2 %)");
        bench::printRatio("  data thread CPU per second", c.dataMsPerSecond, "inside the simulated host",
                          c.insideMsPerSecond, "<= 50 ms per second (5 %)");
        if (c.passesPerSecond < 0.8)
            std::printf("  fewer passes than the cycle asks for: the figures are not of a 1-s cycle\n");
        const auto whole = results().find("cycle/" + std::to_string(style) + "/whole");
        if (whole != results().end())
            bench::printRatio("  UI thread CPU per second", c.uiMsPerSecond,
                              "window repainted whole after every pass (before)",
                              whole->second.uiMsPerSecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) { report(); });
}
