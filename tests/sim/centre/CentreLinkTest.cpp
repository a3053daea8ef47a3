// The centre link as a hostile or careless desktop meets it: TLS and the certificate's pin, plain
// where TLS is expected and the other way round, connections that never sign in or fall silent,
// many connections from one address, an answer past the limit.
#include "host/centre/CentreTls.h"
#include "tests/sim/centre/RawCentreDesk.h"
#include "tests/support/CentreFixture.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

using host::centre::CentreIdentity;

class CentreLinkTest : public CentreTest
{
protected:
    int connections()
    {
        int n = 0;
        onServer([&] { n = m_service->server().connectionCount(); });
        return n;
    }
    QString fingerprint()
    {
        QString hex;
        onServer([&] { hex = m_service->certificateFingerprint(); });
        return hex;
    }
    QString centreFile(const QString& name) const { return m_dir.filePath(QStringLiteral("centre/") + name); }
    QString pinFile() const { return m_dir.filePath(QStringLiteral("desk/centre-pins.txt")); }
    bool stillServes(host::RemoteOrvBackend& desk)
    {
        std::vector<TDBCCC_AGENT_ABSTRACT> all;
        return desk.queryTotalAgentAbstract(all) && all.size() == 300 && desk.getIsSignin();
    }
    // Starts a desktop with the options given; its error (empty when it signed in).
    QString tryDesk(const host::RemoteCentreOptions& o, std::unique_ptr<host::RemoteOrvBackend>& out,
                    int timeoutMs = 3000)
    {
        out = std::make_unique<host::RemoteOrvBackend>(o);
        QString error;
        return out->start(timeoutMs, &error) ? QString() : (error.isEmpty() ? QStringLiteral("?") : error);
    }
    // The centre's reasons for dropping connections, from now on.
    QStringList& dropReasons()
    {
        onServer([this] {
            QObject::connect(&m_service->server(), &sim::CentreServer::connectionDropped,
                             &m_service->server(), [this](const QString&, const QString& reason) {
                                 std::lock_guard guard(m_reasonsLock);
                                 m_reasons << reason;
                             });
        });
        return m_reasons;
    }
    bool heardReason(const QString& part)
    {
        std::lock_guard guard(m_reasonsLock);
        return !m_reasons.filter(part).isEmpty();
    }

    std::mutex m_reasonsLock;
    QStringList m_reasons;
};

TEST_F(CentreLinkTest, TheCentreMakesItsKeyOwnerOnlyAndOffersItsCertificate)
{
    const QString hex = fingerprint();
    EXPECT_EQ(hex.size(), 64);
    QFile key(centreFile(host::centre::keyFileName()));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSslSocket socket;
    ASSERT_TRUE(connectEncrypted(socket, m_port));
    EXPECT_EQ(host::centre::fingerprint(socket.peerCertificate()), hex) << "the certificate it printed";
    EXPECT_GE(socket.sessionProtocol(), QSsl::TlsV1_2);

    stopService();
    startService(m_port);
    EXPECT_EQ(fingerprint(), hex) << "kept from one start to the next";

    stopService();
    ASSERT_TRUE(key.setPermissions(key.permissions() | QFileDevice::ReadOther));
    QString error;
    onServer([&] {
        m_service = new sim::SimCentreService(serviceOptions(0));
        EXPECT_FALSE(m_service->start()) << "a key others may read";
        error = m_service->errorText();
    });
    EXPECT_TRUE(error.contains(QStringLiteral("may be read by others"))) << error.toStdString();
}

