// The form of the office map window: its components, their layout and its menus.
#include "monvista/officemap/UnitOfficeMap.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/untBrowseBill.h"
#include "platform/charts/BarChart.h"
#include "platform/core/MemoryRelease.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TColor kFormColor = 0x00C1C1C1;
constexpr TColor kStatusListBack = 0x00A25C37;

// Returns the action so that the caller can hide it, keep it in a member or list it among the
// quality-check items. The menu owns it.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    // Off until its handler is connected or the menu's popup decides by the agent's state.
    item->setEnabled(false);
    return item;
}

QAction* AddSeparator(QMenu* menu, const QString& name)
{
    QAction* item = menu->addSeparator();
    item->setObjectName(name);
    return item;
}

// A plain child widget does not paint its palette's window colour by itself, so the automatic fill
// must be switched on as well. The palette is changed as a copy, which leaves its other colours as
// they were.
void SetBackground(QWidget* w, const QColor& color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, color);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

platform::BarChart* MakeStatusChart(QWidget* parent, const QString& name, const QString& title)
{
    auto* chart = new platform::BarChart(parent);
    chart->setObjectName(name);
    chart->setTitle(title);
    chart->setHorizontal(true);
    chart->setLegendVisible(false);
    return chart;
}

} // namespace

// The order of the calls matters. The menus come first, because setupBill connects one of their
// items and buildLayout hands one menu to the map host. The layout comes before setupAlarm, which
// connects the button and timer made there, and before SetFigures, which needs the map host.
TfrmOfficeMap::TfrmOfficeMap(QWidget* parent, host::MonvistaContext* context)
    : QWidget(parent), Context(context)
{
    setObjectName(QStringLiteral("frmOfficeMap"));
    setWindowTitle(QStringLiteral("工作场所地图"));
    resize(858, 502);
    setFont(QFont(QStringLiteral("宋体"), 9));
    SetBackground(this, ToQColor(kFormColor));
    // With no client the window is still built, and the staff classes simply stay unloaded.
    if (TOrvClient* client = orvClient())
        m_cdsStaffClass.setData(client->GetPublicData(QStringLiteral("WorkGroup")));
    buildMenus();
    connectOperations();
    connectQcItems();
    setupBill();
    buildLayout();
    setupStatusCharts();
    createLegendControls();
    setupAlarm();
    applyStoreStyle();
    // The host receives the address of the list, so code that deletes figures first takes this
    // pointer back with SetFigures(nullptr), as the destructor and closeEvent do.
    m_mapHost->SetFigures(&m_agents);
}

// May return null; the callers here and in the work-order code test for it before use.
TOrvClient* TfrmOfficeMap::orvClient() const
{
    return host::orvClientOf(Context);
}

TfrmOfficeMap::~TfrmOfficeMap()
{
    // The map host is a child widget, and QWidget's destructor deletes the children only after the
    // members, m_agents included, are gone. Clearing the pointer now keeps the host from reaching
    // freed figures or a destroyed list.
    m_mapHost->SetFigures(nullptr);
    // Each pointer leaves the list before its figure is deleted, so the list never holds a freed
    // figure, even while a figure's destructor runs.
    while (!m_agents.isEmpty())
        delete m_agents.takeLast();
    FreeBrowseBill();                   // the one browser window goes with any office map
    platform::releaseFreedMemorySoon(); // once the children are gone too
}

