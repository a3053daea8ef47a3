// The monitored work numbers, browse and edit mode, the refresh timer and the refresh callback.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/host/HostLink.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/VariantArray.h"

#include <QComboBox>
#include <QMutexLocker>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

const QString kDebugFile = QStringLiteral("C:\\MonitorDebug.txt");
const QString kPermittedStaff = QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF");
constexpr int kHotlineInterval = 240000;

} // namespace

void TfrmAgentFigure::debugLog(const QString& text)
{
    if (TOrvClient* client = host::orvClient())
        client->WriteLog(text, kDebugFile);
}

void TfrmAgentFigure::QueryAgentWorkNos()
{
    debugLog(QStringLiteral("TfrmAgentFigure.QueryAgentWorkNos"));
    TOrvClient* client = host::orvClient();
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
    for (CDSStaff.first(); !CDSStaff.eof(); CDSStaff.next()) {
        bool ok = false;
        const uint workNo = CDSStaff.fieldByName(QStringLiteral("CCSWorkNo")).toUInt(&ok);
        if (ok && workNo <= 0xFFFF)
            permitted.append(quint16(workNo));
    }
    return true;
}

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
        }
        FRefresh->OnRefresh = [this](TRefresh* sender) { OnRefreshDone(sender); };
        FRefresh->SetWorkNos(int(FWorkNos.size()), FWorkNos.data());
        SetSeatLabelStyle(FSavedLabelStyle);
    }
    // Every open map gets the new refresh object (or none), not only the current one: a map left
    // with the freed one would read it at the next refresh.
    forEachOfficeMap("ApplyEditMode", [this](TfrmOfficeMap* map) {
        if (map == FCurOfficeMap)
            map->SetEditMode(FEditing);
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
        TOrvClient* client = host::orvClient();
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
    // The hotline query and its chart come with the chart stages; the timer keeps its rhythm:
    // one second after the style switch, then every four minutes.
    TimerOrv3->setInterval(kHotlineInterval);
}

void TfrmAgentFigure::OnRefreshDone(TRefresh* /*sender*/)
{
    if (m_windowStyle == 1 || m_windowStyle == 2) {
        // Later work, the chart stages: work-group and skill lists, the centre skill chart, the
        // work-group combo and charts. Their end rule holds already: without a chosen work group
        // the pass ends here.
        cbWorkGroups->setEnabled(false);
        QMutexLocker lock(&m_lock);
        const int group = cbWorkGroups->currentIndex();
        const bool noGroup = group < 0 || group >= FWorkGroups.size();
        cbWorkGroups->setEnabled(!m_loopPlaying);
        if (noGroup)
            return;
    }
    FPrevWorkGroups = FWorkGroups;
    FPrevSkillNames = FSkillNames;
    // Later work, the chart stages: the centre histories (RefreshSystemStatus).
    refreshOfficeMaps();
}

void TfrmAgentFigure::refreshOfficeMaps()
{
    forEachOfficeMap("Refresh OfficeMaps", [](TfrmOfficeMap* map) { map->RefreshOffice(); });
}
