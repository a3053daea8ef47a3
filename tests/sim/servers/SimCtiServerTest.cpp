/*
 * Drives a supervisor's telephone client against a simulated call centre over a loopback TCP
 * connection and compares the client's results with what the centre then holds. The fixture starts
 * the centre, signs the client in and registers one extension; its tests pick agents by their
 * current state, send commands through that extension and read back agent statuses and the state
 * of the line. Loops that call seconds() move simulated time on until an expected state appears.
 * The last two tests start the centre themselves, because they need their own credentials or a
 * lower limit on unsent bytes.
 */
#include "platform/cti/ECTIApp.h"
#include "platform/cti/ECTIDN.h"
#include "tests/sim/servers/SimCentreFixture.h"

#include <QNetworkProxy>
#include <QTcpSocket>

using namespace sim;

namespace {

constexpr auto kSupervisorDn = "8001";

// Talking alone would not do for the tests that listen in or take over: the call must also be an
// inbound one.
bool talkingInbound(const AgentState& a)
{
    return a.status == StatusTalking && a.call == CallKind::Inbound;
}

class SimCtiServerTest : public SimCentreTest
{
protected:
    void SetUp() override
    {
        SimCallCentreOptions o = baseOptions();
        // Port 0 lets the system choose a free port, so runs side by side do not collide;
        // ctiPort() tells which one it became.
        o.ctiPort = 0;
        start(o);
        ASSERT_NE(m_centre->ctiPort(), 0);
        ASSERT_TRUE(m_app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(m_centre->ctiPort()),
                                        QStringLiteral("sup"), QString(), QStringLiteral("Monvista"), 0))
            << m_app.lastError().toStdString();
        m_dn = m_app.RegisterDN(QString::fromLatin1(kSupervisorDn), 1, 1);
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_dn without
        // checking it for null.
        ASSERT_TRUE(m_dn);
    }

    // Asks the server and not the client, so a test sees the state the centre holds for the
    // extension. The tests meet "free", "listening", "inserted", "holding", "internal" and
    // "outside".
    QString line() { return m_centre->cti()->lineOf(QString::fromLatin1(kSupervisorDn)); }

    // Declared before m_dn, so on destruction the extension's handle is released first and the app
    // it came from goes after it.
    platform::ECTIApp m_app;
    std::shared_ptr<platform::ECTIDN> m_dn;
};

TEST_F(SimCtiServerTest, ForcedStatusesChangeTheAgent)
{
    const quint16 idle = findAgent([](const AgentState& a) { return a.status == StatusIdle; });
    // findAgent answers 0 when no agent fits, so the number is checked before it is used.
    ASSERT_NE(idle, 0);
    const QString id = QString::number(idle);
    const QString ext = extensionOf(idle);

    EXPECT_TRUE(m_dn->ForceAgentNotReady(ext, id));
    EXPECT_EQ(statusOf(idle), StatusBusy);
    EXPECT_TRUE(m_dn->ForceAgentReady(ext, id));
    EXPECT_EQ(statusOf(idle), StatusIdle);
    // The agent ID alone is enough; the extension, when given, must be the agent's.
    EXPECT_TRUE(m_dn->ForceAgentLogout(QString(), id));
    EXPECT_EQ(statusOf(idle), StatusNotSignedIn);
    // The logout stands after the ready and not-ready checks because it ends what the agent can be
    // forced to. The status is read once more to show that the refused command left it alone.
    EXPECT_FALSE(m_dn->ForceAgentNotReady(ext, id)) << "a signed-out agent cannot be made busy";
    EXPECT_EQ(statusOf(idle), StatusNotSignedIn);

    // A talking agent turns busy once the call and its wrap-up are over.
    const quint16 talking = findAgent(talkingInbound);
    ASSERT_NE(talking, 0);
    EXPECT_TRUE(m_dn->ForceAgentNotReady(extensionOf(talking), QString::number(talking)));
    // Allows the call and its wrap-up 3000 simulated seconds, that is 50 minutes, and stops at the
    // first second the agent is busy. The check after the loop tells success from running out of
    // time.
    for (int i = 0; i < 3000 && statusOf(talking) != StatusBusy; ++i)
        seconds(1);
    EXPECT_EQ(statusOf(talking), StatusBusy);
}

