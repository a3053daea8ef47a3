// The CTI desktop end to end on the simulated call centre: notifications into the agent grid over
// loopback multicast, a supervisor operation from the grid's menu through the CTI server, and a
// break request answered in the auxiliary window.

#include "apps/monvista-cti-host/CtiDesktopWindow.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/dialogs/FrmLogin.h"
#include "monvista_cti/dialogs/FrmScreenView.h"
#include "monvista_cti/dialogs/ScreenViewer.h"
#include "monvista_cti/entry/FrmMain.h"
#include "monvista_cti/monitor/EvaluationAddIns.h"
#include "platform/component/ComponentFactory.h"
#include "platform/controls/OcxView.h"
#include "platform/controls/VantrelQueue.h"
#include "platform/multicast/FeedKey.h"
#include "platform/multicast/MulticastSender.h"
#include "sim/servers/SimDatagrams.h"
#include "sim/servers/SimQueueFeed.h"
#include "tests/apps/CtiDesktopFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;

class CtiDesktopSession : public CtiDesktopTest
{
protected:
    void SetUp() override
    {
        CtiDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startDesktop();
    }

    FrmMainState& state() { return qobject_cast<FrmMain*>(m_desktop->form())->state(); }

    void trigger(const char* action)
    {
        auto* a = m_control->contextMenu()->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    // The supervisor registers with the CTI server from the grid's menu, confirming the login.
    void registerWithCtiServer()
    {
        auto* cti = dynamic_cast<cCTIInfo*>(state().mCTIInfo.get());
        ASSERT_NE(cti, nullptr);
        cti->setLoginRunner([](FrmLogin& login) {
            login.txtPassword()->setText(QStringLiteral("agent-pw"));
            login.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        });
        trigger("actRegisterRequest");
        ASSERT_TRUE(m_control->isTelephonyReady()) << m_boxes.texts().join('\n').toStdString();
        ASSERT_EQ(
            m_desktop->centre().cti()->agentLoggedInAt(QString::fromLatin1(host::CtiDesktop::kSupervisorDn)),
            QStringLiteral("1000"));
        m_boxes.clear();
    }

    // A SYSC_PARAMETER value, read by the add-in on demand.
    void setParameter(const QString& id, const QString& value)
    {
        auto* db = m_desktop->hostInterface().HostDatabase()->GetConnection();
        auto set =
            db->Execute(QStringLiteral("UPDATE SYSC_PARAMETER SET PARAMETERVALUE = ? WHERE PARAMETER_ID = ?"),
                        {value, id});
        ASSERT_FALSE(set->Failed()) << set->Error().toStdString();
        ASSERT_EQ(set->RecordsAffected(), 1) << id.toStdString();
    }

    // An agent in this status not used yet (a talking one on an inbound call), letting the centre run
    // until there is one.
    quint16 freshAgent(quint16 status, const QSet<quint16>& used)
    {
        for (int i = 0; i < 600; ++i) {
            const quint16 found = model([&](sim::CallCentreModel& m) -> quint16 {
                for (int a = 0; a < m.agentCount(); ++a) {
                    const quint16 workNo = m.topology().agents[a].workNo;
                    const sim::AgentState& s = m.agent(a);
                    if (s.status == status && !used.contains(workNo) &&
                        (status != sim::StatusTalking || s.call == sim::CallKind::Inbound))
                        return workNo;
                }
                return 0;
            });
            if (found)
                return found;
            seconds(1);
        }
        return 0;
    }

    // The agent's row made current, the operation picked and its question answered.
    void pickForAgent(quint16 workNo, const char* action, MsgAnswer answer)
    {
        ASSERT_TRUE(m_control->LocateAgent(extensionOf(workNo), QString::number(workNo)));
        m_boxes.answerNext(answer);
        trigger(action);
        ASSERT_EQ(m_boxes.boxes().size(), 1u) << m_boxes.texts().join('\n').toStdString();
        EXPECT_EQ(m_boxes.boxes().front().buttons, MsgButtons::YesNo);
        EXPECT_TRUE(m_boxes.boxes().front().text.contains(QStringLiteral("[%1]").arg(workNo)))
            << m_boxes.boxes().front().text.toStdString();
    }
};

TEST_F(CtiDesktopSession, SettingsFilePointsAtTheCentresCtiServerAndOnlyItsOwnerReadsIt)
{
    QFile file(m_desktop->systemDbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[CTI]\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("CTIServer=127.0.0.1\r\n"));
    const QByteArray port = "CTIPort=" + QByteArray::number(m_desktop->centre().ctiPort()) + "\r\n";
    EXPECT_TRUE(text.contains(port));
    EXPECT_NE(m_desktop->centre().ctiPort(), 0);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(m_desktop->centre().options().ctiPassword.isEmpty()) << "the CTI server asks for a password";
}

TEST_F(CtiDesktopSession, AnAgentsChangeReachesTheAgentGridOverLoopbackMulticast)
{
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    const QString extension = extensionOf(agent);
    ASSERT_NE(reportShown(extension), QString::number(sim::StatusBusy));
    ASSERT_TRUE(model([&](sim::CallCentreModel& m) { return m.forceBusy(agent); }));
    seconds(1);
    EXPECT_TRUE(waitForReport(extension, sim::StatusBusy)) << reportShown(extension).toStdString();
    EXPECT_EQ(m_control->cellText(m_control->rowOfExtension(extension), platform::OcxMain::ColAgentId),
              QString::number(agent));
    EXPECT_GT(m_desktop->centre().notificationsSent(), 0);
}

// Before 注册 the grid's menu offers nothing the session cannot carry yet, and says why.
TEST_F(CtiDesktopSession, OperationsAreOfferedOnlyOnceRegistered)
{
    const auto enabled = [this](const char* action) {
        return m_control->contextMenu()->findChild<QAction*>(QString::fromLatin1(action))->isEnabled();
    };
    const auto hint = [this] {
        return m_control->contextMenu()->findChild<QAction*>(QStringLiteral("actRegisterFirst"))->isVisible();
    };
    EXPECT_FALSE(enabled("actListenRequest"));
    EXPECT_FALSE(enabled("actForceNotReadyRequest"));
    EXPECT_TRUE(enabled("actRegisterRequest"));
    EXPECT_TRUE(enabled("actScreenViewRequest"));
    EXPECT_TRUE(hint());
    const quint16 agent = idleAgent();
    ASSERT_TRUE(m_control->LocateAgent(extensionOf(agent), QString::number(agent)));
    trigger("actForceNotReadyRequest");
    EXPECT_TRUE(m_boxes.boxes().empty()) << m_boxes.texts().join('\n').toStdString();
    EXPECT_EQ(statusOf(agent), sim::StatusIdle);

    registerWithCtiServer();
    EXPECT_TRUE(enabled("actListenRequest"));
    EXPECT_TRUE(enabled("actForceNotReadyRequest"));
    EXPECT_FALSE(hint());
}

// Another centre on this machine sends to the same group and port: its notices (tagged with its
// own key) and untagged ones stay out of this desktop's grid; those tagged with this centre's
// key come in.
TEST_F(CtiDesktopSession, OnlyTheOwnCentresNotificationsReachTheGrid)
{
    const quint64 ownKey = m_desktop->centre().options().feedKey;
    ASSERT_NE(ownKey, 0u);
    auto* db = m_desktop->hostInterface().HostDatabase()->GetConnection();
    auto published = db->Execute(
        QStringLiteral("SELECT PARAMETERVALUE FROM SYSC_PARAMETER WHERE PARAMETER_ID = 'FEEDKY'"));
    ASSERT_FALSE(published->Eof());
    EXPECT_EQ(platform::feedKeyFromText(published->Fields(QStringLiteral("PARAMETERVALUE")).toString()),
              ownKey);
    const QString group = m_desktop->centre().options().notifyGroup;
    const int port = m_desktop->centre().options().notifyPort;
    const struct
    {
        const char* what;
        quint64 key;
        const char* extension;
        bool shown;
    } cases[] = {
        {"another centre's", ownKey ^ 1, "79991", false},
        {"untagged", 0, "79992", false},
        {"this centre's", ownKey, "79993", true},
    };
    for (const auto& c : cases) {
        platform::MulticastSender sender;
        sender.setFeedKey(c.key);
        ASSERT_TRUE(sender.StartSend(group, port, 0)) << sender.lastError().toStdString();
        sim::datagram::ChangeAgent change;
        change.reportId = sim::StatusBusy;
        change.agentId = QStringLiteral("9999");
        change.extension = QString::fromLatin1(c.extension);
        ASSERT_TRUE(sender.send(sim::datagram::encode(change, QDateTime::currentDateTime())));
    }
    EXPECT_TRUE(waitForReport(QStringLiteral("79993"), sim::StatusBusy));
    EXPECT_EQ(m_control->rowOfExtension(QStringLiteral("79991")), -1);
    EXPECT_EQ(m_control->rowOfExtension(QStringLiteral("79992")), -1);
}

TEST_F(CtiDesktopSession, ForceNotReadyFromTheGridMenuMakesTheSimulatedAgentBusy)
{
    registerWithCtiServer();
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    pickForAgent(agent, "actForceNotReadyRequest", MsgAnswer::Yes);
    EXPECT_EQ(statusOf(agent), sim::StatusBusy) << "the CTI server changed the agent";
    seconds(1);
    EXPECT_TRUE(waitForReport(extensionOf(agent), sim::StatusBusy)) << "and its next notification shows it";
}

// Every operation of the grid's menu, through the CTI server of the simulated centre, under both
// LISTEN values: what the agent or the supervisor's line shows afterwards.
TEST_F(CtiDesktopSession, EveryGridOperationTakesEffectInTheSimulatedCentre)
{
    registerWithCtiServer();
    enum class Needs
    {
        Idle,
        Busy,
        Talking
    };
    enum class Shows
    {
        AgentStatus,
        Line
    };
    struct Case
    {
        const char* action;
        int listen;
        Needs needs;
        bool asks; // a question comes first
        Shows shows;
        QString expected;
    };
    const auto status = [](quint16 s) { return QString::number(s); };
    const Case cases[] = {
        {"actTakeOverRequest", 1, Needs::Talking, true, Shows::Line, "holding"},
        {"actTakeOverRequest", 1, Needs::Talking, true, Shows::AgentStatus, status(sim::StatusWrapUp)},
        {"actHangUpRequest", 1, Needs::Talking, false, Shows::Line, "free"},
        {"actForceNotReadyRequest", 0, Needs::Idle, true, Shows::AgentStatus, status(sim::StatusBusy)},
        {"actForceReadyRequest", 0, Needs::Busy, true, Shows::AgentStatus, status(sim::StatusIdle)},
        {"actForceDisconnectRequest", 0, Needs::Talking, true, Shows::AgentStatus, status(sim::StatusWrapUp)},
        {"actForceDisconnectRequest", 1, Needs::Talking, true, Shows::AgentStatus, status(sim::StatusWrapUp)},
        {"actForceLogoutRequest", 0, Needs::Idle, true, Shows::AgentStatus, status(sim::StatusNotSignedIn)},
        {"actListenRequest", 0, Needs::Talking, false, Shows::Line, "listening"},
        {"actListenRequest", 1, Needs::Talking, false, Shows::Line, "listening"},
        {"actBargeInRequest", 1, Needs::Talking, true, Shows::Line, "inserted"},
        {"actMakeCallRequest", 1, Needs::Idle, false, Shows::Line, "internal"},
        {"actMakeCallRequest", 1, Needs::Idle, false, Shows::AgentStatus, status(sim::StatusAnswering)},
    };
    auto* cti = dynamic_cast<cCTIInfo*>(state().mCTIInfo.get());
    ASSERT_NE(cti, nullptr);
    const QString supervisorDn = QString::fromLatin1(host::CtiDesktop::kSupervisorDn);
    auto line = [&] { return m_desktop->centre().cti()->lineOf(supervisorDn); };
    QSet<quint16> used;
    for (const Case& c : cases) {
        const std::string what = std::string(c.action) + " with LISTEN " + std::to_string(c.listen);
        setParameter(QStringLiteral("LISTEN"), QString::number(c.listen));
        const quint16 agent =
            freshAgent(c.needs == Needs::Talking ? sim::StatusTalking : sim::StatusIdle, used);
        ASSERT_NE(agent, 0) << what;
        used.insert(agent);
        const QString extension = extensionOf(agent);
        if (c.needs == Needs::Busy) {
            ASSERT_TRUE(model([&](sim::CallCentreModel& m) { return m.forceBusy(agent); })) << what;
        }
        if (QLatin1String(c.action) == QLatin1String("actHangUpRequest")) {
            ASSERT_EQ(cti->Listen(extension), 1) << what << ": a call to hang up";
        }
        if (QLatin1String(c.action) == QLatin1String("actMakeCallRequest"))
            m_boxes.answerTextNext(extension);
        if (c.asks)
            m_boxes.answerNext(MsgAnswer::Yes);
        ASSERT_TRUE(m_control->LocateAgent(extension, QString::number(agent))) << what;

        trigger(c.action);
        EXPECT_EQ(m_boxes.boxes().size(), c.asks ? 1u : 0u)
            << what << ": " << m_boxes.texts().join('\n').toStdString();
        const QString shown = c.shows == Shows::Line ? line() : status(statusOf(agent));
        EXPECT_EQ(shown.toStdString(), c.expected.toStdString()) << what;
        if (QLatin1String(c.action) == QLatin1String("actForceDisconnectRequest")) {
            // Under either LISTEN a disconnect that worked is reported as done.
            const QString reported = m_control->findChild<QLabel*>(QStringLiteral("StatusLine"))->text();
            EXPECT_TRUE(reported.endsWith(QStringLiteral(": 1"))) << what << ": " << reported.toStdString();
        }

        if (line() != QLatin1String("free"))
            cti->HangUp();
        ASSERT_EQ(line().toStdString(), "free") << what;
        m_boxes.clear();
    }
}

// The screen view finds the agent's PC in the centre's database (by agent or by extension) and
// connects the viewer to it with the port of PORPWD.
TEST_F(CtiDesktopSession, ScreenViewFromTheGridMenuShowsTheAgentsPc)
{
    for (const int byAgent : {1, 0}) {
        setParameter(QStringLiteral("VIECOP"), QString::number(byAgent));
        const quint16 agent = idleAgent();
        ASSERT_NE(agent, 0);
        const QString pc =
            model([&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(agent)].pcIp; });
        ASSERT_TRUE(m_control->LocateAgent(extensionOf(agent), QString::number(agent)));
        QString shown;
        int port = 0;
        QTimer::singleShot(0, [&] {
            auto* view = qobject_cast<FrmScreenView*>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr) << "the screen view is open";
            ASSERT_TRUE(view->viewer()->isConnected());
            shown = view->viewer()->server();
            port = view->viewer()->port();
            view->Cmdquit()->click();
        });
        trigger("actScreenViewRequest");
        EXPECT_EQ(shown.toStdString(), pc.toStdString()) << "VIECOP " << byAgent;
        EXPECT_EQ(port, 5900);
        EXPECT_TRUE(m_boxes.boxes().empty()) << m_boxes.texts().join('\n').toStdString();
    }
}

