// The monitored work numbers, browse and edit mode, the refresh timer and the refresh callback.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/mainwindow/UnitAgentFigureCharts.h"
#include "monvista/mainwindow/UnitAgentFigureLoopPlay.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/charts/BarChart.h"
#include "platform/core/VariantArray.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

// Decides which agents are monitored and drives the repeating refresh behind the charts and office
// maps. QueryAgentWorkNos builds a sorted list of work numbers and hands it to FRefresh;
// RefreshTimerTimer asks that object for a pass, and its OnRefresh callback leads to
// OnRefreshDone, which updates the charts first and the maps last. Edit mode destroys FRefresh and
// stops the timer, so users of the pointer must allow for null; browse mode needs the callback and
// the work numbers set before the timer starts. The hotline charts have a timer of their own, and
// loop play locks some controls.
const QString kDebugFile = QStringLiteral("C:\\MonitorDebug.txt");
const QString kPermittedStaff = QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF");
// Milliseconds, so four minutes between hotline queries once the first has run.
constexpr int kHotlineInterval = 240000;
const QString kHotlineFlag0 = QStringLiteral("ORV3_AM_GETSTATBYRNO0");
const QString kHotlineFlag1 = QStringLiteral("ORV3_AM_GETSTATBYRNO1");
// The host's short date and long time forms.
const QString kShortDate = QStringLiteral("yyyy-MM-dd");
const QString kLongTime = QStringLiteral("HH:mm:ss");

// The window's update lock for the length of a scope.
class FrozenPaint final
{
public:
    // The earlier state is remembered and put back, so a scope inside another frozen one does not
    // switch painting on too early.
    explicit FrozenPaint(QWidget* w) : m_w(w), m_was(w->updatesEnabled()) { m_w->setUpdatesEnabled(false); }
    ~FrozenPaint() { m_w->setUpdatesEnabled(m_was); }
    // A copy would restore the state a second time, when its own scope ends.
    FrozenPaint(const FrozenPaint&) = delete;
    FrozenPaint& operator=(const FrozenPaint&) = delete;

private:
    QWidget* m_w;
    bool m_was;
};

} // namespace

// Runs one stage; an error is logged as "-<stage> Error<mark>：<message>" and the pass goes on.
template <typename F>
void TfrmAgentFigure::guarded(const char* stage, const char* mark, F&& f)
{
    // Catches only what derives from std::exception. A return inside the stage leaves just the
    // callable, so a stage that has to stop the pass sets a flag of its caller, as refreshCharts
    // does.
    try {
        f();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("-%1 Error%2：%3")
                     .arg(QLatin1String(stage), QLatin1String(mark), QString::fromUtf8(e.what())));
    }
}

template <typename F>
void TfrmAgentFigure::guarded(const char* stage, F&& f)
{
    guarded(stage, "", std::forward<F>(f));
}

void TfrmAgentFigure::debugLog(const QString& text)
{
    if (TOrvClient* client = orvClient())
        client->WriteLog(text, kDebugFile);
}

void TfrmAgentFigure::QueryAgentWorkNos()
{
    debugLog(QStringLiteral("TfrmAgentFigure.QueryAgentWorkNos"));
    TOrvClient* client = orvClient();
    QList<quint16> workNos;
    if (client) {
        const bool all = sUseType == QLatin1String("1");
        debugLog(all ? QStringLiteral("TfrmAgentFigure.QueryAgentWorkNos sUseType = 1")
                     : QStringLiteral("TfrmAgentFigure.QueryAgentWorkNos sUseType <> 1"));
        int count = 0;
        std::vector<TDBCCC_AGENT_ABSTRACT> agents;
        if (client->QueryTotalAgentAbstract(count, agents)) {
            count = std::min(count, int(agents.size()));
            debugLog(
                (all ? QStringLiteral("TfrmAgentFigure.QueryAgentWorkNos QueryTotalAgentAbstract AgentNum:")
                     : QStringLiteral(
                           "TfrmAgentFigure.QueryAgentWorkNos QueryTotalAgentAbstract PT_FWorkNum:")) +
                QString::number(count));
            {
                QMutexLocker lock(&m_lock);
                debugLog(QStringLiteral("-QueryTotalAgentAbstractEx Success-"));
            }
            QList<quint16> permitted;
            if (!all && !permittedWorkNos(client, permitted))
                return; // refused: the window is closing
            const QSet<quint16> allowed(permitted.begin(), permitted.end());
            for (int i = 0; i < count; ++i) {
                const quint16 workNo = agents[std::size_t(i)].workNo();
                if (all || allowed.contains(workNo))
                    workNos.append(workNo);
            }
        }
    }
    FWorkNos.assign(workNos.begin(), workNos.end());
    std::sort(FWorkNos.begin(), FWorkNos.end());
    handWorkNos();
}

