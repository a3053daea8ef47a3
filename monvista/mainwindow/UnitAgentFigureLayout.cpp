// The controls of the monitor window: toolbar, options menu, charts panel, office-map container,
// message line and timers.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/mainwindow/UnitAgentFigureCharts.h"
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"
#include "platform/charts/BarChart.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every office map window fills the container, as a client-aligned child does.
class VesselFill final : public QObject
{
public:
    using QObject::QObject;

protected:
    // The unchecked cast to QWidget holds because buildLayout installs this filter on one object
    // only, the widget inside sbVessel. ChildPolished catches a new child that joins without the
    // container changing size, and Show brings the children into line when the container itself
    // appears.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* box = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::Resize || e->type() == QEvent::ChildPolished || e->type() == QEvent::Show) {
            // Children that are windows of their own, such as a dialog parented here, keep their
            // geometry. Resizing the others does not resize the container, so the filter does not
            // set itself off again.
            for (QObject* child : box->children())
                if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() == false)
                    w->setGeometry(box->rect());
        }
        // False lets the container handle the event as usual.
        return false;
    }
};

QWidget* namedPanel(const QString& name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

platform::BarChart* chart(const QString& name, const QString& title, QWidget* parent)
{
    auto* c = new platform::BarChart(parent);
    c->setObjectName(name);
    c->setTitle(title);
    // QColor takes red, green, blue, while the hex form beside it lists the bytes the other way
    // round: 37, 5C, A2 becomes A25C37.
    c->setBackgroundColor(QColor(0x37, 0x5C, 0xA2)); // $A25C37
    c->setTitleColor(Qt::white);
    c->setAxisColor(Qt::white);
    c->setLegendVisible(false);
    return c;
}

// Two charts one above the other in a panel of a fixed height.
QWidget* twinChartPanel(const QString& name, platform::BarChart*& upper, platform::BarChart*& lower,
                        const QString& upperName, const QString& lowerName, QWidget* parent)
{
    // The charts go back through the two pointer references, so the callers' members are set when
    // this returns. Both charts get the panel as their parent, which buildChartParts relies on
    // when it asks a chart for its parentWidget.
    QWidget* panel = namedPanel(name, parent);
    panel->setFixedHeight(230);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    upper = chart(upperName, QStringLiteral("空闲话务员情况"), panel);
    lower = chart(lowerName, QStringLiteral("客户排队情况"), panel);
    for (platform::BarChart* c : {upper, lower}) {
        c->setView3D(false);
        c->setBottomAxisFixed(0, 23, 1);
        layout->addWidget(c);
    }
    return panel;
}

// Index 0 gives a triangle, 1 a circle and any other value a square.
QPixmap rolePicture(int index)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before painting; what lies outside
    // the shape stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The shapes must stay inside pixels 0 to 15. The ellipse and the square start at 1 and are 14
    // wide, and the one-pixel outline brings them to 15, the last pixel.
    if (index == 0)
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)}));
    else if (index == 1)
        p.drawEllipse(QRect(1, 1, 14, 14));
    else
        p.drawRect(QRect(1, 1, 14, 14));
    return pixmap;
}

} // namespace

// A command that starts disabled; its state is set once the window knows the rights and style.
QAction* TfrmAgentFigure::commandAction(const QString& name, const QString& caption)
{
    // The window is the parent and so owns the action. The builders switch Action_Debug,
    // pmiSetting and pmiRole on again right after this call.
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setEnabled(false);
    return action;
}

