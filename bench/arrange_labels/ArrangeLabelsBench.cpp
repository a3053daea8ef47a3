// ArrangeLabels over 2,000 and 10,000 figures against the literal all-pairs check.
#include "bench/arrange_labels/OfficeScenario.h"
#include "bench/common/BenchReport.h"

#include <QApplication>

#include <map>

namespace {

// Made on first use, freed before the application object goes (their widgets need it).
std::map<int, std::unique_ptr<OfficeScenario>> g_scenarios;

OfficeScenario& Scenario(int figures)
{
    // Looking up a new size inserts an empty pointer, which is filled below, so both benchmarks
    // share one scenario for each size. The second argument is at least 9999: 2,000 figures give
    // 9999, 10,000 give 10,000.
    auto& s = g_scenarios[figures];
    if (!s)
        s = std::make_unique<OfficeScenario>(figures, std::max(figures, 9999));
    return *s;
}

void BM_ArrangeLabels(benchmark::State& state)
{
    OfficeScenario& s = Scenario(int(state.range(0)));
    for (auto _ : state)
        s.map->ArrangeLabels();
    // Placed after the timed loop, so its cost stays out of the result.
    OfficeScenario::drain();
}

void BM_ArrangeLabelsAllPairs(benchmark::State& state)
{
    OfficeScenario& s = Scenario(int(state.range(0)));
    for (auto _ : state)
        s.map->ArrangeLabelsAllPairs();
    OfficeScenario::drain();
}

} // namespace

BENCHMARK(BM_ArrangeLabels)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
// The fixed count keeps the run short: 10,000 figures make about 50 million pairs.
BENCHMARK(BM_ArrangeLabelsAllPairs)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Comes first because Qt picks its platform when the application object is built.
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        for (const char* figures : {"2000", "10000"}) {
            const std::string what = std::string("ArrangeLabels, ") + figures + " figures";
            bench::printRatio(what.c_str(), recorder.ms(std::string("BM_ArrangeLabels/") + figures),
                              "all-pairs check",
                              recorder.ms(std::string("BM_ArrangeLabelsAllPairs/") + figures));
        }
        // The map is global and would otherwise outlive app, which is local to main().
        g_scenarios.clear();
    });
}
