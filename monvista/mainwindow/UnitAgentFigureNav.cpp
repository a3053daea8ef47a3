// Choosing a centre, a site or a work group; opening and hiding office maps; window styles and
// label styles.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/HourglassCursor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <exception>

namespace {

// A process-wide copy of the window style that can be read without the window or its lock. Relaxed
// order is enough because no other data is published along with the number.
std::atomic<int> g_windowStyle{0};

// These two captions fill row 0 of the combos and of their twins. Handlers recognise the row by
// its index, since the twin holds no number there.
const QString kAllCities = QStringLiteral("所有中心");
const QString kAllOffices = QStringLiteral("本中心所有场所");

// Looks for an exact match of the name and otherwise takes the fallback row if it exists. With
// fallback 1, a list of three rows gives 1, while a list holding only the "all" row gives -1.
int indexOrFallback(const QComboBox* box, const QString& name, int fallback)
{
    if (!name.isEmpty()) {
        const int found = box->findText(name);
        if (found >= 0)
            return found;
    }
    return box->count() > fallback ? fallback : -1;
}

} // namespace

int AgentFigureWindowStyle()
{
    return g_windowStyle.load(std::memory_order_relaxed);
}

void TfrmAgentFigure::LoadConfiguration()
{
    // A failed load is reported, but the steps below still run with whatever the configuration
    // then holds. The options are loaded before preselect, which reads the saved names.
    if (!orvClient() || !m_config)
        return;
    {
        platform::HourglassCursor wait;
        if (!m_config->LoadConfig())
            ErrorDlg(m_config->LastError, -1);
    }
    LoadUserOptions();
    FOfficeCount = m_config->OfficeCount();
    fillCombos();
    preselect();
}

void TfrmAgentFigure::fillCombos()
{
    // Each combo and its twin are cleared and filled in step, so row n of the twin holds the ID
    // for row n of the visible list. A row added to one must be added to the other.
    cbCitys->clear();
    cbCitysAid->clear();
    cbOffices->clear();
    cbOfficesAid->clear();
    cbCitys->addItem(kAllCities);
    cbCitysAid->addItem(kAllCities);
    bool first = true;
    for (const AF_City& city : m_config->Cities()) {
        cbCitysAid->addItem(QString::number(city.ID));
        cbCitys->addItem(city.Name);
        // Only the first centre's sites are listed here; cbCitysChange rebuilds the list for any
        // other centre.
        if (!first)
            continue;
        first = false;
        cbOffices->addItem(kAllOffices);
        cbOfficesAid->addItem(kAllOffices);
        for (const AF_Office& office : m_config->Offices()) {
            if (office.CityID != city.ID)
                continue;
            cbOfficesAid->addItem(QString::number(office.ID));
            cbOffices->addItem(office.Name);
        }
    }
}

// The saved centre rebuilds its site list and the saved site opens as if chosen by hand; without
// saved names the first centre and its first site are taken.
void TfrmAgentFigure::preselect()
{
    // Fallback 1 skips the "all" row. The handler is called directly because setting an index does
    // not emit activated, and it must run before the site is looked up, since it replaces the site
    // list.
    const int city = indexOrFallback(cbCitys, FCityName, 1);
    cbCitys->setCurrentIndex(city);
    if (city >= 0)
        cbCitysChange();
    const int office = indexOrFallback(cbOffices, FOfficeName, 1);
    cbOffices->setCurrentIndex(office);
    cbOfficesAid->setCurrentIndex(office);
    // If the saved centre is the "all" row, the site list is empty, office is -1 and no map is
    // scheduled.
    if (office >= 0) {
        // The first pass opens it at once; the delay opens it should no pass come (signed out,
        // nobody monitored, edit mode).
        FChangedCombo = QStringLiteral("cbOffices");
        TimerDelayChange->start();
        m_firstMapPending = true;
    }
    const int group = indexOrFallback(cbWorkGroups, FWorkGroupName, 0);
    cbWorkGroups->setCurrentIndex(group);
}

void TfrmAgentFigure::cbCitysChange()
{
    const int index = cbCitys->currentIndex();
    cbCitysAid->setCurrentIndex(index);
    // Row 0 is "all", so valid rows run from 0 to CityCount: three centres give rows 0 to 3, and 4
    // is refused.
    if (!m_config || index < 0 || m_config->CityCount() < index)
        return;
    cbOffices->clear();
    cbOfficesAid->clear();
    HideOfficeMaps();
    if (index == 0) {
        cbOffices->setEnabled(false);
        cbOfficesAid->setEnabled(false);
        return;
    }
    cbOffices->setEnabled(true);
    cbOfficesAid->setEnabled(true);
    AF_City city;
    // The ID comes back from the twin's text, as names need not be unique. An unknown ID leaves
    // the site list empty.
    if (m_config->FindCity(quint8(cbCitysAid->currentText().toUInt()), city) < 0)
        return;
    cbOffices->addItem(kAllOffices);
    cbOfficesAid->addItem(kAllOffices);
    for (const AF_Office& office : m_config->Offices()) {
        if (office.CityID != city.ID)
            continue;
        cbOffices->addItem(office.Name);
        cbOfficesAid->addItem(QString::number(office.ID));
    }
    // Adding the first item to an empty combo makes it current. Resetting to -1 leaves no site
    // chosen, in line with the maps hidden above.
    cbOffices->setCurrentIndex(-1);
    cbOfficesAid->setCurrentIndex(-1);
}

