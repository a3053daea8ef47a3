// The office map's evaluation commands: the immediate evaluation of an agent's current call, the
// spot check, and the QC items of its two menus.

#include "monvista/officemap/UnitOfficeMapQc.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/officemap/UnitOfficeMapOperations.h"

#include <QAction>
#include <QMenu>
#include <QRandomGenerator>

namespace {

const QString kNoSerial = QStringLiteral("没有录音流水号");

} // namespace

void TfrmOfficeMap::connectQcItems()
{
    const std::pair<const char*, void (TfrmOfficeMap::*)()> handlers[] = {
        {"itemAll", &TfrmOfficeMap::pmiFullListenClick},
        {"itemImm", &TfrmOfficeMap::itemImmClick},
        {"pmiCancelManual_old", &TfrmOfficeMap::pmiCancelManualClick},
        {"pmiAutoEva", &TfrmOfficeMap::pmiAutoEvaClick},
        {"pmiCancel", &TfrmOfficeMap::pmiCancelClick},
        {"pmiCancelAll", &TfrmOfficeMap::pmiCancelAllClick},
    };
    for (const auto& [name, handler] : handlers) {
        // menuItem searches both menus, so the table need not say which one holds an item; a
        // missing item is skipped.
        if (QAction* action = menuItem(name))
            connect(action, &QAction::triggered, this, handler);
    }
    // "itemImm" and "pmiAutoEva" are ruled on each time their menu opens (the right of "拦截", the
    // call type).
    for (const char* name :
         {"pmiFullListen_old", "itemAll", "pmiCancelManual_old", "pmiCancel", "pmiCancelAll"})
        if (QAction* action = menuItem(name))
            action->setEnabled(true);
}

void TfrmOfficeMap::itemImmClick()
{
    const QString verb = QStringLiteral("即时考评");
    const QString target = QString::number(m_popAgent->property("Tag").toUInt());
    ShowOperationStarted(StatusLine, verb, target);
    TOrvClient* client = orvClient();
    TCallingInfo call;
    const QString serial = client && client->GetCallingInfo(call) ? call.serialNo() : QString();
    if (serial.isEmpty()) {
        ShowStatusLine(StatusLine, verb + QStringLiteral("失败，工号: ") + target + QStringLiteral("：") + kNoSerial);
        InfoDlg(kNoSerial);
        if (client)
            client->WriteLog(kNoSerial);
        return;
    }
    QVariant result = QcEvaluationResult();
    const bool loaded = client->CallDll(
        kQcEvaluationLibrary, QcEvaluationParams(QStringLiteral("1"), serial, target), result, true);
    ShowStatusLine(StatusLine, loaded ? QString(QStringLiteral("即时考评已打开，工号: ") + target)
                          : QString(verb + QStringLiteral("失败，工号: ") + target +
                                    QStringLiteral("：无法载入考评库")));
    client->WriteLog(
        (loaded ? QStringLiteral("载入动态库成功,动态库: ") : QStringLiteral("载入动态库失败,动态库: ")) +
        kQcEvaluationLibrary + QStringLiteral("录音流水号: ") + serial);
}

bool TfrmOfficeMap::RandomCheck(QString& message)
{
    message.clear();
    TOrvClient* client = orvClient();
    if (!client)
        return false;
    bool ownOk = false;
    const int own = client->GetWorkerNO().trimmed().toInt(&ownOk);
    QList<int> candidates;
    for (int i = 0; i < m_agents.size(); ++i) {
        const TAgentStatusRec& status = m_agents[i]->Status();
        if (status.status() != 0 && status.status() != 9 && !(ownOk && status.workNo() == own))
            candidates.append(i);
    }
    if (candidates.isEmpty()) {
        message = QStringLiteral("没有空闲坐席");
        return false;
    }
    TAgentImage* figure = m_agents[candidates[int(QRandomGenerator::global()->bounded(candidates.size()))]];
    LocateAgent(figure);
    const QString workNo = QString::number(figure->Status().workNo());
    ShowOperationStarted(StatusLine, QStringLiteral("抽检监听"), workNo);
    if (!client->MonitorPhone(figure->Status().workNo())) {
        message = QStringLiteral("对【") + workNo + QStringLiteral("】进行") + QStringLiteral("随机抽查失败");
        return false;
    }
    announce(QStringLiteral("监听,被质检工号: ") + workNo);
    return true;
}
