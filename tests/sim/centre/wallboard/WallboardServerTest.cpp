// The wallboard server's limits that take a browser too long to show: a client that never
// finishes its request, too many connections, and a page that stops reading its feed.

#include "sim/centre/wallboard/WallboardServer.h"
#include "sim/db/SimDatabase.h"
#include "sim/servers/SimOrvBackend.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

// Starts a real wallboard server with TLS on loopback, its limits set low enough to be reached
// within seconds, and talks to it through bare sockets. Server and test share one thread, so a
// wait on that thread has to run the Qt event loop: connectTls and exchange wait on signal spies,
// because a plain blocking wait would stop the server too. signIn fetches the cookie that opens a
// feed, and step moves clock and backend on so that there are new frames to send.
class WallboardServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem")),
                      key = m_dir.filePath(QStringLiteral("key.pem"));
        // A fresh self-signed certificate, valid for one day. The key is written without a
        // passphrase and is an elliptic-curve one, which is what the QSslKey call below expects.
        // QProcess::execute returns a negative value when openssl cannot be run, so a machine
        // without it fails here.
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                               QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=test"), QStringLiteral("-keyout"), key,
                               QStringLiteral("-out"), cert}),
            0);
        QFile c(cert), k(key);
        ASSERT_TRUE(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        sim::WallboardOptions o;
        o.ssl = QSslConfiguration::defaultConfiguration();
        o.ssl.setLocalCertificateChain(QSslCertificate::fromData(c.readAll()));
        o.ssl.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
        o.connectionIdleMs = 300;
        o.maxConnections = 4;
        o.maxUnsentBytesPerPage = 64 * 1024;
        // Kept far below the 64 KiB limit above, so that data for a page that stops reading soon
        // counts as unsent instead of resting in a send buffer.
        o.pageSendBufferBytes = 8 * 1024;

        sim::SimBackendOptions b;
        b.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("sim.db"));
        b.clock = m_clock;
        b.tickMs = 0;
        m_backend = std::make_shared<sim::SimOrvBackend>(b);
        ASSERT_TRUE(m_backend->isReady());
        // The password check ignores the worker number and accepts the viewer password alone,
        // which is the one signIn sends.
        m_server = std::make_unique<sim::WallboardServer>(
            m_backend,
            std::make_shared<sim::StaffRoleAccounts>(
                m_backend, [](quint16, const QString& p) { return p == sim::viewerPasswordOf(sim::SimConfig{}); }),
            std::make_shared<sim::BackoffThrottle>(), o, QString());
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
    }

    std::unique_ptr<QSslSocket> connectTls()
    {
        auto s = std::make_unique<QSslSocket>();
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
        // The spy may come after the connect call, because the handshake needs the event loop,
        // which first runs in wait().
        QSignalSpy encrypted(s.get(), &QSslSocket::encrypted);
        EXPECT_TRUE(encrypted.wait(5000));
        return s;
    }

    // One request and its whole answer, the event loop running meanwhile.
    QByteArray exchange(const QByteArray& request)
    {
        auto s = connectTls();
        s->write(request);
        QByteArray answer;
        QSignalSpy more(s.get(), &QIODevice::readyRead);
        // Reads until the blank line that ends the headers, or until nothing has come for three
        // seconds; the caller then gets whatever arrived.
        while (!answer.contains("\r\n\r\n") && more.wait(3000))
            answer += s->readAll();
        const qsizetype head = answer.indexOf("\r\n\r\n");
        // Skips the 16 characters of "Content-Length: " and cuts at the carriage return, so
        // "57\r\n..." gives 57.
        const int length =
            answer.mid(answer.indexOf("Content-Length: ") + 16, 12).split('\r').value(0).toInt();
        // The whole answer is headers, the four bytes of the blank line and the body: with head at
        // 120 and a length of 57, reading goes on up to 181 bytes.
        while (answer.size() < head + 4 + length && more.wait(3000))
            answer += s->readAll();
        return answer;
    }

    QByteArray signIn()
    {
        const QByteArray body =
            "{\"workNo\":\"1000\",\"password\":\"" + sim::viewerPasswordOf(sim::SimConfig{}).toUtf8() + "\"}";
        const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server->port());
        const QByteArray answer = exchange(
            "POST /api/signin HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://" + host +
            "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n\r\n" + body);
        // Cuts the cookie's name and value out of its header: "mvwb=abc; Path=/" gives "mvwb=abc",
        // ready to be sent back as a Cookie line. An answer without the cookie gives an empty
        // array.
        const qsizetype at = answer.indexOf("mvwb=");
        return at < 0 ? QByteArray() : answer.mid(at, answer.indexOf(';', at) - at);
    }

    void step()
    {
        // The clock moves first, so that the backend's step sees the new second.
        m_clock->advance(1000);
        m_backend->advance();
    }

    // Members are destroyed in reverse order: the server goes before the backend it uses, and the
    // folder goes last, after the backend whose database lies in it.
    QTemporaryDir m_dir;
    std::shared_ptr<sim::ManualClock> m_clock = std::make_shared<sim::ManualClock>(1'800'000'000'000);
    std::shared_ptr<sim::SimOrvBackend> m_backend;
    std::unique_ptr<sim::WallboardServer> m_server;
};

