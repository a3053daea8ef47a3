// The real monitor window on the simulated call centre: what the supervisor starts from the window
// reaches the centre's model, not scripted host answers.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/HostLink.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"
#include "platform/charts/BarChart.h"
#include "sim/SimOrvBackend.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempProgramDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MonitorSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        sim::SimBackendOptions options;
        options.dbUrl = QStringLiteral("sqlite:") + m_dir.file(QStringLiteral("centre.db"));
        // A clock that stands still: nothing moves unless the window asks for it.
        options.clock = std::make_shared<sim::ManualClock>(
            QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch());
        options.tickMs = 0;
        m_backend = std::make_shared<sim::SimOrvBackend>(options);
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

} // namespace