// Creates both popup menus with this window as their parent. Nearly every item starts disabled, so
// an item without a handler cannot be triggered.
void TfrmOfficeMap::buildMenus()
{
    m_popAgent = new QMenu(this);
    m_popAgent->setObjectName(QStringLiteral("popAgent"));
    QMenu* manual = m_popAgent->addMenu(QStringLiteral("人工实时考评"));
    manual->menuAction()->setObjectName(QStringLiteral("pmiFullListen_old"));
    // A submenu's own entry does not come from AddItem, so it has to be named and disabled by
    // hand.
    manual->menuAction()->setEnabled(false);
    AddItem(manual, QStringLiteral("itemAll"), QStringLiteral("完整来话考评"));
    AddItem(manual, QStringLiteral("itemImm"), QStringLiteral("即时考评"));
    // Not part of m_qcItems, so updateMenuVisibility does not bring it back.
    AddItem(m_popAgent, QStringLiteral("pmiServiceCheck_old"), QStringLiteral("质检考评(&C)"))
        ->setVisible(false);
    AddItem(m_popAgent, QStringLiteral("pmiCancelManual_old"), QStringLiteral("撤销"));
    QAction* qcSeparator = AddSeparator(m_popAgent, QStringLiteral("pmSeprate_old"));
    AddItem(m_popAgent, QStringLiteral("pmiListen_old"), QStringLiteral("监听(&L)"));
    AddItem(m_popAgent, QStringLiteral("pmiMonitor_old"), QStringLiteral("监视(&M)"));
    AddItem(m_popAgent, QStringLiteral("pmiInsert_old"), QStringLiteral("插入"));
    AddItem(m_popAgent, QStringLiteral("pmiGetPhone_old"), QStringLiteral("拦截"));
    AddItem(m_popAgent, QStringLiteral("N2_old"), QStringLiteral("挂机释放"));
    AddItem(m_popAgent, QStringLiteral("pmiForceFree_old"), QStringLiteral("强制示闲"));
    AddItem(m_popAgent, QStringLiteral("pmiForceBusy_old"), QStringLiteral("强制示忙"));
    AddItem(m_popAgent, QStringLiteral("pmiForceOut_old"), QStringLiteral("强制签出"));
    AddItem(m_popAgent, QStringLiteral("pmiInCall_old"), QStringLiteral("内部呼叫"));
    AddSeparator(m_popAgent, QStringLiteral("N1_old"));
    AddItem(m_popAgent, QStringLiteral("NSendNotice_old"), QStringLiteral("发送通知"));
    // Kept in a member because setupBill enables and connects it.
    m_actShowBill = AddItem(m_popAgent, QStringLiteral("NCurBill_old"), QStringLiteral("相关工单"));
    m_actShowBill->setProperty("actionName", QStringLiteral("actShowBill"));

    m_pmAutoQE = new QMenu(this);
    m_pmAutoQE->setObjectName(QStringLiteral("PmAutoQE"));
    QAction* autoEva = AddItem(m_pmAutoQE, QStringLiteral("pmiAutoEva"), QStringLiteral("自动实时考评"));
    AddItem(m_pmAutoQE, QStringLiteral("pmiCancel"), QStringLiteral("撤销"));
    AddItem(m_pmAutoQE, QStringLiteral("pmiCancelAll"), QStringLiteral("全部撤销"));
    QAction* autoSeparator = AddSeparator(m_pmAutoQE, QStringLiteral("N3"));
    AddItem(m_pmAutoQE, QStringLiteral("pmiOfficeStatus"), QStringLiteral("场所统计"));

    // The first two entries belong to the agent menu, the last two to the map's own menu. A new
    // quality-check item must be added here, or it shows for every use type.
    m_qcItems = {manual->menuAction(), qcSeparator, autoEva, autoSeparator};
    // One handler serves both menus: it walks the whole list, whichever of them is opening.
    connect(m_popAgent, &QMenu::aboutToShow, this, &TfrmOfficeMap::updateMenuVisibility);
    connect(m_pmAutoQE, &QMenu::aboutToShow, this, &TfrmOfficeMap::updateMenuVisibility);
}

// The quality-check items are for the QC desktop (use type "0") only.
void TfrmOfficeMap::updateMenuVisibility()
{
    // Read at each opening, so a UseType set or changed after construction takes effect the next
    // time a menu opens.
    const bool qc = UseType == u"0";
    for (QAction* item : std::as_const(m_qcItems))
        item->setVisible(qc);
}