TEST_F(SimCtiServerTest, ListenBargeInAndTakeOverJoinTheSupervisorsExtension)
{
    const quint16 agent = findAgent(talkingInbound);
    ASSERT_NE(agent, 0);
    const QString ext = extensionOf(agent);
    EXPECT_EQ(line(), "free");

    ASSERT_TRUE(m_dn->Listen(ext));
    EXPECT_EQ(line(), "listening");
    EXPECT_FALSE(m_dn->Listen(ext)) << "the extension is in a call already";
    // Barge-in is accepted from the listening state although a second Listen is not: the line goes
    // from "listening" to "inserted" without hanging up in between.
    ASSERT_TRUE(m_dn->Insert(ext));
    EXPECT_EQ(line(), "inserted");
    EXPECT_EQ(statusOf(agent), StatusTalking) << "listening and barge-in leave the agent talking";

    // Taking over starts from the joined line. The agent loses the call at once, while the
    // supervisor's line keeps it until HangUp.
    ASSERT_TRUE(m_dn->TakeOverAgent(ext, QString::number(agent)));
    EXPECT_EQ(line(), "holding");
    EXPECT_EQ(statusOf(agent), StatusWrapUp) << "the call moved to the supervisor";
    EXPECT_TRUE(m_dn->HangUp());
    EXPECT_EQ(line(), "free");
}

TEST_F(SimCtiServerTest, AJoinedLineIsFreeOnceTheAgentsCallEnds)
{
    const quint16 agent = findAgent(talkingInbound);
    ASSERT_NE(agent, 0);
    ASSERT_TRUE(m_dn->Listen(extensionOf(agent)));
    // The supervisor does not hang up here; simulated time runs until the agent's call ends by
    // itself. A free line afterwards therefore shows that the server releases a joined line
    // together with the call.
    for (int i = 0; i < 2000 && statusOf(agent) == StatusTalking; ++i)
        seconds(1);
    EXPECT_EQ(line(), "free");
    EXPECT_FALSE(m_dn->HangUp()) << "nothing left to hang up";
}

TEST_F(SimCtiServerTest, MakeCallAndDisconnect)
{
    const quint16 idle = findAgent([](const AgentState& a) { return a.status == StatusIdle; });
    ASSERT_NE(idle, 0);
    ASSERT_TRUE(m_dn->MakeCall(extensionOf(idle), QVariant(), QStringLiteral("0"), true));
    EXPECT_EQ(line(), "internal");
    EXPECT_EQ(statusOf(idle), StatusAnswering);
    // The same number is accepted further down once the line is free, so this refusal comes from
    // the busy line and not from the number.
    EXPECT_FALSE(m_dn->MakeCall(QStringLiteral("02088886666"), QVariant(), QStringLiteral("0"), true))
        << "one call at a time";
    // Names the agent's extension, not the supervisor's, yet ends the call on both sides: the
    // agent is idle again and the line can make the next call.
    EXPECT_TRUE(m_dn->DisconnectAgent(extensionOf(idle)));
    EXPECT_EQ(statusOf(idle), StatusIdle);
    EXPECT_EQ(line(), "free");
    EXPECT_TRUE(m_dn->MakeCall(QStringLiteral("02088886666"), QVariant(), QStringLiteral("0"), true));
    EXPECT_EQ(line(), "outside");
    EXPECT_TRUE(m_dn->HangUp());
}