// Runs the builders in the order they depend on each other: the options menu hangs on a button
// that buildToolBar creates, and buildChartPanel parents PanelMid to m_splitter, so the splitter
// has to exist first.
void TfrmAgentFigure::buildLayout()
{
    resize(790, 543);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC1, 0xC1, 0xC1));
    setPalette(pal);
    QFont f(QStringLiteral("宋体"), 9);
    setFont(f);
    buildToolBar();
    buildOptionsMenu();

    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("clientArea"));
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, centre);
    m_splitter->setObjectName(QStringLiteral("splitterClient"));
    m_splitter->setHandleWidth(2);
    m_splitter->setChildrenCollapsible(false);
    buildChartPanel();
    m_splitter->addWidget(PanelMid);

    sbVessel = new QScrollArea(m_splitter);
    sbVessel->setObjectName(QStringLiteral("sbVessel"));
    // A resizable scroll area keeps its inner widget as large as the viewport. Each change of size
    // therefore reaches m_vesselClient as a Resize event, and VesselFill passes it on to the
    // office maps.
    sbVessel->setWidgetResizable(true);
    sbVessel->setFrameShape(QFrame::NoFrame);
    m_vesselClient = namedPanel(QStringLiteral("sbVesselClient"), sbVessel);
    // The filter is a child of the widget it watches, so the two are destroyed together.
    m_vesselClient->installEventFilter(new VesselFill(m_vesselClient));
    sbVessel->setWidget(m_vesselClient);
    m_splitter->addWidget(sbVessel);
    // Handle 0 belongs to the first pane and is always hidden; handle 1 is the bar between charts
    // and maps. It exists only once both panes have been added.
    m_splitter->handle(1)->setObjectName(QStringLiteral("SplitterCenter"));
    // Only pane 1, the maps, is given a stretch factor, so it takes the width gained when the
    // window grows while the charts keep theirs. The starting sizes add up to the window's width:
    // 300 + 490 = 790.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({300, 490});
    column->addWidget(m_splitter, 1);

    PanelCheckMsg = namedPanel(QStringLiteral("PanelCheckMsg"), centre);
    auto* msgLayout = new QHBoxLayout(PanelCheckMsg);
    msgLayout->setContentsMargins(4, 2, 4, 2);
    LbCheckMsg = new QLabel(PanelCheckMsg);
    LbCheckMsg->setObjectName(QStringLiteral("LbCheckMsg"));
    msgLayout->addWidget(LbCheckMsg);
    // While hidden, the message line takes no height and the splitter, the only row with a
    // stretch, fills the column.
    PanelCheckMsg->hide();
    column->addWidget(PanelCheckMsg);
    setCentralWidget(centre);

    // The timers must come before buildChartParts, which hands TimerLoopPlay to the loop play, and
    // setCentralWidget must come before it too, because the zoom takes centralWidget() as the area
    // to fill.
    buildTimers();
    buildRoleImages();
    buildChartParts();
    buildSearchAgent();
    buildSettingCommands();
    buildEditCommands();
}

// The chart series and menus, the zoom and loop play, and the two dialogs the charts read and write.
void TfrmAgentFigure::buildChartParts()
{
    // The set is filled by position and copies the pointers, so the charts must already exist and
    // their order here has to match the fields of TChartSet.
    const TChartSet set{ChartSkiStatus,  ChartOpeStatus,     ChartCusStatus,    ChartSysStatus,
                        ChartTeamStatus, ChartTeamOpeStatus, ChartTeamCusStatus};
    m_charts = new TAgentFigureCharts(set, this);
    m_charts->setSkiTableHandler([this] { pmiSkiTableClick(); });

    TZoomWidgets zoom;
    zoom.Client = centralWidget();
    zoom.PanelMid = PanelMid;
    zoom.Splitter = m_splitter;
    // The pages are fetched by tab position: 0 is "中心" and 1 is "班组", the order in which
    // buildChartPanel adds them.
    zoom.tsCenChart = pcChart->widget(0);
    zoom.tsTeamChart = pcChart->widget(1);
    zoom.ChartSkiStatus = ChartSkiStatus;
    // The panel made by twinChartPanel is not kept in a member, so it is reached as the parent of
    // its upper chart.
    zoom.PanelOpeCus = ChartOpeStatus->parentWidget();
    zoom.ChartOpeStatus = ChartOpeStatus;
    zoom.ChartCusStatus = ChartCusStatus;
    zoom.ChartSysStatus = ChartSysStatus;
    zoom.ChartTeamStatus = ChartTeamStatus;
    zoom.PanelTeamOpeCus = ChartTeamOpeStatus->parentWidget();
    zoom.ChartTeamOpeStatus = ChartTeamOpeStatus;
    zoom.ChartTeamCusStatus = ChartTeamCusStatus;
    TLoopPlayHooks hooks;
    // The client is looked up on each call instead of being captured, so the hooks cope with a
    // client that is absent: releasing then reports false and the log line is dropped.
    hooks.ReleaseCall = [this] {
        TOrvClient* client = orvClient();
        return client && client->ReleaseCall();
    };
    hooks.Log = [this](const QString& line) {
        if (TOrvClient* client = orvClient())
            client->WriteLog(line);
    };
    hooks.SetRunning = [this](bool running) { setLoopRunning(running); };
    // The sense is reversed: frozen means updates are off. A call with true needs a later call
    // with false, or the window stops repainting.
    hooks.FreezePaint = [this](bool frozen) { setUpdatesEnabled(!frozen); };
    // The hooks are moved into the loop play object and must not be used after this line.
    m_loopPlay = new TAgentFigureLoopPlay(zoom, TimerLoopPlay, m_lock, std::move(hooks), this);

    m_skiQueSetting = std::make_unique<TfrmSkiQueSetting>();
    m_skiNameTable = std::make_unique<TfrmSkiNameTable>();
    m_skiNameTable->setDockTarget(ChartTeamStatus);
}