// Builds the tabs on the left, the scrolled map on the right and the legend strip below. Widgets
// created without a parent get one when they are added to a tab, splitter, scroll area or layout,
// which then deletes them with the window.
void TfrmOfficeMap::buildLayout()
{
    m_pcOffice = new QTabWidget(this);
    m_pcOffice->setObjectName(QStringLiteral("pcOffice"));
    m_pcOffice->setTabPosition(QTabWidget::South);
    m_pcOffice->setMinimumWidth(120);

    auto* tsCenOff = new QSplitter(Qt::Vertical);
    tsCenOff->setObjectName(QStringLiteral("tsCenOff"));
    tsCenOff->setHandleWidth(2);
    m_chartOfficeStatus =
        MakeStatusChart(tsCenOff, QStringLiteral("ChartOfficeStatus"), QStringLiteral("当前场所座席统计"));
    m_chartCenterStatus =
        MakeStatusChart(tsCenOff, QStringLiteral("ChartCenterStatus"), QStringLiteral("当前中心座席统计"));
    // A splitter already takes in a widget created as its child; adding the charts explicitly
    // fixes the order, office above centre.
    tsCenOff->addWidget(m_chartOfficeStatus);
    tsCenOff->addWidget(m_chartCenterStatus);
    // The sizes work as proportions: 222 + 280 = 502 is the initial window height, and the
    // splitter scales them to the height it really gets.
    tsCenOff->setSizes({222, 280});
    m_pcOffice->addTab(tsCenOff, QStringLiteral("中心/场所"));

    m_lvAgentStatus = new QTableWidget(0, 2);
    m_lvAgentStatus->setObjectName(QStringLiteral("lvAgentStatus"));
    m_lvAgentStatus->horizontalHeader()->hide();
    m_lvAgentStatus->verticalHeader()->hide();
    m_lvAgentStatus->setShowGrid(true);
    m_lvAgentStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvAgentStatus->setColumnWidth(0, 92);
    m_lvAgentStatus->setColumnWidth(1, 91);
    QPalette listPalette = m_lvAgentStatus->palette();
    listPalette.setColor(QPalette::Base, ToQColor(kStatusListBack));
    listPalette.setColor(QPalette::Text, Qt::yellow);
    // Item views fill their background with the Base colour, not with Window, so SetBackground
    // would not colour the rows.
    m_lvAgentStatus->setPalette(listPalette);
    // Long names and descriptions wrap instead of being cut at the column's edge.
    m_lvAgentStatus->setWordWrap(true);
    m_lvAgentStatus->setTextElideMode(Qt::ElideNone);
    // The second column takes whatever width is left, so its 91 pixels are only a starting value
    // while the first column keeps its 92.
    m_lvAgentStatus->horizontalHeader()->setStretchLastSection(true);
    // The page says what it is for while no agent is chosen, rather than showing an empty list.
    auto* tsAgentStatus = new QWidget;
    tsAgentStatus->setObjectName(QStringLiteral("tsAgentStatus"));
    auto* statusPage = new QVBoxLayout(tsAgentStatus);
    statusPage->setContentsMargins(0, 0, 0, 0);
    statusPage->setSpacing(0);
    m_lbAgentStatusHint =
        new QLabel(QStringLiteral("请在地图上单击一个座席，这里列出它的工号、姓名、状态和各项计数。"));
    m_lbAgentStatusHint->setObjectName(QStringLiteral("lbAgentStatusHint"));
    m_lbAgentStatusHint->setWordWrap(true);
    m_lbAgentStatusHint->setMargin(6);
    statusPage->addWidget(m_lbAgentStatusHint);
    // The stretch factor gives the table all the height that the hint does not need.
    statusPage->addWidget(m_lvAgentStatus, 1);
    m_pcOffice->addTab(tsAgentStatus, QStringLiteral("座席状态"));

    m_sbParent = new QScrollArea;
    m_sbParent->setObjectName(QStringLiteral("sbParent"));
    m_sbParent->setWidgetResizable(false);
    SetBackground(m_sbParent->viewport(), QColor(0xC0, 0xC0, 0xC0));
    m_mapHost = new TScrollBoxEx;
    m_mapHost->setObjectName(QStringLiteral("MapHost"));
    m_mapHost->setFocusPolicy(Qt::StrongFocus);
    // Needs buildMenus to have run, since the pointer is handed over here.
    m_mapHost->SetPopupMenu(m_pmAutoQE);
    m_sbParent->setWidget(m_mapHost);
    m_mapHost->move(0, 0);
    // The viewport is watched rather than this window, because moving the splitter changes the
    // visible area without resizing the window.
    m_sbParent->viewport()->installEventFilter(this);

    auto* splitter1 = new QSplitter(Qt::Horizontal);
    splitter1->setObjectName(QStringLiteral("Splitter1"));
    splitter1->setHandleWidth(2);
    splitter1->addWidget(m_pcOffice);
    splitter1->addWidget(m_sbParent);
    splitter1->setStretchFactor(0, 0);
    splitter1->setStretchFactor(1, 1);
    // 193 + 665 = 858, the initial window width; the stretch factors above decide who gets later
    // changes.
    splitter1->setSizes({193, 665}); // the map takes every width the list does not

    // Created stopped. The alarm button starts it once the settings are confirmed, and
    // switchAlarmOff stops it; each timeout rechecks the figures.
    m_timerAlarm = new QTimer(this);
    m_timerAlarm->setObjectName(QStringLiteral("TimerAlarm"));
    m_timerAlarm->setInterval(1000);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the splitter stretches; the legend strip keeps its fixed height.
    layout->addWidget(splitter1, 1);
    layout->addWidget(buildLegendPanel());
}

