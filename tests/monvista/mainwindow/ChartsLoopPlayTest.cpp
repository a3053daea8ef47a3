/*
 * Drives the chart zoom and the loop play on a real widget tree, through double-click signals and
 * direct calls. Zooming moves a chart or pair from its page to the client widget and sets its tag
 * to 1; going back must restore parent, layout slot and tag 0. The loop keeps one centre group
 * zoomed and moves on at each tick, which the tests call themselves instead of waiting for the
 * timer.
 */
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"

#include "platform/charts/BarChart.h"

#include <QRecursiveMutex>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::BarChart;

// The window's chart column as it stands at home: the centre page with the skill chart, the
// operator/customer pair and the hotline chart; the work-group page with its chart and pair.
class LoopPlayTest : public ::testing::Test
{
protected:
    LoopPlayTest()
    {
        m_client.resize(800, 600);
        auto* top = new QVBoxLayout(&m_client);
        top->setContentsMargins(0, 0, 0, 0);
        auto* splitter = new QSplitter(&m_client);
        top->addWidget(splitter);
        w.Client = &m_client;
        w.Splitter = splitter;
        w.PanelMid = new QWidget;
        splitter->addWidget(w.PanelMid);
        splitter->addWidget(new QWidget);
        auto* mid = new QVBoxLayout(w.PanelMid);
        w.tsCenChart = new QWidget(w.PanelMid);
        w.tsTeamChart = new QWidget(w.PanelMid);
        mid->addWidget(w.tsCenChart);
        mid->addWidget(w.tsTeamChart);
        auto* cen = new QVBoxLayout(w.tsCenChart);
        cen->setContentsMargins(0, 0, 0, 0);
        w.ChartSkiStatus = new BarChart(w.tsCenChart);
        // Fixed heights here and on the pair leave the rest of the page to the hotline chart, the
        // one item added with a stretch.
        w.ChartSkiStatus->setFixedHeight(145);
        cen->addWidget(w.ChartSkiStatus);
        w.PanelOpeCus = pair(w.tsCenChart, w.ChartOpeStatus, w.ChartCusStatus);
        cen->addWidget(w.PanelOpeCus);
        w.ChartSysStatus = new BarChart(w.tsCenChart);
        cen->addWidget(w.ChartSysStatus, 1);
        auto* team = new QVBoxLayout(w.tsTeamChart);
        w.ChartTeamStatus = new BarChart(w.tsTeamChart);
        team->addWidget(w.ChartTeamStatus, 1);
        w.PanelTeamOpeCus = pair(w.tsTeamChart, w.ChartTeamOpeStatus, w.ChartTeamCusStatus);
        team->addWidget(w.PanelTeamOpeCus);
        m_timer.setInterval(3000);
        TLoopPlayHooks hooks;
        // Read at each call, so a test can change the answer after the play object exists.
        hooks.ReleaseCall = [this] { return m_release; };
        hooks.Log = [this](const QString& l) { m_log.append(l); };
        hooks.SetRunning = [this](bool on) { m_running.push_back(on); };
        m_play = std::make_unique<TAgentFigureLoopPlay>(w, &m_timer, m_lock, hooks);
        m_client.show();
    }
    // Both charts are returned through the pointer references. Without margins or spacing the
    // fixed 230 pixels split into 115 each, which the restore test relies on.
    static QWidget* pair(QWidget* page, BarChart*& upper, BarChart*& lower)
    {
        auto* panel = new QWidget(page);
        panel->setFixedHeight(230);
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        upper = new BarChart(panel);
        lower = new BarChart(panel);
        l->addWidget(upper);
        l->addWidget(lower);
        return panel;
    }
    bool fills(QWidget* x) const
    {
        return x->parentWidget() == &m_client && x->geometry() == m_client.rect();
    }
    // The right parent alone is not enough: a widget can be a child of the page without having a
    // slot in its layout.
    bool atHome(QWidget* x, QWidget* page) const
    {
        return x->parentWidget() == page && page->layout()->indexOf(x) >= 0 &&
               TAgentFigureLoopPlay::TagOf(x) == 0;
    }
    void expectCentreHome()
    {
        EXPECT_TRUE(atHome(w.ChartSkiStatus, w.tsCenChart));
        EXPECT_TRUE(atHome(w.PanelOpeCus, w.tsCenChart));
        EXPECT_TRUE(atHome(w.ChartSysStatus, w.tsCenChart));
        auto* column = w.tsCenChart->layout();
        EXPECT_EQ(column->indexOf(w.ChartSkiStatus), 0);
        EXPECT_EQ(column->indexOf(w.PanelOpeCus), 1);
        EXPECT_EQ(column->indexOf(w.ChartSysStatus), 2);
        EXPECT_FALSE(w.PanelMid->isHidden());
    }

    QWidget m_client;
    TZoomWidgets w;
    QTimer m_timer;
    QRecursiveMutex m_lock;
    bool m_release = true;
    QStringList m_log;
    std::vector<bool> m_running;
    // Last member, so it is destroyed first, while the widgets, timer and lock still exist.
    std::unique_ptr<TAgentFigureLoopPlay> m_play;
};

