/*
 * Covers sending and receiving multicast datagrams: which addresses and ports are accepted, the
 * defaults and the environment, how messages are laid out, delivery over loopback, and the feed
 * key that tells one centre's datagrams from another's. Tests that need no delivery run anywhere;
 * the round trips share a fixture that skips them where loopback multicast does not work. There
 * the receiver has to join before anything is sent, as UDP keeps nothing for late listeners, and
 * the test has to run the event loop for OnDataArrive to fire.
 */
#include "platform/multicast/FeedKey.h"
#include "platform/multicast/MulticastSender.h"
#include "platform/multicast/NotifyObject.h"
#include "tests/platform/multicast/MulticastProbe.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(NotifyObject, RefusesWhatIsNotAMulticastGroupOrPort)
{
    // Each row has one thing wrong. 70000 must be refused, not cut to 16 bits, where it would
    // become port 4464; the last row has a good group and port but a flag of 1.
    const struct
    {
        const char* group;
        int port;
        int flags;
    } cases[] = {{"127.0.0.1", 40000, 0},      {"", 40000, 0},
                 {"not an address", 40000, 0}, {"239.255.77.12", 0, 0},
                 {"239.255.77.12", 70000, 0},  {"239.255.77.12", 40000, 1}};
    for (const auto& c : cases) {
        NotifyObject receiver;
        EXPECT_FALSE(receiver.StartReceive(QString::fromLatin1(c.group), c.port, c.flags))
            << c.group << c.port;
        EXPECT_FALSE(receiver.isReceiving());
        EXPECT_FALSE(receiver.lastError().isEmpty());
    }
}

TEST(MulticastSender, RefusesToAimAtAnythingButAGroup)
{
    MulticastSender sender;
    EXPECT_FALSE(sender.StartSend(QStringLiteral("127.0.0.1"), 40000, 0));
    EXPECT_FALSE(sender.StartSend(QStringLiteral("192.0.2.1"), 40000, 0));
    EXPECT_FALSE(sender.StartSend(multicast_test::kGroup, 0, 0));
    // A refused start leaves the sender unbound, and send then reports false.
    EXPECT_FALSE(sender.isBound());
    EXPECT_FALSE(sender.send("x"));
}

TEST(MulticastSender, DefaultsStayOnThisHost)
{
    const MulticastSender sender;
    EXPECT_EQ(sender.interfaceAddress(), QHostAddress(QHostAddress::LocalHost));
    // A time to live of 0 keeps datagrams from leaving the host, and the loop option hands them to
    // listeners on it. These values hold while the two environment variables used in the next test
    // are unset.
    EXPECT_EQ(sender.timeToLive(), 0);
    EXPECT_TRUE(sender.multicastLoop());
}

// A desktop whose centre is on the LAN names its interface in the environment; nothing is sent here.
TEST(MulticastSender, TheEnvironmentNamesAnotherInterface)
{
    // An unusable address falls back to loopback with a time to live of 0. Naming another
    // interface raises the default to 1, enough for the local network, and a valid number replaces
    // it. 300 does not fit the one-byte field, so the default for that address stays.
    const struct
    {
        const char* interfaceAddress;
        const char* ttl;
        const char* expectedAddress;
        int expectedTtl;
    } cases[] = {{"", "", "127.0.0.1", 0},
                 {"not an address", "", "127.0.0.1", 0},
                 {"192.0.2.5", "", "192.0.2.5", 1},
                 {"192.0.2.5", "4", "192.0.2.5", 4},
                 {"127.0.0.1", "300", "127.0.0.1", 0}};
    for (const auto& c : cases) {
        qputenv("MONVISTA_MULTICAST_INTERFACE", c.interfaceAddress);
        qputenv("MONVISTA_MULTICAST_TTL", c.ttl);
        const MulticastSender sender;
        const NotifyObject receiver;
        EXPECT_EQ(sender.interfaceAddress(), QHostAddress(QString::fromLatin1(c.expectedAddress)))
            << c.interfaceAddress;
        EXPECT_EQ(receiver.interfaceAddress(), sender.interfaceAddress());
        EXPECT_EQ(sender.timeToLive(), c.expectedTtl) << c.interfaceAddress << " " << c.ttl;
    }
    // The environment belongs to the process, and the later round trips count on the loopback
    // defaults.
    qunsetenv("MONVISTA_MULTICAST_INTERFACE");
    qunsetenv("MONVISTA_MULTICAST_TTL");
}

