// The real monitor window on the simulated call centre: what the supervisor starts from the window
// reaches the centre's model, not scripted host answers.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/mainwindow/UnitAgentFigureCharts.h"
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/charts/BarChart.h"
#include "sim/servers/SimOrvBackend.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/HeldSimBackend.h"
#include "tests/support/TempProgramDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

class MonitorSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Nothing moves unless the window asks for it.
        m_backend = testsupport::heldSimBackend(m_dir.file(QStringLiteral("centre.db")));
        ASSERT_TRUE(m_backend->isReady()) << m_backend->lastError().toStdString();
        host::setOrvBackend(m_backend);
        m_context->setOrvClient(&m_client);
    }
    void TearDown() override
    {
        if (m_window) {
            if (m_window->TimerLoopPlay->isActive())
                m_window->nLoopPlay->trigger();
            m_window->close();
        }
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        delete m_window.data();
        m_context->setOrvClient(nullptr);
        host::setOrvBackend(nullptr);
    }

    TfrmAgentFigure* open(const QString& useType)
    {
        m_window = new TfrmAgentFigure(nullptr, m_context);
        m_context->setMonitorWindow(m_window);
        m_window->sUseType = useType;
        m_window->InitMonitor();
        m_window->resize(1000, 700);
        return m_window;
    }

    TempProgramDir m_dir;
    std::shared_ptr<sim::SimOrvBackend> m_backend;
    const std::shared_ptr<host::MonvistaContext> m_context = std::make_shared<host::MonvistaContext>();
    TOrvClient m_client;
    testsupport::ScopedDialogRecorder m_dialogs;
    QPointer<TfrmAgentFigure> m_window;
};

// The supervisor is in no call: releasing the free line succeeds, so loop play starts.
TEST_F(MonitorSimTest, LoopPlayStartsWhileTheSupervisorIsInNoCall)
{
    ASSERT_FALSE(m_backend->getIsTalking());
    TfrmAgentFigure* w = open(QStringLiteral("1"));
    ASSERT_TRUE(w->CentreFeature()) << "the centre grants the centre features";
    w->OnSetWindowsStyle(2);
    ASSERT_TRUE(w->nLoopPlay->isEnabled());
    w->nLoopPlay->trigger();
    EXPECT_TRUE(w->TimerLoopPlay->isActive());
    EXPECT_EQ(w->spdLoopPlay->text(), QStringLiteral("停止播放"));
    EXPECT_EQ(TAgentFigureLoopPlay::TagOf(w->ChartSkiStatus), 1);
    EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
    w->nLoopPlay->trigger();
    EXPECT_FALSE(w->TimerLoopPlay->isActive());
    EXPECT_EQ(w->spdLoopPlay->text(), QStringLiteral("循环播放"));
}

// The legend explains the triangle as "班长": the simulated centre's team leaders are drawn so.
TEST_F(MonitorSimTest, TeamLeadersHaveTheShapeTheLegendNames)
{
    TfrmAgentFigure* w = open(QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurOfficeMap() != nullptr; }, 5000));
    const TfrmOfficeMap* map = w->CurOfficeMap();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(map->Agents().begin(), map->Agents().end(),
                               [](const TAgentImage* a) { return !a->RoleName.isEmpty(); });
        },
        5000));
    // Every role of the demo centre is drawn in a shape the legend shows: the agents' under their
    // own caption, the supervising roles' in the 班长 triangle.
    const std::map<QString, TShapeExType> legend = {
        {QStringLiteral("班长"), stTriangleEx},   {QStringLiteral("质检员"), stTriangleEx},
        {QStringLiteral("值班长"), stTriangleEx}, {QStringLiteral("前台"), stCircleEx},
        {QStringLiteral("后台"), stSquareEx}};
    std::map<QString, int> seen;
    for (const TAgentImage* figure : map->Agents()) {
        if (figure->RoleName.isEmpty())
            continue;
        ++seen[figure->RoleName];
        ASSERT_TRUE(legend.count(figure->RoleName)) << figure->RoleName.toStdString();
        EXPECT_EQ(figure->Shape, legend.at(figure->RoleName)) << figure->Status().workNo();
    }
    EXPECT_GT(seen[QStringLiteral("班长")], 0) << "the first site has team leaders";
    EXPECT_GT(seen[QStringLiteral("前台")], 0);
    EXPECT_GT(seen[QStringLiteral("后台")], 0);
}

// A closed site's window goes, with all it held; opening the site again builds it anew.
TEST_F(MonitorSimTest, AClosedSiteIsFreedAndOpensAgain)
{
    TfrmAgentFigure* w = open(QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurOfficeMap() != nullptr; }, 5000));
    QPointer<TfrmOfficeMap> map = w->CurOfficeMap();
    const quint16 id = map->Office().ID;
    const qsizetype figures = map->Agents().size();
    ASSERT_GT(figures, 0);
    map->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.isNull(); }, 5000));
    EXPECT_EQ(w->OfficeMap(id), nullptr);
    w->RefreshTimerTimer(); // a pass with the site closed reaches no freed window
    w->ShowOfficeMap(id);
    ASSERT_NE(w->OfficeMap(id), nullptr);
    EXPECT_EQ(w->OfficeMap(id)->Agents().size(), figures);
    EXPECT_FALSE(w->OfficeMap(id)->isHidden());
}

// Only RefreshTimer starts a pass: switching from the seat maps to a style with charts adds none
// (no extra log line or history sample, the timer keeps its phase); the timer's next pass fills
// the charts.
TEST_F(MonitorSimTest, SwitchingToChartsStartsNoPassOfItsOwn)
{
    TfrmAgentFigure* w = open(QStringLiteral("1"));
    w->SetRefreshInterval(3600);
    int passes = 0;
    const auto deliver = w->Refresh()->OnRefresh;
    w->Refresh()->OnRefresh = [&passes, deliver](TRefresh* r) {
        ++passes;
        deliver(r);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 1; }, 5000)) << "the first pass";
    const platform::BarSeries* skills = w->Charts()->SeriesByName(QStringLiteral("Series3"));
    ASSERT_NE(skills, nullptr);
    EXPECT_EQ(skills->count(), 0) << "a seat-map pass fills no chart";

    for (const int style : {1, 2}) {
        SCOPED_TRACE(style);
        w->OnSetWindowsStyle(0);
        const int before = passes;
        const int remaining = w->RefreshTimer->remainingTime();
        w->OnSetWindowsStyle(style);
        // The hotline chart is queried one second later; an extra pass would have come with it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->TimerOrv3->interval() != 1000; }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(passes, before);
        EXPECT_LT(w->RefreshTimer->remainingTime(), remaining) << "the timer keeps its phase";
    }
    w->RefreshTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 2; }, 5000));
    EXPECT_GT(skills->count(), 0);
}

} // namespace
