// The CTI desktop end to end on the simulated call centre: notifications into the agent grid over
// loopback multicast, a supervisor operation from the grid's menu through the CTI server, and a
// break request answered in the auxiliary window.

#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/dialogs/FrmLogin.h"
#include "monvista_cti/entry/FrmMain.h"
#include "platform/component/ComponentFactory.h"
#include "platform/controls/OcxView.h"
#include "platform/controls/VantrelQueue.h"
#include "sim/SimDatagrams.h"
#include "sim/SimQueueFeed.h"
#include "tests/apps/CtiDesktopFixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;

// Starts the desktop in SetUp, for tests that need nothing prepared beforehand. Tests that must
// first place a file or a library in m_dir use CtiDesktopTest and call startDesktop() themselves.
// An operation from the grid's menu takes registerWithCtiServer() first, then pickForAgent().
class CtiDesktopSession : public CtiDesktopTest
{
protected:
    void SetUp() override
    {
        CtiDesktopTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before a desktop is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        startDesktop();
    }

    // Usable only after startDesktop(), and only while the form is an FrmMain.
    FrmMainState& state() { return qobject_cast<FrmMain*>(m_desktop->form())->state(); }

    // Finds the action by its object name in the grid's menu. A failed ASSERT ends this helper
    // only, not the test that called it.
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
        // Stands in for the user at the login form. It is set before the action is triggered,
        // because telephony is expected to be ready as soon as trigger() returns.
        cti->setLoginRunner([](FrmLogin& login) {
            login.txtPassword()->setText(QStringLiteral("agent-pw"));
            login.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        });
        trigger("actRegisterRequest");
        ASSERT_TRUE(m_control->isTelephonyReady()) << m_boxes.texts().join('\n').toStdString();
        // The other end of the same login: the centre, too, must have agent 1000 at the
        // supervisor's extension.
        ASSERT_EQ(
            m_desktop->centre().cti()->agentLoggedInAt(QString::fromLatin1(host::CtiDesktop::kSupervisorDn)),
            QStringLiteral("1000"));
        // pickForAgent() expects exactly one box, so those of the registration must not be
        // counted.
        m_boxes.clear();
    }

    // The agent's row made current, the operation picked and its question answered.
    void pickForAgent(quint16 workNo, const char* action, MsgAnswer answer)
    {
        // The menu action works on the current row, so the agent is located first.
        ASSERT_TRUE(m_control->LocateAgent(extensionOf(workNo), QString::number(workNo)));
        // Queued ahead of the trigger, since the question comes up while the action is still
        // running.
        m_boxes.answerNext(answer);
        trigger(action);
        ASSERT_EQ(m_boxes.boxes().size(), 1u) << m_boxes.texts().join('\n').toStdString();
        EXPECT_EQ(m_boxes.boxes().front().buttons, MsgButtons::YesNo);
        // The question names the agent in brackets, "[1011]" for work number 1011, which shows
        // that the intended row was picked.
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
    // The port is asked from the running centre and compared with the file, so no fixed number is
    // assumed.
    const QByteArray port = "CTIPort=" + QByteArray::number(m_desktop->centre().ctiPort()) + "\r\n";
    EXPECT_TRUE(text.contains(port));
    EXPECT_NE(m_desktop->centre().ctiPort(), 0);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(m_desktop->centre().options().ctiPassword.isEmpty()) << "the CTI server asks for a password";
}

TEST_F(CtiDesktopSession, AnAgentsChangeReachesTheAgentGridOverLoopbackMulticast)
{
    // idleAgent() gives 0 when it has no agent to offer, hence the check after it here and in the
    // tests below.
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    const QString extension = extensionOf(agent);
    // If the grid showed busy already, the wait below would succeed without a single notification.
    ASSERT_NE(reportShown(extension), QString::number(sim::StatusBusy));
    ASSERT_TRUE(model([&](sim::CallCentreModel& m) { return m.forceBusy(agent); }));
    // Lets one simulated second pass so that the centre sends out the change; the grid is then
    // polled, as the datagram takes real time to arrive.
    seconds(1);
    EXPECT_TRUE(waitForReport(extension, sim::StatusBusy)) << reportShown(extension).toStdString();
    EXPECT_EQ(m_control->cellText(m_control->rowOfExtension(extension), platform::OcxMain::ColAgentId),
              QString::number(agent));
    EXPECT_GT(m_desktop->centre().notificationsSent(), 0);
}

TEST_F(CtiDesktopSession, ForceNotReadyFromTheGridMenuMakesTheSimulatedAgentBusy)
{
    registerWithCtiServer();
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    pickForAgent(agent, "actForceNotReadyRequest", MsgAnswer::Yes);
    // Read without waiting: the model has changed by the time the menu action returns. Only the
    // grid needs the next notification.
    EXPECT_EQ(statusOf(agent), sim::StatusBusy) << "the CTI server changed the agent";
    seconds(1);
    EXPECT_TRUE(waitForReport(extensionOf(agent), sim::StatusBusy)) << "and its next notification shows it";
}

