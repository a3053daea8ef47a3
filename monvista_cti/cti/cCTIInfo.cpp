#include "monvista_cti/cti/cCTIInfo.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/dialogs/FrmLogin.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/core/IniFile.h"
#include "platform/cti/CtiProtocol.h"
#include "platform/cti/ECTIApp.h"
#include "platform/cti/ECTIDN.h"

#include <QLineEdit>

namespace {

constexpr int kConnectFailedText = 157;
constexpr int kDnFailedText = 156;
constexpr int kAgentFailedText = 153;
constexpr int kLoginFailedText = 154;
constexpr int kStateFailedText = 155;
constexpr qint32 kRegisterMode = 1;
constexpr int kFirstStateRequest = 2;
constexpr int kSecondStateRequest = 3;

const QString kSection = QStringLiteral("CTI");

QString upperTruth(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("False");
}

QString hostUserName(const MonvistaCtiContext& context)
{
    host::CtiHostInterface* hostInterface = context.hostInterface();
    return hostInterface ? hostInterface->HostUserName() : QString();
}

// A request that could not be carried out counts as refused: the session never goes on as if
// the server had accepted it.
bool accepted(const std::function<bool()>& request)
{
    try {
        return request();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

cCTIInfo::cCTIInfo(std::shared_ptr<MonvistaCtiContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_loginRunner([](FrmLogin& dialog) { dialog.exec(); }),
      m_timeoutMs(platform::CtiProtocol::kDefaultTimeoutMs)
{
}

cCTIInfo::~cCTIInfo() = default;

void cCTIInfo::setLoginRunner(LoginRunner runner)
{
    m_loginRunner = std::move(runner);
}

void cCTIInfo::showTitled(int textId) const
{
    platform::msgBox(Module1::LoadResString(textId), platform::MsgButtons::Ok, platform::MsgIcon::None,
                     m_context->appTitle());
}

QString cCTIInfo::systemDbPath() const
{
    QString folder = m_context->componentFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("SystemDB.ini");
}

QString cCTIInfo::readSystemDb(const QString& key) const
{
    return platform::readProfileString(kSection, key, QString(), systemDbPath());
}

qint32 cCTIInfo::OpenServer()
{
    Credentials credentials;
    if (!askCredentials(credentials))
        return -1;
    const Settings settings = readSettings();
    // The passwords are never written: nothing follows their labels.
    m_context->writeLine(QStringLiteral("Begin Open CTI Server ServerName:") + settings.server +
                         QStringLiteral("   ServerPort:") + settings.port + QStringLiteral(" UserName:") +
                         settings.user + QStringLiteral("   UserPWD:") + QStringLiteral(" PBX:") +
                         QString::number(settings.pbxType));
    if (openCtiServer(settings) <= 0)
        return -1;
    m_context->writeLine(QStringLiteral("Begin RegisterDN  DN:") + settings.dn +
                         QStringLiteral("   mDNType:") + QString::number(settings.dnType));
    if (registerDn(settings) <= 0)
        return -1;
    m_context->writeLine(QStringLiteral("Begin RegisterAgentID mRegAgent:") + settings.regAgent +
                         QStringLiteral("   mAgentID:") + credentials.agentId + QStringLiteral(" mAgentPW:") +
                         QStringLiteral(" mAgentGroup:") + credentials.group);
    if (!settings.regAgent.isEmpty()) {
        m_context->writeLine(QStringLiteral(" Register Succ & no registerAgentID"));
        return 1;
    }
    if (registerAgent(credentials) <= 0)
        return -1;
    m_context->writeLine(QStringLiteral(" Register Succ & registerAgentID"));
    return 1;
}

bool cCTIInfo::askCredentials(Credentials& credentials)
{
    const QString group = readSystemDb(QStringLiteral("AgentGroup"));
    FrmLogin login;
    login.TxtName()->setText(hostUserName(*m_context));
    login.Text1()->setText(group);
    m_loginRunner(login);
    if (login.Tag() != QStringLiteral("T"))
        return false;
    credentials.agentId = login.TxtName()->text();
    credentials.password = login.txtPassword()->text();
    credentials.group = login.Text1()->text();
    return true;
}

cCTIInfo::Settings cCTIInfo::readSettings() const
{
    Settings s;
    s.dn = readSystemDb(QStringLiteral("DN"));
    s.dnType = Module1::strictNumber(readSystemDb(QStringLiteral("DNType")));
    s.server = readSystemDb(QStringLiteral("CTIServer"));
    s.port = readSystemDb(QStringLiteral("CTIPort"));
    s.user = readSystemDb(QStringLiteral("CTIUserName"));
    s.password = readSystemDb(QStringLiteral("CTIUserPW"));
    s.pbxType = Module1::number(readSystemDb(QStringLiteral("PBXType")));
    s.regAgent = m_context->exactParameter(QStringLiteral("REGAGT")).trimmed();
    return s;
}

qint32 cCTIInfo::openCtiServer(const Settings& settings)
{
    m_server = std::make_unique<platform::ECTIApp>();
    m_server->setTimeout(m_timeoutMs);
    const bool open =
        m_server->OpenCTIServer(settings.server, settings.port, settings.user, settings.password,
                                QStringLiteral("Monvista"), settings.pbxType);
    m_context->writeLine(QStringLiteral("OpenCTIServer Result:") + upperTruth(open));
    if (open)
        return 1;
    showTitled(kConnectFailedText);
    return -1;
}

qint32 cCTIInfo::registerDn(const Settings& settings)
{
    try {
        auto dn = m_server->RegisterDN(settings.dn, settings.dnType, kRegisterMode);
        // A DN already held is kept; the new grant is let go.
        if (!m_dn && dn) {
            m_dn = std::move(dn);
            connect(m_dn.get(), &platform::ECTIDN::OnEvent, this, &cCTIInfo::ECTIDN_OnEvent);
        }
    } catch (const std::exception&) {
        // Skipped: the DN held (if any) stays as it is.
    }
    m_context->writeLine(QStringLiteral("Register DN Status:") +
                         (m_dn ? QStringLiteral("True") : QStringLiteral("False")));
    if (m_dn)
        return 1;
    showTitled(kDnFailedText);
    return -1;
}

qint32 cCTIInfo::registerAgent(const Credentials& credentials)
{
    // Kept alive here: a refused login drops the session's reference.
    const std::shared_ptr<platform::ECTIDN> dn = m_dn;
    const bool registered = accepted(
        [&] { return dn->RegisterAgent(credentials.agentId, credentials.password, credentials.group); });
    m_context->writeLine(QStringLiteral(" Register Agent ECTIDN.RegisterAgent:") + upperTruth(registered));
    if (!registered) {
        showTitled(kAgentFailedText);
        return -1;
    }
    const bool loggedIn = accepted([&] { return dn->AgentLogin(platform::CtiProtocol::kManualIn, true); });
    m_context->writeLine(QStringLiteral(" Register Agent ECTIDN.AgentLogin(EAM_MANUALIN):") +
                         upperTruth(loggedIn));
    if (!loggedIn) {
        m_dn.reset();
        showTitled(kLoginFailedText);
        return -1;
    }
    const bool firstState = Module1::number(m_context->exactParameter(QStringLiteral("LOGSTS"))) == 1;
    const bool stateSet = accepted([&] {
        return firstState ? dn->PostLoginStateA(kFirstStateRequest, true)
                          : dn->PostLoginStateB(kSecondStateRequest, true);
    });
    if (!stateSet)
        platform::msgBox(Module1::LoadResString(kStateFailedText));
    return 1;
}

void cCTIInfo::ECTIDN_OnEvent(const QJsonObject& pEvent)
{
    // Accepted and not examined.
    (void)pEvent;
}
