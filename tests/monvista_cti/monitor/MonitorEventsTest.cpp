/*
 * Emits the control's signals and checks what MonitorEvents makes of them: requests at a scripted
 * CTI server, calls on a recording soft phone, message boxes, host log lines and cells of the
 * control's grid. The fixture fills one FrmMainState that handlers and tests share, and the
 * handlers read it when a pick arrives, so a test may attach a soft phone or swap the control
 * after the signals are connected. Tests of CTI operations call registerSession first and then
 * compare exact request lists. The last tests drive the same behaviour through MonitorParts, with
 * a state of their own.
 */
#include "monvista_cti/monitor/MonitorEvents.h"

#include "monvista_cti/cti/cCTIInfo.h"
#include "monvista_cti/module1/FrmMainParts.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/monitor/EvaluationAddIns.h"
#include "monvista_cti/monitor/MonitorParts.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/controls/OcxMain.h"
#include "tests/monvista_cti/cti/CtiSessionHost.h"
#include "tests/monvista_cti/monitor/MonitorTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptedCtiServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::OcxMain;

namespace {

const QString kTitle = QStringLiteral("监控管理");
// Reply queued for one operation to make the session see it fail: a result of 0 counts as refused.
const QJsonObject kRefused{{"result", 0}};
// Starting value of each result variable. The results expected from the handlers are 1, 0 and -1,
// so a variable that still holds 7 proves the handler did not write to it.
constexpr int kUntouched = 7;

QString text(int id)
{
    return Module1::LoadResString(id);
}

// The order of the members matters. The event handlers are declared last and so destroyed first,
// while the state, control, soft phone and view log they use still exist. The state owns the
// session and goes before the server and the host that the session talks to.
class MonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder has to be in place before the add-ins are registered on the next
        // line, so that the test works on a component registry of its own.
        platform::ComponentRegistry::setDefaultFolder(m_registryDir.path());
        registerEvaluationAddIns();
        clearEvaluationStarts();
        // The server picks its port when it is constructed, so the settings can be written here
        // with the real port. They go into the database before a session is made from the host's
        // context.
        m_host.writeSystemDb(m_host.ctiSettings(m_server.port()));
        m_host.setParameter(QStringLiteral("REGAGT"), QStringLiteral("NO"));
        m_state.context = m_host.context();
        auto cti = std::make_unique<cCTIInfo>(m_host.context());
        cti->setRequestTimeout(2000);
        // Takes the place of the login dialog: the runner confirms at once with these credentials,
        // so OpenServer can run without a user. One test swaps in a runner that cancels.
        cti->setLoginRunner(confirmLogin(nullptr, QStringLiteral("S01"), QStringLiteral("pw")));
        // The raw pointer is taken before the move on the next line, which empties the local
        // owner. Tests use it for calls that belong to cCTIInfo itself.
        m_cti = cti.get();
        m_state.mCTIInfo = std::move(cti);
        m_state.OcxMain1 = &m_control;
        m_events = std::make_unique<MonitorEvents>(m_state);
        // Views made by this factory record into m_views, so a screen view request opens no real
        // viewer and the test decides through initResult whether the connection works.
        m_events->setScreenViewFactory([this] { return std::make_unique<RecordingScreenView>(m_views); });
        m_events->connectControl();
    }

    // The add-ins are revoked while the temporary folder is still the default, so the revocation
    // looks in the registry that SetUp used. The list of evaluation starts is reached through free
    // functions and outlives the fixture, so it is cleared here as well as in SetUp.
    void TearDown() override
    {
        revokeEvaluationAddIns();
        clearEvaluationStarts();
        platform::ComponentRegistry::setDefaultFolder(QString());
    }

    // Opens the session directly instead of raising RegisterRequest, then throws away the
    // requests, log lines and boxes the login produced. Without that, the tests that compare whole
    // lists would find the login's entries in front of their own. A failed ASSERT here leaves this
    // helper but does not stop the calling test.
    void registerSession()
    {
        ASSERT_EQ(m_cti->OpenServer(), 1);
        m_server.clearRequests();
        m_host.clearLog();
        m_boxes.clear();
    }

    // Sets the pointer and the attached flag together. Tests that use it register no CTI session,
    // so a request at the server would mean that a pick took the wrong route.
    void attachSoftPhone()
    {
        m_state.SoftPhone = &m_phone;
        m_state.SoftPhoneAttached = 1;
    }

    // The question is put together from two resource texts around the agent id: for a take-over it
    // is text 165, then [A2], then text 166. The first box is examined because a failure notice
    // may follow it. The ASSERT keeps front() from being called on an empty list.
    void expectQuestion(int a, int b) const
    {
        ASSERT_FALSE(m_boxes.boxes().empty());
        const auto& box = m_boxes.boxes().front();
        EXPECT_EQ(box.text, text(a) + "[A2]" + text(b));
        EXPECT_EQ(box.title, kTitle);
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
        EXPECT_EQ(box.icon, MsgIcon::Question);
    }

    QTemporaryDir m_registryDir;
    CtiSessionHost m_host;
    ScriptedCtiServer m_server;
    support::MessageBoxRecorder m_boxes;
    OcxMain m_control;
    RecordingSoftPhone m_phone;
    ScreenViewLog m_views;
    FrmMainState m_state;
    // Borrowed: m_state.mCTIInfo owns the object, so this pointer is good for as long as the state
    // keeps that session.
    cCTIInfo* m_cti = nullptr;
    std::unique_ptr<MonitorEvents> m_events;
};