void TfrmAgentFigure::buildToolBar()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setMinimumHeight(33);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, tbMain);

    // addWidget gives the button to the toolbar, which wraps it in an action of its own. That
    // wrapping action is what setToolVisible looks for.
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QToolButton(tbMain);
        b->setObjectName(name);
        b->setText(caption);
        b->setAutoRaise(true);
        b->setMinimumWidth(25);
        tbMain->addWidget(b);
        return b;
    };
    actSearchAgent = new QAction(QStringLiteral("查找"), this);
    actSearchAgent->setObjectName(QStringLiteral("actSearchAgent"));
    nSearch = button(QStringLiteral("nSearch"), QStringLiteral("查找"));
    // From here the button mirrors the action, including its text and enabled state, so code
    // enables or disables the action and leaves the button alone.
    nSearch->setDefaultAction(actSearchAgent);
    TeThemeSpeedButton6 = button(QStringLiteral("TeThemeSpeedButton6"), QStringLiteral("选项"));
    // InstantPopup opens the menu on a plain press; the menu itself is attached later by
    // buildOptionsMenu.
    TeThemeSpeedButton6->setPopupMode(QToolButton::InstantPopup);
    spdLoopPlay = button(QStringLiteral("spdLoopPlay"), QStringLiteral("循环播放"));
    // ApplyWindowStyle enables it for the styles that show the charts.
    spdLoopPlay->setEnabled(false);
    connect(spdLoopPlay, &QToolButton::clicked, this, &TfrmAgentFigure::nLoopPlayClick);
    actRandomCheck = commandAction(QStringLiteral("actRandomCheck"), QStringLiteral("抽检"));
    randomCheck = button(QStringLiteral("randomCheck"), QStringLiteral("抽检"));
    randomCheck->setDefaultAction(actRandomCheck);
    tbMain->addSeparator();

    // The edit-mode commands; their buttons stay hidden.
    actEditMode = commandAction(QStringLiteral("actEditMode"), QStringLiteral("编辑"));
    actSaveToIni = commandAction(QStringLiteral("actSaveToIni"), QStringLiteral("保存"));
    actExportAllSeats = commandAction(QStringLiteral("actExportAllSeats"), QStringLiteral("导出"));
    Action_Debug = commandAction(QStringLiteral("Action_Debug"), QStringLiteral("Debug"));
    Action_Debug->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F8));
    Action_Debug->setEnabled(true);
    // Actions in no menu or visible button still need a widget to belong to, or their shortcuts
    // would not fire; adding them to the window makes Ctrl+Shift+Alt+F8 work.
    addActions({actEditMode, actSaveToIni, actExportAllSeats, Action_Debug});

    // The label and the box are passed as references to the member pointers, so one call creates
    // both and fills in both members.
    auto combo = [this](QLabel*& label, const QString& labelName, const QString& caption, QComboBox*& box,
                        const QString& name) {
        label = new QLabel(caption, tbMain);
        label->setObjectName(labelName);
        tbMain->addWidget(label);
        box = new QComboBox(tbMain);
        box->setObjectName(name);
        box->setFixedWidth(110);
        box->setEditable(false);
        // The buddy link makes the & in the caption work: Alt+C, Alt+O and Alt+W move the focus to
        // the matching combo.
        label->setBuddy(box);
        tbMain->addWidget(box);
    };
    combo(Label1, QStringLiteral("Label1"), QStringLiteral("   中心(&C) "), cbCitys,
          QStringLiteral("cbCitys"));
    combo(Label2, QStringLiteral("Label2"), QStringLiteral("   场所(&O) "), cbOffices,
          QStringLiteral("cbOffices"));
    combo(Label3, QStringLiteral("Label3"), QStringLiteral("   班组(&W) "), cbWorkGroups,
          QStringLiteral("cbWorkGroups"));
    // The twins carry the IDs of the visible combos' items; they are never shown.
    cbCitysAid = new QComboBox(this);
    cbCitysAid->setObjectName(QStringLiteral("cbCitysAid"));
    cbCitysAid->hide();
    cbOfficesAid = new QComboBox(this);
    cbOfficesAid->setObjectName(QStringLiteral("cbOfficesAid"));
    cbOfficesAid->hide();
}

