// One simulated second of the call centre (arrivals, agents, routing), against a loop that only
// looks at each agent once.

#include "sim/CallCentreModel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_ns[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3; // reported in microseconds
        }
    }
    void printRatios() const
    {
        for (const char* agents : {"300", "10000"}) {
            const auto step = m_ns.find(std::string("BM_ModelStep/") + agents);
            const auto ref = m_ns.find(std::string("BM_TouchEachAgent/") + agents);
            if (step == m_ns.end() || ref == m_ns.end() || ref->second <= 0)
                continue;
            std::printf(
                "one simulated second, %s agents: %.1f us; touching each agent once: %.1f us; ratio %.1f\n",
                agents, step->second / 1e3, ref->second / 1e3, step->second / ref->second);
        }
    }

private:
    std::map<std::string, double> m_ns;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