TEST(MulticastSender, PutsStayInsideTheMessage)
{
    MulticastSender sender;
    sender.NewMessage(12);
    EXPECT_TRUE(sender.PutInteger(qint16(0xABCD), 0));
    EXPECT_TRUE(sender.PutLong(-2, 2));
    EXPECT_TRUE(sender.PutByte(7, 6));
    EXPECT_TRUE(sender.PutByte(9, 11));
    // Each of these would run past the end or start before the beginning.
    EXPECT_FALSE(sender.PutLong(1, 9));
    EXPECT_FALSE(sender.PutInteger(1, 11));
    EXPECT_FALSE(sender.PutByte(1, 12));
    EXPECT_FALSE(sender.PutByte(1, -1));
    EXPECT_FALSE(sender.PutDouble(1.0, 5));
    EXPECT_FALSE(sender.PutText(QStringLiteral("abc"), 10, 3));
    EXPECT_FALSE(sender.PutText(QStringLiteral("abc"), 13));
    // Little-endian: 0xABCD becomes cd ab and -2 becomes fe ff ff ff. Bytes 7 to 10 were not
    // written and stay zero, which also shows that the refused puts left nothing half done.
    const QByteArray expected = QByteArray::fromHex("cdab"
                                                    "feffffff"
                                                    "07"
                                                    "00000000"
                                                    "09");
    EXPECT_EQ(sender.message().toHex(), expected.toHex());

    sender.NewMessage(8);
    // 1.5 is 3ff8000000000000 as an IEEE double, so in little-endian order its last two bytes are
    // f8 3f.
    EXPECT_TRUE(sender.PutDouble(1.5, 0));
    EXPECT_EQ(sender.message().toHex(), QByteArray("000000000000f83f"));
}

TEST(MulticastSender, TextFieldsAreCutByBytesWithoutSplittingACharacter)
{
    MulticastSender sender;
    sender.NewMessage(10);
    // "张三" is four bytes in code page 936; a width of 3 holds only the first character.
    EXPECT_TRUE(sender.PutText(QStringLiteral("张三"), 0, 3));
    // The third byte could hold just half of the second character, so it is filled with NUL
    // instead.
    EXPECT_EQ(sender.message().left(3).toHex(), QByteArray("d5c500"));
    // Without a width the text runs to the end of the message, and gets no NUL beyond it.
    EXPECT_TRUE(sender.PutText(QStringLiteral("ABCDEFGH"), 5));
    // Five of the ten bytes remain from offset 5, so ABCDEFGH is cut after E.
    EXPECT_EQ(sender.message().mid(5), QByteArray("ABCDE"));
    EXPECT_TRUE(sender.PutText(QStringLiteral("xy"), 5));
    // The shorter text goes over ABCDE and brings a NUL along, so a reader does not run on into
    // what is left of the old text.
    EXPECT_EQ(sender.message().mid(5, 3), QByteArray("xy\0", 3));
}

// Skipping in SetUp keeps the test body from running at all. Every test asks for its own free
// port, so that it does not share one with other traffic.
class MulticastRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString problem = multicast_test::loopbackMulticastProblem();
        if (!problem.isEmpty())
            GTEST_SKIP() << "loopback multicast unavailable: " << problem.toStdString();
        m_port = multicast_test::freeUdpPort();
    }
    quint16 m_port = 0;
};