TEST_F(CtiDesktopSession, AnOperationAnsweredNoLeavesTheAgentAlone)
{
    registerWithCtiServer();
    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    pickForAgent(agent, "actForceNotReadyRequest", MsgAnswer::No);
    // The test above finds the change at once after a Yes, so looking at once after a No is enough
    // to notice an unwanted one.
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
        // Row 0 is never searched, so a listed request gives 1 or more and -1 means there is none.
        for (int row = 1; row < requests->Rows(); ++row) {
            if (requests->TextMatrix(row, FrmAux::ColAgentId) == id)
                return row;
        }
        return -1;
    };

    ASSERT_TRUE(m_desktop->centre().sendBreakRequest(agent, sim::datagram::kApplyRest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOfAgent() > 0; }, kWaitMs)) << "the request is listed";
    EXPECT_TRUE(aux->isVisible()) << "the window comes up while requests wait";

    // Made before the click, so an answer applied quickly is still counted.
    QSignalSpy applied(&m_desktop->centre(), &sim::SimCallCentre::breakAnswerApplied);
    // The answer goes to the current row. The row is looked up again instead of being kept from
    // the wait above.
    requests->setRow(rowOfAgent());
    // Opt is the choice that grants the break: the agent is expected to be resting afterwards.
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
    // Counts this agent's rows only; exactly one means the answer was logged once and not
    // repeated.
    auto rows =
        connection->Execute(QStringLiteral("SELECT COUNT(*) AS N FROM T_AuxLog WHERE AgentID = ?"), {id});
    ASSERT_FALSE(rows->Failed());
    EXPECT_EQ(rows->Fields(QStringLiteral("N")).toInt(), 1) << "the answer is logged";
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
    // What the model itself holds for a queue, the measure for what the monitor shows.
    auto figures = [&](const QString& q) {
        return model([&](sim::CallCentreModel& m) { return sim::queueFigures(m, q).waiting; });
    };
    // Stops as soon as both queues together hold three calls, for example 2 in 6581 and 1 in 6582,
    // and gives up after 120 simulated seconds.
    for (int i = 0; i < 120 && figures(names[0]) + figures(names[1]) < 3; ++i)
        seconds(1);
    ASSERT_GE(figures(names[0]) + figures(names[1]), 3) << "calls queue up in two simulated minutes";
    for (const QString& q : names) {
        // figures(q) is read anew at each poll, so the display is held against the model's present
        // count and not an earlier one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return queues->waiting(q) == figures(q); }, kWaitMs))
            << q.toStdString() << ": shown " << queues->waiting(q) << ", waiting " << figures(q);
    }
}

// The host's own path: the real add-in library registered from its folder and created by ProgID.
TEST_F(CtiDesktopTest, TheAddInLibraryShowsTheCentresNotifications)
{
    // Takes away the factory registered under this ProgID, so that the object has to come from the
    // library. It must happen before startDesktop().
    platform::revokeClassFactory(QString::fromLatin1(host::CtiDesktop::kProgId));
    // Copied into the test's own folder because SystemDB.ini is expected beside the library, as
    // checked below.
    const QString library = m_dir.filePath(QStringLiteral("libmonvista_cti.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MONVISTA_CTI_LIBRARY), library));
    startDesktop(library);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_desktop->systemDbPath(), m_dir.filePath(QStringLiteral("SystemDB.ini")));
    // Reached by object name and through Qt's own classes, without the FrmMain cast that state()
    // relies on.
    auto* grid =
        m_desktop->form()->findChild<QWidget*>(QStringLiteral("OcxMain1"))->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    auto online = m_desktop->hostInterface().HostDatabase()->GetConnection()->Execute(
        QStringLiteral("SELECT COUNT(*) AS N FROM Staff WHERE WORKSTATUS = 'ONLINE'"));
    ASSERT_FALSE(online->Failed());
    // Without a good number on line, the comparison of row counts below could pass with 0 on both
    // sides.
    EXPECT_GT(online->Fields(QStringLiteral("N")).toInt(), kAgents / 2);
    EXPECT_EQ(grid->rowCount(), online->Fields(QStringLiteral("N")).toInt()) << "the online staff";

    const quint16 agent = idleAgent();
    ASSERT_NE(agent, 0);
    const QString extension = extensionOf(agent);
    // Gives an empty text when the extension has no row or its report cell is not there; neither
    // can be taken for the busy status.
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
        // The file has to be there before the desktop starts, so that its settings are rewritten
        // and not newly made.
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
    // Covers the order as well: the other section still comes first, then the blank line and the
    // [CTI] heading where it was.
    EXPECT_TRUE(text.startsWith(QByteArray(other + "\r\n[CTI]\r\n"))) << text.toStdString();
    // Shows that the section really was rewritten; the check above would also pass on a file
    // nobody had touched.
    EXPECT_TRUE(text.contains(QByteArray("DN=" + QByteArray(host::CtiDesktop::kSupervisorDn) + "\r\n")));
}
