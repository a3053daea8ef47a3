/*
 * Moves chart groups between their page columns and a full-window view, on double click or in turn
 * on a timer. Chart groups go through toggleZoom, which flips the tag of the group and then calls
 * zoomIn or putHome; PanelMid has its own path because it lives in a splitter and not in a column.
 * Loop play reuses these toggles by setting the tag first, which fixes the direction. m_filling
 * records the zoomed widget so that it can follow window resizes. The widgets and the timer must
 * exist before construction, and loop play changes run under the mutex passed in by the window.
 */
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"

#include "platform/charts/BarChart.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSplitter>
#include <QTimer>
#include <QVariant>

namespace {

// These three sizes repeat the ones used when the window is first laid out, so a restored group
// looks as it did at the start.
constexpr int kSkillHeight = 145;
constexpr int kPairHeight = 230;
constexpr int kPanelMidWidth = 300;
const char* const kTagProperty = "Tag";
const char* const kHomeOrder = "homeOrder";

// Home order of the widgets of a page's column, top to bottom.
QBoxLayout* columnOf(QWidget* page)
{
    // A null page or a layout of another kind gives null, and putHome then leaves the widget where
    // it is.
    return page ? qobject_cast<QBoxLayout*>(page->layout()) : nullptr;
}

} // namespace

TAgentFigureLoopPlay::TAgentFigureLoopPlay(const TZoomWidgets& widgets, QTimer* timer, QRecursiveMutex& lock,
                                           TLoopPlayHooks hooks, QObject* parent)
    : QObject(parent), m_w(widgets), m_timer(timer), m_lock(lock), m_hooks(std::move(hooks))
{
    if (m_w.Client)
        m_w.Client->installEventFilter(this);
    // The timer belongs to the window and is created there without a slot; this is where its ticks
    // are connected.
    connect(m_timer, &QTimer::timeout, this, &TAgentFigureLoopPlay::TimerLoopPlayTimer);
    // Each page numbers its groups from 0, since an order is only compared within one column. The
    // numbers must agree with those passed in the apply methods.
    const std::pair<QWidget*, int> homes[] = {{m_w.ChartSkiStatus, 0},
                                              {m_w.PanelOpeCus, 1},
                                              {m_w.ChartSysStatus, 2},
                                              {m_w.ChartTeamStatus, 0},
                                              {m_w.PanelTeamOpeCus, 1}};
    for (const auto& [w, order] : homes)
        w->setProperty(kHomeOrder, order);
    bindDoubleClicks();
}

void TAgentFigureLoopPlay::bindDoubleClicks()
{
    using Self = TAgentFigureLoopPlay;
    const std::pair<platform::BarChart*, void (Self::*)()> charts[] = {
        {m_w.ChartSkiStatus, &Self::ChartSkiStatusDblClick},
        {m_w.ChartOpeStatus, &Self::ChartOpeStatusDblClick},
        {m_w.ChartCusStatus, &Self::ChartCusStatusDblClick},
        {m_w.ChartSysStatus, &Self::ChartSysStatusDblClick},
        {m_w.ChartTeamOpeStatus, &Self::ChartTeamOpeStatusDblClick},
        {m_w.ChartTeamCusStatus, &Self::ChartTeamCusStatusDblClick},
    };
    // The init capture copies the handler pointer, so the connection does not depend on the loop
    // variable.
    for (const auto& [chart, handler] : charts)
        connect(chart, &platform::BarChart::doubleClicked, this, [this, h = handler] { (this->*h)(); });
    platform::BarChart* team = m_w.ChartTeamStatus;
    connect(team, &platform::BarChart::doubleClicked, this, [this, team] { ChartStatusDblClick(team); });
    // PanelMid is a plain widget without a doubleClicked signal, so its double clicks are caught
    // in eventFilter.
    if (m_w.PanelMid)
        m_w.PanelMid->installEventFilter(this);
}

int TAgentFigureLoopPlay::TagOf(const QWidget* w)
{
    if (const auto* chart = qobject_cast<const platform::BarChart*>(w))
        return chart->tag();
    // A property that was never set converts to 0, so panels count as being at home from the
    // start, and so does a null pointer.
    return w ? w->property(kTagProperty).toInt() : 0;
}

void TAgentFigureLoopPlay::setTag(QWidget* w, int tag)
{
    if (auto* chart = qobject_cast<platform::BarChart*>(w))
        chart->setTag(tag);
    else if (w)
        w->setProperty(kTagProperty, tag);
}

bool TAgentFigureLoopPlay::eventFilter(QObject* watched, QEvent* event)
{
    // The zoomed widget is in no layout, so it must be resized by hand. m_filling is a QPointer
    // and turns null if that widget is destroyed.
    if (watched == m_w.Client && event->type() == QEvent::Resize && m_filling)
        m_filling->setGeometry(m_w.Client->rect());
    if (watched == m_w.PanelMid && event->type() == QEvent::MouseButtonDblClick)
        PanelMidDblClick();
    return QObject::eventFilter(watched, event);
}