TEST_F(MulticastRoundTrip, DeliversTheDatagramWithItsSender)
{
    // The receiver joins first: a datagram sent before that would be lost, not delivered late.
    NotifyObject receiver;
    ASSERT_TRUE(receiver.StartReceive(multicast_test::kGroup, m_port)) << receiver.lastError().toStdString();
    MulticastSender sender;
    ASSERT_TRUE(sender.StartSend(multicast_test::kGroup, m_port, 0)) << sender.lastError().toStdString();
    QSignalSpy arrived(&receiver, &NotifyObject::OnDataArrive);

    sender.NewMessage(20);
    sender.PutInteger(qint16(0xABCD), 0);
    sender.PutLong(20, 2);
    sender.PutText(QStringLiteral("工号7"), 8, 12);
    ASSERT_TRUE(sender.SendMessage()) << sender.lastError().toStdString();
    ASSERT_TRUE(arrived.wait(3000));
    ASSERT_EQ(arrived.size(), 1);
    // The signal carries the data, its size, the sender's address and the sender's port. Taking
    // the entry out empties the spy, so the burst below starts at index 0.
    const QList<QVariant> args = arrived.takeFirst();
    EXPECT_EQ(args.at(0).toByteArray(), sender.message());
    EXPECT_EQ(args.at(1).toInt(), 20);
    EXPECT_EQ(args.at(2).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(args.at(3).value<quint16>(), sender.localPort());

    // A burst arrives whole and in order.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(sender.send(QByteArray::number(i)));
    // wait returns at the next signal, not at the last, so it is repeated until 200 are in or two
    // seconds pass without one.
    while (arrived.size() < 200 && arrived.wait(2000)) {
    }
    ASSERT_EQ(arrived.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(arrived.at(i).at(0).toByteArray(), QByteArray::number(i));

    // Unicast to the port is not the group's traffic.
    QUdpSocket direct;
    // Goes straight to the port the receiver is bound to, so the socket may well get it; it is the
    // receiver that has to leave it out.
    ASSERT_EQ(direct.writeDatagram("direct", QHostAddress(QHostAddress::LocalHost), m_port), 6);
    ASSERT_TRUE(sender.send("after"));
    ASSERT_TRUE(arrived.wait(2000));
    EXPECT_EQ(arrived.last().at(0).toByteArray(), QByteArray("after"));
    // 200 from the burst plus "after". That one was sent later than the direct datagram, so its
    // arrival with this count shows the other was dropped and not just slow.
    EXPECT_EQ(arrived.size(), 201);

    receiver.StopReceive();
    arrived.clear();
    ASSERT_TRUE(sender.send("late"));
    EXPECT_FALSE(arrived.wait(300));
}

// A flood is handed on in bounded batches: what was queued meanwhile runs in between.
TEST_F(MulticastRoundTrip, AFloodLetsTheEventLoopRunBetweenBatches)
{
    NotifyObject receiver;
    ASSERT_TRUE(receiver.StartReceive(multicast_test::kGroup, m_port)) << receiver.lastError().toStdString();
    MulticastSender sender;
    ASSERT_TRUE(sender.StartSend(multicast_test::kGroup, m_port, 0)) << sender.lastError().toStdString();
    int arrived = 0;
    // Stays -1 if the queued call never runs, which the lower bound of 1 below catches.
    int arrivedWhenQueuedCallRan = -1;
    QObject::connect(&receiver, &NotifyObject::OnDataArrive, &receiver, [&](const QByteArray& data) {
        EXPECT_EQ(data, QByteArray::number(arrived));
        // The first datagram posts a call that notes how many have arrived by the time it runs. If
        // the receiver emptied its socket in one go, that would be the whole burst.
        if (arrived++ == 0)
            QMetaObject::invokeMethod(
                &receiver, [&] { arrivedWhenQueuedCallRan = arrived; }, Qt::QueuedConnection);
    });
    // Four full batches, sent before the event loop runs, so they are all waiting when the
    // receiver gets its first turn.
    constexpr int kBurst = 4 * NotifyObject::kMaxDatagramsPerTurn;
    for (int i = 0; i < kBurst; ++i)
        ASSERT_TRUE(sender.send(QByteArray::number(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived == kBurst; }, 5000)) << arrived;
    EXPECT_GE(arrivedWhenQueuedCallRan, 1);
    EXPECT_LE(arrivedWhenQueuedCallRan, NotifyObject::kMaxDatagramsPerTurn);
}

// However a flood ends, mid-batch or on a batch boundary, the receiver goes on hearing the group.
TEST_F(MulticastRoundTrip, AFloodNeverLeavesTheReceiverDeaf)
{
    NotifyObject receiver;
    ASSERT_TRUE(receiver.StartReceive(multicast_test::kGroup, m_port)) << receiver.lastError().toStdString();
    MulticastSender sender;
    ASSERT_TRUE(sender.StartSend(multicast_test::kGroup, m_port, 0)) << sender.lastError().toStdString();
    int arrived = 0;
    QObject::connect(&receiver, &NotifyObject::OnDataArrive, &receiver, [&] { ++arrived; });
    constexpr int kTurn = NotifyObject::kMaxDatagramsPerTurn;
    int expected = 0;
    // One past a batch boundary, partway into a later batch, exactly two batches, and one short of
    // a full batch.
    for (const int burst : {kTurn + 1, 3 * kTurn + 17, 2 * kTurn, kTurn - 1}) {
        // Queued whole before the receiver gets a turn, so it must split the burst.
        for (int i = 0; i < burst; ++i)
            ASSERT_TRUE(sender.send(QByteArray::number(i)));
        // arrived is not reset between bursts, so the target grows with it, by the burst and then
        // by the single datagram after it.
        expected += burst;
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived == expected; }, 5000))
            << "burst of " << burst << ": " << arrived - (expected - burst) << " arrived";
        // A receiver that stopped at its batch limit and missed its next wake-up might still have
        // delivered the burst; this extra datagram shows that it goes on reading.
        ASSERT_TRUE(sender.send("after"));
        ++expected;
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived == expected; }, 3000))
            << "deaf after a burst of " << burst;
    }
}

} // namespace

