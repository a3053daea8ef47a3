// RefreshOffice of a 2,000-seat office among 9,999 monitored agents, one agent in five changing
// status each pass, against the literal refresh: a linear address search per figure, role lookups
// by scanning the store's lists, and the all-pairs label check.
#include "bench/arrange_labels/OfficeScenario.h"
#include "bench/common/BenchReport.h"

#include <QApplication>

namespace {

// Built at the first call, which comes after main() has made the QApplication and before a timing
// loop starts. Both benchmarks then share the one office.
OfficeScenario& Scenario()
{
    static OfficeScenario scenario(2000, 9999);
    return scenario;
}

void LiteralRefresh(OfficeScenario& s)
{
    for (TAgentImage* f : s.map->Agents()) {
        const int index = s.refresh.IndexOfIP(f->Seat().IP);
        // No monitored agent has this seat's address: role and status are cleared so that nothing
        // of an earlier agent stays. Shape keeps its last value.
        if (index < 0) {
            f->RoleID.clear();
            f->RoleName.clear();
            f->SetStatus(TAgentStatusRec{});
            continue;
        }
        TAgentStatusRec record;
        s.refresh.GetStatus(index, record);
        f->SetStatus(record);
        f->RoleID = s.store.StaffRoles.value(QString::number(record.workNo()));
        bool ok = false;
        // ok is false for a role without a numeric image, and the figure then keeps its shape.
        // Within range 0 gives a triangle, 1 a circle and any higher number a square.
        const int image = s.store.RoleImages.value(f->RoleID).toInt(&ok);
        f->RoleName = s.store.RoleNames.value(f->RoleID);
        if (ok && image >= 0 && image < s.map->RoleImageCount)
            f->Shape = image == 0 ? stTriangleEx : image == 1 ? stCircleEx : stSquareEx;
    }
    s.map->ArrangeLabelsAllPairs();
}

template <typename Refresh>
void RunPasses(benchmark::State& state, Refresh refresh)
{
    OfficeScenario& s = Scenario();
    bool second = false;
    for (auto _ : state) {
        // Delivering the new statuses and draining stay off the clock. The flag flips each time,
        // so two passes in a row do not get the same delivery and there is always something to
        // refresh.
        state.PauseTiming();
        second = !second;
        s.deliver(second);
        OfficeScenario::drain();
        state.ResumeTiming();
        refresh(s);
    }
    // Clears what the last pass left behind, so that the next benchmark on the shared scenario
    // does not start with it.
    OfficeScenario::drain();
}

void BM_RefreshOffice(benchmark::State& state)
{
    RunPasses(state, [](OfficeScenario& s) { s.map->RefreshOffice(); });
}

void BM_RefreshOfficeLiteral(benchmark::State& state)
{
    RunPasses(state, LiteralRefresh);
}

} // namespace

BENCHMARK(BM_RefreshOffice)->Unit(benchmark::kMillisecond);
// Held to ten passes; the library picks the number for the benchmark above.
BENCHMARK(BM_RefreshOfficeLiteral)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        bench::printRatio("RefreshOffice, 2000 figures of 9999 agents", recorder.ms("BM_RefreshOffice"),
                          "literal refresh", recorder.ms("BM_RefreshOfficeLiteral"));
    });
}