// The staff the supervisor may evaluate. A failed call leaves the data set closed, which reads as
// no permission at all.
bool TfrmAgentFigure::permittedWorkNos(TOrvClient* client, QList<quint16>& permitted)
{
    QVariant result;
    // The data packet is element 3 of the returned array, hence the test of the upper bound before
    // it is read.
    if (client->StoreProcedure(kPermittedStaff, client->GetWorkerNO(), result) &&
        platform::varIsArray(result) && platform::varArrayHighBound(result) >= 3) {
        CDSStaff.setData(platform::dataPacketFrom(platform::varArrayGet(result, 3)));
        CDSStaff.open();
    }
    if (!CDSStaff.active() || CDSStaff.isEmpty()) {
        InfoDlg(QStringLiteral("您没有监控任何工号的权限！"), -1);
        close();
        return false;
    }
    // Rows without a usable number are skipped. If no row is usable, the list stays empty but the
    // result is still true, so the window stays open with nobody monitored.
    for (CDSStaff.first(); !CDSStaff.eof(); CDSStaff.next()) {
        bool ok = false;
        const uint workNo = CDSStaff.fieldByName(QStringLiteral("CCSWorkNo")).toUInt(&ok);
        // Work numbers are 16 bits wide here: without the limit, 70000 would become 4464 and
        // permit a different agent.
        if (ok && workNo <= 0xFFFF)
            permitted.append(quint16(workNo));
    }
    return true;
}

// FRefresh is given the address and length of FWorkNos, so the list has to be handed over again
// each time the vector is reassigned. In edit mode there may be no object to take it;
// ApplyEditMode then hands it over on the way back.
void TfrmAgentFigure::handWorkNos()
{
    if (FRefresh)
        FRefresh->SetWorkNos(int(FWorkNos.size()), FWorkNos.data());
    if (!FEditing)
        RefreshTimer->start();
}

void TfrmAgentFigure::ApplyEditMode()
{
    if (m_config)
        m_config->SetEditMode(FEditing);
    if (FEditing) {
        FSavedLabelStyle = FAgentLabelStyle;
        FRefresh.reset();
        if (FAgentLabelStyle == lsWorkNo || FAgentLabelStyle == lsName || FAgentLabelStyle == lsWorkNoAndName)
            SetSeatLabelStyle(lsDescription);
    } else {
        if (!FRefresh) {
            FRefresh = std::make_unique<TRefresh>();
            FRefresh->SetWindowStyle(m_windowStyle);
            FRefresh->SetContext(m_context);
        }
        FRefresh->OnRefresh = [this](TRefresh* sender) { OnRefreshDone(sender); };
        FRefresh->SetWorkNos(int(FWorkNos.size()), FWorkNos.data());
        SetSeatLabelStyle(FSavedLabelStyle);
    }
    // Every open map gets the new refresh object (or none), not only the current one: a map left
    // with the freed one would read it at the next refresh.
    forEachOfficeMap("ApplyEditMode", [this](TfrmOfficeMap* map) {
        if (map == FCurOfficeMap) {
            map->SetEditMode(FEditing);
            map->StatusVisible = FStatusVisible;
        }
        map->RefreshData = FRefresh.get();
    });
    if (FEditing)
        RefreshTimer->stop();
    else
        RefreshTimer->start();
}

void TfrmAgentFigure::RefreshTimerTimer()
{
    RefreshTimer->stop();
    {
        QMutexLocker lock(&m_lock);
        TOrvClient* client = orvClient();
        if (!client || !client->GetIsSignin()) {
            debugLog(QStringLiteral("-RefreshTimer Time & SignOut-"));
        } else {
            debugLog(QStringLiteral("-RefreshTimer Doing & SignIn ------------->>>"));
            try {
                if (FRefresh)
                    FRefresh->Refresh();
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("-RefreshDataThread Error：") + QString::fromUtf8(e.what()));
            }
        }
    }
    if (!FEditing)
        RefreshTimer->start();
}