// Each row: how a desktop trusts the centre, and what it gets.
TEST_F(CentreLinkTest, WhatADesktopTrusts)
{
    CentreIdentity other;
    QString error;
    ASSERT_TRUE(host::centre::loadOrMakeIdentity(m_dir.filePath(QStringLiteral("other")), other, &error))
        << error.toStdString();
    const QString hex = fingerprint();
    const QString empty = m_dir.filePath(QStringLiteral("empty.pem"));
    QFile(empty).open(QIODevice::WriteOnly);
    const struct
    {
        const char* name;
        std::function<void(host::RemoteCentreOptions&)> setUp;
        bool signsIn;
        QString said; // in its status line, or its error
    } cases[] = {
        {"the first connection pins the certificate", [](host::RemoteCentreOptions&) {}, true,
         QStringLiteral("pinned the centre's certificate sha256 ") + hex},
        {"the pinned certificate again", [](host::RemoteCentreOptions&) {}, true,
         QStringLiteral("certificate sha256 %1 as pinned").arg(hex)},
        {"--centre-ca with the centre's own certificate",
         [this](host::RemoteCentreOptions& o) { o.caFile = centreFile(host::centre::certificateFileName()); },
         true, QStringLiteral("verified by")},
        {"--centre-ca with another centre's certificate",
         [this](host::RemoteCentreOptions& o) {
             o.caFile = m_dir.filePath(QStringLiteral("other/") + host::centre::certificateFileName());
         },
         false, QStringLiteral("is not trusted by")},
        {"--centre-ca holding no certificate", [empty](host::RemoteCentreOptions& o) { o.caFile = empty; },
         false, QStringLiteral("holds no certificate")},
        {"a pin of another certificate for this centre",
         [this, &other](host::RemoteCentreOptions& o) {
             o.pinFile = m_dir.filePath(QStringLiteral("other-pins.txt"));
             QString ignored;
             host::centre::PinStore(o.pinFile).pin(QStringLiteral("127.0.0.1:%1").arg(m_port),
                                                   host::centre::fingerprint(other.certificate), &ignored);
         },
         false, QStringLiteral("the centre's certificate has changed")},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::RemoteCentreOptions o = deskOptions(supervisor(k++ % 2), password());
        c.setUp(o);
        std::unique_ptr<host::RemoteOrvBackend> desk;
        const QString failure = tryDesk(o, desk);
        EXPECT_EQ(failure.isEmpty(), c.signsIn) << failure.toStdString();
        const QString said = c.signsIn ? desk->statusText() : failure;
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        if (c.signsIn)
            EXPECT_TRUE(stillServes(*desk));
        else
            EXPECT_FALSE(desk->isUp());
    }
    QFile pins(pinFile());
    ASSERT_TRUE(pins.open(QIODevice::ReadOnly));
    EXPECT_EQ(pins.readAll(), QStringLiteral("127.0.0.1:%1 %2\n").arg(m_port).arg(hex).toUtf8());
    EXPECT_EQ(pins.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// A centre that comes back with another certificate (another machine on its address) is refused by
// the desktop that pinned the first, running or starting, with a message that says so.
TEST_F(CentreLinkTest, AChangedCertificateIsRefused)
{
    Heard& heard = this->heard();
    auto& running = desk(1000, &heard);
    ASSERT_TRUE(stillServes(running));
    const QString before = fingerprint();
    stopService();
    ASSERT_TRUE(QFile::remove(centreFile(host::centre::keyFileName())));
    ASSERT_TRUE(QFile::remove(centreFile(host::centre::certificateFileName())));
    startService(m_port);
    ASSERT_NE(fingerprint(), before);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(heard.lock);
        return !heard.status.filter(QStringLiteral("the centre's certificate has changed")).isEmpty();
    })) << heard.status.join('\n').toStdString();
    EXPECT_FALSE(running.isUp());
    EXPECT_EQ(signedInCount(), 0);

    std::unique_ptr<host::RemoteOrvBackend> starting;
    const QString failure = tryDesk(deskOptions(supervisor(1), password()), starting);
    EXPECT_TRUE(failure.contains(QStringLiteral("pinned sha256 ") + before)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("offered sha256 ") + fingerprint())) << failure.toStdString();
}

// Plain TCP on one side only gets nowhere, and nothing is said in the clear.
TEST_F(CentreLinkTest, PlainAndTlsDoNotMix)
{
    host::RemoteCentreOptions plain = deskOptions(1000, password());
    plain.plain = true;
    std::unique_ptr<host::RemoteOrvBackend> desk;
    const QString plainFailure = tryDesk(plain, desk, 1000);
    EXPECT_FALSE(plainFailure.isEmpty()) << "a plain desktop at a TLS centre";
    desk.reset();
    EXPECT_TRUE(eventually([&] { return connections() == 0; }));
    EXPECT_EQ(signedInCount(), 0);

    stopService();
    m_plain = true;
    startService(0);
    host::RemoteCentreOptions tls = deskOptions(1000, password());
    tls.plain = false;
    const QString failure = tryDesk(tls, desk, 1000);
    EXPECT_FALSE(failure.isEmpty()) << "a TLS desktop at a plain centre";
    EXPECT_TRUE(failure.contains(QStringLiteral("TLS handshake"))) << failure.toStdString();
    desk.reset();
    plain.port = m_port;
    ASSERT_TRUE(tryDesk(plain, desk).isEmpty()) << "plain on both sides";
    EXPECT_TRUE(desk->statusText().contains(QStringLiteral("plain TCP, not encrypted")))
        << desk->statusText().toStdString();
}

// Each row a connection that never signs in: closed when its time to sign in is up.
TEST_F(CentreLinkTest, ConnectionsThatNeverSignInAreClosed)
{
    stopService();
    m_signInTimeoutMs = 300;
    startService(0);
    auto& desk = this->desk(1000);
    dropReasons();
    {
        QTcpSocket silent; // not even a TLS hello
        silent.connectToHost(QHostAddress::LocalHost, m_port);
        ASSERT_TRUE(silent.waitForConnected(3000));
        QSslSocket helloOnly; // a handshake, then nothing
        ASSERT_TRUE(connectEncrypted(helloOnly, m_port));
        EXPECT_TRUE(eventually([&] { return connections() == 3; }));
        EXPECT_TRUE(eventually([&] { return connections() == 1; }, 3000)) << "both are gone";
        EXPECT_TRUE(silent.state() == QAbstractSocket::UnconnectedState || silent.waitForDisconnected(1000));
    }
    EXPECT_TRUE(heardReason(QStringLiteral("no sign-in in time")));
    EXPECT_TRUE(stillServes(desk));
}

