/*
 * Drives the CTI client against servers on the loopback address and checks what its app and DN
 * objects send, how replies turn into true, false or a CtiError, and when events are delivered. A
 * session is opened first, then a DN is registered, and operations go through that DN object. The
 * fixture's scripted server answers with success unless a reply was queued for the operation, and
 * a queued reply serves one request. The last test uses a server on its own thread instead, which
 * floods the client with one huge line.
 */
#include "platform/cti/CtiProtocol.h"
#include "platform/cti/ECTIApp.h"
#include "platform/cti/ECTIDN.h"
#include "tests/support/ScriptedCtiServer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>

using platform::CtiError;
using platform::ECTIApp;
using platform::ECTIDN;

namespace {

// A plain no: result 0 without an error text. Operations return false for it, whereas a reply with
// an error makes them throw.
QJsonObject refused()
{
    return {{QStringLiteral("result"), 0}};
}

// Starts every test with a fresh server and an app that is not yet connected. Members are
// destroyed in reverse order, so the app goes first, while the server it talks to still exists.
class CtiSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = std::make_unique<ECTIApp>();
        m_app->setTimeout(2000);
    }

    bool open()
    {
        return m_app->OpenCTIServer(QStringLiteral("127.0.0.1"), m_server.portText(), QStringLiteral("sup"),
                                    QStringLiteral("pw"), QStringLiteral("Monvista"), 7);
    }

    // Null when the session cannot be opened or the DN is refused, so callers assert on the result
    // before using it.
    std::shared_ptr<ECTIDN> openWithDn()
    {
        if (!open())
            return nullptr;
        return m_app->RegisterDN(QStringLiteral("8001"), 3, 1);
    }

    ScriptedCtiServer m_server;
    std::unique_ptr<ECTIApp> m_app;
};

TEST_F(CtiSession, OpenAndRegisterSendTheirArguments)
{
    ASSERT_TRUE(open()) << m_app->lastError().toStdString();
    // The whole object is compared, so an extra or missing field fails as much as a wrong value.
    EXPECT_EQ(m_server.lastArgs(QStringLiteral("OpenCTIServer")),
              (QJsonObject{{"user", "sup"}, {"password", "pw"}, {"app", "Monvista"}, {"pbxType", 7}}));
    const auto dn = m_app->RegisterDN(QStringLiteral("8001"), 3, 1);
    ASSERT_NE(dn, nullptr);
    EXPECT_EQ(dn->dn(), QStringLiteral("8001"));
    EXPECT_EQ(m_server.lastArgs(QStringLiteral("RegisterDN")),
              (QJsonObject{{"dn", "8001"}, {"dnType", 3}, {"mode", 1}}));

    // A refused registration gives a null pointer, not an exception.
    m_server.enqueueReply(QStringLiteral("RegisterDN"), refused());
    EXPECT_EQ(m_app->RegisterDN(QStringLiteral("8009"), 0, 1), nullptr);
}

TEST_F(CtiSession, OpenFailsWithoutThrowing)
{
    // Four ways to fail, all reported as false: a refusal, an error reply, a port that is not a
    // number and a port nobody listens on.
    m_server.enqueueReply(QStringLiteral("OpenCTIServer"), refused());
    EXPECT_FALSE(open());
    EXPECT_FALSE(m_app->isConnected());

    m_server.enqueueReply(QStringLiteral("OpenCTIServer"), {{"error", "bad user"}});
    EXPECT_FALSE(open());
    EXPECT_EQ(m_app->lastError(), QStringLiteral("bad user"));

    EXPECT_FALSE(m_app->OpenCTIServer(QStringLiteral("127.0.0.1"), QStringLiteral("port"), {}, {}, {}, 0));
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free one. The probe closes at the end of this block, which
        // leaves a known port with no listener for the next attempt.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    EXPECT_FALSE(
        m_app->OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(closedPort), {}, {}, {}, 0));
    EXPECT_FALSE(m_app->lastError().isEmpty());
}