// An evaluation from the grid menu starts the add-in KHNEOL names with the agent's staff ID from the
// centre's database.
TEST_F(CtiDesktopSession, EvaluationFromTheGridMenuStartsTheAddInWithTheAgentsStaffId)
{
    const struct
    {
        int khneol;
        const char* progId;
    } cases[] = {{1, VettoraNowKH::kProgId}, {0, VettorilNowKH::kProgId}};
    for (const auto& c : cases) {
        setParameter(QStringLiteral("KHNEOL"), QString::number(c.khneol));
        const quint16 agent = idleAgent();
        ASSERT_NE(agent, 0);
        const QString staffId = model(
            [&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(agent)].staffId; });
        ASSERT_TRUE(m_control->LocateAgent(extensionOf(agent), QString::number(agent)));
        clearEvaluationStarts();
        trigger("actEvaluateRequest");
        const QList<EvaluationStart> starts = evaluationStarts();
        ASSERT_EQ(starts.size(), 1) << "KHNEOL " << c.khneol;
        EXPECT_EQ(starts.front().progId.toStdString(), c.progId);
        EXPECT_EQ(starts.front().staffId.toStdString(), staffId.toStdString());
        EXPECT_TRUE(starts.front().hadHost);
        EXPECT_TRUE(m_boxes.boxes().empty()) << m_boxes.texts().join('\n').toStdString();
    }
}