TEST_F(WallboardServerTest, AClientThatNeverFinishesItsRequestIsCut)
{
    auto s = connectTls();
    // The last header has no line end and no blank line follows, so the request stays incomplete.
    // The idle limit is 300 ms and the wait below is ten times that.
    s->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    QSignalSpy gone(s.get(), &QAbstractSocket::disconnected);
    ASSERT_TRUE(gone.wait(3000));
    EXPECT_EQ(s->readAll(), QByteArray()) << "nothing was answered";
}

TEST_F(WallboardServerTest, ConnectionsBeyondTheCapAreRefused)
{
    std::vector<std::unique_ptr<QSslSocket>> held;
    held.reserve(4);
    for (int i = 0; i < 4; ++i)
        held.push_back(connectTls());
    EXPECT_EQ(m_server->connectionCount(), 4);
    auto extra = std::make_unique<QSslSocket>();
    extra->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The spy is in place before the connect, so that an early refusal is not missed.
    QSignalSpy gone(extra.get(), &QAbstractSocket::disconnected);
    extra->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
    ASSERT_TRUE(gone.wait(3000));
    held.clear();
    // This signal cannot come while extra lives. The wait serves to run the event loop for 200 ms,
    // in which the server notices that the held sockets have closed.
    QSignalSpy settle(extra.get(), &QObject::destroyed);
    settle.wait(200);
    EXPECT_EQ(m_server->connectionCount(), 0);
    EXPECT_TRUE(exchange("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200")) << "room again";
}

TEST_F(WallboardServerTest, APageThatStopsReadingIsClosedAndTheOthersGoOn)
{
    const QByteArray cookie = signIn();
    ASSERT_FALSE(cookie.isEmpty());
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server->port());
    const QByteArray upgrade =
        "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://" + host + "\r\nCookie: " + cookie +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    auto reader = connectTls();
    reader->write(upgrade);
    // The slow page does its handshake on a thread of its own, then that thread reads no more.
    std::promise<void> release;
    std::promise<bool> opened;
    std::thread slow([&] {
        // A small receive window from before the connection, so the kernel holds little of it.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_server->port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        QSslSocket s;
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Qt's own buffer is capped as well, since by default it grows without limit.
        s.setReadBufferSize(4096);
        ok = ok && s.setSocketDescriptor(fd);
        s.startClientEncryption();
        // Blocking waits work here because the server runs on the main thread, which keeps
        // processing events below.
        ok = ok && s.waitForEncrypted(5000) && s.write(upgrade) > 0 && s.waitForBytesWritten(5000);
        // Set on failure too, or the main thread would poll for ever.
        opened.set_value(ok);
        release.get_future().wait();
    });
    // Runs on each way out, a failed ASSERT included: destroying a thread that was not joined
    // would end the process. The release comes first, since the thread waits for it with its
    // socket still open.
    auto releaseSlow = qScopeGuard([&] {
        release.set_value();
        slow.join();
    });
    std::future<bool> isOpen = opened.get_future();
    // Polled instead of waited for, because the slow page's handshake needs the server, and the
    // server needs this thread's event loop.
    while (isOpen.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10); // the server answers meanwhile
    ASSERT_TRUE(isOpen.get());
    qint64 read = 0;
    bool two = false;
    // A page count of 1 can mean that the second page has not opened yet or that it was closed.
    // The flag tells them apart: with counts 0, 1, 2, 2, 1 the loop ends at the last one. 3000
    // steps bound it if no page is ever cut.
    for (int i = 0; i < 3000 && (m_server->pageCount() == 2 || !two); ++i) {
        step();
        QCoreApplication::processEvents();
        // Emptying the reader on each pass keeps it from running into the same limit.
        read += reader->readAll().size();
        two = two || m_server->pageCount() == 2;
    }
    EXPECT_TRUE(two) << "both pages opened";
    EXPECT_EQ(m_server->pageCount(), 1);
    EXPECT_EQ(reader->state(), QAbstractSocket::ConnectedState);
    const qint64 before = read;
    QSignalSpy more(reader.get(), &QIODevice::readyRead);
    // A step may bring the reader nothing within its second, so up to three are tried.
    for (int i = 0; i < 3 && read == before; ++i) {
        step();
        more.wait(1000);
        read += reader->readAll().size();
    }
    EXPECT_GT(read, before) << "the reading page goes on getting its frames";
}

} // namespace
