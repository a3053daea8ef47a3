// FrmMain: layout, keyboard and unload.

#include "monvista_cti/entry/FrmMain.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/dialogs/FrmFind.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/LateBinding.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/controls/OcxMain.h"
#include "platform/controls/VantrelQueue.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int kLogText = 158;

} // namespace

// Assignments that cannot be made (a negative height) are skipped, the others still made.
void FrmMain::Form_Resize()
{
    platform::OcxMain* agents = m_state.OcxMain1;
    platform::VantrelQueue* queue = m_state.VantrelQueue1;
    const int innerWidth = width();
    const int innerHeight = height();
    for (QWidget* control : {static_cast<QWidget*>(queue), static_cast<QWidget*>(agents)})
        control->setGeometry(0, control->y(), innerWidth, control->height());
    if (queue->isHidden()) {
        agents->setGeometry(0, 0, innerWidth, innerHeight);
        return;
    }
    queue->setGeometry(0, 0, innerWidth, twipsToPixels(m_state.QueueHeight));
    const int agentsHeight = innerHeight - queue->height();
    if (agentsHeight >= 0)
        agents->resize(innerWidth, agentsHeight);
    agents->move(0, innerHeight - agents->height());
}

void FrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        showLog();
        return true;
    }
    if (key->key() == Qt::Key_F) {
        findAgent();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmMain::showLog()
{
    platform::msgBox(Module1::LoadResString(kLogText), platform::MsgButtons::Ok,
                     platform::MsgIcon::Information, QString(), this);
    if (m_state.mMonitorClassAgent)
        m_state.mMonitorClassAgent->SetLog();
}

void FrmMain::findAgent()
{
    FrmFind find(m_state.context, this);
    find.exec();
    if (find.Tag() == QLatin1String("T"))
        m_state.OcxMain1->LocateAgent(find.TxtDN()->text(), find.TxtAgentID()->text());
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// Failures are ignored.
void FrmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The break-request window stays with the component but must not stay on top of a desktop
    // whose monitor is gone (nor keep its program running).
    if (m_state.FrmAux)
        m_state.FrmAux->hide();
    if (m_state.mCTIInfo)
        m_state.mCTIInfo->Logout();
    m_state.mCTIInfo.reset();
    m_state.mMonitorClassAgent.reset();
    host::CtiHostInterface* hostInterface = context().hostInterface();
    if (hostInterface && hostInterface->HostLoader())
        platform::callByName(hostInterface->HostLoader(), QStringLiteral("ReleaseDll"),
                             {context().startName()});
}
