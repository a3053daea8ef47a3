#pragma once
// Chart zoom and loop play of the monitor window: a double click blows a chart group up to fill the
// window and another puts it back in place; loop play rotates the three groups of the "中心" page
// through the full-window view on TimerLoopPlay. Each group's state is its chart's tag (and the
// panel's "Tag" property): 1 filling the window, 0 at home.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QRecursiveMutex;
class QSplitter;
class QTimer;
class QWidget;

namespace platform {
class BarChart;
}

// The widgets that move, and where they live at home.
struct TZoomWidgets
{
    QWidget* Client = nullptr; // the window's client area a zoomed group fills
    QWidget* PanelMid = nullptr;
    QSplitter* Splitter = nullptr; // PanelMid's home, first pane
    QWidget* tsCenChart = nullptr;
    QWidget* tsTeamChart = nullptr;
    platform::BarChart* ChartSkiStatus = nullptr;
    QWidget* PanelOpeCus = nullptr;
    platform::BarChart* ChartOpeStatus = nullptr;
    platform::BarChart* ChartCusStatus = nullptr;
    platform::BarChart* ChartSysStatus = nullptr;
    platform::BarChart* ChartTeamStatus = nullptr;
    QWidget* PanelTeamOpeCus = nullptr;
    platform::BarChart* ChartTeamOpeStatus = nullptr;
    platform::BarChart* ChartTeamCusStatus = nullptr;
};

// What loop play needs of the window.
struct TLoopPlayHooks
{
    std::function<bool()> ReleaseCall;            // the host releases the supervisor's call
    std::function<void(const QString&)> Log;      // the host's default log
    std::function<void(bool running)> SetRunning; // captions and the controls loop play locks
    std::function<void(bool frozen)> FreezePaint; // the window's update lock
};

class TAgentFigureLoopPlay final : public QObject
{
    Q_OBJECT

public:
    TAgentFigureLoopPlay(const TZoomWidgets& widgets, QTimer* timer, QRecursiveMutex& lock,
                         TLoopPlayHooks hooks, QObject* parent = nullptr);

    // Double-click handlers; each binds itself to its widget's double click.
    void ChartSkiStatusDblClick();
    void ChartOpeStatusDblClick();
    void ChartCusStatusDblClick();
    void ChartSysStatusDblClick();
    void ChartStatusDblClick(QObject* sender);
    void ChartTeamOpeStatusDblClick();
    void ChartTeamCusStatusDblClick();
    void PanelMidDblClick();

    void nLoopPlayClick();
    void TimerLoopPlayTimer();
    bool Playing() const;

    // The zoom state of a group's widget (the chart's tag or the panel's property).
    static int TagOf(const QWidget* w);

    int FLoopStep = 0;
    bool FLoopTickBusy = false;
    bool FLoopToggleBusy = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void setTag(QWidget* w, int tag);
    void zoomIn(QWidget* w);
    void putHome(QWidget* w, QWidget* page, int order, int stretch, int fixedHeight);
    // Where a group's widget lives when not zoomed, as putHome takes it.
    struct TZoomHome
    {
        QWidget* widget;
        QWidget* page;
        int order;
        int stretch;
        int fixedHeight;
    };
    void toggleZoom(const TZoomHome& home, std::initializer_list<QWidget*> carried = {});
    void applySkill();
    void applyOpeCus();
    void applySys();
    void applyTeam();
    void applyTeamOpeCus();
    void applyPanelMid();
    void putBack(QWidget* groupWidget, void (TAgentFigureLoopPlay::*apply)());
    void bindDoubleClicks();

    TZoomWidgets m_w;
    QTimer* m_timer;
    QRecursiveMutex& m_lock;
    TLoopPlayHooks m_hooks;
    QPointer<QWidget> m_filling; // the widget that fills the client area now
};
