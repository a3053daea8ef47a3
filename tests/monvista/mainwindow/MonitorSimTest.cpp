// The real monitor window on the simulated call centre: what the supervisor starts from the window
// reaches the centre's model, not scripted host answers.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "monvista/host/HostLink.h"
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
        host::setOrvClient(&m_client);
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
        host::setOrvClient(nullptr);
        host::setOrvBackend(nullptr);
    }

    TfrmAgentFigure* open(const QString& useType)
    {
        m_window = new TfrmAgentFigure(nullptr);
        host::setMonitorWindow(m_window);
        m_window->sUseType = useType;
        m_window->InitMonitor();
        m_window->resize(1000, 700);
        return m_window;
    }

    TempProgramDir m_dir;
    std::shared_ptr<sim::SimOrvBackend> m_backend;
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
    int leaders = 0;
    for (const TAgentImage* figure : map->Agents()) {
        if (figure->RoleName != QStringLiteral("班长"))
            continue;
        ++leaders;
        EXPECT_EQ(figure->Shape, stTriangleEx) << figure->Status().workNo();
    }
    EXPECT_GT(leaders, 0) << "the first site has team leaders";
}

// The passes of the seat-map style fetch no skill data. Switching to a style with charts starts a
// pass a second later instead of leaving the charts empty for the rest of the refresh interval.
TEST_F(MonitorSimTest, ChartsFillSoonAfterSwitchingFromTheSeatMaps)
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
        w->OnSetWindowsStyle(style);
        EXPECT_TRUE(QTest::qWaitFor([&] { return passes > before; }, 5000)) << "no pass for an hour";
        EXPECT_GT(skills->count(), 0);
        EXPECT_TRUE(w->RefreshTimer->isActive());
        EXPECT_GT(w->RefreshTimer->remainingTime(), 3000 * 1000) << "the cycle goes on as set";
    }
}

// Maps are stacked in the client area: the ones the shown map covers are parked, stay parked
// through a refresh pass, and a map shown again paints at once what it showed before.
TEST_F(MonitorSimTest, CoveredSeatMapsAreParkedAndShowTheSamePixelsAgain)
{
    sim::SimBackendOptions options; // held as the fixture's, with floor plans drawn
    options.dbUrl = QStringLiteral("sqlite:") + m_dir.file(QStringLiteral("plans.db"));
    options.clock = testsupport::heldClock();
    options.tickMs = 0;
    options.programDir = m_dir.path();
    m_backend = std::make_shared<sim::SimOrvBackend>(options);
    ASSERT_TRUE(m_backend->isReady()) << m_backend->lastError().toStdString();
    host::setOrvBackend(m_backend);
    TfrmAgentFigure* w = open(QStringLiteral("1"));
    w->SetRefreshInterval(3600);
    int passes = 0;
    const auto deliver = w->Refresh()->OnRefresh;
    w->Refresh()->OnRefresh = [&passes, deliver](TRefresh* r) {
        ++passes;
        deliver(r);
    };
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes >= 1; }, 5000)) << "the first pass";
    std::vector<quint16> offices;
    m_backend->withModel([&](sim::CallCentreModel& m) {
        for (const sim::SimOffice& o : m.topology().offices)
            offices.push_back(o.id);
        return 0;
    });
    ASSERT_GE(offices.size(), 2u);
    const auto shownWithPlan = [&](quint16 id) {
        w->ShowOfficeMap(id);
        TScrollBoxEx* host = w->OfficeMap(id)->MapHost();
        return QTest::qWaitFor([&] { return !host->MapBitmap().isNull() && !host->Buffer().isNull(); }, 5000);
    };
    ASSERT_TRUE(shownWithPlan(offices[0]));
    QCoreApplication::processEvents();
    TScrollBoxEx* first = w->OfficeMap(offices[0])->MapHost();
    const QImage seen = first->Buffer().copy();

    ASSERT_TRUE(shownWithPlan(offices[1]));
    EXPECT_TRUE(first->Parked());
    EXPECT_TRUE(first->Buffer().isNull());
    EXPECT_TRUE(first->MapBitmap().isNull());
    const int before = passes;
    w->RefreshTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes > before; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->Parked()) << "a covered map is not painted";

    w->ShowOfficeMap(offices[0]);
    QCoreApplication::processEvents(); // one turn: its paint
    EXPECT_FALSE(first->Parked());
    EXPECT_EQ(first->Buffer(), seen);
    EXPECT_TRUE(w->OfficeMap(offices[1])->MapHost()->Parked());
}

} // namespace
