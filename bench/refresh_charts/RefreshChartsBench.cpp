// The chart stages of one refresh callback in window style 2 with 500 skills and 9,999 agents: skill
// data read once, work groups, the selection lists, the centre skill chart, the work-group chart and
// name table, both pairs of histories. Beside it the straightforward reference: the same aggregates
// counted by listing every work number as text, sorting and dropping equal neighbours. Then the
// real monitor window: the whole delivery of such a pass (copy and OnRefreshDone) in window style 2
// beside the same delivery in style 0, where no skill chart is drawn.
#include "bench/common/BenchReport.h"
#include "monvista/dialogs/UnitSkiNameTable.h"
#include "monvista/dialogs/UnitSkiQueSetting.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/mainwindow/UnitAgentFigureCharts.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/charts/BarChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSkills = 500;
constexpr int kAgents = 9999;
constexpr int kGroups = 50;
constexpr int kSkillsPerAgent = 3;

// Every agent serves three skills of its group; about a third of them are idle.
TPassData scenario()
{
    TPassData d;
    d.SkillCount = kSkills;
    d.SkillInfos.resize(kSkills);
    d.SkillStats.resize(kSkills);
    d.SkillDetails.resize(kSkills);
    std::vector<std::vector<quint16>> signedIn(kSkills), idle(kSkills);
    for (int a = 0; a < kAgents; ++a) {
        const int group = a % kGroups;
        for (int k = 0; k < kSkillsPerAgent; ++k) {
            const int skill = group + kGroups * ((a / kGroups + k) % (kSkills / kGroups));
            signedIn[std::size_t(skill)].push_back(quint16(1000 + a));
            if (a % 3 == 0)
                idle[std::size_t(skill)].push_back(quint16(1000 + a));
        }
    }
    for (int s = 0; s < kSkills; ++s) {
        d.SkillInfos[std::size_t(s)].setSkillName(
            QStringLiteral("普通语音电话,地市%1,队列%2").arg(s % kGroups).arg(s));
        TSkillQueueStat& st = d.SkillStats[std::size_t(s)];
        st.setSignedInAgents(quint32(signedIn[std::size_t(s)].size()));
        st.setIdleAgents(quint32(idle[std::size_t(s)].size()));
        st.setQueuedCalls(quint32(s % 7));
        st.setAvgTalkDuration(quint32(100 + s % 50));
        st.setLongestWaitTime(quint32(s % 90));
        for (std::size_t i = 0; i < signedIn[std::size_t(s)].size(); ++i)
            d.SkillDetails[std::size_t(s)].setWorkNo(0, int(i), signedIn[std::size_t(s)][i]);
        for (std::size_t i = 0; i < idle[std::size_t(s)].size(); ++i)
            d.SkillDetails[std::size_t(s)].setWorkNo(2, int(i), idle[std::size_t(s)][i]);
    }
    for (int a = 0; a < kAgents; ++a) {
        d.WorkNos.push_back(quint16(1000 + a));
        d.IPs.push_back(quint32(0x0A000000u + quint32(a)));
        TAgentStatusRec r;
        r.setWorkNo(quint16(1000 + a));
        r.setStatus(quint16(a % 11));
        d.Statuses.push_back(r);
    }
    d.Count = kAgents;
    d.SysInfo.setQueuedCalls(17);
    return d;
}

// The chart widgets, dialogs and data of a monitor window, driven in the order of the callback.
struct ChartWindow
{
    ChartWindow()
    {
        platform::BarChart** slots[] = {&set.ChartSkiStatus,    &set.ChartOpeStatus,  &set.ChartCusStatus,
                                        &set.ChartSysStatus,    &set.ChartTeamStatus, &set.ChartTeamOpeStatus,
                                        &set.ChartTeamCusStatus};
        for (platform::BarChart** slot : slots)
            *slot = new platform::BarChart(&host);
        charts = std::make_unique<TAgentFigureCharts>(set, &host);
    }

    void pass(const TRefresh& refresh)
    {
        data.ReadSkills(refresh);
        data.GetCityList();
        data.GetSkillNameList();
        TTreeCheckRows cities(selection.lvCity);
        TTreeCheckRows skills(selection.lvSkiQue);
        data.SyncSelectionLists(cities, skills);
        charts->ShowSkillBars(data.CentreSkillBars(cities));
        const QString group = data.FWorkGroups.value(0);
        QStringList lines;
        charts->ShowTeamBars(data.TeamSkillBars(group, skills, lines), group);
        nameTable.Memo1->setPlainText(lines.join(u'\n'));
        data.PushTeamHistory(group);
        charts->ShowTeamHistory(data, group);
        data.CommitPass();
        data.PushCentreHistory(QTime::currentTime().toString(), refresh.SysInfo().queuedCalls());
        charts->ShowCentreHistory(data);
    }

    QWidget host;
    TChartSet set;
    std::unique_ptr<TAgentFigureCharts> charts;
    TfrmSkiQueSetting selection;
    TfrmSkiNameTable nameTable;
    TAgentFigureChartData data;
};