// The scroll area leaves the map host's size alone, and a surface of no size is never painted, so
// it would never reach the extent its paint pass gives it. Growing it to the visible area gets it
// painted; the pass then sizes it to its content.
bool TfrmOfficeMap::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_sbParent->viewport() && e->type() == QEvent::Resize) {
        // Each dimension is only ever raised: a host of 1200 x 300 in a viewport of 800 x 600
        // becomes 1200 x 600. A host already large enough is left alone, which spares a needless
        // resize.
        const QSize floor = m_mapHost->size().expandedTo(m_sbParent->viewport()->size());
        if (floor != m_mapHost->size())
            m_mapHost->resize(floor);
    }
    // The event is passed on, not consumed, so the scroll area still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

// Also creates the alarm button, which is why setupAlarm has to wait until the layout is built.
QWidget* TfrmOfficeMap::buildLegendPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelLegend"));
    panel->setFixedHeight(32);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_gbGraphList = new QGroupBox(QStringLiteral("图例"));
    m_gbGraphList->setObjectName(QStringLiteral("gbGraphList"));
    row->addWidget(m_gbGraphList, 1);

    auto* roles = new QWidget;
    roles->setFixedWidth(178);
    auto* roleRow = new QHBoxLayout(roles);
    roleRow->setContentsMargins(2, 0, 2, 0);
    roleRow->setSpacing(3); // the button and three icons with captions share 178 px
    m_spbAlarm = new QToolButton;
    m_spbAlarm->setObjectName(QStringLiteral("spbAlarm"));
    m_spbAlarm->setAutoRaise(true);
    // This text is the alarm's state, not just a hint: AlarmOn compares the tooltip with the
    // caption for a running alarm. It must equal kAlarmOff in the alarm code, and rewording or
    // translating one place alone would break the switch.
    m_spbAlarm->setToolTip(QStringLiteral("启动报警"));
    m_spbAlarm->setText(QStringLiteral("报警"));
    roleRow->addWidget(m_spbAlarm);
    addRoleLegend(roleRow);
    row->addWidget(roles);
    return panel;
}
