// The simulated centre's pictures at 10,000 agents: a warm start (every picture current) against
// drawing them all, which is what every start did before.
#include "bench/common/BenchReport.h"
#include "sim/db/SimPictures.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Pictures
{
    Pictures()
    {
        sim::SimConfig config;
        config.agents = 10000;
        topology = sim::buildTopology(config);
        files = int(topology.offices.size() + topology.cities.size());
    }
    QTemporaryDir dir;
    sim::Topology topology;
    int files = 0;
};

std::unique_ptr<Pictures> g_pictures;

Pictures& pictures()
{
    if (!g_pictures)
        g_pictures = std::make_unique<Pictures>();
    return *g_pictures;
}

void run(benchmark::State& state, const QString& signature, int expectDrawn)
{
    Pictures& p = pictures();
    int drawn = 0;
    QString error;
    if (!sim::writeFloorPlans(p.topology, signature, p.dir.path(), &error, &drawn)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    if (expectDrawn >= 0 && drawn != expectDrawn)
        state.SkipWithError("drew another number of pictures than expected");
}

void BM_WarmStartPictures(benchmark::State& state)
{
    run(state, "centre", -1); // the first call may draw; the timed ones must not
    for (auto _ : state)
        run(state, "centre", 0);
    state.counters["pictures"] = pictures().files;
}

// Every picture drawn and written, a new centre each time.
void BM_DrawAllPictures(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
        run(state, QStringLiteral("other centre %1").arg(++n), pictures().files);
    run(state, "centre", -1);
}

} // namespace

BENCHMARK(BM_WarmStartPictures)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawAllPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        bench::printRatio("warm start, pictures of 10,000 agents", recorder.ms("BM_WarmStartPictures"),
                          "drawing them all", recorder.ms("BM_DrawAllPictures"));
        g_pictures.reset();
    });
}