TEST_F(CtiSession, EveryDnOperationSendsItsRequestAndMapsTheAnswer)
{
    const auto dn = openWithDn();
    ASSERT_NE(dn, nullptr);
    const QString d = QStringLiteral("8002");
    const QString a = QStringLiteral("A07");
    // Each row names the operation, makes the call and lists the arguments expected on the wire.
    // In MakeCall the empty call data must arrive as JSON null, not be left out.
    const struct
    {
        const char* op;
        std::function<bool(ECTIDN&)> call;
        QJsonObject args;
    } cases[] = {
        {"RegisterAgent",
         [&](ECTIDN& x) { return x.RegisterAgent(a, QStringLiteral("p"), QStringLiteral("g")); },
         {{"agentId", a}, {"password", "p"}, {"group", "g"}}},
        {"AgentLogout", [](ECTIDN& x) { return x.AgentLogout(true); }, {{"flag", true}}},
        {"AgentLogin",
         [](ECTIDN& x) { return x.AgentLogin(platform::CtiProtocol::kManualIn, true); },
         {{"mode", 2}, {"flag", true}}},
        {"PostLoginStateA",
         [](ECTIDN& x) { return x.PostLoginStateA(2, true); },
         {{"state", 2}, {"flag", true}}},
        {"PostLoginStateB",
         [](ECTIDN& x) { return x.PostLoginStateB(3, true); },
         {{"state", 3}, {"flag", true}}},
        {"MakeCall",
         [&](ECTIDN& x) { return x.MakeCall(d, {}, QStringLiteral("0"), true); },
         {{"destination", d}, {"callData", QJsonValue()}, {"option", "0"}, {"flag", true}}},
        {"DisconnectAgent", [&](ECTIDN& x) { return x.DisconnectAgent(d); }, {{"dn", d}}},
        {"HangUp", [](ECTIDN& x) { return x.HangUp(); }, {}},
        {"ForceDisconnectAgentByDN", [&](ECTIDN& x) { return x.ForceDisconnectAgentByDN(d); }, {{"dn", d}}},
        {"Listen", [&](ECTIDN& x) { return x.Listen(d); }, {{"dn", d}}},
        {"Insert", [&](ECTIDN& x) { return x.Insert(d); }, {{"dn", d}}},
        {"ForceAgentNotReady",
         [&](ECTIDN& x) { return x.ForceAgentNotReady(d, a); },
         {{"dn", d}, {"agentId", a}}},
        {"ForceAgentReady", [&](ECTIDN& x) { return x.ForceAgentReady(d, a); }, {{"dn", d}, {"agentId", a}}},
        {"ForceAgentLogout",
         [&](ECTIDN& x) { return x.ForceAgentLogout(d, a); },
         {{"dn", d}, {"agentId", a}}},
        {"TakeOverAgent", [&](ECTIDN& x) { return x.TakeOverAgent(d, a); }, {{"dn", d}, {"agentId", a}}},
    };
    for (const auto& c : cases) {
        const QString op = QString::fromLatin1(c.op);
        QJsonObject expected = c.args;
        // Every request also carries the DN it was made through, 8001 from openWithDn; it is added
        // here so the rows need not repeat it.
        expected.insert(QStringLiteral("owner"), QStringLiteral("8001"));
        // Emptied so that ops() can be compared with exactly one entry: an operation that sent a
        // second request would fail.
        m_server.clearRequests();
        EXPECT_TRUE(c.call(*dn)) << c.op;
        ASSERT_EQ(m_server.ops(), QStringList{op});
        EXPECT_EQ(m_server.lastArgs(op), expected) << c.op;

        m_server.enqueueReply(op, refused());
        EXPECT_FALSE(c.call(*dn)) << c.op << " refused";
        // A negative result is a refusal as well, so the client cannot simply treat every non-zero
        // value as success.
        m_server.enqueueReply(op, {{"result", -1}});
        EXPECT_FALSE(c.call(*dn)) << c.op << " refused with -1";
    }
}

