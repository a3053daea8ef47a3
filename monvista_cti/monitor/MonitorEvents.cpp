#include "monvista_cti/monitor/MonitorEvents.h"

#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/LateBinding.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/controls/OcxMain.h"

namespace {

constexpr int kTakeOverQuestion = 165;
constexpr int kTakeOverAgent = 166;
constexpr int kTakeOverFailed = 167;
constexpr int kBusyQuestion = 140;
constexpr int kReadyQuestion = 142;
constexpr int kAgentSuffix = 141;
constexpr int kHangUpQuestion = 143;
constexpr int kTelephoneSuffix = 136;
constexpr int kLogoutQuestion = 159;
constexpr int kLogoutAgent = 160;
constexpr int kLogoutFailed = 161;
constexpr int kListenFailed = 162;
constexpr int kBargeInQuestion = 135;
constexpr int kBargeInFailed = 137;

// LISTEN not 0: listen by the first argument and disconnect with DisconnectAgent.
bool listenByFirst(const MonvistaCtiContext& context)
{
    return context.toLong(context.exactParameter(QStringLiteral("LISTEN"))) != 0;
}

} // namespace

MonitorEvents::MonitorEvents(FrmMainState& state, QObject* parent)
    : QObject(parent), m_state(state),
      m_screenViewFactory([this] { return makeFrmScreenView(m_state.context); })
{
}

MonvistaCtiContext& MonitorEvents::context() const
{
    return *m_state.context;
}

void MonitorEvents::connectControl()
{
    platform::OcxMain* control = m_state.OcxMain1;
    if (!control)
        return;
    using platform::OcxMain;
    connect(control, &OcxMain::TakeOverRequest, this, &MonitorEvents::TakeOverRequest);
    connect(control, &OcxMain::HangUpRequest, this, &MonitorEvents::HangUpRequest);
    connect(control, &OcxMain::ForceNotReadyRequest, this, &MonitorEvents::ForceNotReadyRequest);
    connect(control, &OcxMain::ForceReadyRequest, this, &MonitorEvents::ForceReadyRequest);
    connect(control, &OcxMain::ForceDisconnectRequest, this, &MonitorEvents::ForceDisconnectRequest);
    connect(control, &OcxMain::ForceLogoutRequest, this, &MonitorEvents::ForceLogoutRequest);
    connect(control, &OcxMain::ListenRequest, this, &MonitorEvents::ListenRequest);
    connect(control, &OcxMain::BargeInRequest, this, &MonitorEvents::BargeInRequest);
    connect(control, &OcxMain::RegisterRequest, this, &MonitorEvents::RegisterRequest);
    connect(control, &OcxMain::MakeCallRequest, this, &MonitorEvents::MakeCallRequest);
    connect(control, &OcxMain::ScreenViewRequest, this, &MonitorEvents::ScreenViewRequest);
    connect(control, &OcxMain::EvaluateRequest, this, &MonitorEvents::EvaluateRequest);
    connect(control, &OcxMain::UnknownExtensionLimitReached, this,
            &MonitorEvents::UnknownExtensionLimitReached);
}

bool MonitorEvents::softPhoneAttached() const
{
    return m_state.SoftPhoneAttached == 1;
}

cCTIInfo* MonitorEvents::session() const
{
    return dynamic_cast<cCTIInfo*>(m_state.mCTIInfo.get());
}

bool MonitorEvents::confirm(int textA, const QString& agentId, int textB) const
{
    const QString text = Module1::LoadResString(textA) + QLatin1Char('[') + agentId + QLatin1Char(']') +
                         Module1::LoadResString(textB);
    return platform::msgBox(text, platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                            context().appTitle(), m_state.window) == platform::MsgAnswer::Yes;
}

bool MonitorEvents::softPhoneCall(const char* name, const QVariantList& args) const
{
    const platform::CallResult call =
        platform::callByName(m_state.SoftPhone, QString::fromLatin1(name), args);
    return call.ok && call.value.toBool();
}