TEST_F(LoopPlayTest, CustomerChartZoomsThePairAndPutsItBackInEqualHalves)
{
    // The signal comes from the lower chart, yet the whole panel moves and both charts carry the
    // tag.
    Q_EMIT w.ChartCusStatus->doubleClicked({});
    EXPECT_TRUE(fills(w.PanelOpeCus));
    EXPECT_TRUE(w.PanelMid->isHidden());
    for (BarChart* c : {w.ChartOpeStatus, w.ChartCusStatus})
        EXPECT_EQ(c->tag(), 1);
    EXPECT_EQ(TAgentFigureLoopPlay::TagOf(w.PanelOpeCus), 1);
    m_client.resize(900, 700); // the zoomed group follows the window
    EXPECT_TRUE(fills(w.PanelOpeCus));

    // Either chart of the pair can end the zoom.
    Q_EMIT w.ChartOpeStatus->doubleClicked({});
    // No event loop runs here, so the layouts are made to compute their sizes now, from the outer
    // to the inner one. Otherwise the heights below could be stale.
    m_client.layout()->activate();
    w.tsCenChart->layout()->activate();
    w.PanelOpeCus->layout()->activate();
    expectCentreHome();
    EXPECT_EQ(w.PanelOpeCus->height(), 230);
    EXPECT_EQ(w.ChartOpeStatus->height(), 115);
    EXPECT_EQ(w.ChartCusStatus->height(), 115);
    EXPECT_EQ(w.ChartCusStatus->y(), w.ChartOpeStatus->y() + w.ChartOpeStatus->height());
}

TEST_F(LoopPlayTest, TeamChartZoomsOnlyForItsOwnDoubleClick)
{
    m_play->ChartStatusDblClick(w.ChartSkiStatus);
    EXPECT_TRUE(atHome(w.ChartTeamStatus, w.tsTeamChart));
    EXPECT_TRUE(atHome(w.ChartSkiStatus, w.tsCenChart));
    Q_EMIT w.ChartTeamStatus->doubleClicked({});
    EXPECT_TRUE(fills(w.ChartTeamStatus));
    Q_EMIT w.ChartTeamStatus->doubleClicked({});
    EXPECT_TRUE(atHome(w.ChartTeamStatus, w.tsTeamChart));
    EXPECT_EQ(w.tsTeamChart->layout()->indexOf(w.ChartTeamStatus), 0);
}

TEST_F(LoopPlayTest, LoopShowsEachCentreGroupInTurnAndStoppingRestoresThemAll)
{
    m_play->nLoopPlayClick();
    ASSERT_TRUE(m_play->Playing());
    EXPECT_EQ(m_running, std::vector<bool>{true});
    EXPECT_TRUE(fills(w.ChartSkiStatus)); // at once
    EXPECT_EQ(m_play->FLoopStep, 1);
    // The click has already shown the skill chart, so the ticks start with the hotline chart.
    // Three groups repeat, and the fourth tick shows the hotline chart again.
    QWidget* const expected[] = {w.ChartSysStatus, w.PanelOpeCus, w.ChartSkiStatus, w.ChartSysStatus};
    for (QWidget* group : expected) {
        m_play->TimerLoopPlayTimer();
        EXPECT_TRUE(fills(group));
        // Adding the tags proves that the last group went home when the next was zoomed.
        int zoomed = 0;
        for (QWidget* x : {static_cast<QWidget*>(w.ChartSkiStatus), w.PanelOpeCus,
                           static_cast<QWidget*>(w.ChartSysStatus)})
            zoomed += TAgentFigureLoopPlay::TagOf(x);
        EXPECT_EQ(zoomed, 1);
    }
    m_play->nLoopPlayClick();
    EXPECT_FALSE(m_play->Playing());
    EXPECT_EQ(m_running, (std::vector<bool>{true, false}));
    expectCentreHome();
}

TEST_F(LoopPlayTest, GuardsKeepTheStateWhenTheCallCannotBeReleasedOrACommandRuns)
{
    // A refused release ends the click early: a log line is written, and neither the running
    // callback nor a zoom follows.
    m_release = false;
    m_play->nLoopPlayClick();
    EXPECT_FALSE(m_play->Playing());
    EXPECT_EQ(m_log, QStringList{"挂机释放失败!"});
    EXPECT_TRUE(m_running.empty());
    expectCentreHome();

    m_release = true;
    // Each busy flag stands for a command still under way; the click or tick then returns without
    // changing anything.
    m_play->FLoopToggleBusy = true;
    m_play->nLoopPlayClick();
    EXPECT_FALSE(m_play->Playing());
    m_play->FLoopToggleBusy = false;

    m_play->FLoopTickBusy = true;
    m_play->TimerLoopPlayTimer();
    EXPECT_EQ(m_play->FLoopStep, 0);
    expectCentreHome();
}

TEST_F(LoopPlayTest, CentrePanelFillsTheWindowAndGoesBackToItsColumn)
{
    m_play->PanelMidDblClick();
    EXPECT_TRUE(fills(w.PanelMid));
    m_play->PanelMidDblClick();
    // Index 0 means it is back in front of the neighbour pane, not appended after it.
    EXPECT_EQ(w.Splitter->indexOf(w.PanelMid), 0);
    EXPECT_NEAR(w.Splitter->sizes().value(0), 300, 2); // less the handle
}

} // namespace