void TfrmAgentFigure::buildOptionsMenu()
{
    // The order of the entries is part of the contract, since ApplyWindowStyle reaches them by
    // position. An entry inserted or moved near the top shifts those numbers and would enable or
    // disable the wrong commands.
    pmOptions = new QMenu(this);
    pmOptions->setObjectName(QStringLiteral("pmOptions"));
    pmOptions->setToolTipsVisible(true); // the edit command's hint says which way it switches
    TeThemeSpeedButton6->setMenu(pmOptions);
    // The check marks are set afresh each time the menu opens, so code that changes a style need
    // not touch the items.
    connect(pmOptions, &QMenu::aboutToShow, this, &TfrmAgentFigure::pmOptionsPopup);

    miSetAgentLabelStyle1 = pmOptions->addMenu(QStringLiteral("座席标签样式"));
    miSetAgentLabelStyle1->setObjectName(QStringLiteral("miSetAgentLabelStyle1"));
    const QStringList labels = {QStringLiteral("无        "), QStringLiteral("座席工号  "),
                                QStringLiteral("座席姓名  "), QStringLiteral("姓名+工号 "),
                                QStringLiteral("座席IP地址"), QStringLiteral("IP地址短写"),
                                QStringLiteral("座席描述  ")};
    // The position in the list is cast straight to TLabelStyle, so the captions must stay in the
    // order of that enum: "座席姓名" at index 2 arrives as TLabelStyle(2).
    for (int i = 0; i < labels.size(); ++i) {
        QAction* item = miSetAgentLabelStyle1->addAction(labels[i]);
        item->setCheckable(true);
        // The index is captured by value because the loop variable is gone by the time an item is
        // chosen.
        connect(item, &QAction::triggered, this, [this, i] { OnSetAgentLabelStyle(i); });
    }
    pmOptions->addSeparator()->setObjectName(QStringLiteral("N3"));
    pmiShowCenter = pmOptions->addAction(QStringLiteral("中心"));
    pmiShowCenter->setObjectName(QStringLiteral("pmiShowCenter"));
    connect(pmiShowCenter, &QAction::triggered, this, &TfrmAgentFigure::pmiShowCenterClick);
    pmOptions->addSeparator()->setObjectName(QStringLiteral("N2"));
    pmiSetting = commandAction(QStringLiteral("pmiSetting"), QStringLiteral("设置"));
    pmiSetting->setEnabled(true);
    pmiSelect = new QAction(QStringLiteral("地市/技能队列设置"), this);
    pmiSelect->setObjectName(QStringLiteral("pmiSelect"));
    connect(pmiSelect, &QAction::triggered, this, &TfrmAgentFigure::pmiSelectClick);
    pmiRole = commandAction(QStringLiteral("pmiRole"), QStringLiteral("角色设置"));
    pmiRole->setEnabled(true);
    connect(pmiRole, &QAction::triggered, this, &TfrmAgentFigure::pmiRoleClick);
    pmOptions->addActions({pmiSetting, pmiSelect, pmiRole});

    N8 = pmOptions->addMenu(QStringLiteral("监控窗口"));
    N8->setObjectName(QStringLiteral("N8"));
    const QStringList windows = {QStringLiteral("座席窗口"), QStringLiteral("系统窗口"),
                                 QStringLiteral("全部")};
    // The index is the window style itself: 0 shows the maps, 1 the charts and 2 both.
    for (int i = 0; i < windows.size(); ++i) {
        QAction* item = N8->addAction(windows[i]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { OnSetWindowsStyle(i); });
    }
    nLoopPlay = new QAction(QStringLiteral("循环播放"), this);
    nLoopPlay->setObjectName(QStringLiteral("nLoopPlay"));
    nLoopPlay->setVisible(false);
    // The hidden item and the toolbar button spdLoopPlay share one handler, and ApplyWindowStyle
    // enables or disables the two together.
    connect(nLoopPlay, &QAction::triggered, this, &TfrmAgentFigure::nLoopPlayClick);
    pmOptions->addAction(nLoopPlay);
    QAction* n5 = pmOptions->addSeparator();
    n5->setObjectName(QStringLiteral("N5"));
    n5->setVisible(false);
    pmiTile = pmOptions->addAction(QStringLiteral("平铺"));
    pmiTile->setObjectName(QStringLiteral("pmiTile"));
    pmiTile->setVisible(false);
}