TEST_F(SimCtiServerTest, RefusesWhatTheModelCannotDo)
{
    const quint16 idle = findAgent([](const AgentState& a) { return a.status == StatusIdle; });
    const quint16 talking = findAgent(talkingInbound);
    const quint16 out = findAgent([](const AgentState& a) { return a.status == StatusNotSignedIn; });
    // All three kinds of agent must exist at the same moment. The test does not advance the clock
    // afterwards, so the picks still hold when the last case runs.
    ASSERT_TRUE(idle && talking && out);
    const QString idleExt = extensionOf(idle), idleId = QString::number(idle);
    const QString talkingExt = extensionOf(talking);

    // The command is kept as a function so that it runs inside the loop, between the two digests,
    // and not while the table is being built.
    struct Case
    {
        const char* what;
        std::function<bool()> call;
    };
    // The last two cases depend on the fixture registering the extension but no agent; a
    // RegisterAgent or AgentLogin before them would change what they test.
    const Case cases[] = {
        {"listen to an agent not in a call", [&] { return m_dn->Listen(idleExt); }},
        {"barge in on an agent not in a call", [&] { return m_dn->Insert(idleExt); }},
        {"take over an agent without a call", [&] { return m_dn->TakeOverAgent(idleExt, idleId); }},
        {"disconnect an agent without a call", [&] { return m_dn->DisconnectAgent(idleExt); }},
        {"listen to an unknown extension", [&] { return m_dn->Listen(QStringLiteral("99999")); }},
        {"force an unknown agent",
         [&] { return m_dn->ForceAgentNotReady(idleExt, QStringLiteral("65000")); }},
        {"agent ID and extension of two agents", [&] { return m_dn->ForceAgentReady(talkingExt, idleId); }},
        {"force a signed-out agent ready",
         [&] { return m_dn->ForceAgentReady(QString(), QString::number(out)); }},
        {"call an agent in a call",
         [&] { return m_dn->MakeCall(talkingExt, QVariant(), QStringLiteral("0"), true); }},
        {"call a number that is not one",
         [&] { return m_dn->MakeCall(QStringLiteral("12ab"), QVariant(), "0", true); }},
        {"log in before registering an agent", [&] { return m_dn->AgentLogin(2, true); }},
        {"a login state before logging in", [&] { return m_dn->PostLoginStateA(2, true); }},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a command is compared with the state it found. A refusal
        // has to return false, leave the digest as it was and leave the line free, which the next
        // case needs too.
        const QByteArray before = model([](CallCentreModel& m) { return m.stateDigest(); });
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(model([](CallCentreModel& m) { return m.stateDigest(); }), before)
            << c.what << " changed the centre";
        EXPECT_EQ(line(), "free") << c.what;
    }
}

TEST_F(SimCtiServerTest, AgentSessionOnTheExtension)
{
    EXPECT_FALSE(m_dn->RegisterAgent(QString(), QString(), QStringLiteral("1")));
    ASSERT_TRUE(m_dn->RegisterAgent(QStringLiteral("1000"), QStringLiteral("pw"), QStringLiteral("1")));
    // The refused mode does not undo the registration: the login right after it succeeds without a
    // second RegisterAgent.
    EXPECT_FALSE(m_dn->AgentLogin(1, true)) << "only the manual-in mode";
    ASSERT_TRUE(m_dn->AgentLogin(2, true));
    // AgentLogin passes no agent ID; the server takes it from the RegisterAgent before.
    EXPECT_EQ(m_centre->cti()->agentLoggedInAt(QString::fromLatin1(kSupervisorDn)), "1000");
    EXPECT_TRUE(m_dn->PostLoginStateB(3, true));
    EXPECT_TRUE(m_dn->AgentLogout(true));
    EXPECT_EQ(m_centre->cti()->agentLoggedInAt(QString::fromLatin1(kSupervisorDn)), "");
    EXPECT_FALSE(m_dn->AgentLogout(true)) << "nobody is logged in any more";
}