void TfrmAgentFigure::cbOfficesChange()
{
    m_firstMapPending = false; // the supervisor's choice waits for the delay
    FChangedCombo = QStringLiteral("cbOffices");
    // Starting a running timer restarts it, so quick changes end in one action a second after the
    // last. FChangedCombo keeps only the latest combo: a site followed at once by a work group
    // acts on the work group alone.
    TimerDelayChange->start();
}

void TfrmAgentFigure::cbWorkGroupsChange()
{
    m_firstMapPending = false;
    FChangedCombo = QStringLiteral("cbWorkGroups");
    TimerDelayChange->start();
}

void TfrmAgentFigure::TimerDelayChangeTimer()
{
    QMutexLocker lock(&m_lock);
    // The timer repeats, so it is stopped first to make this a single shot per choice.
    TimerDelayChange->stop();
    m_firstMapPending = false;
    if (FChangedCombo == QLatin1String("cbOffices")) {
        const int index = cbOffices->currentIndex();
        cbOfficesAid->setCurrentIndex(index);
        if (cbCitys->currentIndex() == 0) {
            HideOfficeMaps();
            return;
        }
        if (index < 0 || FOfficeCount < index)
            return;
        // Row 0 opens all sites of the centre, any other row the one site whose ID the twin holds.
        if (index != 0)
            ShowOfficeMap(quint16(cbOfficesAid->currentText().toUInt()));
        else
            ShowCityOffices(quint8(cbCitysAid->currentText().toUInt()));
        return;
    }
    if (FChangedCombo == QLatin1String("cbWorkGroups")) {
        const int index = cbWorkGroups->currentIndex();
        if (index >= 0 && index < FWorkGroups.size())
            pcChart->setCurrentIndex(1); // "班组"; its charts follow at the next refresh
    }
}

TfrmOfficeMap* TfrmAgentFigure::OfficeMap(quint16 officeId) const
{
    const auto it = FOfficeMaps.find(officeId);
    // A site with no entry and an entry whose pointer is null both give nullptr, so ShowOfficeMap
    // creates a window in either case.
    return it == FOfficeMaps.end() ? nullptr : it->second.data();
}

void TfrmAgentFigure::ShowOfficeMap(quint16 officeId)
{
    if (!m_config)
        return;
    AF_Office office;
    if (m_config->FindOffice(officeId, office) < 0)
        return; // no such office in the configuration
    if (m_firstMapPending) {
        // A map opened another way first (a located seat): the start-up choice is spent.
        m_firstMapPending = false;
        TimerDelayChange->stop();
    }
    TfrmOfficeMap* map = OfficeMap(officeId);
    if (!map) {
        setUpdatesEnabled(false); // the new window appears complete
        map = new TfrmOfficeMap(m_vesselClient, m_context.get());
        FCurOfficeMap = map;
        map->RefreshData = FRefresh.get();
        map->UseType = sUseType;
        map->RoleImageCount = int(RoleImageList.size());
        map->StatusNaming = FStatusNaming != 0;
        map->StatusLine = this;
        map->SetDisType(FDisType);
        // A closed site's window goes with everything it held; opening the site makes a new one.
        connect(map, &TfrmOfficeMap::Closed, map, &QObject::deleteLater);
        FOfficeMaps[officeId] = map;
        setUpdatesEnabled(true);
    }
    // From here on the steps run for new and reused windows alike, so a map that was hidden picks
    // up options changed in the meantime.
    map->SetShowNotLogin(FShowNotLogin);
    map->SetFigureSize(m_config->AgentFigureSize);
    if (map->EditMode() != FEditing)
        map->SetEditMode(FEditing); // a map opened or shown again while editing is in edit state too
    map->LoadOffice(office);
    map->setWindowTitle(QStringLiteral(" ") + office.Name);
    map->SetLabelStyle(FAgentLabelStyle);
    map->setGeometry(m_vesselClient->rect());
    map->show();
    map->raise();
    if (ParkCoveredMaps)
        parkCoveredMaps(map);
}

// Every map fills the client area, so the one raised covers all the others.
void TfrmAgentFigure::parkCoveredMaps(const TfrmOfficeMap* shown)
{
    // Null entries are skipped, and so is the map just shown, which must stay active.
    for (const auto& [id, other] : FOfficeMaps)
        if (other && other != shown)
            other->MapHost()->Park();
}

