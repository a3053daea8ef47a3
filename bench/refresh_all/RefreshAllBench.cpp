// A whole refresh on the user-interface thread: the refresh object takes one pass of 9,999 agents
// and the monitor window refreshes every one of its 50 open office maps (200 seats each). Beside it,
// the delivery's copy of the pass alone, the floor no refresh can go below.

#include "bench/common/BenchReport.h"
#include "bench/refresh_all/QuietBackend.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kCities = 5;
constexpr int kOffices = 50;
constexpr int kSeatsPerOffice = 200;
constexpr int kAgents = 9999;

quint32 seatIp(int office, int seat)
{
    // 10.<office>.<seat / 250>.<seat % 250 + 1>, first octet in the lowest byte
    return 10u | quint32(office) << 8 | quint32(seat / 250) << 16 | quint32(seat % 250 + 1) << 24;
}

QString dotted(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip & 0xFF)
        .arg(ip >> 8 & 0xFF)
        .arg(ip >> 16 & 0xFF)
        .arg(ip >> 24);
}

void writeSeatMap(const QString& path)
{
    platform::IniFile ini;
    ini.writeInteger("VERSION", "VERSION", 1);
    ini.writeInteger("CITY_DEFINES", "NUM", kCities);
    for (int c = 1; c <= kCities; ++c) {
        ini.writeInteger(QString("CITY_%1").arg(c), "CITY_ID", c);
        ini.writeString(QString("CITY_%1").arg(c), "NAME", QString("中心%1").arg(c));
        ini.writeInteger(QString("CITY_%1_OFFICE").arg(c), "NUM", kOffices / kCities);
    }
    for (int o = 1; o <= kOffices; ++o) {
        const int city = (o - 1) / (kOffices / kCities) + 1;
        const QString section =
            QString("CITY_%1_OFFICE_%2").arg(city).arg((o - 1) % (kOffices / kCities) + 1);
        ini.writeInteger(section, "OFFICE_ID", o);
        ini.writeInteger(section, "CITY_ID", city);
        ini.writeString(section, "NAME", QString("场所%1").arg(o));
        ini.writeInteger(QString("OFFICE_%1_SEAT").arg(o), "NUM", kSeatsPerOffice);
        for (int s = 0; s < kSeatsPerOffice; ++s) {
            const QString seat = QString("OFFICE_%1_SEAT_%2").arg(o).arg(s + 1);
            ini.writeInteger(seat, "OFFICE_ID", o);
            ini.writeString(seat, "SEAT_IP", dotted(seatIp(o, s)));
            ini.writeString(seat, "DESC", QString("座席%1-%2").arg(o).arg(s + 1));
            ini.writeInteger(seat, "POS_X", 20 + (s % 20) * 44);
            ini.writeInteger(seat, "POS_Y", 20 + (s / 20) * 44);
        }
    }
    ini.save(path);
}

// Pass i moves every agent on by i statuses, so each refresh changes every figure.
TPassData makePass(int shift)
{
    TPassData pass;
    pass.Count = kAgents;
    pass.WorkNos.resize(kAgents);
    pass.IPs.resize(kAgents);
    pass.Statuses.resize(kAgents);
    for (int i = 0; i < kAgents; ++i) {
        const quint16 workNo = quint16(1000 + i);
        pass.WorkNos[std::size_t(i)] = workNo;
        pass.IPs[std::size_t(i)] = seatIp(i / kSeatsPerOffice + 1, i % kSeatsPerOffice);
        TAgentStatusRec& r = pass.Statuses[std::size_t(i)];
        r.setWorkNo(workNo);
        r.setName(QString("坐席%1").arg(i));
        r.setStatus(quint16((i + shift) % 11));
        r.setStatusSeconds(quint32(i * 7 + shift));
    }
    return pass;
}

