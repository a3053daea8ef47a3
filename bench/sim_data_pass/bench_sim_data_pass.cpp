// The backend side of one status pass of the seat-map monitor: QueryAgentStatusEx2 for 9,999
// agents in batches of 100 through SimOrvBackend, against copying the same number of ready
// 176-byte records.

#include "bench/common/BenchReport.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Both benchmarks handle 9,999 records cut into the same batch sizes, so main can set one time
// against the other as a ratio. The status side asks a backend that centre() builds on first use,
// together with the ready-made batch list, so neither is part of the timed loop. The copy side
// needs no backend, only a vector filled beforehand. Both report their throughput in records, not
// in batches.
constexpr int kAgents = 10000;
constexpr int kMonitored = 9999;
constexpr int kBatch = 100;

// Members are destroyed in reverse order, so the backend goes before the temporary folder that
// holds its database file. Keep dir first.
struct Centre
{
    QTemporaryDir dir;
    std::unique_ptr<sim::SimOrvBackend> backend;
    QList<QList<quint16>> batches;
};

Centre& centre()
{
    static Centre c = [] {
        Centre x;
        sim::SimBackendOptions o;
        o.config.agents = kAgents;
        o.dbUrl = QStringLiteral("sqlite:") + x.dir.filePath(QStringLiteral("centre.db"));
        // Nothing in this bench moves the manual clock, so every pass asks at the same model time.
        o.clock = std::make_shared<sim::ManualClock>(
            QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch());
        o.tickMs = 0;
        x.backend = std::make_unique<sim::SimOrvBackend>(o);
        QList<quint16> all = x.backend->withModel([](sim::CallCentreModel& m) {
            QList<quint16> w;
            for (int i = 0; i < kMonitored; ++i)
                w.append(m.topology().agents[i].workNo);
            return w;
        });
        // mid() cuts the last batch short: 9,999 agents give 99 batches of 100 and one of 99.
        for (int i = 0; i < all.size(); i += kBatch)
            x.batches.append(all.mid(i, kBatch));
        return x;
    }();
    return c;
}

void BM_StatusPass(benchmark::State& state)
{
    Centre& c = centre();
    if (!c.backend->isReady()) {
        state.SkipWithError("backend not ready");
        return;
    }
    std::vector<TAgentStatusRec> out;
    for (auto _ : state) {
        size_t records = 0;
        for (const QList<quint16>& batch : c.batches) {
            c.backend->queryAgentStatusEx2(batch, out);
            records += out.size();
        }
        // A pass that returned too few records would look faster than it is, so it counts as an
        // error.
        if (records != size_t(kMonitored))
            state.SkipWithError("records missing");
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * kMonitored);
}

// Copying 9,999 ready records in the same batches: what a pass costs at the very least.
void BM_CopyReadyRecords(benchmark::State& state)
{
    std::vector<TAgentStatusRec> ready(kMonitored);
    for (int i = 0; i < kMonitored; ++i)
        ready[i].setWorkNo(quint16(i + 1));
    std::vector<TAgentStatusRec> out;
    for (auto _ : state) {
        size_t records = 0;
        for (int i = 0; i < kMonitored; i += kBatch) {
            // At i = 9,900 this gives 99 instead of 100; a full batch would read past the end of
            // ready.
            const int n = std::min(kBatch, kMonitored - i);
            out.assign(ready.begin() + i, ready.begin() + i + n);
            records += out.size();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * kMonitored);
}

BENCHMARK(BM_StatusPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyReadyRecords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        bench::printRatio("status pass, 9,999 agents in batches of 100", recorder.ms("BM_StatusPass"),
                          "copying ready records", recorder.ms("BM_CopyReadyRecords"));
    });
}
