// The refresh object's delivery for 9,999 agents and 100 skills, and whole data passes for 9,999
// agents against the simulated call centre with the share spent outside the backend.

#include "bench/common/BenchReport.h"
#include "bench/data_pass/TimedBackend.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/ProgramDir.h"
#include "sim/model/SimClock.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// Work numbers are handled as quint16, so this must stay at or below 65,535.
constexpr int kAgents = 9999;
constexpr int kSkills = 100;

// Builds one complete pass result by hand, so that delivery can be timed with no backend involved.
TPassData makePass()
{
    TPassData data;
    data.Count = kAgents;
    data.IPs.assign(kAgents, 0x0A000001u);
    data.Statuses.assign(kAgents, TAgentStatusRec());
    // Work numbers run from 1 to 9,999 in the same order as the list BM_DeliverData registers; the
    // two loops must stay in step.
    for (int i = 0; i < kAgents; ++i)
        data.Statuses[std::size_t(i)].setWorkNo(quint16(i + 1));
    data.SkillCount = kSkills;
    data.SkillStats.resize(kSkills);
    data.SkillDetails.resize(kSkills);
    data.SkillInfos.resize(kSkills);
    return data;
}

// Adds up the record sizes using the same counts as makePass(), so the memcpy reference grows with
// the delivered data when either constant changes.
constexpr std::size_t passBytes()
{
    return std::size_t(kAgents) * (4 + TAgentStatusRec::Size) +
           std::size_t(kSkills) * (TSkillQueueStat::Size + TSkillAgentList::Size + TSkillInfoEx::Size);
}

void BM_DeliverData(benchmark::State& state)
{
    const TPassData data = makePass();
    TRefresh refresh; // no host behind it: the thread ends at once, the arrays stay sized
    std::vector<quint16> workNos(kAgents);
    for (int i = 0; i < kAgents; ++i)
        workNos[std::size_t(i)] = quint16(i + 1);
    // Registers the agents before the thread is stopped, so the arrays have their size when the
    // timed loop delivers into them.
    refresh.SetWorkNos(kAgents, workNos.data());
    refresh.StopThread();
    int events = 0;
    refresh.OnRefresh = [&](TRefresh*) { ++events; };
    for (auto _ : state)
        refresh.DeliverData(data);
    // Makes the handler's counter an observed result, so the compiler cannot discard it.
    benchmark::DoNotOptimize(events);
}

// The lower reference for delivery: one contiguous copy with no per-record work. Both buffers are
// filled before the loop, so first-touch page costs stay out of the figure.
void BM_PlainCopy(benchmark::State& state)
{
    std::vector<char> from(passBytes(), 1);
    std::vector<char> to(passBytes());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}

// MinTime adds an option to the printed name, but the recorder's key leaves options out, so main()
// can look up plain "BM_DeliverData".
BENCHMARK(BM_DeliverData)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Times from runPasses(): passMs and insideMs are means over all passes, the first included, while
// firstPassMs is that pass alone.
struct PassFigures
{
    double passMs = 0;
    double insideMs = 0;
    double firstPassMs = 0;
};

// Runs `passes` passes in window style 1 (skill data included) and times them on the main thread.
PassFigures runPasses(TimedBackend& backend, int passes)
{
    TOrvClient client;
    const auto context = std::make_shared<host::MonvistaContext>();
    context->setOrvClient(&client);
    std::vector<TDBCCC_AGENT_ABSTRACT> agents;
    int count = 0;
    client.QueryTotalAgentAbstract(count, agents);
    std::vector<quint16> workNos;
    workNos.reserve(agents.size());
    for (const auto& a : agents)
        workNos.push_back(a.workNo());
    // Sorting first makes the cut keep the lowest work numbers: of 12,000 agents the first 9,999
    // stay, while a roster of 500 is kept whole.
    std::sort(workNos.begin(), workNos.end());
    workNos.resize(std::min<std::size_t>(workNos.size(), kAgents));

    TRefresh refresh;
    // Style and context must be set before SetWorkNos(), which sets off the first pass; the loop
    // below calls Refresh() only from the second pass on.
    refresh.SetWindowStyle(1);
    refresh.SetContext(context);
    int done = 0;
    refresh.OnRefresh = [&](TRefresh*) { ++done; };
    PassFigures figures;
    QElapsedTimer timer;
    // Drops the time of the roster query above, so the inside total and the timer cover the same
    // passes.
    backend.reset();
    timer.start();
    refresh.SetWorkNos(int(workNos.size()), workNos.data());
    for (int pass = 1; pass <= passes; ++pass) {
        // As the refresh timer does: a request while the pass is still being handed over is ignored.
        while (done < pass) {
            if (pass > 1)
                refresh.Refresh();
            // Delivery needs this thread's event loop; without these turns the done counter would
            // not advance.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (pass == 1)
            figures.firstPassMs = double(timer.nsecsElapsed()) / 1e6;
    }
    figures.passMs = double(timer.nsecsElapsed()) / 1e6 / passes;
    figures.insideMs = backend.insideMs() / passes;
    // The context points at the local client, so the thread is stopped first and the pointer
    // cleared before the client goes out of scope.
    refresh.StopThread();
    context->setOrvClient(nullptr);
    std::printf("data pass: %zu agents, %d skills after the last pass\n", workNos.size(),
                refresh.SkillCount());
    return figures;
}

// Whole data passes against the simulated call centre; the exit code.
int runSimulatedPasses()
{
    QTemporaryDir dir;
    platform::setProgramDir(dir.path());
    sim::SimBackendOptions options;
    // A BENCH_AGENTS value that is not a number reads as 0.
    options.config.agents =
        qEnvironmentVariableIsSet("BENCH_AGENTS") ? qEnvironmentVariableIntValue("BENCH_AGENTS") : kAgents;
    QElapsedTimer seeding;
    seeding.start();
    options.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("centre.db"));
    options.tickMs = 0;
    auto simBackend = std::make_shared<sim::SimOrvBackend>(options);
    // Leaves before any backend is installed; the 1 becomes the program's exit code.
    if (!simBackend->isReady()) {
        std::printf("simulated call centre not ready: %s\n", qPrintable(simBackend->lastError()));
        return 1;
    }
    std::printf("simulated call centre ready in %.1f s\n", double(seeding.elapsed()) / 1000.0);
    std::fflush(stdout);
    auto timed = std::make_shared<TimedBackend>(simBackend);
    // Installed before runPasses() creates its client, and removed again before the temporary
    // directory with the database is deleted.
    host::setOrvBackend(timed);
    constexpr int kPasses = 10; // two of them ask every agent's PC address
    const PassFigures f = runPasses(*timed, kPasses);
    host::setOrvBackend(nullptr);
    std::printf("first pass (with PC addresses): %.3f ms\n", f.firstPassMs);
    bench::printRatio("data pass, mean of 10", f.passMs, "time inside the backend", f.insideMs,
                      "none; share outside the backend below");
    // With a mean pass of 50 ms and 40 ms inside the backend this prints 100 * (50 - 40) / 50 =
    // 20.0 %.
    std::printf("share outside the backend: %.1f %%\n",
                f.passMs > 0 ? 100.0 * (f.passMs - f.insideMs) / f.passMs : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The lambda returns int, so runAndReport() uses it as the exit code. When a filter leaves out
    // either benchmark the ratio line is not printed, but the simulated passes still run.
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        bench::printRatio("DeliverData 9,999 agents, 100 skills", recorder.ms("BM_DeliverData"),
                          "memcpy of the same bytes", recorder.ms("BM_PlainCopy"), "DeliverData < 2 ms");
        return runSimulatedPasses();
    });
}