void TfrmAgentFigure::TimerOrv3Timer()
{
    TimerOrv3->stop();
    {
        QMutexLocker lock(&m_lock);
        TOrvClient* client = orvClient();
        if (client && client->GetIsSignin()) {
            queryHotline(0);
            queryHotline(1);
        }
    }
    TimerOrv3->setInterval(kHotlineInterval);
    TimerOrv3->start();
}

// Today's hourly sums of one hotline (0 = 6581, 1 = 6582). A failed query changes no sum; the
// series are redrawn from the sums as they stand either way.
void TfrmAgentFigure::queryHotline(int hotline)
{
    const QDate today = QDate::currentDate();
    const QString range =
        today.toString(kShortDate) + QStringLiteral("~") + today.addDays(1).toString(kShortDate);
    platform::DataPacket rows;
    if (orvClient()->OpenByServerFlag(hotline == 0 ? kHotlineFlag0 : kHotlineFlag1, range, rows, 1, -1)) {
        platform::ClientDataSet& cds = hotline == 0 ? cds6581 : cds6582;
        cds.setData(rows);
        cds.open();
        m_chartData.LoadHotline(hotline, rows);
    }
    m_charts->ShowHotline(m_chartData, hotline);
}

// Each stage is guarded on its own, so that a failing chart leaves the others and the office maps
// to refresh.
void TfrmAgentFigure::OnRefreshDone(TRefresh* sender)
{
    TRefresh* refresh = sender ? sender : FRefresh.get();
    // The call clears the flag and stops the delay timer, so this happens for one pass only.
    if (m_firstMapPending)
        TimerDelayChangeTimer(); // the start-up site opens with the first pass, not a second later
    // False means that no usable work group is selected; the pass then ends here, before the
    // commit, the system status and the maps. In style 0 the charts are skipped and the rest runs.
    if ((m_windowStyle == 1 || m_windowStyle == 2) && !refreshCharts(refresh))
        return;
    m_chartData.CommitPass();
    RefreshSystemStatus(refresh);
    refreshOfficeMaps();
}

// Returns false only when the work group index is out of range. An exception in a guarded stage is
// logged and leaves the result true.
bool TfrmAgentFigure::refreshCharts(TRefresh* refresh)
{
    guarded("GetCityList", [&] {
        if (refresh)
            m_chartData.ReadSkills(*refresh);
        m_chartData.GetCityList();
    });
    m_chartData.GetSkillNameList();
    guarded("Refresh SkillQueSta", [this] { RefreshSkillQueSta(); });

    // The combo is disabled while its items may be rebuilt and its selection is read, and given
    // back below unless loop play holds it.
    cbWorkGroups->setEnabled(false);
    QMutexLocker lock(&m_lock);
    bool goOn = true;
    guarded("RefreshTeamSkillQueStaStatus", [&] {
        // Comes before the index is read, because rebuilding the items can move the selection.
        if (m_chartData.WorkGroupsChanged())
            UpdateWorkGroupCombo();
        const int index = cbWorkGroups->currentIndex();
        // With three groups, indexes 0 to 2 pass; -1, which means nothing is selected, does not.
        if (index < 0 || index >= FWorkGroups.size()) {
            goOn = false;
            return;
        }
        const QString group = cbWorkGroups->currentText();
        RefreshTeamSkillQueStaStatus(group);
        RefreshTeamOpeCus(refresh, group);
    });
    cbWorkGroups->setEnabled(!m_loopPlay->Playing());
    return goOn;
}

void TfrmAgentFigure::RefreshSkillQueSta()
{
    // The whole window, so the chart appears complete; the lists are in a window of their own.
    FrozenPaint frozen(this);
    TTreeCheckRows cities(m_skiQueSetting->lvCity);
    TTreeCheckRows skills(m_skiQueSetting->lvSkiQue);
    m_chartData.SyncSelectionLists(cities, skills);
    m_charts->ShowSkillBars(m_chartData.CentreSkillBars(cities));
}

void TfrmAgentFigure::UpdateWorkGroupCombo()
{
    // Read before clear() empties the combo, so that the same group can be found again by name.
    const QString chosen = cbWorkGroups->currentText();
    // Rebuilding would otherwise signal index changes as if the supervisor had chosen another
    // group.
    const QSignalBlocker detached(cbWorkGroups);
    // With no groups at hand the old items are left in place.
    if (!FWorkGroups.isEmpty()) {
        cbWorkGroups->clear();
        cbWorkGroups->addItems(FWorkGroups);
    }
    // findText gives -1 for a group that is gone, and max turns that into 0, the first item.
    if (cbWorkGroups->count() > 0)
        cbWorkGroups->setCurrentIndex(std::max(0, cbWorkGroups->findText(chosen)));
}

