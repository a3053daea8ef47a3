// ArrangeLabels over 2,000 and 10,000 figures against the literal all-pairs check.
#include "bench/arrange_labels/OfficeScenario.h"

#include <QApplication>

namespace {

OfficeScenario& Scenario(int figures)
{
    static std::map<int, std::unique_ptr<OfficeScenario>> scenarios;
    auto& s = scenarios[figures];
    if (!s)
        s = std::make_unique<OfficeScenario>(figures, std::max(figures, 9999));
    return *s;
}

void BM_ArrangeLabels(benchmark::State& state)
{
    OfficeScenario& s = Scenario(int(state.range(0)));
    for (auto _ : state)
        s.map->ArrangeLabels();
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
BENCHMARK(BM_ArrangeLabelsAllPairs)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("ArrangeLabels, 2000 figures", "BM_ArrangeLabels/2000",
                        "BM_ArrangeLabelsAllPairs/2000/iterations:3");
    reporter.printRatio("ArrangeLabels, 10000 figures", "BM_ArrangeLabels/10000",
                        "BM_ArrangeLabelsAllPairs/10000/iterations:3");
    benchmark::Shutdown();
    return 0;
}
