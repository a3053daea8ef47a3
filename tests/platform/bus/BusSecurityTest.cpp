// The bus as a hostile desktop finds it: who may connect, and what a desktop's own credentials
// let it do to the centre's stream. Each row says what the client gets.
#include "BusClusterFixture.h"

#include "platform/bus/BusConnection.h"
#include "platform/bus/BusPublisher.h"
#include "platform/bus/BusSubscriber.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using bustest::BusCluster;
using platform::BusConnection;
using platform::BusCredentials;

const QString centre = QStringLiteral("guarded");

class BusSecurityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cluster = &bustest::sharedCluster();
        ASSERT_TRUE(m_cluster->isRunning()) << m_cluster->error().toStdString();
    }

    // A stream with a keyframe and two frames, and a look at it through the centre's own user.
    std::unique_ptr<platform::BusPublisher> filledStream()
    {
        platform::BusPublisher::Options options;
        options.endpoint = m_cluster->endpoint({0});
        options.credentials = m_cluster->publisher(centre);
        options.centreId = centre;
        auto publisher = std::make_unique<platform::BusPublisher>(options, nullptr);
        publisher->start();
        publisher->publishKeyframe(0, "picture");
        publisher->publishFrame(1, "one");
        publisher->publishFrame(2, "two");
        EXPECT_TRUE(publisher->waitIdle(10s));
        return publisher;
    }

    struct StreamState
    {
        quint64 messages = 0;
        quint64 lastSeq = 0;
        qint64 consumers = -1;
        bool operator==(const StreamState&) const = default;
    };
    StreamState look()
    {
        BusConnection connection(m_cluster->endpoint({1}), m_cluster->publisher(centre),
                                 QStringLiteral("look"));
        StreamState out;
        if (!connection.connect())
            return out;
        jsStreamInfo* info = nullptr;
        if (js_GetStreamInfo(&info, connection.jetStream(), "MONVISTA_guarded", nullptr, nullptr) ==
            NATS_OK) {
            out = {info->State.Msgs, info->State.LastSeq, info->State.Consumers};
            jsStreamInfo_Destroy(info);
        }
        return out;
    }

    BusCluster* m_cluster = nullptr;
};