TEST_F(CtiDesktopSession, AnOperationAnsweredNoLeavesTheAgentAlone)
{
    registerWithCtiServer();
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    pickForAgent(agent, "actForceNotReadyRequest", MsgAnswer::No);
    EXPECT_EQ(statusOf(agent), sim::StatusIdle);
}

TEST_F(CtiDesktopSession, ABreakRequestIsAnsweredInTheAuxWindowAndTheAgentGoesResting)
{
    auto* aux = qobject_cast<FrmAux*>(state().FrmAux.get());
    ASSERT_NE(aux, nullptr) << "AUXLMT 1 opens the window";
    auto* requests = aux->findChild<platform::OcxView*>(QStringLiteral("OcxView1"));
    ASSERT_NE(requests, nullptr);
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    const QString id = QString::number(agent);
    auto rowOfAgent = [&] {
        for (int row = 1; row < requests->Rows(); ++row) {
            if (requests->TextMatrix(row, FrmAux::ColAgentId) == id)
                return row;
        }
        return -1;
    };

    ASSERT_TRUE(m_desktop->centre().sendBreakRequest(agent, sim::datagram::kApplyRest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOfAgent() > 0; }, kWaitMs)) << "the request is listed";
    EXPECT_TRUE(aux->isVisible()) << "the window comes up while requests wait";

    QSignalSpy applied(&m_desktop->centre(), &sim::SimCallCentre::breakAnswerApplied);
    requests->setRow(rowOfAgent());
    aux->findChild<QRadioButton*>(QStringLiteral("Opt"))->setChecked(true);
    aux->findChild<QPushButton*>(QStringLiteral("CmdSend"))->click();
    EXPECT_TRUE(m_boxes.boxes().empty()) << m_boxes.texts().join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, kWaitMs))
        << "the agent heard the answer";
    EXPECT_EQ(statusOf(agent), sim::StatusResting);
    EXPECT_EQ(rowOfAgent(), -1) << "an answered request leaves the list";

    seconds(1);
    EXPECT_TRUE(waitForReport(extensionOf(agent), sim::StatusResting));

    auto connection = m_desktop->hostInterface().HostDatabase()->GetConnection();
    auto rows =
        connection->Execute(QStringLiteral("SELECT COUNT(*) AS N FROM T_AuxLog WHERE AgentID = ?"), {id});
    ASSERT_FALSE(rows->Failed());
    EXPECT_EQ(rows->Fields(QStringLiteral("N")).toInt(), 1) << "the answer is logged";
}

