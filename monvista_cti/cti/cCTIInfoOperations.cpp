// The supervisor's operations on the registered DN, and the logout.

#include "monvista_cti/cti/cCTIInfo.h"

#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/cti/CtiProtocol.h"
#include "platform/cti/ECTIApp.h"
#include "platform/cti/ECTIDN.h"

#include <stdexcept>

namespace {

constexpr int kTakeOverFailed = 144;
constexpr int kForceNotReadyFailed = 145;
constexpr int kForceReadyFailed = 146;
constexpr int kForceLogoutFailed = 147;
constexpr int kListenFailed = 148;
constexpr int kMakeCallFailed = 149;
constexpr int kInsertFailed = 150;
constexpr int kDisconnectFailed = 151;
constexpr int kHangUpFailed = 152;

// What the session says when an operation finds no DN to run on: what has to come first.
QString noDnDescription()
{
    return Module1::uiLanguage() == Module1::UiLanguage::Chinese
               ? QStringLiteral("未注册CTI，请先注册CTI")
               : QStringLiteral("not registered with the CTI server: register CTI first");
}

QString describe(const std::exception& e)
{
    if (const auto* cti = dynamic_cast<const platform::CtiError*>(&e))
        return cti->description();
    return QString::fromUtf8(e.what());
}

void showInformation(const QString& text, const QString& title)
{
    platform::msgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Information, title);
}

void showError(int textId, const std::exception& e, const QString& title)
{
    showInformation(Module1::LoadResString(textId) + QLatin1Char(':') + describe(e), title);
}

} // namespace

platform::ECTIDN& cCTIInfo::heldDn() const
{
    if (!m_dn)
        throw std::runtime_error(noDnDescription().toStdString());
    return *m_dn;
}

qint32 cCTIInfo::dnOperation(int textId, bool titledRefusal,
                             const std::function<bool(platform::ECTIDN&)>& request)
{
    try {
        // Held here: a message box shown during the request may let a logout drop the session's copy.
        const std::shared_ptr<platform::ECTIDN> dn = m_dn;
        if (request(heldDn()))
            return 1;
        showInformation(Module1::LoadResString(textId), titledRefusal ? m_context->appTitle() : QString());
    } catch (const std::exception& e) {
        showError(textId, e, m_context->appTitle());
    }
    return -1;
}

qint32 cCTIInfo::uncheckedOperation(int textId, qint32 done,
                                    const std::function<void(platform::ECTIDN&)>& request)
{
    try {
        const std::shared_ptr<platform::ECTIDN> dn = m_dn;
        request(heldDn());
        return done;
    } catch (const std::exception& e) {
        showError(textId, e, m_context->appTitle());
    }
    return -1;
}

qint32 cCTIInfo::TakeOverAgent(const QString& vDN, const QString& vAgent)
{
    return dnOperation(kTakeOverFailed, false,
                       [&](platform::ECTIDN& dn) { return dn.TakeOverAgent(vDN, vAgent); });
}

qint32 cCTIInfo::ForceAgentNotReady(const QString& vDN, const QString& vAgent)
{
    return dnOperation(kForceNotReadyFailed, true,
                       [&](platform::ECTIDN& dn) { return dn.ForceAgentNotReady(vDN, vAgent); });
}

qint32 cCTIInfo::ForceAgentReady(const QString& vDN, const QString& vAgent)
{
    return dnOperation(kForceReadyFailed, true,
                       [&](platform::ECTIDN& dn) { return dn.ForceAgentReady(vDN, vAgent); });
}

qint32 cCTIInfo::ForceAgentLogout(const QString& vDN, const QString& vAgent)
{
    return dnOperation(kForceLogoutFailed, true,
                       [&](platform::ECTIDN& dn) { return dn.ForceAgentLogout(vDN, vAgent); });
}

qint32 cCTIInfo::Listen(const QString& vDN)
{
    return dnOperation(kListenFailed, true, [&](platform::ECTIDN& dn) { return dn.Listen(vDN); });
}

qint32 cCTIInfo::MakeCall(const QString& vDesDN)
{
    return dnOperation(kMakeCallFailed, true, [&](platform::ECTIDN& dn) {
        return dn.MakeCall(vDesDN, QVariant(), QStringLiteral("0"), true);
    });
}

qint32 cCTIInfo::Insert(const QString& vDN)
{
    return dnOperation(kInsertFailed, true, [&](platform::ECTIDN& dn) { return dn.Insert(vDN); });
}

qint32 cCTIInfo::DisconnectAgent(const QString& vDN)
{
    return dnOperation(kDisconnectFailed, true,
                       [&](platform::ECTIDN& dn) { return dn.DisconnectAgent(vDN); });
}

// The server's answer is looked at, as for DisconnectAgent: a disconnect that worked is not
// reported as 0 to the monitor control.
qint32 cCTIInfo::ForceDisconnectAgentByDN(const QString& vDN)
{
    return dnOperation(kDisconnectFailed, true,
                       [&](platform::ECTIDN& dn) { return dn.ForceDisconnectAgentByDN(vDN); });
}

qint32 cCTIInfo::HangUp()
{
    return uncheckedOperation(kHangUpFailed, 1, [](platform::ECTIDN& dn) { dn.HangUp(); });
}

qint32 cCTIInfo::Logout()
{
    if (!m_dn)
        return 0;
    try {
        const std::shared_ptr<platform::ECTIDN> dn = m_dn;
        if (!dn->AgentLogout(true))
            return -1;
        m_dn.reset();
        if (m_server)
            m_server->CloseCTIServer();
        return 1;
    } catch (const std::exception& e) {
        platform::msgBox(QStringLiteral("Logout Failed:") + describe(e));
    }
    return 0;
}
