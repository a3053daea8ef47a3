// What a misbehaving client may cost the simulated CTI server: unread replies, idle and surplus
// connections, endless lines, guessed passwords. Raw sockets on 127.0.0.1, the server on port 0.
#include "sim/servers/SimCtiServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sim;

namespace {

// One request is one JSON object on one line. User and password match those that start() gives the
// switch.
const QByteArray kGoodSignIn = R"({"id":1,"op":"OpenCTIServer","args":{"user":"cti","password":"pw"}})"
                               "\n";
// Its id differs from the good sign-in's, so a test that sends both can tell which one was
// answered.
const QByteArray kBadSignIn = R"({"id":2,"op":"OpenCTIServer","args":{"user":"cti","password":"guess"}})"
                              "\n";

// A blocking client on a raw socket. Its waits run no event loop on the test's thread, so the
// server has to answer from another one.
class Client final
{
public:
    explicit Client(quint16 port)
    {
        // Keeps a proxy set for the application or the system from getting between the client and
        // the loopback address.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(2000);
    }

    QTcpSocket& socket() { return m_socket; }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray& data)
    {
        m_socket.write(data);
        m_socket.flush();
    }

    // The next reply, or an empty object when none came in time or the connection ended.
    QJsonObject reply(int timeoutMs = 3000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        // Complete lines already received are handed out first, even if the connection has ended
        // since.
        while (!m_socket.canReadLine()) {
            if (!connected() || deadline.hasExpired())
                return {};
            // Waits at least 1 ms, as the deadline may run out between the check above and this
            // call.
            m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    bool signIn()
    {
        send(kGoodSignIn);
        // An empty reply has no result, which reads as 0 and so counts as a failed sign-in.
        return reply().value(QStringLiteral("result")).toInt() > 0;
    }

    // True once the server has closed the connection (within timeoutMs).
    bool closedByServer(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (connected() && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(20);
            // Whatever arrives meanwhile is thrown away, so replies still wanted must be read
            // before this is called.
            m_socket.readAll();
        }
        return !connected();
    }

private:
    QTcpSocket m_socket;
};

class SimCtiServerLimitsTest : public ::testing::Test
{
protected:
    void start(const SimCtiServer::Limits& limits)
    {
        // The switch's callback does nothing, as these tests look only at replies and connections.
        auto cti =
            std::make_shared<SimCtiSwitch>([](const auto&) {}, QStringLiteral("cti"), QStringLiteral("pw"));
        m_server = std::make_unique<SimCtiServer>(cti, limits);
        ASSERT_TRUE(m_server->listen(QHostAddress::LocalHost, 0)) << m_server->errorText().toStdString();
    }

    // Needs start() first, because the port is known only once the server listens.
    std::unique_ptr<Client> client() { return std::make_unique<Client>(m_server->port()); }

    std::unique_ptr<SimCtiServer> m_server;
};

TEST_F(SimCtiServerLimitsTest, AClientThatDoesNotReadIsNotReadEither)
{
    SimCtiServer::Limits limits;
    limits.maxUnsentBytes = 64 * 1024;
    start(limits);
    auto greedy = client();
    ASSERT_TRUE(greedy->signIn());
    // Each request earns a longer refusal; unchecked, the server would read all and hold the answers.
    const QByteArray request = R"({"id":3,"op":"Listen","args":{"owner":"1","dn":"2"}})"
                               "\n";
    QByteArray flood;
    // 48 MB is meant to be far more than the socket buffers on both sides can take in, so a server
    // that stops reading must leave part of it unsent.
    while (flood.size() < 48 * 1024 * 1024)
        flood += request;
    QTcpSocket& socket = greedy->socket();
    socket.setReadBufferSize(1024); // so that waiting for writes does not read the answers
    socket.write(flood);
    // Held back, the client's sending stalls once the kernel buffers are full; unchecked, the
    // server reads on until everything is sent.
    qint64 unsent = socket.bytesToWrite();
    int unchanged = 0;
    const QDeadlineTimer deadline(10000);
    // Four slices in a row without progress, about 800 ms, count as a standstill, and any progress
    // starts the count again. The deadline bounds the wait if the sending never settles.
    while (unchanged < 4 && unsent > 0 && !deadline.hasExpired()) {
        QElapsedTimer slice;
        slice.start();
        // waitForBytesWritten() may return early, so the timer keeps each slice at 200 ms or more.
        while (slice.elapsed() < 200)
            socket.waitForBytesWritten(20);
        unchanged = socket.bytesToWrite() == unsent ? unchanged + 1 : 0;
        unsent = socket.bytesToWrite();
    }
    EXPECT_GT(unsent, 0) << "the server read every request although nobody took the answers";
    // Bytes left over could also mean a slow server; only the standstill shows that it has stopped
    // reading.
    EXPECT_EQ(unchanged, 4);

    auto other = client();
    EXPECT_TRUE(other->signIn()) << "one stuck client holds up the others";
}

TEST_F(SimCtiServerLimitsTest, AFullServerDropsTheOldestConnectionThatNeverSignedIn)
{
    SimCtiServer::Limits limits;
    limits.maxConnections = 4;
    start(limits);
    std::vector<std::unique_ptr<Client>> idle;
    idle.reserve(4);
    for (int i = 0; i < 4; ++i)
        idle.push_back(client());
    // The fifth connection to a server with four places: the first idle one has to go, while the
    // other three stay.
    auto late = client();
    EXPECT_TRUE(late->signIn()) << "idle connections locked a new client out";
    EXPECT_TRUE(idle.front()->closedByServer(2000));
    for (std::size_t i = 1; i < idle.size(); ++i)
        EXPECT_TRUE(idle[i]->connected()) << i;

    // With every place held by signed-in clients, a newcomer is turned away and they stay.
    std::vector<std::unique_ptr<Client>> signedIn;
    signedIn.push_back(std::move(late));
    // Together with the late client this makes four signed in. Each of the three takes the place
    // of one of the idle connections left.
    for (int i = 0; i < 3; ++i) {
        signedIn.push_back(client());
        ASSERT_TRUE(signedIn.back()->signIn()) << i;
    }
    auto refused = client();
    EXPECT_TRUE(refused->closedByServer(2000));
    for (auto& c : signedIn) {
        c->send(R"({"id":9,"op":"CloseCTIServer"})"
                "\n");
        // A result of 1 shows that the connection still works and has kept its sign-in.
        EXPECT_EQ(c->reply().value(QStringLiteral("result")).toInt(), 1);
    }
}

TEST_F(SimCtiServerLimitsTest, AConnectionMustSignInSoon)
{
    SimCtiServer::Limits limits;
    limits.signInTimeoutMs = 200;
    start(limits);
    auto silent = client();
    auto chatty = client(); // requests without signing in do not keep it open
    auto member = client();
    ASSERT_TRUE(member->signIn());
    for (int i = 0; i < 3; ++i) {
        chatty->send(R"({"id":4,"op":"HangUp","args":{"owner":"1"}})"
                     "\n");
        // Any answer will do: the point is that the server does reply, yet the time for signing in
        // runs on.
        EXPECT_FALSE(chatty->reply().isEmpty());
    }
    EXPECT_TRUE(silent->closedByServer(3000));
    EXPECT_TRUE(chatty->closedByServer(3000));
    // By now the other two have been closed for running out of time, so the member has outlived
    // the same limit by being signed in.
    EXPECT_TRUE(member->connected());
    member->send(R"({"id":5,"op":"CloseCTIServer"})"
                 "\n");
    EXPECT_EQ(member->reply().value(QStringLiteral("result")).toInt(), 1);
}

TEST_F(SimCtiServerLimitsTest, ALineLongerThanARequestEndsTheConnection)
{
    SimCtiServer::Limits limits;
    limits.maxRequestBytes = 4096;
    start(limits);
    // Well-formed and with the right password, so its length, over 8,192 bytes against a limit of
    // 4,096, is the only reason to refuse it.
    const QByteArray padded = R"({"id":6,"op":"OpenCTIServer","args":{"user":")" + QByteArray(8192, 'x') +
                              R"(","password":"pw"}})"
                              "\n";
    struct Case
    {
        const char* what;
        QByteArray data;
    };
    // The first case has no line end at all, so the limit must act on what has piled up and not
    // wait for a complete line.
    for (const Case& c : {Case{"a line that never ends", QByteArray(1024 * 1024, ' ')},
                          Case{"a complete line over the limit", padded}}) {
        auto sender = client();
        sender->send(c.data);
        EXPECT_TRUE(sender->closedByServer(3000)) << c.what;
    }
    // The limit ends only the connection that broke it; a new client is served as usual.
    auto fine = client();
    EXPECT_TRUE(fine->signIn());
}

