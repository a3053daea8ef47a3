// The statistics charts inside the real monitor window: the chart stages of the refresh callback,
// the hotline cycle, loop play from its commands and the close refusal while it runs.

#include "monvista/mainwindow/UnitAgentFigureCharts.h"
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"
#include "monvista/status/Misc.h"
#include "platform/charts/BarChart.h"
#include "tests/monvista/mainwindow/ChartDataFixture.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Return;

namespace {

const QString kDebugFile = QStringLiteral("C:\\MonitorDebug.txt");

// Skill names read as kind, group, skill, separated by commas. This prefix marks the kind that the
// voice charts count.
QString voice(const QString& rest)
{
    return QStringLiteral("普通语音电话,") + rest;
}

// Copies the figures in axis order, so that a whole series can be compared in one check.
std::vector<double> values(const platform::BarSeries* s)
{
    std::vector<double> v;
    for (const auto& p : s->points())
        v.push_back(p.value);
    return v;
}

QStringList labels(const platform::BarSeries* s)
{
    QStringList l;
    for (const auto& p : s->points())
        l << p.label;
    return l;
}

// Two groups: 甲 with two skills sharing agent 1002, 乙 with one; one skill of another kind.
TPassData chartPass()
{
    // The lists are the signed-in and the idle agents. Of the four numbers after them, the first
    // is summed per group (2 + 3 = 5), the second averaged, the third reduced to its maximum (30
    // and 90 give 90), and the last shown per skill in TeamSeries5.
    SkillDef a1{voice("甲,早班"), {1001, 1002}, {1001}, 2, 10, 30, 4};
    SkillDef other{QStringLiteral("传真,甲"), {1003}, {1003}, 9, 99, 99, 9};
    SkillDef a2{voice("甲,晚,班"), {1002, 1004}, {1002, 1004}, 3, 21, 90, 6};
    SkillDef b1{voice("乙"), {2001}, {}, 5, 7, 200, 1};
    // The order fixes the entry numbers: a1 is 0, other 1, a2 2 and b1 3. That is why the chart of
    // 甲 has the labels 0 and 2. The 11 comes back as the centre's queued customers.
    TPassData pass = skillPass({a1, other, a2, b1}, 11);
    // The agent of the first site's second seat, so that the office map has something to show.
    pass.Count = 1;
    // The seat lists run in parallel, one element for each seat counted in Count, so they have to
    // grow together.
    pass.WorkNos = {1001};
    pass.IPs = {StrToIP("10.0.0.2")};
    pass.Statuses.resize(1);
    pass.Statuses[0].setWorkNo(1001);
    pass.Statuses[0].setStatus(5);
    return pass;
}

} // namespace