namespace {

// A datagram of this system's kind: magic, its own size at offset 2, a kind and a body.
QByteArray ownDatagram(int size, quint16 kind = 12)
{
    // size must be at least 8, as the header fields take bytes 0 to 7. Bytes 8 to 15 stay zero and
    // the letters start at 16, so a shifted or shortened body does not compare equal.
    QByteArray d(size, '\0');
    qToLittleEndian<quint16>(0xABCD, d.data());
    qToLittleEndian<qint32>(size, d.data() + 2);
    qToLittleEndian<quint16>(kind, d.data() + 6);
    for (int i = 16; i < size; ++i)
        d[i] = char('a' + i % 26);
    return d;
}

QByteArray trailer(quint64 key)
{
    // Twelve bytes: the four letters of the tag, then the key in little-endian order.
    QByteArray t("MVK1");
    char bytes[8];
    qToLittleEndian(key, bytes);
    return t + QByteArray(bytes, 8);
}

} // namespace

// What a receiver makes of whatever reaches it: only a trailer right where the length field
// says the datagram ends is a key; everything else is handed on as it came.
TEST(FeedKey, OnlyATrailerWhereTheLengthFieldEndsTheDatagramIsAKey)
{
    // All eight bytes differ, so a key read in the wrong byte order cannot match by chance.
    const quint64 key = 0x0123456789ABCDEFull;
    const QByteArray own = ownDatagram(102);
    QByteArray lying = own + trailer(key);
    // The datagram is really 102 bytes and its trailer is well formed, but the field says 90, so
    // the trailer does not sit where the datagram claims to end.
    qToLittleEndian<qint32>(90, lying.data() + 2); // the length field names another end
    QByteArray negative = ownDatagram(30) + trailer(key);
    // A negative length cannot name a real end, so even a well-formed trailer behind it counts as
    // data.
    qToLittleEndian<qint32>(-12, negative.data() + 2);
    QByteArray wrongTag = own + trailer(key);
    // Index 102 is the first byte after the datagram, the M of the tag.
    wrongTag[102] = 'X';
    // Just the first row is split. In the others the output equals the input and the key is empty,
    // not 0: bytes that might be payload are never cut off.
    const struct
    {
        const char* what;
        QByteArray in;
        QByteArray out;
        std::optional<quint64> key;
    } cases[] = {
        {"tagged", own + trailer(key), own, key},
        {"untagged", own, own, std::nullopt},
        {"empty", QByteArray(), QByteArray(), std::nullopt},
        {"shorter than a length field", QByteArray("\xCD\xAB\x01", 3), QByteArray("\xCD\xAB\x01", 3),
         std::nullopt},
        {"length field names another end", lying, lying, std::nullopt},
        {"negative length field", negative, negative, std::nullopt},
        {"another tag", wrongTag, wrongTag, std::nullopt},
        {"trailer cut short", own + trailer(key).left(11), own + trailer(key).left(11), std::nullopt},
        {"text that ends like a tag", own + QByteArray("MVK1"), own + QByteArray("MVK1"), std::nullopt},
    };
    for (const auto& c : cases) {
        const KeyedDatagram split = splitFeedKey(c.in);
        EXPECT_EQ(split.data, c.out) << c.what;
        EXPECT_EQ(split.key, c.key) << c.what;
    }
    // Tagging follows the same rule as splitting: the key must not be 0 and the length field must
    // equal the real size, or the data comes back unchanged. A tag added anywhere else could not
    // be recognised and removed again.
    EXPECT_EQ(withFeedKey(own, key), own + trailer(key));
    EXPECT_EQ(withFeedKey(own, 0), own) << "no key, no tag";
    EXPECT_EQ(withFeedKey(QByteArray("abc"), key), QByteArray("abc")) << "not one of ours";
    EXPECT_EQ(withFeedKey(lying.left(102), key), lying.left(102)) << "its length field names another end";
}