struct Scenario
{
    Scenario()
    {
        platform::setProgramDir(dir.path());
        writeSeatMap(dir.path() + "/CFG/AgentFigure.ini");
        std::vector<quint16> workNos;
        workNos.reserve(kAgents);
        for (int i = 0; i < kAgents; ++i)
            workNos.push_back(quint16(1000 + i));
        host::setOrvBackend(std::make_shared<QuietBackend>(workNos));
        context->setOrvClient(&client); // the seat map comes from the file, the work numbers from the host
        window = std::make_unique<TfrmAgentFigure>(nullptr, context);
        window->sUseType = QStringLiteral("1");
        window->InitMonitor();
        window->resize(1280, 900);
        window->show();
        for (int o = 1; o <= kOffices; ++o)
            window->ShowOfficeMap(quint16(o));
        passes[0] = makePass(0);
        passes[1] = makePass(3);
        // Let the data thread's own first pass (which finds no statuses) arrive before measuring.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        check();
    }
    // The scenario must be what it claims: every map open with its seats, every figure live.
    void check()
    {
        window->Refresh()->DeliverData(passes[1]);
        int figures = 0;
        int live = 0;
        for (int o = 1; o <= kOffices; ++o) {
            TfrmOfficeMap* map = window->OfficeMap(quint16(o));
            if (!map)
                continue;
            for (TAgentImage* figure : map->Agents()) {
                ++figures;
                live += figure->Status().workNo() != 0 ? 1 : 0;
            }
        }
        if (figures != kOffices * kSeatsPerOffice || live != kAgents) {
            std::fprintf(stderr, "scenario broken: %d figures, %d live agents\n", figures, live);
            std::exit(1);
        }
    }
    ~Scenario()
    {
        window.reset();
        context->setOrvClient(nullptr);
        host::setOrvBackend(nullptr);
    }
    QTemporaryDir dir;
    TOrvClient client;
    const std::shared_ptr<host::MonvistaContext> context = std::make_shared<host::MonvistaContext>();
    std::unique_ptr<TfrmAgentFigure> window;
    TPassData passes[2];
};

// Made on first use, freed before the application object goes.
std::unique_ptr<Scenario> g_scenario;

Scenario& scenario()
{
    if (!g_scenario)
        g_scenario = std::make_unique<Scenario>();
    return *g_scenario;
}

// Runs what was left queued (a repaint asked for by each of thousands of refreshes) until the
// queue is quiet, so that none of it is timed as part of the next measurement; the milliseconds
// it took.
double drainQueuedEvents()
{
    QElapsedTimer all;
    all.start();
    for (int round = 0; round < 1000; ++round) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (turn.elapsed() < 2)
            break;
    }
    return double(all.nsecsElapsed()) / 1e6;
}

void BM_WholeRefresh(benchmark::State& state)
{
    Scenario& s = scenario();
    drainQueuedEvents();
    int i = 0;
    for (auto _ : state)
        s.window->Refresh()->DeliverData(s.passes[++i & 1]);
    drainQueuedEvents(); // the loop is over: not timed
    state.counters["maps"] = kOffices;
    state.counters["agents"] = kAgents;
}
BENCHMARK(BM_WholeRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// With the repaint the refresh asks for, as the event loop does it right afterwards.
void BM_WholeRefreshAndPaint(benchmark::State& state)
{
    Scenario& s = scenario();
    state.counters["drained_first_ms"] = drainQueuedEvents();
    int i = 0;
    for (auto _ : state) {
        s.window->Refresh()->DeliverData(s.passes[++i & 1]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_WholeRefreshAndPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReferenceCopyOnly(benchmark::State& state)
{
    Scenario& s = scenario();
    TPassData copy;
    int i = 0;
    for (auto _ : state) {
        copy = s.passes[++i & 1];
        benchmark::DoNotOptimize(copy.Statuses.data());
    }
}
BENCHMARK(BM_ReferenceCopyOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        const std::string what =
            "whole refresh, " + std::to_string(kOffices) + " maps, " + std::to_string(kAgents) + " agents";
        const double figure = recorder.ms("BM_WholeRefresh");
        bench::printRatio(what.c_str(), figure, "copy of the pass alone", recorder.ms("BM_ReferenceCopyOnly"),
                          figure < 30.0 ? "under 30 ms: met" : "under 30 ms: MISSED");
        bench::printRatio("  with the repaint", recorder.ms("BM_WholeRefreshAndPaint"),
                          "copy of the pass alone", recorder.ms("BM_ReferenceCopyOnly"));
        g_scenario.reset();
    });
}
