#include "monvista_cti/entry/FrmMain.h"

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/LateBinding.h"
#include "platform/component/RunningObjectTable.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/controls/OcxMain.h"
#include "platform/controls/VantrelQueue.h"

#include <QApplication>
#include <QCloseEvent>

#include <stdexcept>

namespace {

constexpr int kCaptionText = 134;
constexpr qint16 kPushedReportId = 100;
constexpr int kInformationStyle = 64;

[[noreturn]] void fail(const QString& description)
{
    throw std::runtime_error(description.toStdString());
}

QString describe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

host::CtiHostInterface& hostInterface(const MonvistaCtiContext& context)
{
    host::CtiHostInterface* hostInterface = context.hostInterface();
    if (!hostInterface)
        fail(QStringLiteral("Object variable or With block variable not set"));
    return *hostInterface;
}

void showOk(const QString& text)
{
    platform::msgBox(text, platform::MsgButtons::Ok);
}

} // namespace

FrmMain::FrmMain(std::shared_ptr<MonvistaCtiContext> context, std::unique_ptr<FrmMainParts> parts,
                 QWidget* parent)
    : QWidget(parent), m_parts(parts ? std::move(parts) : std::make_unique<FrmMainParts>())
{
    m_state.context = std::move(context);
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("话务员监控"));
    m_state.window = this;
    m_state.VantrelQueue1 = new platform::VantrelQueue(this);
    m_state.VantrelQueue1->setObjectName(QStringLiteral("VantrelQueue1"));
    m_state.OcxMain1 = new platform::OcxMain(this);
    m_state.OcxMain1->setObjectName(QStringLiteral("OcxMain1"));
    resize(900, 600);
    // Key strokes reach the window before its controls.
    qApp->installEventFilter(this);
    m_parts->connectControlEvents(m_state);
}

FrmMain::~FrmMain()
{
    qApp->removeEventFilter(this);
    Form_Unload();
}

int FrmMain::twipsToPixels(qint32 twips)
{
    return qRound(double(twips) / kTwipsPerPixel);
}

// The controls speak the language of the resource texts, so one run shows one language.
void FrmMain::applyControlLanguage()
{
    const auto language = Module1::uiLanguage() == Module1::UiLanguage::Chinese
                              ? platform::ControlLanguage::Chinese
                              : platform::ControlLanguage::English;
    m_state.OcxMain1->setLanguage(language);
    m_state.VantrelQueue1->setLanguage(language);
    platform::setMessageBoxLanguage(language);
}

void FrmMain::Form_Load()
{
    m_stepMarker = kMarkerStart;
    try {
        setWindowTitle(Module1::LoadResString(kCaptionText));
        applyControlLanguage();
        m_state.QueueHeight = Module1::number(context().GetParameter(QStringLiteral("QUEHEI")));
        if (m_state.QueueHeight < 1)
            m_state.QueueHeight = FrmMainState::kDefaultQueueHeight;
        loadAgentMap();
        m_state.OcxMain1->setDisplayOption(Module1::number(context().GetParameter(QStringLiteral("SHOWMS"))));
        startMonitorControl();
        m_stepMarker = kMarkerActivate;
        m_state.OcxMain1->Activate();
        m_stepMarker = kMarkerMulticast;
        startMulticast();
        m_stepMarker = kMarkerCtiAndQueue;
        m_state.mCTIInfo = m_parts->createCtiSession(m_state);
        startQueue();
        m_stepMarker = kMarkerLayout;
        Form_Resize();
        if (m_state.AgentIdMode == 2)
            pushAgentMap();
        attachSoftPhone();
    } catch (const std::exception& e) {
        // No source line numbers are kept: 0.
        showOk(QStringLiteral("0Line :FormLoad Error:ID-") + QString::number(m_stepMarker) +
               QLatin1Char(':') + describe(e));
        return;
    }
    openAuxWindow();
    context().writeLine(QStringLiteral("Current Folder:") + context().componentFolder());
}

// AgentIdMode from AGENTF; above 0 the online staff by extension, the first row of an extension
// winning. Failures are ignored.
void FrmMain::loadAgentMap()
{
    m_state.AgentIdMode = Module1::number(context().exactParameter(QStringLiteral("AGENTF")));
    platform::AdoConnection* connection = context().connection();
    if (m_state.AgentIdMode <= 0 || !connection)
        return;
    auto rs =
        connection->Execute(QStringLiteral("Select Agent_ID,EXTENSION from Staff Where WORKSTATUS='ONLINE'"));
    for (; !rs->Failed() && !rs->Eof(); rs->MoveNext()) {
        const QString extension = context().toText(rs->Fields(QStringLiteral("EXTENSION"))).trimmed();
        m_state.AgentMap.insert(extension, context().toText(rs->Fields(QStringLiteral("Agent_ID"))));
    }
    rs->Close();
}