// Closing the desktop's window closes the add-in: a break-request window that was up goes too,
// and the program is told to end.
TEST_F(CtiDesktopSession, ClosingTheDesktopTakesTheAuxWindowWithIt)
{
    auto* aux = state().FrmAux.get();
    ASSERT_NE(aux, nullptr);
    const quint16 agent = idleAgent();
    ASSERT_TRUE(m_desktop->centre().sendBreakRequest(agent, sim::datagram::kApplyRest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return aux->isVisible(); }, kWaitMs)) << "a request waits";

    host::CtiDesktopWindow window(*m_desktop);
    window.show();
    QSignalSpy closed(&window, &host::CtiDesktopWindow::closed);
    ASSERT_TRUE(window.close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(qobject_cast<FrmMain*>(m_desktop->form())->isUnloaded());
    EXPECT_FALSE(aux->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && !w->inherits("QMenu")) << w->metaObject()->className();
}

// At shutdown no event loop runs any more: the add-in's hand-back is logged while it closes.
TEST_F(CtiDesktopSession, ClosingLogsTheReleasedAddInWithoutAnEventLoop)
{
    const QString log = m_desktop->hostInterface().HostLogger()->fileName();
    m_desktop->close();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Released: ") + QString::fromLatin1(host::CtiDesktop::kStartName)))
        << lines.mid(qMax(0, int(lines.size()) - 5)).join(QLatin1Char('|')).toStdString();
}