void TfrmAgentFigure::RefreshTeamSkillQueStaStatus(const QString& group)
{
    guarded("RefreshTeamSkillQueStaStatus", "!!", [&] {
        TTreeCheckRows skills(m_skiQueSetting->lvSkiQue);
        QStringList lines;
        // TeamSkillBars also fills lines, which become the text of the skill name table, so bars
        // and names come from the same computation.
        const std::vector<TTeamBar> bars = m_chartData.TeamSkillBars(group, skills, lines);
        m_charts->ShowTeamBars(bars, cbWorkGroups->currentText());
        m_skiNameTable->Memo1->setPlainText(lines.join(u'\n'));
    });
}

void TfrmAgentFigure::RefreshTeamOpeCus(TRefresh* refresh, const QString& group)
{
    if (!ConfigFile() || !refresh)
        return;
    // The new point goes into the history before the chart is drawn from it.
    m_chartData.PushTeamHistory(group);
    m_charts->ShowTeamHistory(m_chartData, group);
}

void TfrmAgentFigure::RefreshSystemStatus(TRefresh* refresh)
{
    try {
        if (!ConfigFile() || !refresh)
            return;
        // The history moves on first, labelled with the current time; the two stages below then
        // set its newest values. They are guarded apart, so if the skills were not read the queue
        // value is still set, and the chart is drawn either way.
        m_chartData.ShiftCentreHistory(QTime::currentTime().toString(kLongTime));
        guarded("Ope", [&] {
            // Thrown only to reach the logging in guarded, which ends this stage and not the
            // method.
            if (!refresh->SkillsRead())
                throw std::runtime_error("QueryAcdID failed");
            m_chartData.SetNewestCentreIdle(m_chartData.FCenterStat.Idle);
        });
        guarded("Cus", [&] {
            if (!refresh->SysInfoRead())
                throw std::runtime_error("QuerySysStatus failed");
            m_chartData.SetNewestCentreQueued(refresh->SysInfo().queuedCalls());
        });
        m_charts->ShowCentreHistory(m_chartData);
    } catch (const std::exception& e) {
        QMutexLocker lock(&m_lock);
        debugLog(QStringLiteral("-RefreshSystemStatus Error：") + QString::fromUtf8(e.what()));
    }
}

void TfrmAgentFigure::pmiSelectClick()
{
    m_skiQueSetting->ShowModal(this);
}

void TfrmAgentFigure::pmiSkiTableClick()
{
    m_skiNameTable->ShowBeside(this);
}

void TfrmAgentFigure::nLoopPlayClick()
{
    m_loopPlay->nLoopPlayClick();
}

// Captions and the controls loop play locks while it runs. Stopping gives them back as the window
// style has them: in the charts-only style the centre and site combos stay off.
void TfrmAgentFigure::setLoopRunning(bool running)
{
    m_loopPlaying = running;
    const QString caption = running ? QStringLiteral("停止播放") : QStringLiteral("循环播放");
    nLoopPlay->setText(caption);
    spdLoopPlay->setText(caption);
    const bool maps = m_windowStyle != 1;
    cbCitys->setEnabled(!running && maps);
    cbOffices->setEnabled(!running && maps);
    cbWorkGroups->setEnabled(!running);
    TeThemeSpeedButton6->setEnabled(!running);
    if (running) {
        nSearch->setEnabled(false);
        setCommandEnabled(actRandomCheck, false);
        return;
    }
    setCommandEnabled(actSearchAgent, maps);
    nSearch->setEnabled(actSearchAgent->isEnabled());
    bool right = false;
    if (TOrvClient* client = orvClient())
        client->QueryComponentEnable(QStringLiteral("actPhoneMonitor"), right);
    setCommandEnabled(actRandomCheck, right);
}

void TfrmAgentFigure::refreshOfficeMaps()
{
    // Hidden maps are refreshed too. One try encloses the whole loop in forEachOfficeMap, so an
    // exception from one map is logged and ends the round.
    forEachOfficeMap("Refresh OfficeMaps", [](TfrmOfficeMap* map) { map->RefreshOffice(); });
}
