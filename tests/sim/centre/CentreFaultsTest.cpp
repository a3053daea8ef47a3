// A shared centre under misbehaving desktops, and desktops whose centre goes away or misbehaves.
#include "host/centre/SharedFiles.h"
#include "tests/sim/centre/RawCentreDesk.h"
#include "tests/support/CentreFixture.h"
#include "tests/support/RemoteObjectsMessage.h"

#include "rep_CentreSession_replica.h"

#include <QDataStream>
#include <QMutex>
#include <QRandomGenerator>
#include <QRemoteObjectNode>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

using namespace sim;

class CentreFaultTest : public CentreTest
{
protected:
    bool stillServes(host::RemoteOrvBackend& desk)
    {
        std::vector<TDBCCC_AGENT_ABSTRACT> all;
        return desk.queryTotalAgentAbstract(all) && all.size() == 300 && desk.getIsSignin();
    }
    int connections()
    {
        int n = 0;
        onServer([&] { n = m_service->server().connectionCount(); });
        return n;
    }
};

TEST_F(CentreFaultTest, ADesktopThatDoesNotSignInGetsNothingAndIsDropped)
{
    auto& desk = this->desk(1000);
    {
        RawDesk raw(m_port);
        EXPECT_EQ(raw.answer<QVariant>([](CentreSessionReplica& r) { return r.queryTotalAgentAbstract(); }),
                  QVariant())
            << "no data before the sign-in";
        EXPECT_EQ(
            raw.answer<bool>([](CentreSessionReplica& r) { return r.doCcsForceBusy(QStringLiteral("1001")); })
                .toBool(),
            false);
        EXPECT_EQ(raw.answer<QVariantMap>([](CentreSessionReplica& r) {
                         return r.signIn(QStringLiteral("1003"), QStringLiteral("guess"));
                     })
                      .toMap()
                      .value(QStringLiteral("ok")),
                  false);
        EXPECT_EQ(connections(), 2);
    }
    EXPECT_TRUE(eventually([&] { return connections() == 1; }));
    EXPECT_TRUE(stillServes(desk));
}

TEST_F(CentreFaultTest, UnsignedConnectionsAreClosedAfterTheSignInTime)
{
    stopService();
    m_signInTimeoutMs = 300;
    startService(0);
    auto& desk = this->desk(1000);
    RawDesk raw(m_port);
    EXPECT_TRUE(eventually([&] { return connections() == 1; }, 3000)) << "the silent one is gone";
    EXPECT_TRUE(stillServes(desk));
}

// The remote-objects layer waits for the rest of a frame it cannot read; the connection goes when
// its time to sign in runs out.
TEST_F(CentreFaultTest, GarbageOnTheWireDropsOnlyThatConnection)
{
    stopService();
    m_signInTimeoutMs = 300;
    startService(0);
    auto& desk = this->desk(1000);
    QByteArray noise(8192, '\0');
    QRandomGenerator rng(7);
    for (char& c : noise)
        c = char(rng.bounded(256));
    // A frame header that claims a huge packet, then random bytes.
    QByteArray huge;
    huge.append(QByteArray::fromHex("7fffffff00010000"));
    for (const QByteArray& bytes : {noise, QByteArray(huge + noise)}) {
        QSslSocket socket;
        ASSERT_TRUE(connectEncrypted(socket, m_port));
        socket.write(bytes);
        socket.waitForBytesWritten(3000);
        EXPECT_TRUE(stillServes(desk)) << "the others are served meanwhile";
        EXPECT_TRUE(eventually([&] { return connections() == 1; }, 3000));
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(1000));
    }
    EXPECT_TRUE(stillServes(desk));
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// After the sign-in the sign-in timer no longer helps: the watch on unread bytes must drop it.
TEST_F(CentreFaultTest, GarbageFromASignedInDesktopDropsOnlyThatDesktop)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int stallMs;
        qint64 budget;
    };
    const QByteArray hugeHeader = QByteArray::fromHex("7fffffff00010000");
    const Case cases[] = {
        {"random bytes, then silence", noise(8192, 11), 300, 8 << 20},
        {"a huge announced message, then silence", hugeHeader + noise(512, 12), 300, 8 << 20},
        {"a stream past the unread budget", hugeHeader + noise(2 << 20, 13), 60000, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_desks.clear();
        stopService();
        m_stallTimeoutMs = c.stallMs;
        m_maxUnreadBytes = c.budget;
        startService(0);
        auto& desk = this->desk(1000);
        const quint16 other = supervisor(1);
        RawDesk raw(m_port);
        ASSERT_TRUE(raw.answer<QVariantMap>([this, other](CentreSessionReplica& r) {
                           return r.signIn(QString::number(other), password());
                       })
                        .toMap()
                        .value(QStringLiteral("ok"))
                        .toBool());
        ASSERT_TRUE(eventually([&] { return signedInCount() == 2; }));
        raw.sendRaw(c.bytes);
        EXPECT_TRUE(eventually([&] { return signedInCount() == 1; }, 4000)) << "its supervisor is signed out";
        EXPECT_TRUE(eventually([&] { return connections() == 1; }));
        EXPECT_TRUE(stillServes(desk));
        EXPECT_TRUE(model([other](CallCentreModel& m) { return !m.hasSupervisor(other); }));
    }
}