void TfrmAgentFigure::ShowCityOffices(quint8 cityId)
{
    if (!m_config)
        return;
    // Each call raises its map, so the last matching site in store order ends up on top.
    for (const AF_Office& office : m_config->Offices())
        if (office.CityID == cityId)
            ShowOfficeMap(office.ID);
}

void TfrmAgentFigure::HideOfficeMaps()
{
    // The windows are hidden, not destroyed, so ShowOfficeMap can reuse them.
    for (const auto& [id, map] : FOfficeMaps)
        if (map)
            map->hide();
}

void TfrmAgentFigure::forEachOfficeMap(const char* stage, const std::function<void(TfrmOfficeMap*)>& f)
{
    // The try encloses the whole loop: the first exception ends the pass, and the log line names
    // the stage it came from.
    try {
        for (const auto& [id, map] : FOfficeMaps)
            if (map)
                f(map);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("-%1 Error：%2").arg(QLatin1String(stage), QString::fromUtf8(e.what())));
    }
}

void TfrmAgentFigure::SetSeatLabelStyle(TLabelStyle style)
{
    // The value is stored as well as applied, because ShowOfficeMap gives it to maps opened later.
    FAgentLabelStyle = style;
    forEachOfficeMap("SetSeatLabelStyle", [style](TfrmOfficeMap* map) { map->SetLabelStyle(style); });
}

void TfrmAgentFigure::SetShowNotLogin(bool show)
{
    FShowNotLogin = show;
    forEachOfficeMap("SetShowNotLogin", [show](TfrmOfficeMap* map) { map->SetShowNotLogin(show); });
}

void TfrmAgentFigure::SetWindowStyle(int style)
{
    // Records the style for the window, for AgentFigureWindowStyle and for the refresh object. The
    // controls change only in ApplyWindowStyle, so callers need both.
    m_windowStyle = style;
    g_windowStyle.store(style, std::memory_order_relaxed);
    if (FRefresh)
        FRefresh->SetWindowStyle(style);
}

void TfrmAgentFigure::ApplyWindowStyle(int style)
{
    // Style 0 shows the maps, 1 the charts and 2 both; any other value hides both panes.
    const bool charts = style == 1 || style == 2;
    const bool maps = style == 0 || style == 2;
    PanelMid->setVisible(charts);
    sbVessel->setVisible(maps);
    setCommandEnabled(nLoopPlay, charts);
    setCommandEnabled(spdLoopPlay, charts);
    const QList<QAction*> items = pmOptions->actions();
    // Positions in pmOptions: 2 is pmiShowCenter, 3 the separator N2 and 5 pmiSelect. The map
    // entries further down are 0, the label styles, 1, the separator N3, and 6, pmiRole.
    for (int i : {2, 3, 5})
        setCommandEnabled(items[i], charts);
    Label3->setEnabled(charts);
    // The work group stays locked during loop play even if the style shows the charts.
    cbWorkGroups->setEnabled(charts && !m_loopPlaying);
    setCommandEnabled(actSearchAgent, maps);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(cbCitys),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(cbOffices)})
        w->setEnabled(maps);
    for (int i : {0, 1, 6})
        setCommandEnabled(items[i], maps);
    TimerOrv3->setInterval(1000);
    if (charts)
        TimerOrv3->start();
    else
        TimerOrv3->stop();
}

// Passes start only from RefreshTimer: the skill charts fill at its next pass.
void TfrmAgentFigure::OnSetWindowsStyle(int menuIndex)
{
    SetWindowStyle(menuIndex);
    ApplyWindowStyle(menuIndex);
}

void TfrmAgentFigure::OnSetAgentLabelStyle(int menuIndex)
{
    SetSeatLabelStyle(TLabelStyle(menuIndex));
}

void TfrmAgentFigure::pmOptionsPopup()
{
    const QList<QAction*> labels = miSetAgentLabelStyle1->actions();
    const QList<QAction*> styles = N8->actions();
    // The items are checkable one by one and not grouped, so a click toggles only its own mark.
    // Clearing them all first leaves at most one mark in each submenu.
    for (QAction* item : labels + styles)
        item->setChecked(false);
    if (FAgentLabelStyle < labels.size())
        labels[FAgentLabelStyle]->setChecked(true);
    if (m_windowStyle >= 0 && m_windowStyle < styles.size())
        styles[m_windowStyle]->setChecked(true);
    // Work number and name need live agent data, which edit mode does not have.
    for (int i : {int(lsWorkNo), int(lsName), int(lsWorkNoAndName)})
        labels[i]->setEnabled(!FEditing);
}

void TfrmAgentFigure::pmiShowCenterClick()
{
    PanelMid->setVisible(true); // the splitter handle comes back with it
}
