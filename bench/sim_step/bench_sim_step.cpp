// One simulated second of the call centre (arrivals, agents, routing), against a loop that only
// looks at each agent once.

#include "bench/common/BenchReport.h"
#include "sim/model/CallCentreModel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

qint64 morning()
{
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
}

std::unique_ptr<sim::CallCentreModel> centre(int agents)
{
    sim::SimConfig config;
    config.agents = agents;
    return std::make_unique<sim::CallCentreModel>(config, morning());
}

void BM_ModelStep(benchmark::State& state)
{
    auto model = centre(int(state.range(0)));
    for (auto _ : state) {
        model->step();
        benchmark::DoNotOptimize(model->version());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least a step must do: read each agent's state once.
void BM_TouchEachAgent(benchmark::State& state)
{
    auto model = centre(int(state.range(0)));
    qint64 now = model->nowMs();
    for (auto _ : state) {
        now += 1000;
        qint64 due = 0;
        for (int i = 0; i < model->agentCount(); ++i) {
            const sim::AgentState& a = model->agent(i);
            due += (a.phaseEndMs <= now) + a.status;
        }
        benchmark::DoNotOptimize(due);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ModelStep)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchEachAgent)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        for (const char* agents : {"300", "10000"}) {
            const std::string what = std::string("one simulated second, ") + agents + " agents";
            bench::printRatio(what.c_str(), recorder.ms(std::string("BM_ModelStep/") + agents),
                              "touching each agent once",
                              recorder.ms(std::string("BM_TouchEachAgent/") + agents));
        }
    });
}