// A slot (the sign-in: 0) called with arguments whose streamed form the test writes itself.
QByteArray invocation(const std::function<void(QDataStream&)>& arguments, qint32 slot = 0,
                      qint32 call = QMetaObject::InvokeMetaMethod)
{
    const QString session = QStringLiteral("CentreSession");
    const QByteArray acquire = remoteObjectsMessage(4, [&](QDataStream& out) { out << session << false; });
    return acquire + remoteObjectsMessage(6, [&](QDataStream& out) {
               out << session << call << slot;
               arguments(out);
               out << qint32(1) << qint32(-1);
           });
}

// A list that announces billions of elements in a few bytes would have the layer reserve that much
// memory before it reads on (the centre dies of it); arguments that are not the slot's would reach
// it as memory of another type, or none; bytes after a message's last field the layer would read as
// the start of another (here one whose name announces two gigabytes). The connection goes instead,
// unsigned or not.
TEST_F(CentreFaultTest, MalformedMessagesDropOnlyThatConnection)
{
    const QString session = QStringLiteral("CentreSession");
    auto& desk = this->desk(1000);
    const QVariant workNo = QStringLiteral("1001");
    const QVariant secret = password();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"an argument list of 4294967295", invocation([](QDataStream& out) { out << quint32(0xFFFFFFFF); })},
        {"a variant list inside of 4294967280", invocation([&](QDataStream& out) {
             out << quint32(2) << workNo << quint32(QMetaType::QVariantList) << qint8(0)
                 << quint32(0xFFFFFFF0);
         })},
        {"a string list inside of 2147483647", invocation([&](QDataStream& out) {
             out << quint32(2) << workNo << quint32(QMetaType::QStringList) << qint8(0)
                 << quint32(0x7FFFFFFF);
         })},
        {"one argument of two", invocation([&](QDataStream& out) { out << quint32(1) << workNo; })},
        {"three arguments of two",
         invocation([&](QDataStream& out) { out << quint32(3) << workNo << secret << secret; })},
        {"a number for a text",
         invocation([&](QDataStream& out) { out << quint32(2) << QVariant(1001) << secret; })},
        {"a slot it does not have", invocation([](QDataStream& out) { out << quint32(0); }, 4000)},
        {"a property read",
         invocation([](QDataStream& out) { out << quint32(0); }, 0, QMetaObject::ReadProperty)},
        {"an acquire with another message's start after its flag",
         remoteObjectsMessage(4,
                              [&](QDataStream& out) {
                                  out << session << false << quint32(6) << quint16(1) << quint32(0x7FFFFFFE);
                              })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSslSocket socket;
        ASSERT_TRUE(connectEncrypted(socket, m_port));
        ASSERT_TRUE(eventually([&] { return connections() == 2; }));
        ASSERT_TRUE(sayHello(socket).endsWith(" OK\n"));
        socket.write(c.bytes);
        socket.waitForBytesWritten(3000);
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000));
        EXPECT_TRUE(eventually([&] { return connections() == 1; }));
        EXPECT_EQ(signedInCount(), 1);
        EXPECT_TRUE(stillServes(desk));
    }
}

// The same framing with honest arguments is let through and answered.
TEST_F(CentreFaultTest, ARawInvocationWithinBoundsIsAnswered)
{
    QSslSocket socket;
    ASSERT_TRUE(connectEncrypted(socket, m_port));
    ASSERT_TRUE(sayHello(socket).endsWith(" OK\n"));
    const QString other = QString::number(supervisor(1));
    socket.write(invocation(
        [this, other](QDataStream& out) { out << quint32(2) << QVariant(other) << QVariant(password()); }));
    socket.waitForBytesWritten(3000);
    EXPECT_TRUE(eventually([&] { return signedInCount() == 1; })) << "the sign-in came through";
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(CentreFaultTest, ADesktopThatVanishesMidCallIsDropped)
{
    auto& desk = this->desk(1000);
    const quint16 other = supervisor(1);
    // What the centre's log is told at each change of the connections: (connected, signed in).
    QMutex lock;
    QList<QPair<int, int>> told;
    QMetaObject::Connection telling;
    onServer([&] {
        CentreServer& server = m_service->server();
        telling = QObject::connect(&server, &CentreServer::connectionsChanged, &server, [&](int n) {
            const QMutexLocker locked(&lock);
            told.append({n, server.signedInCount()});
        });
    });
    {
        RawDesk raw(m_port);
        const QVariantMap answer = raw.answer<QVariantMap>([this, other](CentreSessionReplica& r) {
                                          return r.signIn(QString::number(other), password());
                                      })
                                       .toMap();
        ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool());
        EXPECT_TRUE(eventually([&] { return signedInCount() == 2; }));
        raw.vanishMidCall();
        EXPECT_TRUE(eventually([&] { return signedInCount() == 1; })) << "its supervisor is signed out";
        EXPECT_TRUE(eventually([&] { return connections() == 1; }));
    }
    onServer([&] { QObject::disconnect(telling); });
    {
        const QMutexLocker locked(&lock);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last(), qMakePair(1, 1)) << "the log was told a vanished desktop was still signed in";
    }
    EXPECT_TRUE(stillServes(desk));
    EXPECT_TRUE(model([other](CallCentreModel& m) { return !m.hasSupervisor(other); }));
}