class ChartsWindowTest : public MonitorTest
{
protected:
    // Stops TimerDelayChange first, so that its timeout cannot act on the window in the middle of
    // a test, and then sets the style directly. The series helper reads through the open window,
    // so this call has to come before it.
    TfrmAgentFigure* openCharts(int style)
    {
        TfrmAgentFigure* w = open();
        w->TimerDelayChange->stop();
        w->OnSetWindowsStyle(style);
        return w;
    }
    platform::BarSeries* series(const char* name) const
    {
        return m_window->Charts()->SeriesByName(QString::fromLatin1(name));
    }
    // Changes the check box of a row as a user would. In lvCity rows are groups; in lvSkiQue row n
    // is skill entry n, other kinds included.
    static void setChecked(QTreeWidget* list, int row, bool on)
    {
        list->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
};

TEST_F(ChartsWindowTest, StyleTwoPassFillsTheChartsTheComboAndTheDialogs)
{
    TfrmAgentFigure* w = openCharts(2);
    w->ShowOfficeMap(1);
    w->Refresh()->DeliverData(chartPass());

    EXPECT_EQ(w->FWorkGroups, (QStringList{"甲", "乙"}));
    EXPECT_EQ(w->cbWorkGroups->count(), 2);
    EXPECT_EQ(w->cbWorkGroups->currentText(), QStringLiteral("甲"));
    EXPECT_TRUE(w->cbWorkGroups->isEnabled());
    EXPECT_EQ(w->SkiQueSetting()->lvCity->topLevelItemCount(), 2);
    EXPECT_EQ(w->SkiQueSetting()->lvSkiQue->topLevelItemCount(), 4);

    // Centre skill chart: agent 1002 counts once in 甲; integer average of 10 and 21.
    EXPECT_EQ(labels(series("Series3")), (QStringList{"甲", "乙"}));
    // 甲 has the agents 1001, 1002 and 1004 signed in and all three idle at least once, hence 3 and
    // 3. 乙 has one signed in and none idle.
    EXPECT_EQ(values(series("Series3")), (std::vector<double>{3, 1}));
    EXPECT_EQ(values(series("Series4")), (std::vector<double>{3, 0}));
    EXPECT_EQ(values(series("Series5")), (std::vector<double>{5, 5}));
    EXPECT_EQ(values(series("Series6")), (std::vector<double>{90, 200}));
    // (10 + 21) / 2 is cut to 15. The fax skill's 99 enters neither group.
    EXPECT_EQ(values(series("Series8")), (std::vector<double>{15, 7}));
    EXPECT_EQ(series("Series7")->count(), 0);

    // Work-group chart of 甲: entry numbers on the axis, the name table explains them.
    EXPECT_EQ(labels(series("TeamSeries1")), (QStringList{"0", "2"}));
    EXPECT_EQ(values(series("TeamSeries5")), (std::vector<double>{4, 6}));
    EXPECT_EQ(w->ChartTeamStatus->title(), QStringLiteral("普通语音电话队列 ( 甲 )"));
    // The name is what follows the group, with further commas dropped: "晚,班" reads 晚班.
    EXPECT_EQ(w->SkiNameTable()->Memo1->toPlainText(), QStringLiteral("0  :  早班\n2  :  晚班"));

    // Histories: newest sample at x = 23; the team pair, then the centre pair.
    EXPECT_EQ(series("SeriesTeamOpe")->point(23).value, 3);
    EXPECT_EQ(series("SeriesTeamCus")->point(23).value, 5);
    EXPECT_EQ(series("SeriesOpe")->point(23).value, 3);
    EXPECT_EQ(series("SeriesCus")->point(23).value, 11);
    EXPECT_EQ(w->ChartCusStatus->title(), QStringLiteral("客户排队数 ( 11 人 )"));
    EXPECT_EQ(w->ChartTeamOpeStatus->title(), QStringLiteral("空闲话务员数 ( 3 人 )( 甲 )"));
    EXPECT_NE(series("SeriesOpe")->point(23).label, QStringLiteral(" "));
    EXPECT_EQ(w->OfficeMap(1)->Agents()[1]->Status().status(), 5);

    // Unchecking a group and a skill takes their bars away at the next pass.
    setChecked(w->SkiQueSetting()->lvCity, 1, false);
    setChecked(w->SkiQueSetting()->lvSkiQue, 2, false);
    w->Refresh()->DeliverData(chartPass());
    EXPECT_EQ(labels(series("Series3")), QStringList{"甲"});
    EXPECT_EQ(labels(series("TeamSeries1")), QStringList{"0"});
    EXPECT_EQ(w->SkiNameTable()->Memo1->toPlainText(), QStringLiteral("0  :  早班"));
    // A pass must not undo the user's choice when it goes through the lists again.
    EXPECT_EQ(w->SkiQueSetting()->lvCity->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // Another chosen group continues the same pair of work-group histories.
    w->cbWorkGroups->setCurrentIndex(1);
    w->Refresh()->DeliverData(chartPass());
    EXPECT_EQ(w->ChartTeamStatus->title(), QStringLiteral("普通语音电话队列 ( 乙 )"));
    // Three passes have run, so point 22 is the second one. It still holds 3 although entry 2 was
    // unchecked by then: unchecking removes bars but does not reduce the history. Likewise 乙 can
    // be shown here while its group is unchecked.
    EXPECT_EQ(series("SeriesTeamOpe")->point(22).value, 3);
    EXPECT_EQ(series("SeriesTeamOpe")->point(23).value, 0);
    EXPECT_EQ(series("SeriesTeamCus")->point(23).value, 5);
}

// The whole window's painting is frozen while the centre skill chart and the selection lists are
// rebuilt, not the chart alone, and comes back afterwards.
TEST_F(ChartsWindowTest, TheWindowIsFrozenWhileTheSkillChartAndTheListsAreRebuilt)
{
    TfrmAgentFigure* w = openCharts(2);
    QList<bool> windowPainting;
    // rowsInserted is emitted during the insertion itself, so the slot records the window's
    // painting state at the very moment a row is added.
    for (QTreeWidget* list : {w->SkiQueSetting()->lvCity, w->SkiQueSetting()->lvSkiQue})
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, w,
                         [&windowPainting, w] { windowPainting << w->updatesEnabled(); });
    w->Refresh()->DeliverData(chartPass());
    // An empty record would also contain no true value, so the check below means something only if
    // rows were added.
    ASSERT_FALSE(windowPainting.isEmpty());
    EXPECT_FALSE(windowPainting.contains(true)) << "rows added while the window painted";
    EXPECT_TRUE(w->updatesEnabled());
    EXPECT_TRUE(w->ChartSkiStatus->updatesEnabled());
}

TEST_F(ChartsWindowTest, SeatStyleLeavesTheSkillChartsAloneButKeepsTheCentreHistory)
{
    TfrmAgentFigure* w = openCharts(0);
    w->Refresh()->DeliverData(chartPass());
    EXPECT_EQ(series("Series3")->count(), 0);
    // With style 0 the work-group stages do not run: the combo gets no entries and the team
    // history keeps its zeroes, while the centre sample still arrives.
    EXPECT_EQ(w->cbWorkGroups->count(), 0);
    EXPECT_EQ(series("SeriesCus")->point(23).value, 11);
    EXPECT_EQ(series("SeriesTeamCus")->point(23).value, 0);
}

TEST_F(ChartsWindowTest, AnUnreadableSkillIsLoggedAndTheLaterStagesStillRun)
{
    // gmock tries the newest matching expectation first, so the catch-all must stand before the
    // exact ones. Each of those has no count of its own and must therefore match once.
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    EXPECT_CALL(*m_backend, writeLog(QString("-GetCityList Error：无效的技能队列索引(4)"), kDebugFile));
    EXPECT_CALL(
        *m_backend,
        writeLog(QString("-RefreshCount:5,I:4,SkillCount:4,DecodeToList Error!!：无效的技能队列索引(4)"),
                 kDebugFile));
    TfrmAgentFigure* w = openCharts(2);
    w->ShowOfficeMap(1);
    TPassData pass = chartPass();
    // Entries 0 to 3 exist, so index 4 is the one that fails, once while the groups are collected
    // and once while the skills are decoded. The first four still reach the charts.
    pass.SkillCount = 5; // one entry more than the records delivered
    w->Refresh()->DeliverData(pass);
    EXPECT_EQ(labels(series("Series3")), (QStringList{"甲", "乙"}));
    EXPECT_EQ(labels(series("TeamSeries1")), (QStringList{"0", "2"}));
    EXPECT_EQ(series("SeriesCus")->point(23).value, 11);
    EXPECT_EQ(w->OfficeMap(1)->Agents()[1]->Status().status(), 5);
}

// A pass whose skill list and system status the host could not give: the centre history keeps
// the last figures (not zeroes) and each stage logs its failure.
TEST_F(ChartsWindowTest, FiguresTheHostCouldNotGiveKeepTheLastValueAndAreLogged)
{
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    EXPECT_CALL(*m_backend, writeLog(QString("-Ope Error：QueryAcdID failed"), kDebugFile));
    EXPECT_CALL(*m_backend, writeLog(QString("-Cus Error：QuerySysStatus failed"), kDebugFile));
    TfrmAgentFigure* w = openCharts(2);
    w->Refresh()->DeliverData(chartPass());
    ASSERT_EQ(series("SeriesOpe")->point(23).value, 3);
    ASSERT_EQ(series("SeriesCus")->point(23).value, 11);

    // The thread keeps the skill records of an earlier pass when the list cannot be had.
    TPassData failed = chartPass();
    // Entry 0 now reports no idle agents, yet the checks below still want 3: with SkillsRead false
    // the records do not count, even though they are present.
    failed.SkillsRead = false;
    failed.SkillStats[0].setIdleAgents(0);
    failed.SysInfoRead = false;
    failed.SysInfo.clear();
    w->Refresh()->DeliverData(failed);
    // Point 22 is the good pass moved one step left, and 23 is the sample added by the failed
    // pass, which repeats it.
    for (int x : {22, 23}) {
        EXPECT_EQ(series("SeriesOpe")->point(x).value, 3) << x;
        EXPECT_EQ(series("SeriesCus")->point(x).value, 11) << x;
    }
    EXPECT_EQ(w->ChartCusStatus->title(), QStringLiteral("客户排队数 ( 11 人 )"));

    // A good pass afterwards must take over again, so the kept 11 gives way to 4.
    TPassData later = chartPass();
    later.SysInfo.setQueuedCalls(4);
    w->Refresh()->DeliverData(later);
    EXPECT_EQ(series("SeriesCus")->point(23).value, 4);
}

TEST_F(ChartsWindowTest, HotlineQueryFillsTheCallChartAndThenWaitsFourMinutes)
{
    const QDate today = QDate::currentDate();
    // The range runs from today to tomorrow, joined by a tilde; both queries must be sent with
    // exactly this text.
    const QString range = today.toString("yyyy-MM-dd") + "~" + today.addDays(1).toString("yyyy-MM-dd");
    platform::DataPacket rows;
    rows.fieldNames = {"T", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
    const auto at = [&today](int h, int m) { return QDateTime(today, QTime(h, m)); };
    // Two half hours fall into hour 9 and are added up. Calls are C1, C4 and C7: 10 + 5 = 15, 4 +
    // 1 = 5, 6 + 4 = 10. Losses are calls minus the column after them: 2 + 0 = 2, 0 + 1 = 1, and 2
    // - 1 = 1, where the second row counts negatively. The row without a time adds nothing to hour
    // 9.
    rows.rows = {
        {at(9, 0), 10, 8, 0, 4, 4, 0, 6, 4}, {at(9, 30), 5, 5, 0, 1, 0, 0, 4, 5}, {QVariant(), 99, 0}};
    EXPECT_CALL(*m_backend, openByServerFlag(_, _, _)).Times(AnyNumber());
    EXPECT_CALL(*m_backend, openByServerFlag(QString("ORV3_AM_GETSTATBYRNO0"), range, _))
        .WillOnce([&rows](const QString&, const QString&, platform::DataPacket& out) {
            out = rows;
            return true;
        });
    // The second query fails, so cds6582 stays inactive, but its series still get 24 points of
    // value 0.
    EXPECT_CALL(*m_backend, openByServerFlag(QString("ORV3_AM_GETSTATBYRNO1"), range, _))
        .WillOnce(Return(false));
    TfrmAgentFigure* w = openCharts(1);
    // The first query is due after one second. Once the handler has run, the interval is 4 * 60 *
    // 1000 = 240000 ms.
    ASSERT_TRUE(w->TimerOrv3->isActive());
    EXPECT_EQ(w->TimerOrv3->interval(), 1000);
    w->TimerOrv3Timer();
    EXPECT_TRUE(w->TimerOrv3->isActive());
    EXPECT_EQ(w->TimerOrv3->interval(), 240000);
    EXPECT_TRUE(w->cds6581.active());
    // The row without a time is still a record of the data set; it is left out when the hours are
    // summed.
    EXPECT_EQ(w->cds6581.recordCount(), 3);
    EXPECT_FALSE(w->cds6582.active());

    const struct
    {
        const char* name;
        double at9;
    } expected[] = {{"SeriesCall6581", 15},       {"SeriesCallAba6581", 2},     {"SeriesCall6581Auto", 5},
                    {"SeriesCallAba6581Auto", 1}, {"SeriesCall6581Agent", 10},  {"SeriesCallAba6581Agent", 1},
                    {"SeriesCall6582", 0},        {"SeriesCallAba6582Agent", 0}};
    for (const auto& e : expected) {
        platform::BarSeries* s = series(e.name);
        ASSERT_EQ(s->count(), 24) << e.name;
        EXPECT_EQ(s->point(9).value, e.at9) << e.name;
        EXPECT_EQ(s->point(10).value, 0) << e.name;
    }
    EXPECT_EQ(series("SeriesCall6581")->pointColor(9), QColor(0, 0x80, 0));

    // Signed out: no query, the chart keeps its figures, the rhythm stays.
    ON_CALL(*m_backend, getIsSignin()).WillByDefault(Return(false));
    w->TimerOrv3Timer();
    EXPECT_EQ(series("SeriesCall6581")->point(9).value, 15);
    EXPECT_EQ(w->TimerOrv3->interval(), 240000);
}

TEST_F(ChartsWindowTest, LoopPlayStartsAndStopsFromItsCommandsAndBlocksClosing)
{
    TfrmAgentFigure* w = openCharts(2);
    w->show();
    // The charts' normal page. Loop play moves a chart to the central widget and has to bring it
    // back here.
    QWidget* home = w->pcChart->widget(0);

    // The host cannot release the call: nothing changes.
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    EXPECT_CALL(*m_backend, writeLog(QString("挂机释放失败!"), _));
    w->nLoopPlay->trigger();
    EXPECT_FALSE(w->TimerLoopPlay->isActive());
    EXPECT_EQ(w->nLoopPlay->text(), QStringLiteral("循环播放"));

    ON_CALL(*m_backend, releaseCall()).WillByDefault(Return(true));
    ASSERT_TRUE(w->nLoopPlay->isEnabled());
    w->nLoopPlay->trigger();
    ASSERT_TRUE(w->TimerLoopPlay->isActive());
    EXPECT_EQ(w->nLoopPlay->text(), QStringLiteral("停止播放"));
    EXPECT_EQ(w->spdLoopPlay->text(), QStringLiteral("停止播放"));
    EXPECT_EQ(w->ChartSkiStatus->parentWidget(), w->centralWidget());
    EXPECT_EQ(TAgentFigureLoopPlay::TagOf(w->ChartSkiStatus), 1);
    // These controls are locked while loop play runs. The casts give the list one common element
    // type.
    for (QWidget* c : {static_cast<QWidget*>(w->cbCitys), static_cast<QWidget*>(w->cbOffices),
                       static_cast<QWidget*>(w->cbWorkGroups), static_cast<QWidget*>(w->TeThemeSpeedButton6),
                       static_cast<QWidget*>(w->nSearch)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // A refresh keeps the work-group combo off while loop play runs.
    w->Refresh()->DeliverData(chartPass());
    EXPECT_FALSE(w->cbWorkGroups->isEnabled());

    // close() returns false when the window refuses the close event. settle() then lets pending
    // events run, so the next check proves that the window was not deleted later either.
    EXPECT_FALSE(w->close());
    settle();
    ASSERT_TRUE(m_window);
    EXPECT_EQ(m_dialogs->texts(), QStringList{"请首先停止循环播放，然后再关闭窗口"});

    // The hotline chart, then the operator/customer pair; the toolbar button stops it and every
    // group is back on its page.
    w->LoopPlay()->TimerLoopPlayTimer();
    EXPECT_EQ(w->ChartSysStatus->parentWidget(), w->centralWidget());
    EXPECT_EQ(w->ChartSkiStatus->parentWidget(), home);
    w->LoopPlay()->TimerLoopPlayTimer();
    // The operator and customer charts share a panel, and that panel is what moves, so the central
    // widget is two levels up.
    EXPECT_EQ(w->ChartOpeStatus->parentWidget()->parentWidget(), w->centralWidget());
    // Started from the menu action and stopped from the button: both commands work on one state,
    // and their texts change together.
    w->spdLoopPlay->click();
    EXPECT_FALSE(w->TimerLoopPlay->isActive());
    EXPECT_EQ(w->spdLoopPlay->text(), QStringLiteral("循环播放"));
    for (QWidget* chart : {static_cast<QWidget*>(w->ChartSkiStatus), static_cast<QWidget*>(w->ChartSysStatus),
                           w->ChartOpeStatus->parentWidget()})
        EXPECT_EQ(chart->parentWidget(), home) << chart->objectName().toStdString();
    EXPECT_FALSE(w->PanelMid->isHidden());
    EXPECT_TRUE(w->cbCitys->isEnabled());
    EXPECT_TRUE(w->cbWorkGroups->isEnabled());
    EXPECT_TRUE(w->TeThemeSpeedButton6->isEnabled());
    EXPECT_TRUE(w->close());
    settle();
    // m_window turns null once the window has been deleted, which the settled close brings about.
    EXPECT_TRUE(m_window.isNull());
}

TEST_F(ChartsWindowTest, StoppingInTheChartsStyleKeepsTheSiteControlsOff)
{
    ON_CALL(*m_backend, releaseCall()).WillByDefault(Return(true));
    TfrmAgentFigure* w = openCharts(1);
    // The first trigger starts loop play and the second stops it. Stopping must restore what the
    // style allows, not enable everything: under style 1 the city and office combos stay off,
    // while under style 2 the city combo comes back.
    w->nLoopPlay->trigger();
    w->nLoopPlay->trigger();
    EXPECT_FALSE(w->TimerLoopPlay->isActive());
    EXPECT_FALSE(w->cbCitys->isEnabled());
    EXPECT_FALSE(w->cbOffices->isEnabled());
    EXPECT_TRUE(w->cbWorkGroups->isEnabled());
}

TEST_F(ChartsWindowTest, SelectionDialogAndNameTableOpenFromTheirCommands)
{
    TfrmAgentFigure* w = openCharts(2);
    ASSERT_TRUE(w->pmiSelect->isEnabled());
    bool shown = false;
    // The modal dialog holds up trigger() until it closes. The zero timer is therefore set
    // beforehand and fires inside the dialog's event loop, where it notes the state and rejects
    // the dialog so that the test can go on.
    QTimer::singleShot(0, w, [&] {
        shown = w->SkiQueSetting()->isVisible() && w->SkiQueSetting()->isModal();
        w->SkiQueSetting()->reject();
    });
    w->pmiSelect->trigger();
    EXPECT_TRUE(shown);
    // The name table does not block: trigger() returns while it is still open, so it can be
    // checked directly.
    w->Charts()->pmiSkiTable->trigger();
    EXPECT_TRUE(w->SkiNameTable()->isVisible());
}