TEST_F(BusSecurityTest, OnlyAUserTheCentreSignedAndThatHasNotExpiredGetsIn)
{
    const BusCredentials good = m_cluster->reader(centre);
    const auto otherAccount = sim::NKey::generate(sim::NKeyKind::Account);
    const auto stranger = sim::BusAccountSigner::fromText(
        otherAccount->publicKey(), sim::NKey::generate(sim::NKeyKind::Account)->seed(), nullptr);
    const auto user = sim::NKey::generate(sim::NKeyKind::User);
    const platform::BusStream stream(centre);
    const auto permissions = stream.readerPermissions(QString::fromLatin1(user->publicKey()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto signedBy = [&](const sim::BusAccountSigner& signer, const QDateTime& issued,
                        const QDateTime& expires) {
        return BusCredentials{signer.signUserJwt(user->publicKey(), "odd", permissions, {}, issued, expires),
                              user->seed()};
    };
    BusCredentials tampered = good;
    {
        // One claim changed after signing (the name), the signature left as it was.
        QList<QByteArray> parts = tampered.jwt.split('.');
        const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        QByteArray claims = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
        claims.replace("test desk", "test desL");
        parts[1] = claims.toBase64(b64);
        tampered.jwt = parts.join('.');
    }

    const struct
    {
        const char* who;
        BusCredentials credentials;
        bool admitted;
    } cases[] = {
        {"a reader the centre minted", good, true},
        {"no credentials", {}, false},
        {"expired a minute ago", signedBy(m_cluster->signer(), now.addSecs(-600), now.addSecs(-60)), false},
        {"signed by a key the bus does not trust", signedBy(*stranger, now, now.addSecs(600)), false},
        {"a claim changed after signing", tampered, false},
        {"the JWT of one user with the seed of another",
         {good.jwt, sim::NKey::generate(sim::NKeyKind::User)->seed()},
         false},
    };
    for (const auto& c : cases) {
        BusConnection connection(m_cluster->endpoint({0}), c.credentials, QStringLiteral("probe"));
        EXPECT_EQ(connection.connect(), c.admitted) << c.who << ": " << connection.lastError().toStdString();
        if (!c.admitted) {
            EXPECT_TRUE(connection.refused()) << c.who << ": " << connection.lastError().toStdString();
        }
    }

    // TLS is not optional, and the bus's own CA is the one that counts.
    natsConnection* plain = nullptr;
    EXPECT_NE(natsConnection_ConnectTo(&plain, m_cluster->nodes().at(0).url.toUtf8().constData()), NATS_OK)
        << "a plain connection";
    natsConnection_Destroy(plain);
    platform::BusEndpoint otherCa = m_cluster->endpoint({0});
    otherCa.caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    BusConnection wrongCa(otherCa, good, QStringLiteral("probe"));
    EXPECT_FALSE(wrongCa.connect()) << "a node the system's CAs would have to vouch for";
}

TEST_F(BusSecurityTest, AReaderCannotChangeTheStreamNorReadBeyondIt)
{
    auto publisher = filledStream();
    const StreamState before = look();
    ASSERT_EQ(before.messages, 3u);

    const BusCredentials reader = m_cluster->reader(centre);
    BusConnection desk(m_cluster->endpoint({2}), reader, QStringLiteral("hostile desk"));
    ASSERT_TRUE(desk.connect()) << desk.lastError().toStdString();
    const struct
    {
        const char* what;
        const char* subject;
        const char* body;
    } requests[] = {
        {"a frame of its own", "monvista.guarded.frame", "forged"},
        {"a keyframe of its own", "monvista.guarded.key", "forged"},
        {"purging the stream", "$JS.API.STREAM.PURGE.MONVISTA_guarded", "{}"},
        {"deleting the stream", "$JS.API.STREAM.DELETE.MONVISTA_guarded", ""},
        {"a durable consumer", "$JS.API.CONSUMER.DURABLE.CREATE.MONVISTA_guarded.stay",
         R"({"stream_name":"MONVISTA_guarded","config":{"durable_name":"stay","ack_policy":"none"}})"},
        {"a named consumer", "$JS.API.CONSUMER.CREATE.MONVISTA_guarded.stay.monvista.guarded.key",
         R"({"stream_name":"MONVISTA_guarded","config":{"name":"stay","ack_policy":"none"}})"},
        {"another centre's keyframe", "$JS.API.DIRECT.GET.MONVISTA_other",
         R"({"last_by_subj":"monvista.other.key"})"},
        {"the list of streams", "$JS.API.STREAM.NAMES", "{}"},
        {"a message by number, through the leader", "$JS.API.STREAM.MSG.GET.MONVISTA_guarded",
         R"({"seq":1})"},
    };
    for (const auto& r : requests) {
        natsMsg* reply = nullptr;
        const natsStatus s = natsConnection_RequestString(&reply, desk.nats(), r.subject, r.body, 300);
        EXPECT_NE(s, NATS_OK)
            << r.what << " was answered: "
            << (reply ? QByteArray(natsMsg_GetData(reply), natsMsg_GetDataLength(reply)).constData() : "");
        natsMsg_Destroy(reply);
    }
    EXPECT_EQ(look(), before) << "the stream changed";

    // Subscriptions outside its own inbox are refused: the centre's live subjects, others' inboxes.
    QList<natsSubscription*> subscriptions;
    for (const char* subject : {"monvista.guarded.>", "_INBOX_UOTHERDESK.>", ">"}) {
        natsSubscription* sub = nullptr;
        ASSERT_EQ(natsConnection_SubscribeSync(&sub, desk.nats(), subject), NATS_OK);
        subscriptions << sub;
    }
    natsConnection_FlushTimeout(desk.nats(), 1000);
    publisher->publishFrame(3, "three");
    ASSERT_TRUE(publisher->waitIdle(10s));
    for (natsSubscription* sub : subscriptions) {
        natsMsg* message = nullptr;
        EXPECT_NE(natsSubscription_NextMsg(&message, sub, 300), NATS_OK)
            << natsSubscription_GetSubject(sub) << " delivered";
        natsMsg_Destroy(message);
        natsSubscription_Destroy(sub);
    }
    EXPECT_TRUE(desk.lastError().contains("Permissions Violation")) << desk.lastError().toStdString();
}

TEST_F(BusSecurityTest, ASubscriberWithoutCredentialsOrForAnotherCentreGetsNothing)
{
    auto publisher = filledStream();
    struct Row
    {
        const char* who;
        BusCredentials credentials;
        QString centreId;
        bool refused;
    };
    const Row rows[] = {
        {"no credentials", {}, centre, true},
        {"a reader of another centre", m_cluster->reader(QStringLiteral("other")), centre, false},
    };
    for (const Row& row : rows) {
        bustest::Recorder recorder;
        platform::BusSubscriber::Options options;
        options.endpoint = m_cluster->endpoint({0, 1, 2});
        options.credentials = row.credentials;
        options.centreId = row.centreId;
        platform::BusSubscriber subscriber(options, [&](platform::BusFrameKind k, quint64 s,
                                                        const QByteArray& b) { recorder.add(k, s, b); });
        subscriber.start();
        EXPECT_FALSE(recorder.waitFor([](const auto& d) { return !d.isEmpty(); }, 1500ms)) << row.who;
        const auto status = subscriber.status();
        EXPECT_EQ(status.refused, row.refused) << row.who << ": " << status.lastError.toStdString();
        EXPECT_FALSE(status.lastError.isEmpty()) << row.who;
    }
}

} // namespace