// Between desktops and a plain centre on a thread of its own (through TLS nobody in between can
// inject anything): passes both ways what each sends,
// until told to answer a desktop's next request with bytes of its own. That connection then hears
// nothing more from the centre; the next ones are passed through again.
class HostileRelay final
{
public:
    explicit HostileRelay(quint16 centrePort) : m_centrePort(centrePort)
    {
        m_jobs.moveToThread(&m_thread);
        m_thread.start();
        m_jobs.run([this] {
            m_server = new QTcpServer;
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
        });
    }
    ~HostileRelay()
    {
        m_jobs.run([this] {
            for (Pair& p : m_pairs) {
                delete p.desk;
                delete p.centre;
            }
            delete m_server;
        });
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    void answerNextRequestWith(const QByteArray& bytes)
    {
        m_jobs.run([this, bytes] { m_answer = bytes; });
    }

private:
    struct Pair
    {
        QTcpSocket* desk;
        QTcpSocket* centre;
        bool cut = false;
    };

    void accept()
    {
        while (QTcpSocket* desk = m_server->nextPendingConnection()) {
            desk->setParent(nullptr);
            auto* centre = new QTcpSocket;
            centre->connectToHost(QHostAddress::LocalHost, m_centrePort);
            Pair& pair = m_pairs.emplace_back(Pair{desk, centre});
            QObject::connect(desk, &QTcpSocket::readyRead, desk, [this, &pair] { fromDesk(pair); });
            // Either side gone closes the other: the centre signs the desktop's session out.
            QObject::connect(desk, &QTcpSocket::disconnected, centre, &QTcpSocket::disconnectFromHost);
            QObject::connect(centre, &QTcpSocket::disconnected, desk, &QTcpSocket::disconnectFromHost);
            QObject::connect(centre, &QTcpSocket::readyRead, centre, [&pair] {
                const QByteArray bytes = pair.centre->readAll();
                if (!pair.cut)
                    pair.desk->write(bytes);
            });
        }
    }
    void fromDesk(Pair& pair)
    {
        const QByteArray bytes = pair.desk->readAll();
        if (pair.cut)
            return;
        if (m_answer.isEmpty()) {
            pair.centre->write(bytes);
            return;
        }
        pair.cut = true;
        pair.desk->write(std::exchange(m_answer, {}));
    }

    quint16 m_centrePort;
    QThread m_thread;
    platform::JobQueue m_jobs;
    QTcpServer* m_server = nullptr; // on m_thread, as all below
    std::list<Pair> m_pairs;
    QByteArray m_answer;
    std::atomic<quint16> m_port{0};
};

// The session's events as the centre numbers them.
constexpr qint32 kReceiveMessage = 0;
constexpr qint32 kReleaseSuccess = 1;

QByteArray fromCentre(quint16 kind, const std::function<void(QDataStream&)>& content)
{
    return remoteObjectsMessage(kind, [&](QDataStream& out) {
        out << QStringLiteral("CentreSession");
        content(out);
    });
}

// An event of the session with the arguments and property number given.
QByteArray event(qint32 index, const QVariantList& arguments, qint32 property = -1)
{
    return fromCentre(6, [&](QDataStream& out) {
        out << qint32(QMetaObject::InvokeMetaMethod) << index << quint32(arguments.size());
        for (const QVariant& a : arguments)
            out << a;
        out << qint32(-1) << property;
    });
}

// A centre that answers with what the remote-objects layer would trust (reserve four billion
// elements, hand an event memory of another type) or more than the budget: the desktop drops
// the connection, the waiting call fails, the status says why and the next connection serves.
TEST_F(CentreFaultTest, ADesktopSurvivesMalformedMessagesFromItsCentre)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray hugeAnswer = fromCentre(7, [](QDataStream& out) {
        out << qint32(1) << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xFFFFFFFF);
    });
    const Case cases[] = {
        {"an answer of a list of 4294967295", hugeAnswer},
        {"an event with a text and a number for a number and bytes",
         event(kReceiveMessage, {QStringLiteral("1001"), 1001})},
        {"an event without its arguments", event(kReceiveMessage, {})},
        {"an event carrying a property's value", event(kReleaseSuccess, {}, 0)},
        {"a message past the budget", QByteArray::fromHex("ffffff7f0700") + noise(4096, 21)},
    };
    stopService();
    m_plain = true;
    startService(0);
    HostileRelay relay(m_port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_desks.clear();
        Heard& heard = this->heard();
        const quint16 centrePort = std::exchange(m_port, relay.port());
        auto& desk = this->desk(1000, &heard);
        m_port = centrePort;
        ASSERT_TRUE(stillServes(desk));
        relay.answerNextRequestWith(c.bytes);
        bool enabled = false; // a call that goes to the centre (the picture is the mirror's)
        EXPECT_FALSE(desk.queryComponentEnable(QStringLiteral("actPhoneMonitor"), enabled));
        EXPECT_TRUE(eventually([&] {
            std::lock_guard guard(heard.lock);
            return !heard.status.filter(QStringLiteral("the centre sent a malformed message")).isEmpty();
        })) << "it says why";
        EXPECT_TRUE(eventually([&] { return desk.isUp(); })) << "signed in again";
        EXPECT_TRUE(stillServes(desk));
    }
}