// One pick in the control's menu, raised as the control raises it.
struct Pick
{
    const char* name;
    // The second argument is passed on as the signal's by-reference result where the signal has
    // one. The value can be read as soon as raise returns, because the slots have run by then.
    // Picks whose signal has no result ignore the argument, which keeps it at kUntouched.
    std::function<void(OcxMain&, int&)> raise;
    int questionA; // 0: no question
    int questionB;
};

// The signals carry the agent id first and the extension second. The picks use the same pair, A2
// and 8002, which is why expectQuestion can look for a fixed [A2].
const Pick kTakeOver{"TakeOver", [](OcxMain& c, int& r) { Q_EMIT c.TakeOverRequest("A2", "8002", r); }, 165,
                     166};
const Pick kHangUp{"HangUp", [](OcxMain& c, int&) { Q_EMIT c.HangUpRequest(); }, 0, 0};
const Pick kNotReady{"ForceNotReady", [](OcxMain& c, int&) { Q_EMIT c.ForceNotReadyRequest("A2", "8002"); },
                     140, 141};
const Pick kReady{"ForceReady", [](OcxMain& c, int&) { Q_EMIT c.ForceReadyRequest("A2", "8002"); }, 142, 141};
const Pick kDisconnect{"ForceDisconnect",
                       [](OcxMain& c, int& r) { Q_EMIT c.ForceDisconnectRequest("A2", "8002", r); }, 143,
                       136};
const Pick kLogout{"ForceLogout", [](OcxMain& c, int& r) { Q_EMIT c.ForceLogoutRequest("A2", "8002", r); },
                   159, 160};
const Pick kListen{"Listen", [](OcxMain& c, int& r) { Q_EMIT c.ListenRequest("A2", "8002", r); }, 0, 0};
const Pick kBargeIn{"BargeIn", [](OcxMain& c, int& r) { Q_EMIT c.BargeInRequest("A2", "8002", r); }, 135,
                    136};
const Pick kMakeCall{"MakeCall", [](OcxMain& c, int&) { Q_EMIT c.MakeCallRequest("13900"); }, 0, 0};

// Runs each pick with the session registered and no answer prepared, so a question is answered in
// the way that lets the operation proceed. It then compares the single request sent, its
// arguments, the result handed back to the control and the number of boxes.
TEST_F(MonitorTest, ConfirmedPicksGoToTheCtiSessionWithTheirResults)
{
    registerSession();
    const QJsonObject onAgent{{"owner", "8001"}, {"dn", "8002"}, {"agentId", "A2"}};
    // Disconnect, listen and barge-in address the extension alone, so their arguments have no
    // agent id. An agentId that slipped in would fail the comparison, since the whole object is
    // compared.
    const QJsonObject onDn{{"owner", "8001"}, {"dn", "8002"}};
    const struct
    {
        Pick pick;
        const char* op;
        QJsonObject args;
        // Value after an accepted request. Listen has a result parameter, yet success leaves it as
        // it was; hang-up, the two ready picks and the outgoing call have none to write.
        int result;
    } cases[] = {
        {kTakeOver, "TakeOverAgent", onAgent, 1},
        {kHangUp, "HangUp", {{"owner", "8001"}}, kUntouched},
        {kNotReady, "ForceAgentNotReady", onAgent, kUntouched},
        {kReady, "ForceAgentReady", onAgent, kUntouched},
        {kDisconnect, "ForceDisconnectAgentByDN", onDn, 1}, // a disconnect that worked says so
        {kLogout, "ForceAgentLogout", onAgent, 1},
        {kListen, "Listen", onDn, kUntouched},
        {kBargeIn, "Insert", onDn, 1},
        {kMakeCall,
         "MakeCall",
         {{"owner", "8001"},
          {"destination", "13900"},
          {"callData", QJsonValue::Null},
          {"option", "0"},
          {"flag", true}},
         kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick.name);
        m_boxes.clear();
        m_server.clearRequests();
        int result = kUntouched;
        c.pick.raise(m_control, result);
        // Comparing the whole list rather than searching it also proves that the pick caused no
        // second request.
        EXPECT_EQ(m_server.ops(), QStringList{QString::fromLatin1(c.op)});
        EXPECT_EQ(m_server.lastArgs(c.op), c.args);
        EXPECT_EQ(result, c.result);
        if (c.pick.questionA)
            expectQuestion(c.pick.questionA, c.pick.questionB);
        EXPECT_EQ(m_boxes.boxes().size(), c.pick.questionA ? 1u : 0u);
    }
}