void FrmMain::startMonitorControl()
{
    const QString userKey = hostInterface(context()).HostUserKey();
    if (m_state.OcxMain1->StartMonitor(context().connection(), userKey) < 1)
        fail(m_state.OcxMain1->lastError());
}

void FrmMain::startMulticast()
{
    try {
        m_state.mMonitorClassAgent = std::make_unique<cMonitorClass>(Module1::createLogService());
        cMonitorClass& channel = *m_state.mMonitorClassAgent;
        channel.setMessageBox([](int resourceId) {
            platform::msgBox(Module1::LoadResString(resourceId), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
        });
        channel.setHostMessage([context = m_state.context](const QString& text, int style) {
            context->writeMessage(text, style);
        });
        m_parts->connectMulticastEvents(m_state);
        const QString address = context().exactParameter(QStringLiteral("CTIIP"));
        const qint32 port = Module1::number(context().exactParameter(QStringLiteral("CTIPOR")));
        channel.InitMultiCastAgent(address, port);
    } catch (const std::exception& e) {
        showOk(describe(e));
    }
}

void FrmMain::startQueue()
{
    try {
        const MonvistaCtiContext& ctx = context();
        const qint32 notShow = Module1::number(ctx.GetParameter(QStringLiteral("NOTSQU")));
        const QString queue = ctx.GetParameter(QStringLiteral("QUEUE"));
        const QString server = ctx.GetParameter(QStringLiteral("QUEIP"));
        const qint32 port = Module1::number(ctx.GetParameter(QStringLiteral("QUEPOT")));
        const qint32 refresh = Module1::number(ctx.GetParameter(QStringLiteral("SCRTIM")));
        const qint32 playBeep = Module1::number(ctx.GetParameter(QStringLiteral("PLAYBP")));
        const qint32 customerMs = Module1::number(ctx.GetParameter(QStringLiteral("CUSTMS")));
        const QString customerInfo = ctx.GetParameter(QStringLiteral("CUSTIF"));
        m_state.VantrelQueue1->setVisible(!server.trimmed().isEmpty());
        const QString list =
            notShow == 1 ? QString::fromLatin1(platform::VantrelQueue::kNotShowPrefix) + queue : queue;
        m_state.VantrelQueue1->StartQueue(list, server, port, QString::number(refresh), customerInfo,
                                          customerMs);
        m_state.VantrelQueue1->SetQueueOption(playBeep);
    } catch (const std::exception& e) {
        showOk(QStringLiteral("InitQueue Error:") + describe(e));
    }
}

void FrmMain::pushAgentMap()
{
    for (const auto& [extension, agentId] : m_state.AgentMap.entries())
        m_parts->changeAgentID(m_state, agentId, extension, QString(), QString(), kPushedReportId);
}

// Attaches a running soft phone when SOFAGN asks for one; never starts one.
void FrmMain::attachSoftPhone()
{
    const qint32 wanted = Module1::strictNumber(context().GetParameter(QStringLiteral("SOFAGN")));
    if (wanted < 1)
        return;
    QString error;
    QObject* phone = platform::GetObject(QStringLiteral("ESoftPhone.CESoftPhone"), &error);
    if (!phone) {
        context().writeMessage(QStringLiteral("未起动软电话") + error, kInformationStyle);
        m_state.SoftPhoneAttached = 0;
        m_state.OcxMain1->SetTelephonyReady(false);
        return;
    }
    m_state.SoftPhone = phone;
    m_state.OcxMain1->SetTelephonyReady(true);
    m_state.SoftPhoneAttached = 1;
}

void FrmMain::openAuxWindow()
{
    try {
        if (Module1::number(context().GetParameter(QStringLiteral("AUXLMT"))) != 1)
            return;
        const QString auxIp = context().GetParameter(QStringLiteral("AUXIP"));
        const qint32 auxPort = Module1::number(context().GetParameter(QStringLiteral("AUXPOR")));
        const qint32 auxLocal = Module1::number(context().GetParameter(QStringLiteral("AUXLOC")));
        m_state.FrmAux = m_parts->openAuxWindow(m_state, auxIp, auxPort, auxLocal);
        if (m_state.FrmAux)
            m_state.FrmAux->hide();
    } catch (const std::exception&) {
        // From here on failures are ignored.
    }
}