TEST_F(CentreFaultTest, DesktopsWaitForAVanishedCentreAndCarryOnWhenItReturns)
{
    Heard& heard = this->heard();
    const quint16 worker = supervisor(1);
    auto& desk = this->desk(worker, &heard);
    ASSERT_TRUE(stillServes(desk));
    const quint16 port = m_port;
    stopService();
    EXPECT_TRUE(eventually([&] { return !desk.isUp(); }));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(desk.getIsSignin());
    std::vector<TAgentStatusRec> recs;
    EXPECT_TRUE(desk.queryAgentStatusEx2({1001}, recs)) << "a pass reads the last picture";
    EXPECT_EQ(recs.size(), 1u);
    EXPECT_LT(timer.elapsed(), 1000) << "calls fail, or answer from the picture, at once while the centre is away";
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(heard.lock);
        return heard.status.filter(QStringLiteral("retrying in")).size() >= 2;
    })) << "it keeps trying";

    startService(port);
    EXPECT_TRUE(eventually([&] { return desk.isUp(); }, 5000)) << "signed in again";
    EXPECT_TRUE(stillServes(desk));
    std::lock_guard guard(heard.lock);
    EXPECT_TRUE(heard.status.last().contains(QStringLiteral("signed in as %1").arg(worker)))
        << heard.status.join('\n').toStdString();
}

} // namespace

namespace {

// A desktop asking for files as it likes gets only the packed bytes of listed files, a chunk at a
// time, and only once signed in; nothing it names reaches the centre's file system.
TEST_F(CentreFaultTest, FetchFileHandsOutOnlyListedPackedBytes)
{
    const QString picture = QStringLiteral("Image/AgentStatus1.bmp");
    QFile file(m_dir.filePath(QStringLiteral("centre/") + picture));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray packed = host::wire::packFile(file.readAll());
    RawDesk raw(m_port);
    auto fetch = [&raw](const QString& path, qlonglong offset) {
        return raw.answer<QByteArray>([&](CentreSessionReplica& r) { return r.fetchFile(path, offset); })
            .toByteArray();
    };
    EXPECT_TRUE(fetch(picture, 0).isEmpty()) << "nothing before the sign-in";
    EXPECT_TRUE(
        raw.answer<QVariantList>([](CentreSessionReplica& r) { return r.sharedFiles(); }).toList().isEmpty());
    ASSERT_TRUE(raw.answer<QVariantMap>([this](CentreSessionReplica& r) {
                       return r.signIn(QStringLiteral("1000"), password());
                   })
                    .toMap()
                    .value(QStringLiteral("ok"))
                    .toBool());
    EXPECT_EQ(fetch(picture, 0), packed);
    EXPECT_EQ(fetch(picture, 10), packed.mid(10));
    struct Case
    {
        const char* name;
        QString path;
        qlonglong offset;
    };
    const Case cases[] = {
        {"a negative offset", picture, -1},
        {"the end of the file", picture, packed.size()},
        {"far past the end", picture, qlonglong(1) << 40},
        {"the centre's database", QStringLiteral("monvista-sim.db"), 0},
        {"a step up", QStringLiteral("Image/../monvista-sim.db"), 0},
        {"an absolute path", m_dir.filePath(QStringLiteral("centre/") + picture), 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(fetch(c.path, c.offset).isEmpty()) << c.name;
}

} // namespace