// Covers the six picks that ask a question first. With No as the answer nothing may reach the
// server, and the one box shown must be that question.
TEST_F(MonitorTest, AnsweringNoLeavesTheSessionUntouched)
{
    registerSession();
    for (const Pick& pick : {kTakeOver, kNotReady, kReady, kDisconnect, kLogout, kBargeIn}) {
        SCOPED_TRACE(pick.name);
        m_boxes.clear();
        m_boxes.answerNext(MsgAnswer::No);
        int result = kUntouched;
        pick.raise(m_control, result);
        expectQuestion(pick.questionA, pick.questionB);
        EXPECT_EQ(m_boxes.boxes().size(), 1u);
        // A declined take-over writes 0 to its result, while the other five leave theirs alone.
        // Converting one side to std::string makes this a comparison of text; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(result, pick.name == std::string("TakeOver") ? 0 : kUntouched);
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// Each operation reports a refusal in its own way: take-over and listen write 0, barge-in writes
// -1, and logout leaves the result alone. For listen this is the one sign of failure, because an
// accepted listen leaves the value at 7.
TEST_F(MonitorTest, RefusedOperationsGiveTheirResults)
{
    registerSession();
    const struct
    {
        Pick pick;
        const char* op;
        int result;
    } cases[] = {{kTakeOver, "TakeOverAgent", 0},
                 {kLogout, "ForceAgentLogout", kUntouched},
                 {kListen, "Listen", 0},
                 {kBargeIn, "Insert", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick.name);
        // The reply is filed under the operation's name and must be queued before the pick, since
        // the request is answered while raise runs.
        m_server.enqueueReply(c.op, kRefused);
        int result = kUntouched;
        c.pick.raise(m_control, result);
        EXPECT_EQ(result, c.result);
    }
}

// The LISTEN parameter is changed between picks and takes effect at once, so it is read on each
// pick and not when the session starts. Unset, the dn argument carries the extension 8002; with 1
// it carries the agent id A2, and a disconnect is sent as DisconnectAgent instead of
// ForceDisconnectAgentByDN.
TEST_F(MonitorTest, ListenParameterChoosesTheListenArgumentAndTheDisconnect)
{
    registerSession();
    int result = kUntouched;
    kListen.raise(m_control, result);
    EXPECT_EQ(m_server.lastArgs("Listen")["dn"].toString(), "8002");

    m_host.setParameter(QStringLiteral("LISTEN"), QStringLiteral("1"));
    kListen.raise(m_control, result);
    EXPECT_EQ(m_server.lastArgs("Listen")["dn"].toString(), "A2");
    m_server.clearRequests();
    // The result still holds 7 here, because accepted listens do not write it. The 1 checked below
    // therefore comes from this disconnect, and the -1 further down from the refused one.
    kDisconnect.raise(m_control, result);
    EXPECT_EQ(m_server.ops(), QStringList{"DisconnectAgent"});
    EXPECT_EQ(result, 1);
    m_server.enqueueReply("DisconnectAgent", kRefused);
    kDisconnect.raise(m_control, result);
    EXPECT_EQ(result, -1);
}

// With a soft phone attached, each pick must end in exactly one call on it, whether the phone
// answers true or false. The phone's calls take the extension before the agent id, the reverse of
// the control's signals.
TEST_F(MonitorTest, WithASoftPhoneEveryOperationGoesToIt)
{
    attachSoftPhone();
    const struct
    {
        Pick pick;
        const char* call;
        // The results differ from those of the CTI route: a disconnect that works writes 1 there,
        // but leaves the value alone when it goes through the soft phone.
        int resultTrue;
        int failText; // 0: the answer is not examined
        int resultFalse;
    } cases[] = {
        {kTakeOver, "TakeOver(8002,A2)", 1, 167, 0},
        {kHangUp, "ForceHangup()", kUntouched, 0, kUntouched},
        {kNotReady, "ForceAgentNotReady(8002,A2)", kUntouched, 0, kUntouched},
        {kReady, "ForceAgentReady(8002,A2)", kUntouched, 0, kUntouched},
        {kDisconnect, "Intercept(8002)", kUntouched, 0, kUntouched},
        {kLogout, "ForceAgentLogout(8002,A2)", 1, 161, kUntouched},
        {kListen, "Listen(8002)", kUntouched, 162, kUntouched},
        {kBargeIn, "BargeIn(8002)", 1, 137, kUntouched},
        {kMakeCall, "MakeCall(13900)", kUntouched, 0, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick.name);
        for (const bool answer : {true, false}) {
            m_phone.answer = answer;
            m_phone.calls.clear();
            m_boxes.clear();
            int result = kUntouched;
            c.pick.raise(m_control, result);
            EXPECT_EQ(m_phone.calls, QStringList{QString::fromLatin1(c.call)});
            EXPECT_EQ(result, answer ? c.resultTrue : c.resultFalse);
            // A failure notice comes on top of the question. A refused take-over gives two boxes,
            // question 165 and then notice 167, while a refused listen gives just notice 162
            // because it asks nothing. Hence the count is questions + 1 and the notice is looked
            // for at the back.
            const size_t questions = c.pick.questionA ? 1 : 0;
            if (!answer && c.failText) {
                ASSERT_EQ(m_boxes.boxes().size(), questions + 1);
                EXPECT_EQ(m_boxes.boxes().back().text, text(c.failText));
                EXPECT_EQ(m_boxes.boxes().back().icon, MsgIcon::Information);
                EXPECT_EQ(m_boxes.boxes().back().buttons, MsgButtons::Ok);
            } else {
                EXPECT_EQ(m_boxes.boxes().size(), questions);
            }
        }
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// With a soft phone attached, a register request with the flag false logs the phone out, writes
// two log lines and opens no server. Telephony is switched to ready beforehand so that the final
// false can only come from the handler.
TEST_F(MonitorTest, RegisterWithASoftPhoneOnlyLogsItOut)
{
    attachSoftPhone();
    m_control.SetTelephonyReady(true);
    Q_EMIT m_control.RegisterRequest(false);
    EXPECT_EQ(m_phone.calls, QStringList{"Logout()"});
    EXPECT_FALSE(m_control.isTelephonyReady());
    EXPECT_EQ(m_host.logLines(),
              (QStringList{"In Register AgentID vFlag:FALSE", "In Register AgentID SoftPhoneFALSE"}));
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// Goes through both directions in order: the flag false opens the server and announces it with
// text 163, then the flag true logs the agent out without a box. The second half depends on the
// session opened by the first.
TEST_F(MonitorTest, RegisterOpensTheServerAndSignsOff)
{
    Q_EMIT m_control.RegisterRequest(false);
    EXPECT_TRUE(m_control.isTelephonyReady());
    EXPECT_TRUE(m_cti->hasDn());
    // Only the first two lines are compared, which leaves room for lines written while the server
    // is being opened. The sign-off below is compared as a whole list.
    EXPECT_EQ(m_host.logLines().mid(0, 2),
              (QStringList{"In Register AgentID vFlag:FALSE", "In Register AgentID Open Server Begin"}));
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, text(163));
    EXPECT_EQ(m_boxes.boxes()[0].title, kTitle);
    EXPECT_EQ(m_boxes.boxes()[0].icon, MsgIcon::Information);

    m_host.clearLog();
    m_boxes.clear();
    Q_EMIT m_control.RegisterRequest(true);
    EXPECT_FALSE(m_control.isTelephonyReady());
    EXPECT_FALSE(m_cti->hasDn());
    EXPECT_EQ(m_host.logLines(),
              (QStringList{"In Register AgentID vFlag:TRUE", "In Register AgentID Logout Begin"}));
    EXPECT_TRUE(m_server.ops().contains("AgentLogout"));
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// A cancelled login stops the registration before a request is sent. Ready is set to true first,
// so the test shows that a failed registration takes it away and does not merely leave it unset.
// Text 164 tells the user.
TEST_F(MonitorTest, RegisterThatFailsLeavesTelephonyNotReady)
{
    m_cti->setLoginRunner(cancelLogin(nullptr));
    m_control.SetTelephonyReady(true);
    Q_EMIT m_control.RegisterRequest(false);
    EXPECT_FALSE(m_control.isTelephonyReady());
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, text(164));
    EXPECT_EQ(m_boxes.boxes()[0].title, kTitle);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// VIECOP chooses where the viewer's address is looked up. With 1 it comes from the agent's
// Online_Login row marked ------, so A3, whose one row is marked PRJ1, gets no viewer. Unset or 2,
// it comes from DN_IP_Relation by extension, with the surrounding blanks removed. PORPWD is split
// at the comma into port and password, and 5901 alone leaves the password empty.
TEST_F(MonitorTest, ScreenViewFindsThePcAndConnectsTheViewer)
{
    m_host.exec("INSERT INTO Online_Login VALUES ('A2', '10.0.0.2', '------'), ('A2', '10.9.9.9', 'PRJ1'), "
                "('A3', '10.0.0.3', 'PRJ1')");
    m_host.exec("INSERT INTO DN_IP_Relation VALUES ('8002', ' 10.1.0.2 ')");
    const struct
    {
        const char* viecop; // nullptr: no row
        const char* porpwd;
        const char* agentId;
        const char* init; // nullptr: no viewer made
    } cases[] = {
        {"1", "5900,pw1", "A2", "10.0.0.2|5900|pw1"}, {nullptr, "5900,pw1", "A2", "10.1.0.2|5900|pw1"},
        {"2", "5901", "A2", "10.1.0.2|5901|"},        {"1", "5900,pw1", "A3", nullptr},
        {"1", "5900,pw1", "x' OR '1'='1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.agentId) + " VIECOP " + (c.viecop ? c.viecop : "-"));
        // Removes the VIECOP and PORPWD of the previous case, so a case with nullptr really runs
        // without the parameter. REGAGT stays because SetUp wrote it for the whole test.
        m_host.exec("DELETE FROM SYSC_PARAMETER WHERE PARAMETER_ID <> 'REGAGT'");
        if (c.viecop)
            m_host.setParameter("VIECOP", c.viecop);
        m_host.setParameter("PORPWD", c.porpwd);
        m_views = ScreenViewLog();
        Q_EMIT m_control.ScreenViewRequest(QString::fromUtf8(c.agentId), "8002", "x");
        EXPECT_EQ(m_views.inits, c.init ? QStringList{c.init} : QStringList());
        EXPECT_EQ(m_views.shown, c.init ? 1 : 0);
        // An agent whose address is not found is passed over in silence: no viewer and no box. The
        // agent id with quotes ends the same way, since it matches no row.
        EXPECT_TRUE(m_boxes.boxes().empty());
    }
}

// The address is found this time, but the viewer reports that it could not initialise. It must
// then not be shown, and the user gets text 139.
TEST_F(MonitorTest, ScreenViewThatCannotConnectSaysSo)
{
    m_host.exec("INSERT INTO DN_IP_Relation VALUES ('8002', '10.1.0.2')");
    m_views.initResult = false;
    Q_EMIT m_control.ScreenViewRequest("A2", "8002", "");
    EXPECT_EQ(m_views.shown, 0);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, text(139));
    EXPECT_EQ(m_boxes.boxes()[0].icon, MsgIcon::Information);
}

// Three ways to have no usable staff row, all answered with text 138: A4 is offline, A5 is online
// but has a blank staff id, and A9 has no row at all. No add-in may be started in these cases.
TEST_F(MonitorTest, EvaluationNeedsAnOnlineStaffRow)
{
    m_host.exec(
        "INSERT INTO Staff VALUES ('S4', 'A4', 'Four', '8004', 'OFFLINE'), ('  ', 'A5', 'Five', '8005', "
        "'ONLINE')");
    for (const char* agent : {"A4", "A5", "A9"}) {
        SCOPED_TRACE(agent);
        m_boxes.clear();
        Q_EMIT m_control.EvaluateRequest(agent, "", "", "REC-1");
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_EQ(m_boxes.boxes()[0].text, text(138));
    }
    EXPECT_TRUE(evaluationStarts().isEmpty());
}

// KHNEOL is read on each request, so two requests in a row start two different add-ins. The record
// id travels as the argument, and the staff id S2 is looked up from the agent id A2.
TEST_F(MonitorTest, EvaluationStartsTheAddInChosenByKhneol)
{
    m_host.exec("INSERT INTO Staff VALUES ('S2', 'A2', 'Two', '8002', 'ONLINE')");
    m_host.setParameter("KHNEOL", "1");
    Q_EMIT m_control.EvaluateRequest("A2", "b", "c", "REC-1");
    m_host.setParameter("KHNEOL", "0");
    Q_EMIT m_control.EvaluateRequest("A2", "b", "c", "REC-2");
    const auto starts = evaluationStarts();
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0].progId, "Vettora.cNowKH");
    EXPECT_EQ(starts[0].argument, "REC-1");
    EXPECT_EQ(starts[0].staffId, "S2");
    EXPECT_EQ(starts[0].mode, 0);
    EXPECT_TRUE(starts[0].hadHost);
    EXPECT_EQ(starts[1].progId, "Vettoril.cNowKH");
    EXPECT_EQ(starts[1].argument, "REC-2");
    EXPECT_TRUE(starts[1].hadHost);
    // The add-in receives the host object by reference and could replace it. These two leave it
    // alone, so the context must still point to the fixture's host.
    EXPECT_EQ(m_host.context()->hostInterface(), &m_host.hostInterface());
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// Undoes the registration made in SetUp, so creating the add-in fails on both routes. The error
// goes to the host as a message, one for each request.
TEST_F(MonitorTest, AnAddInThatCannotStartIsReportedToTheHost)
{
    m_host.exec("INSERT INTO Staff VALUES ('S2', 'A2', 'Two', '8002', 'ONLINE')");
    revokeEvaluationAddIns();
    m_host.setParameter("KHNEOL", "1");
    Q_EMIT m_control.EvaluateRequest("A2", "", "", "REC-1");
    m_host.setParameter("KHNEOL", "0");
    Q_EMIT m_control.EvaluateRequest("A2", "", "", "REC-1");
    const auto messages = m_host.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].first.startsWith("KH Error NEW"));
    EXPECT_TRUE(messages[0].first.endsWith(" Line:0"));
    EXPECT_EQ(messages[0].second, 64);
    EXPECT_TRUE(messages[1].first.startsWith("KH Error"));
    // Both messages begin with KH Error, so this negative check is what tells the route for KHNEOL
    // 0 from the one for KHNEOL 1.
    EXPECT_FALSE(messages[1].first.startsWith("KH Error NEW"));
    EXPECT_EQ(messages[1].second, 64);
}

// An add-in that hands back another host object.
class SwappingAddIn final : public QObject
{
    Q_OBJECT
public:
    // The factory creates the add-in without arguments, so the object to hand back is passed in
    // through a static member that the test sets beforehand.
    static inline QObject* replacement = nullptr;
    // Q_INVOKABLE lets the method be called by name through the meta-object, without the caller
    // knowing this class. The first parameter is a non-const reference, so what is assigned to it
    // gets back to the caller.
    Q_INVOKABLE qint32 StartMe(QVariant& hostObject, const QString&, const QString&)
    {
        hostObject = QVariant::fromValue(replacement);
        return 0;
    }
};

TEST_F(MonitorTest, TheHostObjectTheAddInLeavesIsKept)
{
    m_host.exec("INSERT INTO Staff VALUES ('S2', 'A2', 'Two', '8002', 'ONLINE')");
    host::CtiHostInterface other(host::CtiHostSettings{});
    SwappingAddIn::replacement = &other;
    // SetUp has already registered an add-in under this id; registering again puts the swapping
    // one in its place. KHNEOL is not set in this test, and the request still ends at this id, as
    // it does for 0.
    platform::registerClassFactory("Vettoril.cNowKH", [] { return new SwappingAddIn; });
    Q_EMIT m_control.EvaluateRequest("A2", "", "", "REC-1");
    EXPECT_EQ(m_host.context()->hostInterface(), &other);
}

// In modes 1 and 2 the agent shown is looked up in AgentMap by the trimmed extension, so " 8002 "
// gives M2. An extension without an entry, such as 8009, keeps the agent id that came with the
// call. Modes 0 and -1 do not use the map, so 8002 shows A9.
TEST_F(MonitorTest, ChangeAgentResolvesAgentIdsByMode)
{
    const struct
    {
        int mode;
        const char* extension;
        const char* shown;
    } cases[] = {
        {1, " 8002 ", "M2"}, {2, "8002", "M2"}, {1, "8009", "A9"}, {0, "8002", "A9"}, {-1, "8002", "A9"}};
    m_state.AgentMap.insert("8002", "M2");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " '" + c.extension + "'");
        // A new control for each case, so the row found below was made by this call and not left
        // over from an earlier one.
        OcxMain control;
        m_state.OcxMain1 = &control;
        m_state.AgentIdMode = c.mode;
        m_events->ChangeAgentID("A9", c.extension, "139001", "95555", 12);
        const int row = control.rowOfExtension(QString::fromLatin1(c.extension).trimmed());
        ASSERT_GE(row, 0);
        EXPECT_EQ(control.cellText(row, OcxMain::ColAgentId), c.shown);
        EXPECT_EQ(control.cellText(row, OcxMain::ColAni), "139001");
        EXPECT_EQ(control.cellText(row, OcxMain::ColDnis), "95555");
        EXPECT_EQ(control.cellText(row, OcxMain::ColReport), "12");
    }
}