TEST_F(CtiDesktopSession, TheQueueMonitorShowsTheCallsWaiting)
{
    platform::VantrelQueue* queues = state().VantrelQueue1;
    ASSERT_FALSE(queues->isHidden()) << "QUEIP is set";
    // With every agent kept busy the calls that arrive wait.
    model([](sim::CallCentreModel& m) {
        for (int i = 0; i < m.agentCount(); ++i)
            m.forceBusy(m.topology().agents[i].workNo);
    });
    const QStringList names{QStringLiteral("6581"), QStringLiteral("6582")};
    auto figures = [&](const QString& q) {
        return model([&](sim::CallCentreModel& m) { return sim::queueFigures(m, q).waiting; });
    };
    for (int i = 0; i < 120 && figures(names[0]) + figures(names[1]) < 3; ++i)
        seconds(1);
    ASSERT_GE(figures(names[0]) + figures(names[1]), 3) << "calls queue up in two simulated minutes";
    for (const QString& q : names) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return queues->waiting(q) == figures(q); }, kWaitMs))
            << q.toStdString() << ": shown " << queues->waiting(q) << ", waiting " << figures(q);
    }
}

// The host's own path: the real add-in library registered from its folder and created by ProgID.
TEST_F(CtiDesktopTest, TheAddInLibraryShowsTheCentresNotifications)
{
    platform::revokeClassFactory(QString::fromLatin1(host::CtiDesktop::kProgId));
    const QString library = m_dir.filePath(QStringLiteral("libmonvista_cti.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MONVISTA_CTI_LIBRARY), library));
    startDesktop(library);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_desktop->systemDbPath(), m_dir.filePath(QStringLiteral("SystemDB.ini")));
    auto* grid =
        m_desktop->form()->findChild<QWidget*>(QStringLiteral("OcxMain1"))->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    auto online = m_desktop->hostInterface().HostDatabase()->GetConnection()->Execute(
        QStringLiteral("SELECT COUNT(*) AS N FROM Staff WHERE WORKSTATUS = 'ONLINE'"));
    ASSERT_FALSE(online->Failed());
    EXPECT_GT(online->Fields(QStringLiteral("N")).toInt(), kAgents / 2);
    EXPECT_EQ(grid->rowCount(), online->Fields(QStringLiteral("N")).toInt()) << "the online staff";

    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    const QString extension = extensionOf(agent);
    auto shown = [&] {
        for (int row = 0; row < grid->rowCount(); ++row) {
            const auto* ext = grid->item(row, platform::OcxMain::ColExtension);
            const auto* report = grid->item(row, platform::OcxMain::ColReport);
            if (ext && ext->text() == extension)
                return report ? report->text() : QString();
        }
        return QString();
    };
    ASSERT_TRUE(model([&](sim::CallCentreModel& m) { return m.forceBusy(agent); }));
    seconds(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == QString::number(sim::StatusBusy); }, kWaitMs))
        << shown().toStdString();
}

} // namespace

// Rewriting the settings changes section "CTI" only: another section's notes and bytes of no
// character in the code page stay as they were (they used to come back as '?').
TEST_F(CtiDesktopTest, RewritingTheSettingsKeepsOtherSectionsByteForByte)
{
    const QByteArray other = "; set up by the site\r\n[Other]\r\nName=\xBF\xD5\x81 x\xFE\r\n";
    {
        QFile file(m_dir.filePath(QStringLiteral("SystemDB.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other + "\r\n[CTI]\r\nDN=0000\r\n");
    }
    startDesktop();
    if (HasFatalFailure())
        return;
    QFile file(m_desktop->systemDbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith(QByteArray(other + "\r\n[CTI]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QByteArray("DN=" + QByteArray(host::CtiDesktop::kSupervisorDn) + "\r\n")));
}