TEST_F(SimCtiServerLimitsTest, AWrongPasswordIsAnsweredLateAndLaterStill)
{
    SimCtiServer::Limits limits;
    limits.failedSignInDelayMs = 150;
    start(limits);
    auto guesser = client();
    QElapsedTimer timer;
    // The wait grows with each wrong password on the connection: at least 150 ms for the first,
    // 300 ms for the second.
    for (const qint64 atLeast : {150, 300}) {
        timer.start();
        guesser->send(kBadSignIn);
        const QJsonObject refusal = guesser->reply();
        // The default of -1 tells a missing reply or result from a real refusal, which is 0.
        EXPECT_EQ(refusal.value(QStringLiteral("result")).toInt(-1), 0);
        EXPECT_GE(timer.elapsed(), atLeast);
    }
    // A request sent behind a guess waits for it.
    timer.start();
    // Both lines go out together. The third wrong guess must take at least 600 ms, twice the
    // second, and its answer, with id 2, comes before that of the good sign-in.
    guesser->send(kBadSignIn + kGoodSignIn);
    EXPECT_EQ(guesser->reply(5000).value(QStringLiteral("id")).toInt(), 2);
    EXPECT_GE(timer.elapsed(), 600);
    EXPECT_EQ(guesser->reply().value(QStringLiteral("result")).toInt(), 1)
        << "the right password still signs in";
}

} // namespace