// The mode decides which key finds the row. In modes 0 and -1 it is the agent id, so A1 marks row
// 8001 although the call names 8002, and an empty agent id falls back to the extension. In mode 1
// the extension decides: A1 with 8003 marks row 8003, not the row where A1 sits.
TEST_F(MonitorTest, RecordAgentShowsTheAgentChosenByMode)
{
    const struct
    {
        int mode;
        const char* agentId;
        const char* dn;
        const char* recordingRow;
    } cases[] = {{0, "A1", "8002", "8001"},
                 {0, "", "8002", "8002"},
                 {1, "A1", "8002", "8002"},
                 {1, "A1", "8003", "8003"},
                 {-1, "A3", "8001", "8003"}};
    m_state.AgentMap.insert("8002", "M2");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " '" + c.agentId + "' " + c.dn);
        OcxMain control;
        control.ChangeAgent("8001", "", 1, "A1", "", "");
        control.ChangeAgent("8002", "", 1, "M2", "", "");
        control.ChangeAgent("8003", "", 1, "A3", "", "");
        m_state.OcxMain1 = &control;
        m_state.AgentIdMode = c.mode;
        m_events->RecordAgentID(c.agentId, "1", "C7", c.dn, "139001", "95555", "{GUID}");
        // Looks at all three rows, so a mark on a second row fails the test just as a missing one
        // does.
        for (const char* row : {"8001", "8002", "8003"}) {
            const QString recording = control.cellText(control.rowOfExtension(row), OcxMain::ColRecording);
            EXPECT_EQ(recording, std::string(row) == c.recordingRow ? "录音中(C7)" : "") << row;
        }
    }
}