// A signed-in desktop that stops answering is dropped and its supervisor signed out; desktops that
// beat stay.
TEST_F(CentreLinkTest, ASilentSignedInDesktopIsDroppedAndItsSessionFreed)
{
    stopService();
    m_idleTimeoutMs = 800;
    m_heartbeatMs = 200;
    startService(0);
    auto& beating = desk(1000);
    dropReasons();
    const QString other = QString::number(supervisor(1));
    RawDesk silent(m_port);
    ASSERT_TRUE(silent
                    .answer<QVariantMap>([this, other](CentreSessionReplica& r) {
                        return r.signIn(other, password());
                    })
                    .toMap()
                    .value(QStringLiteral("ok"))
                    .toBool());
    EXPECT_EQ(signedInCount(), 2);
    EXPECT_TRUE(eventually([&] { return signedInCount() == 1; }, 3000)) << "the silent one is signed out";
    EXPECT_TRUE(heardReason(QStringLiteral("silent past the idle time")));
    QThread::msleep(1000); // past the idle time again: the beating one stays
    EXPECT_TRUE(beating.isUp());
    EXPECT_TRUE(stillServes(beating));
    RawDesk again(m_port);
    EXPECT_TRUE(again
                    .answer<QVariantMap>([this, other](CentreSessionReplica& r) {
                        return r.signIn(other, password());
                    })
                    .toMap()
                    .value(QStringLiteral("ok"))
                    .toBool())
        << "its worker number is free again";
}

// Idle connections from one address fill only that address's places; another address still signs in.
TEST_F(CentreLinkTest, ManyConnectionsFromOneAddressLeaveRoomForTheOthers)
{
    stopService();
    m_maxPerAddress = 4;
    startService(0);
    dropReasons();
    std::vector<std::unique_ptr<RawDesk>> crowd;
    int taken = 0;
    for (int k = 0; k < 8; ++k) {
        crowd.push_back(std::make_unique<RawDesk>(m_port, QHostAddress(QStringLiteral("127.0.0.1"))));
        taken += crowd.back()->encrypted() ? 1 : 0;
    }
    EXPECT_EQ(taken, 4);
    EXPECT_TRUE(eventually([&] { return connections() == 4; }));
    EXPECT_TRUE(heardReason(QStringLiteral("too many connections from that address")));
    RawDesk elsewhere(m_port, QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.encrypted());
    EXPECT_TRUE(elsewhere
                    .answer<QVariantMap>([this](CentreSessionReplica& r) {
                        return r.signIn(QStringLiteral("1000"), password());
                    })
                    .toMap()
                    .value(QStringLiteral("ok"))
                    .toBool());
    EXPECT_EQ(signedInCount(), 1);
}

// An answer past the centre's limit fails as a call does; the connection and the next calls go on.
TEST_F(CentreLinkTest, AnAnswerPastTheLimitFailsAndTheLinkStays)
{
    stopService();
    m_maxAnswerBytes = 16 * 1024;
    startService(0);
    dropReasons();
    auto& desk = this->desk(1000);
    QTemporaryDir folder;
    QString error;
    EXPECT_FALSE(desk.syncFiles(folder.path(), &error)) << "a packed floor plan is larger than 16 KB";
    EXPECT_TRUE(error.contains(QStringLiteral("could not copy"))) << error.toStdString();
    EXPECT_TRUE(heardReason(QStringLiteral("over the limit")));
    EXPECT_TRUE(desk.isUp());
    EXPECT_TRUE(desk.getIsSignin());
    EXPECT_EQ(desk.getWorkerNo(), QStringLiteral("1000"));
}

} // namespace

namespace {

// A centre whose thread stops (its connections stay open, nothing answers): the desktop says so
// within its beats, fails calls at once and signs in again once the centre goes on.
TEST_F(CentreLinkTest, ADesktopNoticesAFrozenCentreAndComesBack)
{
    m_heartbeatMs = 150;
    Heard& heard = this->heard();
    auto& desk = this->desk(1000, &heard);
    ASSERT_TRUE(stillServes(desk));
    std::atomic<bool> thaw{false};
    m_context->post([&thaw] {
        while (!thaw)
            QThread::msleep(5);
    });
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(heard.lock);
        return !heard.status.filter(QStringLiteral("the centre stopped answering")).isEmpty();
    })) << heard.status.join('\n').toStdString();
    EXPECT_FALSE(desk.isUp());
    QThread::msleep(1500); // several tries against the frozen centre
    thaw = true;
    EXPECT_TRUE(eventually([&] { return desk.isUp(); })) << heard.status.join('\n').toStdString();
    EXPECT_TRUE(stillServes(desk));
}

} // namespace
