// Registration with the CTI server, the screen view and the quality evaluation start.

#include "monvista_cti/monitor/MonitorEvents.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/monitor/EvaluationAddIns.h"
#include "monvista_cti/monitor/MonitorLookups.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/controls/OcxMain.h"

#include <stdexcept>

namespace {

// Numbers in the component's text table. 163 and 164 tell the outcome of a registration, 138 says
// there is no such agent, and 139 that the screen could not be viewed.
constexpr int kRegisteredText = 163;
constexpr int kNotRegisteredText = 164;
constexpr int kNoStaffText = 138;
constexpr int kScreenViewFailedText = 139;
constexpr int kInformationStyle = 64;

QString upperTruth(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void information(const QString& text, const QString& title, QWidget* parent)
{
    platform::msgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Information, title, parent);
}

// Creates the add-in and calls its StartMe; the host object comes back through the first argument.
void startAddIn(MonvistaCtiContext& context, const QString& progId, const QVariantList& args)
{
    QString error;
    std::unique_ptr<QObject> addIn = platform::CreateObject(progId, &error);
    if (!addIn)
        throw std::runtime_error(error.toStdString());
    const platform::CallResult call = platform::callByName(addIn.get(), QStringLiteral("StartMe"), args);
    if (!call.ok)
        throw std::runtime_error(call.error.toStdString());
    // Whatever the add-in left there is the component's host object from now on.
    context.setHostInterface(qobject_cast<host::CtiHostInterface*>(call.args.value(0).value<QObject*>()));
}

QVariant hostObjectArgument(const MonvistaCtiContext& context)
{
    return QVariant::fromValue<QObject*>(context.hostInterface());
}

} // namespace

void MonitorEvents::RegisterRequest(bool registered)
{
    platform::OcxMain* control = m_state.OcxMain1;
    context().writeLine(QStringLiteral("In Register AgentID vFlag:") + upperTruth(registered));
    if (softPhoneAttached()) {
        context().writeLine(QStringLiteral("In Register AgentID SoftPhone") + upperTruth(registered));
        softPhoneCall("Logout");
        control->SetTelephonyReady(false);
        return;
    }
    cCTIInfo* cti = session();
    if (registered) {
        context().writeLine(QStringLiteral("In Register AgentID Logout Begin"));
        if (cti && cti->Logout() >= 1)
            control->SetTelephonyReady(false);
        return;
    }
    context().writeLine(QStringLiteral("In Register AgentID Open Server Begin"));
    const qint32 opened = cti ? cti->OpenServer() : 0;
    control->SetTelephonyReady(opened >= 1);
    information(Module1::LoadResString(opened >= 1 ? kRegisteredText : kNotRegisteredText),
                context().appTitle(), m_state.window);
}

void MonitorEvents::ScreenViewRequest(const QString& agentId, const QString& dn, const QString& reserved)
{
    (void)reserved;
    const bool byAgent = Module1::number(context().GetParameter(QStringLiteral("VIECOP"))) == 1;
    const QString address = (byAgent ? MonitorLookups::pcOfAgent(context(), agentId)
                                     : MonitorLookups::pcOfExtension(context(), dn))
                                .trimmed();
    if (address.isEmpty())
        return;
    const QStringList pieces = context().exactParameter(QStringLiteral("PORPWD")).split(QLatin1Char(','));
    const qint32 port = Module1::number(pieces.value(0));
    const QString password = pieces.value(1);
    std::unique_ptr<ScreenViewWindow> view = m_screenViewFactory ? m_screenViewFactory() : nullptr;
    if (!view)
        return;
    if (view->Init(address, port, password)) {
        view->showModal();
        return;
    }
    view.reset();
    information(Module1::LoadResString(kScreenViewFailedText), QString(), m_state.window);
}

void MonitorEvents::EvaluateRequest(const QString& agentId, const QString& second, const QString& third,
                                    const QString& fourth)
{
    (void)second, (void)third;
    const QString staffId = MonitorLookups::staffOfAgent(context(), agentId);
    if (staffId.trimmed().isEmpty()) {
        information(Module1::LoadResString(kNoStaffText), QString(), m_state.window);
        return;
    }
    if (Module1::number(context().GetParameter(QStringLiteral("KHNEOL"))) != 0)
        startSingleEvaluation(fourth, staffId);
    else
        startListEvaluation(fourth, staffId);
}

void MonitorEvents::startSingleEvaluation(const QString& argument, const QString& staffId)
{
    try {
        startAddIn(context(), QString::fromLatin1(VettoraNowKH::kProgId),
                   {hostObjectArgument(context()), argument, staffId, QVariant::fromValue<qint16>(0)});
    } catch (const std::exception& e) {
        // No source line numbers are kept: 0.
        context().writeMessage(QStringLiteral("KH Error NEW") + QString::fromUtf8(e.what()) +
                                   QStringLiteral(" Line:0"),
                               kInformationStyle);
    }
}

void MonitorEvents::startListEvaluation(const QString& argument, const QString& staffId)
{
    try {
        startAddIn(context(), QString::fromLatin1(VettorilNowKH::kProgId),
                   {hostObjectArgument(context()), argument, staffId});
    } catch (const std::exception& e) {
        context().writeMessage(QStringLiteral("KH Error") + QString::fromUtf8(e.what()), kInformationStyle);
    }
}