TEST_F(CtiSession, ErrorsAndSilenceRaiseCtiError)
{
    const auto dn = openWithDn();
    ASSERT_NE(dn, nullptr);
    m_server.enqueueReply(QStringLiteral("Listen"), {{"error", "DN 9 is not monitored"}});
    try {
        dn->Listen(QStringLiteral("9"));
        ADD_FAILURE() << "no error raised";
    } catch (const CtiError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("DN 9 is not monitored"));
    }

    // Shortened before quick is registered, so the unanswered request below costs a fifth of a
    // second and not two.
    m_app->setTimeout(200);
    auto quick = m_app->RegisterDN(QStringLiteral("8003"), 0, 1);
    ASSERT_NE(quick, nullptr);
    m_server.enqueueReply(QStringLiteral("Insert"), {{"silent", true}});
    EXPECT_THROW(quick->Insert(QStringLiteral("9")), CtiError);
    // A request that timed out leaves the connection usable for the next ones.
    m_server.enqueueReply(QStringLiteral("Insert"), refused());
    // The queued refusal answers this call and the default success the next, which shows that the
    // timed-out request did not shift later replies onto the wrong calls.
    EXPECT_FALSE(quick->Insert(QStringLiteral("9")));
    EXPECT_TRUE(quick->Insert(QStringLiteral("9")));

    // Lines that are not JSON objects are skipped.
    m_server.sendRaw("not json\n[1,2]\n");
    EXPECT_TRUE(dn->Listen(QStringLiteral("9")));

    // Closing tells the server first; after that a DN object still held by the caller throws
    // instead of returning false.
    m_app->CloseCTIServer();
    EXPECT_EQ(m_server.ops().last(), QStringLiteral("CloseCTIServer"));
    EXPECT_THROW(dn->Listen(QStringLiteral("9")), CtiError);
}

TEST_F(CtiSession, EventsGoToTheirDnAndNeverArriveInsideARequest)
{
    const auto dn = openWithDn();
    ASSERT_NE(dn, nullptr);
    const auto other = m_app->RegisterDN(QStringLiteral("8005"), 0, 1);
    ASSERT_NE(other, nullptr);
    QSignalSpy forDn(dn.get(), &ECTIDN::OnEvent);
    QSignalSpy forOther(other.get(), &ECTIDN::OnEvent);
    QSignalSpy forApp(m_app.get(), &ECTIApp::OnEvent);
    // inRequest is true only while Listen runs. The slot notes whether it was ever called in that
    // time, which a spy's count alone would not tell.
    bool inRequest = false;
    bool arrivedInside = false;
    QObject::connect(dn.get(), &ECTIDN::OnEvent, dn.get(),
                     [&] { arrivedInside = arrivedInside || inRequest; });

    // This event names DN 8001, while the Tick sent along with it names none and so belongs to the
    // app.
    const QJsonObject ringing{{"event", "Ringing"}, {"dn", "8001"}, {"ani", "13800000000"}};
    m_server.enqueueReply(
        QStringLiteral("Listen"),
        {{"result", 1}, {"eventsBefore", QJsonArray{ringing, QJsonObject{{"event", "Tick"}}}}});
    inRequest = true;
    EXPECT_TRUE(dn->Listen(QStringLiteral("8002")));
    inRequest = false;
    // Still nothing after Listen has returned: delivery waits for the event loop, which the spy's
    // wait then runs.
    EXPECT_EQ(forDn.size(), 0);
    ASSERT_TRUE(forDn.wait(2000));
    EXPECT_FALSE(arrivedInside);
    EXPECT_EQ(forDn.at(0).at(0).toJsonObject(), ringing);
    // Just the Tick: an event that went to its DN is not repeated on the app.
    EXPECT_EQ(forApp.size(), 1);
    EXPECT_EQ(forOther.size(), 0);

    m_server.sendEvent({{"event", "Released"}, {"dn", "8005"}});
    ASSERT_TRUE(forOther.wait(2000));
    EXPECT_EQ(forDn.size(), 1);
}