// Parent := the window, filling its client area.
void TAgentFigureLoopPlay::zoomIn(QWidget* w)
{
    if (QWidget* home = w->parentWidget()) {
        // PanelMid's parent is a splitter, which has no layout, so this step applies only to
        // widgets taken from a page column.
        if (QLayout* layout = home->layout())
            layout->removeWidget(w);
    }
    w->setParent(m_w.Client);
    // Removes the fixed height, such as 145 for the skill chart, which would otherwise keep the
    // widget from filling the area.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setGeometry(m_w.Client->rect());
    // setParent hides a widget, so it has to be shown again, then raised above the splitter that
    // covers the same area.
    w->show();
    w->raise();
    m_filling = w;
}

// Back into the page's column at its place in the home order; fixedHeight 0 = takes the rest.
void TAgentFigureLoopPlay::putHome(QWidget* w, QWidget* page, int order, int stretch, int fixedHeight)
{
    // Cleared first, or the next window resize would stretch the widget over its page.
    if (m_filling == w)
        m_filling = nullptr;
    QBoxLayout* column = columnOf(page);
    if (!column)
        return;
    // A widget already in place is not inserted again, so putting a group back twice does no harm.
    if (w->parentWidget() != page || column->indexOf(w) < 0) {
        // Count the widgets of the column that come before this one at home.
        int index = 0;
        // Zoomed groups are out of the column, so only those present count. When the pair (order
        // 1) returns while the skill chart (0) and system chart (2) are at home, only the skill
        // chart counts and the pair goes to index 1.
        for (int i = 0; i < column->count(); ++i) {
            QWidget* other = column->itemAt(i)->widget();
            if (other && other->property(kHomeOrder).toInt() < order)
                ++index;
        }
        w->setParent(page);
        column->insertWidget(index, w, stretch);
    }
    w->setProperty(kHomeOrder, order);
    if (fixedHeight > 0) {
        w->setFixedHeight(fixedHeight);
    } else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    w->show();
}

// Zooms w into the window, or puts it back home with the window's centre panel (else the put-back
// group could not be seen); w and the charts it carries take the new Tag.
void TAgentFigureLoopPlay::toggleZoom(const TZoomHome& home, std::initializer_list<QWidget*> carried)
{
    QWidget* w = home.widget;
    // The tag read here decides the direction: 0 zooms in and 1 puts back. Callers that need a
    // fixed direction set the tag beforehand.
    const int tag = TagOf(w) == 0 ? 1 : 0;
    if (tag == 1) {
        m_w.PanelMid->hide();
        zoomIn(w);
    } else {
        m_w.PanelMid->show();
        putHome(w, home.page, home.order, home.stretch, home.fixedHeight);
    }
    setTag(w, tag);
    // The carried charts move with their panel and only need their tags kept in step with it.
    for (QWidget* chart : carried)
        setTag(chart, tag);
}

void TAgentFigureLoopPlay::applySkill()
{
    toggleZoom({m_w.ChartSkiStatus, m_w.tsCenChart, 0, 0, kSkillHeight});
}

void TAgentFigureLoopPlay::applyOpeCus()
{
    toggleZoom({m_w.PanelOpeCus, m_w.tsCenChart, 1, 0, kPairHeight},
               {m_w.ChartOpeStatus, m_w.ChartCusStatus});
}

void TAgentFigureLoopPlay::applySys()
{
    toggleZoom({m_w.ChartSysStatus, m_w.tsCenChart, 2, 1, 0});
}

void TAgentFigureLoopPlay::applyTeam()
{
    toggleZoom({m_w.ChartTeamStatus, m_w.tsTeamChart, 0, 1, 0});
}

void TAgentFigureLoopPlay::applyTeamOpeCus()
{
    toggleZoom({m_w.PanelTeamOpeCus, m_w.tsTeamChart, 1, 0, kPairHeight},
               {m_w.ChartTeamOpeStatus, m_w.ChartTeamCusStatus});
}

void TAgentFigureLoopPlay::applyPanelMid()
{
    QWidget* w = m_w.PanelMid;
    if (TagOf(w) == 0) {
        zoomIn(w);
        setTag(w, 1);
        return;
    }
    if (m_filling == w)
        m_filling = nullptr;
    if (m_w.Splitter) {
        // Inserting at 0 makes the panel a child of the splitter again, to the left of the map.
        m_w.Splitter->insertWidget(0, w);
        const int total = m_w.Splitter->width();
        // A total width of 790 gives 300 and 490; with less than 300 the second value stays at 0
        // instead of going negative.
        m_w.Splitter->setSizes({kPanelMidWidth, std::max(0, total - kPanelMidWidth)});
    }
    w->show();
    setTag(w, 0);
}

void TAgentFigureLoopPlay::ChartSkiStatusDblClick()
{
    applySkill();
}

void TAgentFigureLoopPlay::ChartOpeStatusDblClick()
{
    applyOpeCus();
}