// Needs m_splitter. It creates the seven charts on two tab pages and leaves them in member
// pointers, which buildChartParts later passes on.
void TfrmAgentFigure::buildChartPanel()
{
    // The series, menus and contents are the charts helper's (buildChartParts).
    PanelMid = namedPanel(QStringLiteral("PanelMid"), m_splitter);
    PanelMid->setToolTip(QStringLiteral("中心"));
    auto* layout = new QVBoxLayout(PanelMid);
    layout->setContentsMargins(0, 0, 0, 0);
    pcChart = new QTabWidget(PanelMid);
    pcChart->setObjectName(QStringLiteral("pcChart"));
    pcChart->setTabPosition(QTabWidget::South);
    layout->addWidget(pcChart);

    QWidget* cen = namedPanel(QStringLiteral("tsCenChart"), pcChart);
    auto* cenLayout = new QVBoxLayout(cen);
    cenLayout->setContentsMargins(0, 0, 0, 0);
    cenLayout->setSpacing(0);
    ChartSkiStatus =
        chart(QStringLiteral("ChartSkiStatus"), QStringLiteral("普通语音电话统计（按地市）"), cen);
    // The first chart and the twin panel have fixed heights, and ChartSysStatus with stretch 1
    // gets the rest: on a page 500 high that is 500 - 145 - 230 = 125.
    ChartSkiStatus->setFixedHeight(145);
    cenLayout->addWidget(ChartSkiStatus);
    cenLayout->addWidget(twinChartPanel(QStringLiteral("PanelOpeCus"), ChartOpeStatus, ChartCusStatus,
                                        QStringLiteral("ChartOpeStatus"), QStringLiteral("ChartCusStatus"),
                                        cen));
    ChartSysStatus = chart(QStringLiteral("ChartSysStatus"), QStringLiteral("中心呼叫量统计图"), cen);
    ChartSysStatus->setBottomAxisFixed(0, 23, 1);
    ChartSysStatus->setDepthPercent(10);
    cenLayout->addWidget(ChartSysStatus, 1);
    pcChart->addTab(cen, QStringLiteral("中心"));

    QWidget* team = namedPanel(QStringLiteral("tsTeamChart"), pcChart);
    auto* teamLayout = new QVBoxLayout(team);
    teamLayout->setContentsMargins(0, 0, 0, 0);
    teamLayout->setSpacing(0);
    ChartTeamStatus = chart(QStringLiteral("ChartTeamStatus"), QStringLiteral("技能队列状态"), team);
    // On this page the queue chart is the one that stretches, above a twin panel of fixed height.
    teamLayout->addWidget(ChartTeamStatus, 1);
    teamLayout->addWidget(twinChartPanel(QStringLiteral("PanelTeamOpeCus"), ChartTeamOpeStatus,
                                         ChartTeamCusStatus, QStringLiteral("ChartTeamOpeStatus"),
                                         QStringLiteral("ChartTeamCusStatus"), team));
    pcChart->addTab(team, QStringLiteral("班组"));
    // As the splitter's panes cannot collapse, this is the narrowest the user can drag the charts.
    PanelMid->setMinimumWidth(100);
    PanelMid->resize(300, PanelMid->height());
}