// The monitor object must exist before connectMulticast is called, since its signals are what gets
// connected. The agent's row is made by the first notification; the timeout carries no extension
// and finds that row by the agent id A1.
TEST_F(MonitorTest, MulticastNotificationsReachTheControl)
{
    m_state.mMonitorClassAgent = std::make_unique<cMonitorClass>();
    m_events->connectMulticast();
    Q_EMIT m_state.mMonitorClassAgent->ChangeAgentID("A1", "8001", "", "", 3);
    const int row = m_control.rowOfExtension("8001");
    ASSERT_GE(row, 0);
    Q_EMIT m_state.mMonitorClassAgent->AgentStatusTimeout("A1", 5);
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColTimeout), "超时(5)");
    Q_EMIT m_state.mMonitorClassAgent->RecordAgentID("A1", "1", "C9", "8001", "", "", "{G}");
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColRecording), "录音中(C9)");
}

// Staff who sign in after the add-in started each get their row, past the 1,000 that once were the
// end; a full grid is said once in the host's log.
TEST_F(MonitorTest, LateSignInsAllShowAndAFullGridIsLoggedOnce)
{
    m_state.mMonitorClassAgent = std::make_unique<cMonitorClass>();
    m_events->connectMulticast();
    m_host.clearLog();
    constexpr int kLate = 1500;
    for (int i = 0; i < kLate; ++i)
        Q_EMIT m_state.mMonitorClassAgent->ChangeAgentID(QString::number(30000 + i),
                                                         QString::number(70000 + i), "", "", 3);
    const int last = m_control.rowOfExtension(QString::number(70000 + kLate - 1));
    ASSERT_GE(last, 0);
    Q_EMIT m_state.mMonitorClassAgent->RecordAgentID(QString::number(30000 + kLate - 1), "1", "C4",
                                                     QString::number(70000 + kLate - 1), "", "", "{G}");
    EXPECT_EQ(m_control.cellText(last, OcxMain::ColRecording), "录音中(C4)");
    EXPECT_TRUE(m_host.logLines().isEmpty());

    // The grid already holds 1,500 rows for unknown extensions, so a limit of the same number
    // makes it full at once. The three new extensions that follow are all dropped: the counter
    // reaches 3, but the log gets one line.
    m_control.setUnknownExtensionLimit(kLate);
    for (int i = 0; i < 3; ++i)
        Q_EMIT m_state.mMonitorClassAgent->ChangeAgentID("A", QString::number(80000 + i), "", "", 3);
    EXPECT_EQ(m_control.droppedNotifications(), 3);
    EXPECT_EQ(
        m_host.logLines(),
        QStringList{"[Monvista]-[OcxMain]:1500 rows for extensions not in the staff list; notifications "
                    "for further extensions are dropped and counted"});
}