TEST_F(SimCentreTest, CtiServerChecksConfiguredCredentials)
{
    SimCallCentreOptions o = baseOptions();
    o.ctiPort = 0;
    o.ctiUser = QStringLiteral("cti");
    o.ctiPassword = QStringLiteral("s3cret");
    // Three of the four sign-ins below are refused, so the delay after a failed one is kept short.
    o.ctiLimits.failedSignInDelayMs = 10;
    start(o);
    const QString port = QString::number(m_centre->ctiPort());
    struct Case
    {
        const char* user;
        const char* password;
        bool accepted;
    };
    // One right pair, then a wrong password and a wrong user each on its own, which shows that
    // both have to match.
    for (const Case& c : {Case{"cti", "s3cret", true}, Case{"cti", "wrong", false},
                          Case{"other", "s3cret", false}, Case{"", "", false}}) {
        // Each case needs an app of its own, since a refused sign-in closes the connection.
        platform::ECTIApp app;
        EXPECT_EQ(app.OpenCTIServer(QStringLiteral("127.0.0.1"), port, QString::fromLatin1(c.user),
                                    QString::fromLatin1(c.password), QStringLiteral("Monvista"), 0),
                  c.accepted)
            << c.user << "/" << c.password;
        if (!c.accepted) {
            EXPECT_THROW(app.RegisterDN(QStringLiteral("8001"), 1, 1), platform::CtiError)
                << "the connection is closed after a refused sign-in";
        }
    }
}

// A client that registered an extension and stops reading is dropped once the events for it pile
// up; the client doing the work goes on.
TEST_F(SimCentreTest, CtiServerDropsAClientThatLetsEventsPileUp)
{
    SimCallCentreOptions o = baseOptions();
    o.ctiPort = 0;
    // A limit of 65536 bytes is reached well within the rounds the loop below allows.
    o.ctiLimits.dropUnsentBytes = 64 * 1024;
    start(o);
    const quint16 port = m_centre->ctiPort();
    QTcpSocket deaf;
    deaf.setProxy(QNetworkProxy::NoProxy);
    // Qt reads at most 1024 bytes ahead, and the rest stays in the system's socket buffers. Once
    // those are full, the server's events remain unsent and count towards its limit; an unlimited
    // read buffer could keep taking them in.
    deaf.setReadBufferSize(1024);
    deaf.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(deaf.waitForConnected(2000));
    // Speaks the server's protocol by hand: one JSON object per line, with the request's number,
    // operation and arguments.
    deaf.write(R"({"id":1,"op":"OpenCTIServer","args":{}})"
               "\n"
               R"({"id":2,"op":"RegisterDN","args":{"dn":"8001","dnType":1,"mode":1}})"
               "\n");
    // Both replies must be in before the first call, so that the registration is in force when
    // events start. The loop also ends if two seconds pass without data.
    for (int replies = 0; replies < 2 && deaf.waitForReadyRead(2000);) {
        while (deaf.canReadLine()) {
            deaf.readLine();
            ++replies;
        }
    }

    platform::ECTIApp app;
    ASSERT_TRUE(app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(port), QString(), QString(),
                                  QStringLiteral("Monvista"), 0));
    // The same extension as the silent socket's, so the calls made here raise events for that
    // socket too.
    const auto dn = app.RegisterDN(QString::fromLatin1(kSupervisorDn), 1, 1);
    ASSERT_TRUE(dn);
    int calls = 0;
    // Each round ends its call, so the next MakeCall finds the line free. The upper bound ends the
    // test if the drop does not come.
    for (; calls < 40000 && deaf.state() == QAbstractSocket::ConnectedState; ++calls) {
        ASSERT_TRUE(dn->MakeCall(QStringLiteral("02088886666"), QVariant(), QStringLiteral("0"), true))
            << calls;
        ASSERT_TRUE(dn->HangUp()) << calls;
        // Its read buffer full, the socket hears of the drop only when it writes: empty lines,
        // which the server skips.
        if (calls % 100 == 0) {
            deaf.write("\n");
            deaf.flush();
        }
    }
    EXPECT_NE(deaf.state(), QAbstractSocket::ConnectedState) << "still connected after " << calls << " calls";
    EXPECT_TRUE(dn->MakeCall(QStringLiteral("02088886666"), QVariant(), QStringLiteral("0"), true));
    EXPECT_TRUE(dn->HangUp());
}

} // namespace