TEST(FeedKey, TheProcessDefaultReachesNewSendersAndReceiversAndKeysReadAsHex)
{
    // The default is process-wide and reaches objects built after it is set, so it goes back to 0
    // below to keep later senders untagged.
    setDefaultFeedKey(0x00ff00ff00ff00ffull);
    EXPECT_EQ(MulticastSender().feedKey(), 0x00ff00ff00ff00ffull);
    EXPECT_EQ(NotifyObject().feedKey(), 0x00ff00ff00ff00ffull);
    setDefaultFeedKey(0);
    EXPECT_EQ(NotifyObject().feedKey(), 0u);
    // Always 16 digits with the leading zeros kept.
    EXPECT_EQ(feedKeyText(0x00ff00ff00ff00ffull), "00ff00ff00ff00ff");
    EXPECT_EQ(feedKeyFromText(feedKeyText(0xfedcba9876543210ull)), 0xfedcba9876543210ull);
    // Unreadable text gives 0, the same value as no key. A sign or a 0x prefix is refused, and the
    // entry with 17 digits would not fit in 64 bits.
    for (const char* bad : {"", "xyz", "-1", "0x12", "1234567890abcdef0", "  "})
        EXPECT_EQ(feedKeyFromText(QString::fromLatin1(bad)), 0u) << bad;
    // Blanks around the digits are ignored, and fewer than 16 digits will do.
    EXPECT_EQ(feedKeyFromText(" abc "), 0xABCu);
    EXPECT_NE(newFeedKey(), newFeedKey());
}

// Two centres on one group and port: a receiver with its centre's key hears that centre only,
// without the tag; one without a key hears both.
TEST_F(MulticastRoundTrip, AReceiverWithAKeyHearsOnlyItsOwnCentre)
{
    // Both bind the same port and join the same group, so each gets its own copy of what is sent.
    NotifyObject mine, anyone;
    mine.setFeedKey(1);
    anyone.setFeedKey(0);
    ASSERT_TRUE(mine.StartReceive(multicast_test::kGroup, m_port)) << mine.lastError().toStdString();
    ASSERT_TRUE(anyone.StartReceive(multicast_test::kGroup, m_port)) << anyone.lastError().toStdString();
    MulticastSender ownCentre, otherCentre, untagged;
    ownCentre.setFeedKey(1);
    otherCentre.setFeedKey(2);
    untagged.setFeedKey(0);
    for (MulticastSender* s : {&ownCentre, &otherCentre, &untagged})
        ASSERT_TRUE(s->StartSend(multicast_test::kGroup, m_port, 0)) << s->lastError().toStdString();
    QSignalSpy heardMine(&mine, &NotifyObject::OnDataArrive);
    QSignalSpy heardAnyone(&anyone, &NotifyObject::OnDataArrive);

    ASSERT_TRUE(otherCentre.send(ownDatagram(102, 12)));
    ASSERT_TRUE(untagged.send(ownDatagram(128, 14)));
    // Sent last, so once mine has delivered it, the two datagrams before it have been dealt with
    // and the count of dropped ones is settled.
    ASSERT_TRUE(ownCentre.send(ownDatagram(28, 49)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heardAnyone.size() == 3; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heardMine.isEmpty(); }, 3000));
    // One more turn of the event loop, so a datagram passed on wrongly would show up before the
    // count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(heardMine.size(), 1);
    EXPECT_EQ(heardMine.at(0).at(0).toByteArray(), ownDatagram(28, 49)) << "handed on without the tag";
    EXPECT_EQ(heardMine.at(0).at(1).toInt(), 28);
    // The untagged datagram counts as well: with a key set, no tag is as foreign as another
    // centre's.
    EXPECT_EQ(mine.otherCentresDropped(), 2);
    QList<int> sizes;
    for (const auto& args : heardAnyone)
        sizes << args.at(1).toInt();
    // 102 and not 114: the 12-byte trailer is taken off even for a receiver without a key, so the
    // sizes are those of the original datagrams.
    EXPECT_EQ(sizes, (QList<int>{102, 128, 28}));
}
