// One simulated second of the call centre (arrivals, agents, routing), against a loop that only
// looks at each agent once; and the same second of the whole centre as monvista-centre steps it:
// the model, then the notifier's scan, the break desk and the queue feed, their datagrams sent on
// loopback multicast.

#include "bench/common/BenchReport.h"
#include "sim/model/CallCentreModel.h"
#include "sim/servers/SimCallCentre.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A fixed local date and time instead of the current clock, so every run of both benchmarks starts
// from the same simulated moment.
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
    // The model is built before the timed loop, so its construction is not measured. It is not
    // rebuilt between iterations either: each step works on the state the last one left.
    auto model = centre(int(state.range(0)));
    for (auto _ : state) {
        model->step();
        benchmark::DoNotOptimize(model->version());
    }
    // Items are agents, not steps: 50 iterations at 10,000 agents count as 500,000, which makes
    // the rates of the two sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least a step must do: read each agent's state once.
void BM_TouchEachAgent(benchmark::State& state)
{
    auto model = centre(int(state.range(0)));
    qint64 now = model->nowMs();
    for (auto _ : state) {
        // Only this local clock advances, by the 1000 ms of one simulated second; the model itself
        // is never stepped here.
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

void BM_CentreStep(benchmark::State& state)
{
    QTemporaryDir dir;
    auto clock = std::make_shared<sim::ManualClock>(morning());
    sim::SimCallCentreOptions o;
    o.backend.config.agents = int(state.range(0));
    o.backend.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("centre.db"));
    o.backend.clock = clock;
    o.backend.tickMs = 0;
    // Ports of this run, so that two runs on one machine do not hear each other.
    const int port = 40000 + int(QCoreApplication::applicationPid() % 5000) * 2;
    o.notifyGroup = QStringLiteral("239.255.42.91");
    o.notifyPort = port;
    o.auxGroup = QStringLiteral("239.255.42.92");
    o.auxPort = port + 1;
    o.queuePort = 0;
    sim::SimCallCentre centre(o);
    if (!centre.start()) {
        state.SkipWithError(qPrintable(centre.errorText()));
        return;
    }
    centre.advance(); // the notifier's first scan only takes the picture
    const qint64 sentBefore = centre.notificationsSent();
    for (auto _ : state) {
        clock->advance(1000);
        centre.advance();
    }
    state.counters["notifications_per_step"] =
        double(centre.notificationsSent() - sentBefore) / double(state.iterations());
}

BENCHMARK(BM_ModelStep)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CentreStep)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(120);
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