// Distinct work numbers the literal way: every number as text, sorted, equal neighbours dropped.
quint32 literalDistinct(const TRefresh& refresh, const QString& group, int list)
{
    QStringList numbers;
    TSkillInfoEx info;
    TSkillQueueStat stat;
    TSkillAgentList detail;
    for (int i = 0; i < refresh.SkillCount(); ++i) {
        refresh.GetSkillInfo(i, info);
        QStringList parts;
        DecodeToList(info.skillName(), QStringLiteral(","), parts);
        if (parts.size() < 2 || parts[0] != QStringLiteral("普通语音电话") ||
            (!group.isEmpty() && parts[1] != group))
            continue;
        refresh.GetSkillStat(i, stat);
        refresh.GetSkillDetail(i, detail);
        const quint32 n = list == 0 ? stat.signedInAgents() : stat.idleAgents();
        for (quint32 k = 0; k < n; ++k)
            numbers.append(QString::number(detail.workNo(list, int(k))));
    }
    numbers.sort();
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return quint32(numbers.size());
}

// The reference pass: the same stages, the aggregates counted literally (every group, the team
// group and the centre).
quint64 referencePass(const TRefresh& refresh, const QStringList& groups)
{
    quint64 total = 0;
    for (const QString& g : groups)
        total += literalDistinct(refresh, g, 0) + literalDistinct(refresh, g, 2);
    total += literalDistinct(refresh, groups.value(0), 2);
    total += literalDistinct(refresh, QString(), 2);
    return total;
}

std::unique_ptr<TRefresh> makeRefresh()
{
    auto refresh = std::make_unique<TRefresh>();
    refresh->DeliverData(scenario());
    return refresh;
}

void BM_ChartStagesStyle2(benchmark::State& state)
{
    auto refresh = makeRefresh();
    ChartWindow window;
    window.pass(*refresh); // the first pass builds the selection lists
    for (auto _ : state)
        window.pass(*refresh);
}
BENCHMARK(BM_ChartStagesStyle2)->Unit(benchmark::kMillisecond);

void BM_ReferenceLiteralCounting(benchmark::State& state)
{
    auto refresh = makeRefresh();
    ChartWindow window;
    window.pass(*refresh);
    for (auto _ : state)
        benchmark::DoNotOptimize(referencePass(*refresh, window.data.FWorkGroups));
}
BENCHMARK(BM_ReferenceLiteralCounting)->Unit(benchmark::kMillisecond);

// The monitor window without a host: no seat map is loaded and no office map opens, so the
// callback is the chart stages, the histories and the delivery's copy of the pass.
struct FormWindow
{
    explicit FormWindow(int style)
    {
        window = std::make_unique<TfrmAgentFigure>(nullptr, std::make_shared<host::MonvistaContext>());
        window->sUseType = QStringLiteral("1");
        window->InitMonitor();
        window->OnSetWindowsStyle(style);
        window->TimerOrv3->stop();
        pass = scenario();
        window->Refresh()->DeliverData(pass); // the first pass builds the lists and the combo
    }
    void deliver() { window->Refresh()->DeliverData(pass); }
    std::unique_ptr<TfrmAgentFigure> window;
    TPassData pass;
};

void BM_FormRefreshDoneStyle2(benchmark::State& state)
{
    FormWindow form(2);
    for (auto _ : state)
        form.deliver();
}
BENCHMARK(BM_FormRefreshDoneStyle2)->Unit(benchmark::kMillisecond);

void BM_FormRefreshDoneStyle0(benchmark::State& state)
{
    FormWindow form(0);
    for (auto _ : state)
        form.deliver();
}
BENCHMARK(BM_FormRefreshDoneStyle0)->Unit(benchmark::kMillisecond);

template <typename F>
double medianMs(F f, int runs = 15)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The chart stages and the monitor window's delivery timed by hand, each beside its reference;
// the exit code.
int timeChartStages()
{
    auto refresh = makeRefresh();
    ChartWindow window;
    const double first = medianMs([&] { window.pass(*refresh); }, 1);
    const double figure = medianMs([&] { window.pass(*refresh); });
    const double reference = medianMs([&] { referencePass(*refresh, window.data.FWorkGroups); });
    std::printf("chart stages, style 2, %d skills, %d agents: first pass %.2f ms\n", kSkills, kAgents, first);
    bench::printRatio("chart stages, steady pass", figure,
                      "literal text-sort counting of the same aggregates", reference, "< 20 ms");

    FormWindow style2(2);
    FormWindow style0(0);
    if (style2.window->Charts()->SeriesByName(QStringLiteral("Series3"))->count() != kGroups) {
        std::fprintf(stderr, "scenario broken: the skill chart has no bar per work group\n");
        return 1;
    }
    const double form2 = medianMs([&] { style2.deliver(); });
    const double form0 = medianMs([&] { style0.deliver(); });
    const std::string what = "monitor window delivery + OnRefreshDone, " + std::to_string(kSkills) +
                             " skills, " + std::to_string(kAgents) + " agents, style 2";
    bench::printRatio(what.c_str(), form2, "the same delivery in style 0, no skill charts", form0, "< 20 ms");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder&) { return timeChartStages(); });
}