TEST_F(CtiSession, ADnObjectKeepsItsConnectionAfterTheAppGoes)
{
    const auto dn = openWithDn();
    ASSERT_NE(dn, nullptr);
    // The DN object must hold on to the connection itself, since the app that opened it is gone
    // before the next request.
    m_app.reset();
    EXPECT_TRUE(dn->Listen(QStringLiteral("8002")));
    EXPECT_EQ(m_server.ops().last(), QStringLiteral("Listen"));
}

// A server that answers with one endless line (or one of 100 MB) on 127.0.0.1; counts what it got
// out before the client hung up.
class FloodingServer final
{
public:
    // Blocks until the thread has bound its socket and passed the port back, so port() is valid,
    // and a client can connect, as soon as the object exists.
    explicit FloodingServer(qint64 lineBytes)
    {
        std::promise<quint16> port;
        std::future<quint16> bound = port.get_future();
        m_thread = std::thread([this, lineBytes, port = std::move(port)]() mutable { run(lineBytes, port); });
        m_port = bound.get();
    }
    ~FloodingServer()
    {
        // Destroying a joinable std::thread ends the program. sent() may have joined it already,
        // hence the check.
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port; }
    // Once the client has hung up (or the line is out): how many bytes were sent.
    qint64 sent()
    {
        // The join comes before the read, so m_sent needs no lock although the thread writes it.
        if (m_thread.joinable())
            m_thread.join();
        return m_sent;
    }

private:
    void run(qint64 lineBytes, std::promise<quint16>& port)
    {
        // Server and socket are created on this thread because Qt sockets must be used on the
        // thread they belong to. It runs no event loop, so the blocking wait calls do the work.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        if (!server.waitForNewConnection(5000))
            return;
        QTcpSocket* socket = server.nextPendingConnection();
        // Waits for the client's request, so the flood goes out as the answer to it.
        socket->waitForReadyRead(5000);
        const QByteArray chunk(64 * 1024, 'x');
        while (m_sent < lineBytes && socket->state() == QAbstractSocket::ConnectedState) {
            m_sent += socket->write(chunk);
            // Drains each 64 KB chunk before the next one. Otherwise write would just fill Qt's
            // own buffer and m_sent would count bytes that never left.
            while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForBytesWritten(1000);
        }
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Ends the long line and adds a valid success reply. A client that read or skipped the
        // whole line would find it and report an open session, which the test would notice.
        socket->write("\n{\"id\":1,\"result\":1}\n");
        socket->waitForBytesWritten(1000);
    }

    std::thread m_thread;
    quint16 m_port = 0;
    qint64 m_sent = 0;
};

TEST(CtiServerLine, TooLongOrEndlessEndsTheConnectionAfterTheLimit)
{
    // One line that does end, after 100 MB, and one that goes on until the client hangs up.
    for (const qint64 lineBytes : {qint64(100) * 1024 * 1024, std::numeric_limits<qint64>::max()}) {
        FloodingServer server(lineBytes);
        ECTIApp app;
        // Generous, so that it is the length limit and not the timeout that ends the attempt; the
        // error text checked below tells the two apart.
        app.setTimeout(20000);
        EXPECT_FALSE(
            app.OpenCTIServer(QStringLiteral("127.0.0.1"), QString::number(server.port()), {}, {}, {}, 0));
        EXPECT_EQ(app.lastError(), QStringLiteral("line from the CTI server too long"));
        // What the kernel buffers hold on top of one line; the rest the server never got out.
        EXPECT_LT(server.sent(), 32 * 1024 * 1024) << lineBytes;
    }
}

} // namespace