void TAgentFigureLoopPlay::ChartCusStatusDblClick()
{
    applyOpeCus();
}

void TAgentFigureLoopPlay::ChartSysStatusDblClick()
{
    applySys();
}

void TAgentFigureLoopPlay::ChartStatusDblClick(QObject* sender)
{
    if (sender == m_w.ChartTeamStatus)
        applyTeam();
}

void TAgentFigureLoopPlay::ChartTeamOpeStatusDblClick()
{
    applyTeamOpeCus();
}

void TAgentFigureLoopPlay::ChartTeamCusStatusDblClick()
{
    applyTeamOpeCus();
}

void TAgentFigureLoopPlay::PanelMidDblClick()
{
    applyPanelMid();
}

bool TAgentFigureLoopPlay::Playing() const
{
    return m_timer->isActive();
}

// Tag 1 and apply: the group goes back in place.
void TAgentFigureLoopPlay::putBack(QWidget* groupWidget, void (TAgentFigureLoopPlay::*apply)())
{
    // Forces the put-back branch of toggleZoom whatever the current state, so a group already at
    // home stays there.
    setTag(groupWidget, 1);
    if (apply == &TAgentFigureLoopPlay::applyOpeCus) {
        setTag(m_w.ChartOpeStatus, 1);
        setTag(m_w.ChartCusStatus, 1);
    }
    (this->*apply)();
}

void TAgentFigureLoopPlay::nLoopPlayClick()
{
    // The call must be released before either starting or stopping; a refusal leaves timer and
    // charts as they were. An unset hook counts as success.
    if (m_hooks.ReleaseCall && !m_hooks.ReleaseCall()) {
        if (m_hooks.Log)
            m_hooks.Log(QStringLiteral("挂机释放失败!"));
        return;
    }
    // Stops a second click that arrives while the first is still being handled.
    if (FLoopToggleBusy)
        return;
    FLoopToggleBusy = true;
    QMutexLocker lock(&m_lock);
    FLoopStep = 0;
    // The timer's active state is the play state. It is flipped here, and the code below reads the
    // new value.
    if (m_timer->isActive())
        m_timer->stop();
    else
        m_timer->start();
    if (m_hooks.FreezePaint)
        m_hooks.FreezePaint(true);
    if (m_timer->isActive()) {
        if (m_hooks.SetRunning)
            m_hooks.SetRunning(true);
        setTag(m_w.ChartSkiStatus, 0);
        applySkill();
        // The skill chart is already on screen, so the first tick must go on with step 1, the
        // system chart.
        FLoopStep = 1;
    } else {
        if (m_hooks.SetRunning)
            m_hooks.SetRunning(false);
        // Any of the three groups may be the zoomed one at this moment, so all are put back.
        putBack(m_w.ChartSkiStatus, &TAgentFigureLoopPlay::applySkill);
        putBack(m_w.PanelOpeCus, &TAgentFigureLoopPlay::applyOpeCus);
        putBack(m_w.ChartSysStatus, &TAgentFigureLoopPlay::applySys);
    }
    if (m_hooks.FreezePaint)
        m_hooks.FreezePaint(false);
    FLoopToggleBusy = false;
}

void TAgentFigureLoopPlay::TimerLoopPlayTimer()
{
    if (FLoopTickBusy)
        return;
    FLoopTickBusy = true;
    QMutexLocker lock(&m_lock);
    if (m_hooks.FreezePaint)
        m_hooks.FreezePaint(true);
    // After a start the steps run 1, 2, 3: system chart, then the pair, then 3 % 3 = 0 brings back
    // the skill chart.
    switch (FLoopStep % 3) {
    case 0:
        // The put-backs come before the zoom because they show PanelMid, which the zoom then hides
        // again. The other two cases keep the same order.
        putBack(m_w.ChartSysStatus, &TAgentFigureLoopPlay::applySys);
        putBack(m_w.PanelOpeCus, &TAgentFigureLoopPlay::applyOpeCus);
        setTag(m_w.ChartSkiStatus, 0);
        applySkill();
        break;
    case 1:
        putBack(m_w.ChartSkiStatus, &TAgentFigureLoopPlay::applySkill);
        putBack(m_w.PanelOpeCus, &TAgentFigureLoopPlay::applyOpeCus);
        setTag(m_w.ChartSysStatus, 0);
        applySys();
        break;
    default:
        putBack(m_w.ChartSkiStatus, &TAgentFigureLoopPlay::applySkill);
        putBack(m_w.ChartSysStatus, &TAgentFigureLoopPlay::applySys);
        setTag(m_w.PanelOpeCus, 0);
        applyOpeCus();
        break;
    }
    ++FLoopStep;
    FLoopTickBusy = false;
    // Releases the mutex before painting resumes; the locker's destructor then has nothing left to
    // unlock.
    lock.unlock();
    if (m_hooks.FreezePaint)
        m_hooks.FreezePaint(false);
}