// NOTALW limits who may send agent notifications; unset, everyone is heard.
TEST_F(MonitorTest, NotificationSenderAllowList)
{
    // An unset or blank parameter means no list. Text that holds no valid address still counts as
    // a list, one that matches nobody, so a mistyped value shuts senders out instead of letting
    // everyone in.
    struct Case
    {
        const char* notalw;
        const char* sender;
        bool heard;
    };
    const Case cases[] = {
        {nullptr, "10.1.1.9", true},
        {"  ", "10.1.1.9", true},
        {"127.0.0.1, 10.1.1.7", "10.1.1.7", true},
        {"127.0.0.1, 10.1.1.7", "10.1.1.9", false},
        {"not-an-address", "10.1.1.9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notalw ? c.notalw : "(unset)") + " from " + c.sender);
        // The host is shared by the cases and a parameter stays once written, so the unset case
        // has to come first in the table.
        if (c.notalw)
            m_host.setParameter(QStringLiteral("NOTALW"), QString::fromLatin1(c.notalw));
        MonitorParts parts;
        FrmMainState state;
        state.context = m_host.context();
        OcxMain control;
        state.OcxMain1 = &control;
        state.mMonitorClassAgent = std::make_unique<cMonitorClass>();
        parts.connectMulticastEvents(state);
        // The content need not be a valid notification: what is checked is the count of dropped
        // senders, which stays at 0 for a sender that is heard even if the datagram itself is
        // useless.
        state.mMonitorClassAgent->handleDatagram(QByteArrayView("x"), QString::fromLatin1(c.sender));
        EXPECT_EQ(state.mMonitorClassAgent->droppedSenderCount(), c.heard ? 0 : 1);
    }
}

// Stands in for the parts that MonitorParts does not handle itself. It notes the address it was
// asked for and returns a plain widget, so the test can see both that the call was passed on and
// that its result came back.
class RecordingRest final : public FrmMainParts
{
public:
    QString auxIp;
    std::unique_ptr<QWidget> openAuxWindow(FrmMainState&, const QString& ip, qint32, qint32) override
    {
        auxIp = ip;
        return std::make_unique<QWidget>();
    }
};

TEST_F(MonitorTest, PartsMakeTheSessionAndLeaveTheAuxWindowToTheRest)
{
    auto rest = std::make_unique<RecordingRest>();
    // Taken before the move, because parts owns the object from the next line on. It may be used
    // for as long as parts lives.
    RecordingRest* restSeen = rest.get();
    MonitorParts parts(std::move(rest));
    int setups = 0;
    parts.setSessionSetup([&](cCTIInfo&) { ++setups; });
    FrmMainState state;
    state.context = m_host.context();
    OcxMain control;
    state.OcxMain1 = &control;
    parts.connectControlEvents(state);
    // The session is returned to the caller and not stored in the state here, so the state has no
    // session when the pick is raised further down. The setup callback must have run exactly once
    // by the time this call returns.
    auto session = parts.createCtiSession(state);
    EXPECT_NE(dynamic_cast<cCTIInfo*>(session.get()), nullptr);
    EXPECT_EQ(setups, 1);
    EXPECT_NE(parts.openAuxWindow(state, "239.1.1.1", 1, 2), nullptr);
    EXPECT_EQ(restSeen->auxIp, "239.1.1.1");
    // The control's picks reach the handlers: without a session nothing is sent.
    m_boxes.answerNext(MsgAnswer::Yes);
    int result = kUntouched;
    // The question was answered Yes in advance, so the 0 comes from the missing session. A No
    // would give 0 as well and prove nothing about it.
    Q_EMIT control.TakeOverRequest("A2", "8002", result);
    EXPECT_EQ(result, 0);
    parts.changeAgentID(state, "A1", "8001", "", "", 100);
    EXPECT_EQ(control.cellText(control.rowOfExtension("8001"), OcxMain::ColReport), "100");
}

} // namespace

#include "MonitorEventsTest.moc"
