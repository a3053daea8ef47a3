// The status-duration alarm: its switch, its one-second tick and the shared settings window.
#include "monvista/officemap/UnitOfficeMapAlarm.h"

#include "monvista/officemap/UnitOfficeMap.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {

const QString kAlarmOff = QStringLiteral("启动报警");
const QString kAlarmOn = QStringLiteral("停止报警");

} // namespace

bool AlarmDue(const TAlarmThresholds& thresholds, const TAgentStatusRec& status)
{
    return thresholds.at(status.status()) < status.statusSeconds();
}

bool TfrmOfficeMap::AlarmOn() const
{
    return m_spbAlarm->toolTip() == kAlarmOn;
}

void TfrmOfficeMap::setupAlarm()
{
    m_spbAlarm->setEnabled(true);
    connect(m_spbAlarm, &QToolButton::clicked, this, &TfrmOfficeMap::spbAlarmClick);
    connect(m_timerAlarm, &QTimer::timeout, this, &TfrmOfficeMap::TimerAlarmTimer);
}

void TfrmOfficeMap::spbAlarmClick()
{
    if (AlarmOn()) {
        switchAlarmOff();
        return;
    }
    // Whoever frees the shared window while it is open must not leave a dangling pointer here.
    QPointer<TfrmStatusAlarm> settings = frmStatusAlarm();
    if (!settings) {
        settings = new TfrmStatusAlarm(this);
        settings->StatusNaming = StatusNaming;
    }
    settings->ShowModal();
    if (!settings || !settings->Confirmed)
        return;
    m_spbAlarm->setToolTip(kAlarmOn);
    m_timerAlarm->start();
    m_mapHost->SetAlarm(true);
}

void TfrmOfficeMap::switchAlarmOff()
{
    m_spbAlarm->setToolTip(kAlarmOff);
    m_timerAlarm->stop();
    m_mapHost->SetAlarm(false);
    for (TAgentImage* figure : std::as_const(m_agents))
        figure->SetFlash(false);
    delete frmStatusAlarm();
}

void TfrmOfficeMap::TimerAlarmTimer()
{
    // Another office map may have switched its alarm off and freed the shared window.
    const TfrmStatusAlarm* settings = frmStatusAlarm();
    if (!settings)
        return;
    try {
        const TAlarmThresholds& thresholds = settings->Thresholds;
        for (TAgentImage* figure : std::as_const(m_agents))
            figure->SetFlash(AlarmDue(thresholds, figure->Status()));
    } catch (const std::exception&) {
        // The figures not reached keep their state; the next tick tries again.
    }
}

void TfrmOfficeMap::closeEvent(QCloseEvent* e)
{
    if (AlarmOn())
        switchAlarmOff();
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    // Everything opening the site built goes: the floor plan, the buffers and sprites, and the
    // figures with their captions. Opening the site again loads its office anew.
    m_mapHost->ReleaseMemory();
    m_selectedAgent = nullptr;
    ShowAgentStatus();
    m_mapHost->SetFigures(nullptr);
    while (!m_agents.isEmpty())
        delete m_agents.takeLast();
    m_mapHost->SetFigures(&m_agents);
    m_textWidths = TTextWidthCache();
    m_arranger = TLabelArranger();
    Q_EMIT Closed();
}