// Creates the timers and sets their intervals but starts none; the code that needs a timer starts
// it. They repeat until stopped, so a handler meant to run once has to stop its own timer.
void TfrmAgentFigure::buildTimers()
{
    auto timer = [this](QTimer*& t, const QString& name, int interval, void (TfrmAgentFigure::*slot)()) {
        t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        // A null slot leaves the timer unconnected here. TimerLoopPlay, for one, is handed to the
        // loop play object instead.
        if (slot)
            connect(t, &QTimer::timeout, this, slot);
    };
    timer(RefreshTimer, QStringLiteral("RefreshTimer"), 12000, &TfrmAgentFigure::RefreshTimerTimer);
    timer(TimerLoopPlay, QStringLiteral("TimerLoopPlay"), 3000, nullptr);
    timer(TimerDelayChange, QStringLiteral("TimerDelayChange"), 1000,
          &TfrmAgentFigure::TimerDelayChangeTimer);
    timer(TimerOrv3, QStringLiteral("TimerOrv3"), 1000, &TfrmAgentFigure::TimerOrv3Timer);
    timer(TimerRequestEvt, QStringLiteral("TimerRequestEvt"), 1000, nullptr);
}

void TfrmAgentFigure::buildRoleImages()
{
    // Clearing first keeps the list at three pictures if this runs again. ShowOfficeMap passes the
    // list's size to each new map.
    RoleImageList.clear();
    for (int i = 0; i < 3; ++i)
        RoleImageList.append(rolePicture(i));
}

// User choices only: filling or restoring a combo must not start a refresh, so code that sets an
// index calls the handler itself where the choice should take effect.
void TfrmAgentFigure::connectCombos()
{
    // Without this guard a second call would connect everything twice, and one choice would run
    // its handler twice.
    if (m_combosConnected)
        return;
    m_combosConnected = true;
    connect(cbCitys, &QComboBox::activated, this, &TfrmAgentFigure::cbCitysChange);
    connect(cbOffices, &QComboBox::activated, this, &TfrmAgentFigure::cbOfficesChange);
    connect(cbWorkGroups, &QComboBox::activated, this, &TfrmAgentFigure::cbWorkGroupsChange);
}

void TfrmAgentFigure::disconnectCombos()
{
    if (!m_combosConnected)
        return;
    m_combosConnected = false;
    // This drops every connection from the combo to the window, whatever the signal, so any other
    // one made between the two would be lost here as well.
    disconnect(cbCitys, nullptr, this, nullptr);
    disconnect(cbOffices, nullptr, this, nullptr);
    disconnect(cbWorkGroups, nullptr, this, nullptr);
}

// Takes an action or a widget, so callers can treat menu entries and buttons alike. Null or
// another kind of object fails both casts and is ignored.
void TfrmAgentFigure::setCommandEnabled(QObject* item, bool on)
{
    if (auto* action = qobject_cast<QAction*>(item))
        action->setEnabled(on);
    else if (auto* widget = qobject_cast<QWidget*>(item))
        widget->setEnabled(on);
}

// The item must be an action or a widget and not null: whatever is not an action is cast to
// QWidget without a check.
bool TfrmAgentFigure::commandEnabled(const QObject* item)
{
    if (auto* action = qobject_cast<const QAction*>(item))
        return action->isEnabled();
    return static_cast<const QWidget*>(item)->isEnabled();
}

// A toolbar shows or hides its widgets through their actions only.
void TfrmAgentFigure::setToolVisible(QWidget* widget, bool visible)
{
    // The toolbar's own action for the widget is found by comparing pointers; a widget that is not
    // on the toolbar changes nothing.
    for (QAction* action : tbMain->actions())
        if (tbMain->widgetForAction(action) == widget)
            action->setVisible(visible);
}