void MonitorEvents::softPhoneFailed(int textId) const
{
    platform::msgBox(Module1::LoadResString(textId), platform::MsgButtons::Ok, platform::MsgIcon::Information,
                     QString(), m_state.window);
}

void MonitorEvents::TakeOverRequest(const QString& agentId, const QString& dn, int& result)
{
    result = 0;
    if (!confirm(kTakeOverQuestion, agentId, kTakeOverAgent))
        return;
    if (softPhoneAttached()) {
        if (softPhoneCall("TakeOver", {dn, agentId}))
            result = 1;
        else
            softPhoneFailed(kTakeOverFailed);
    } else if (cCTIInfo* cti = session()) {
        if (cti->TakeOverAgent(dn, agentId) >= 1)
            result = 1;
    }
}

void MonitorEvents::HangUpRequest()
{
    if (softPhoneAttached())
        softPhoneCall("ForceHangup");
    else if (cCTIInfo* cti = session())
        cti->HangUp();
}

void MonitorEvents::ForceNotReadyRequest(const QString& agentId, const QString& dn)
{
    if (!confirm(kBusyQuestion, agentId, kAgentSuffix))
        return;
    if (softPhoneAttached())
        softPhoneCall("ForceAgentNotReady", {dn, agentId});
    else if (cCTIInfo* cti = session())
        cti->ForceAgentNotReady(dn, agentId);
}

void MonitorEvents::ForceReadyRequest(const QString& agentId, const QString& dn)
{
    if (!confirm(kReadyQuestion, agentId, kAgentSuffix))
        return;
    if (softPhoneAttached())
        softPhoneCall("ForceAgentReady", {dn, agentId});
    else if (cCTIInfo* cti = session())
        cti->ForceAgentReady(dn, agentId);
}

void MonitorEvents::ForceDisconnectRequest(const QString& agentId, const QString& dn, int& result)
{
    if (!confirm(kHangUpQuestion, agentId, kTelephoneSuffix))
        return;
    if (softPhoneAttached()) {
        softPhoneCall("Intercept", {dn});
    } else if (cCTIInfo* cti = session()) {
        result = listenByFirst(context()) ? cti->DisconnectAgent(dn) : cti->ForceDisconnectAgentByDN(dn);
    }
}

void MonitorEvents::ForceLogoutRequest(const QString& agentId, const QString& dn, int& result)
{
    if (!confirm(kLogoutQuestion, agentId, kLogoutAgent))
        return;
    if (softPhoneAttached()) {
        if (softPhoneCall("ForceAgentLogout", {dn, agentId}))
            result = 1;
        else
            softPhoneFailed(kLogoutFailed);
    } else if (cCTIInfo* cti = session()) {
        if (cti->ForceAgentLogout(dn, agentId) >= 1)
            result = 1;
    }
}

void MonitorEvents::ListenRequest(const QString& first, const QString& second, int& result)
{
    if (softPhoneAttached()) {
        if (!softPhoneCall("Listen", {second}))
            softPhoneFailed(kListenFailed);
    } else if (cCTIInfo* cti = session()) {
        if (cti->Listen(listenByFirst(context()) ? first : second) < 1)
            result = 0;
    }
}

void MonitorEvents::BargeInRequest(const QString& agentId, const QString& dn, int& result)
{
    if (!confirm(kBargeInQuestion, agentId, kTelephoneSuffix))
        return;
    if (softPhoneAttached()) {
        if (softPhoneCall("BargeIn", {dn}))
            result = 1;
        else
            softPhoneFailed(kBargeInFailed);
    } else if (cCTIInfo* cti = session()) {
        result = cti->Insert(dn);
    }
}

void MonitorEvents::MakeCallRequest(const QString& number)
{
    if (softPhoneAttached())
        softPhoneCall("MakeCall", {number});
    else if (cCTIInfo* cti = session())
        cti->MakeCall(number);
}
