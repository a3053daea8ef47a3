/*
 * Builds agent notifications byte by byte, hands them to cMonitorClass and checks the events
 * raised, the log lines and the counts of dropped datagrams and senders. Most tests call
 * handleDatagram directly; the last two send over loopback multicast and are skipped where that
 * does not work. Callbacks for boxes and host messages are set before InitMultiCastAgent, because
 * a failed start is reported during that call. EventLog turns each event into one line of text, so
 * the expected outcomes can be written as strings.
 */
#include "monvista_cti/multicast/cMonitorClass.h"

#include "monvista_cti/texts/ResourceTexts.h"
#include "platform/multicast/MulticastSender.h"
#include "tests/platform/multicast/MulticastProbe.h"
#include "tests/support/DatagramBuilder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace {

using support::Datagram;
// The builder has its own copy of the magic number. If the two ever differed, each good datagram
// would be dropped as foreign, so the build stops here instead.
static_assert(Datagram::kMagic == MonitorDatagram::kMagic);

// A complete notification of 102 bytes: report number at 16, agent at 18, extension at 38, ANI at
// 70 and DNIS at 86. The DNIS field of 16 bytes ends exactly at the last byte, so a text that
// fills it has no terminator behind it.
Datagram kind12()
{
    return Datagram(12, 102)
        .put16(16, 5)
        .text(18, QStringLiteral("1001"))
        .text(38, QStringLiteral("8001"))
        .text(70, QStringLiteral("13800000000"))
        .text(86, QStringLiteral("95588"));
}

// The 36 characters of the GUID run from 102 to the end at 138. The 0xFFFF at 16 is read as a
// signed 16-bit number and appears as -1 in the event, while the channel at 18 takes four bytes.
Datagram kind14()
{
    return Datagram(14, 138)
        .put16(16, 0xFFFF)
        .put32(18, 7)
        .text(22, QStringLiteral("1002"))
        .text(38, QStringLiteral("8002"))
        .text(54, QStringLiteral("02188888888"))
        .text(86, QStringLiteral("95566"))
        .text(102, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
}

// The shortest kind: ten bytes of agent id at 16, directly followed by the status at 26. The
// number comes last here, so this kind has to arrive whole.
Datagram kind49()
{
    return Datagram(49, 28).text(16, QStringLiteral("1003")).put16(26, 0xFFFF);
}

// Every event the monitor raises, as one line each, in order.
class EventLog : public QObject
{
public:
    // The connections use this object as their context, so they end when the log is destroyed. The
    // slots run directly within the monitor's call, which keeps the lines in the order of the
    // events.
    explicit EventLog(cMonitorClass& monitor)
    {
        connect(&monitor, &cMonitorClass::AgentStatusTimeout, this,
                [this](const QString& agent, qint32 status) {
                    lines << QStringLiteral("Timeout|%1|%2").arg(agent).arg(status);
                });
        connect(&monitor, &cMonitorClass::ChangeAgentID, this,
                [this](const QString& agent, const QString& ext, const QString& ani, const QString& dnis,
                       qint16 report) {
                    // Empty fields keep their separators, so a missing text stays visible: a
                    // notification with nothing but its report number 5 reads Change|||||5.
                    lines << QStringList{QStringLiteral("Change"), agent, ext, ani, dnis,
                                         QString::number(report)}
                                 .join(u'|');
                });
        connect(&monitor, &cMonitorClass::RecordAgentID, this,
                [this](const QString& agent, const QString& flag, const QString& channel, const QString& dn,
                       const QString& ani, const QString& dnis, const QString& guid) {
                    lines << QStringList{QStringLiteral("Record"), agent, flag, channel, dn, ani, dnis, guid}
                                 .join(u'|');
                });
    }
    QStringList lines;
};

// The monitor takes ownership of its log service, so the test cannot read this object later. It
// writes into strings the test owns instead, and these must outlive the monitor.
class RecordingLog final : public LogService
{
public:
    explicit RecordingLog(QStringList& lines, QString& opened) : m_lines(lines), m_opened(opened) {}
    void OpenLog(const QString& name) override { m_opened = name; }
    void WriteLine(const QString& text) override { m_lines << text; }
    void WriteMessage(const QString& text, int) override { m_lines << text; }

private:
    QStringList& m_lines;
    QString& m_opened;
};

struct DecodeCase
{
    const char* name;
    QByteArray datagram;
    QString expected; // the one event raised, or empty for none
};

// The table sets the border between dropping and partial reading. A kind needs all its numbers: 18
// bytes for kind 12, 22 for kind 14, 28 for kind 49. One byte less and the datagram is dropped;
// beyond that, each text is read up to its field width or the end of the data.
std::vector<DecodeCase> decodeCases()
{
    const QString guid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The cut cases follow from the offsets. Kind 12 cut at 20 keeps bytes 18 and 19 of the agent,
    // hence 10; cut at 88 it keeps two bytes of the DNIS, hence 95. Kind 14 cut at 110 keeps eight
    // characters of the GUID. A cut at 73 keeps the first two-byte character at 70 and half of the
    // second.
    return {
        {"kind12", kind12().bytes(), QStringLiteral("Change|1001|8001|13800000000|95588|5")},
        {"kind12 agent of 12 bytes reads 10", kind12().text(18, QStringLiteral("ABCDEFGHIJKL")).bytes(),
         QStringLiteral("Change|ABCDEFGHIJ|8001|13800000000|95588|5")},
        {"kind12 extension of 20 bytes reads 16",
         kind12().text(38, QStringLiteral("EXT4567890123456789X")).bytes(),
         QStringLiteral("Change|1001|EXT4567890123456|13800000000|95588|5")},
        {"kind12 DNIS without NUL taken whole", kind12().text(86, QStringLiteral("1234567890123456")).bytes(),
         QStringLiteral("Change|1001|8001|13800000000|1234567890123456|5")},
        {"kind12 code page 936 text", kind12().field(70, 16, QStringLiteral("张三")).bytes(),
         QStringLiteral("Change|1001|8001|张三|95588|5")},
        {"kind14", kind14().bytes(), QStringLiteral("Record|1002|-1|7|8002|02188888888|95566|") + guid},
        {"kind49 status FF FF", kind49().bytes(), QStringLiteral("Timeout|1003|-1")},
        {"kind49 agent of 10 bytes without NUL", kind49().text(16, QStringLiteral("0123456789")).bytes(),
         QStringLiteral("Timeout|0123456789|-1")},
        // Wrong magic in both byte orders, unknown kinds.
        {"magic AB CD", Datagram(12, 102, 0xCDAB).bytes(), {}},
        {"magic 0", Datagram(49, 28, 0).bytes(), {}},
        {"kind 13", Datagram(13, 102).bytes(), {}},
        {"kind 0", Datagram(0, 16).bytes(), {}},
        // Too short for the header or for a kind's numbers: dropped.
        {"empty", QByteArray(), {}},
        {"one byte", QByteArray("\xCD", 1), {}},
        {"magic only", QByteArray("\xCD\xAB", 2), {}},
        {"kind cut in half", kind12().cut(7).bytes(), {}},
        {"header only, kind12", kind12().cut(16).bytes(), {}},
        {"kind12 report cut", kind12().cut(17).bytes(), {}},
        {"kind14 channel cut", kind14().cut(21).bytes(), {}},
        {"kind49 status cut", kind49().cut(27).bytes(), {}},
        {"kind49 agent only", kind49().cut(20).bytes(), {}},
        // Long enough for the numbers: the text fields are read as far as the datagram goes.
        {"kind12 numbers only", kind12().cut(18).bytes(), QStringLiteral("Change|||||5")},
        {"kind12 cut in the agent", kind12().cut(20).bytes(), QStringLiteral("Change|10||||5")},
        {"kind12 cut in the DNIS", kind12().cut(88).bytes(),
         QStringLiteral("Change|1001|8001|13800000000|95|5")},
        {"kind12 DNIS without NUL at the very end",
         kind12().text(86, QStringLiteral("1234567890123456")).cut(102).bytes(),
         QStringLiteral("Change|1001|8001|13800000000|1234567890123456|5")},
        {"kind14 numbers only", kind14().cut(22).bytes(), QStringLiteral("Record||-1|7||||")},
        {"kind14 cut in the GUID", kind14().cut(110).bytes(),
         QStringLiteral("Record|1002|-1|7|8002|02188888888|95566|6F9619FF")},
        // The half character left at the cut reads as U+FFFD, as every undecodable byte does.
        {"kind12 cut inside a double-byte character",
         kind12().field(70, 16, QStringLiteral("张三")).cut(73).bytes(),
         QStringLiteral("Change|1001|8001|张\uFFFD||5")},
    };
}

class Decoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(Decoding, RaisesTheEventOrNothingAndNeverReadsPastTheEnd)
{
    const DecodeCase& c = GetParam();
    // An exact-size heap copy: a read one byte past the end is caught by the address sanitizer
    // (a QByteArray always has a NUL beyond its size that would hide it).
    const qsizetype size = c.datagram.size();
    // At least one byte is allocated, so the empty datagram also has a valid pointer to pass on.
    // The length given to the monitor is still 0.
    const auto exact = std::make_unique<char[]>(size_t(qMax<qsizetype>(size, 1)));
    std::memcpy(exact.get(), c.datagram.constData(), size_t(size));

    // A new monitor for each case, so the drop counter starts at zero and can be compared with an
    // exact number.
    cMonitorClass monitor;
    EventLog events(monitor);
    monitor.handleDatagram(QByteArrayView(exact.get(), size), QStringLiteral("127.0.0.1"));
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(events.lines.isEmpty()) << events.lines.join(u'\n').toStdString();
        // Each rejected datagram is counted once, whatever the reason: wrong magic, unknown kind
        // or too few bytes.
        EXPECT_EQ(monitor.droppedDatagramCount(), 1);
    } else {
        EXPECT_EQ(events.lines, QStringList{c.expected});
        EXPECT_EQ(monitor.droppedDatagramCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, Decoding, ::testing::ValuesIn(decodeCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are replaced: "kind12 report cut" becomes
                             // kind12_report_cut. Two cases must not end up with the same name
                             // after this. The cast to uchar is needed because std::isalnum is
                             // undefined for negative values.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(uchar(ch)) ? ch : '_';
                             return name;
                         });

// SetLog is a switch that turns logging on with one call and off with the next. Events are raised
// either way, which is why the event count goes on rising while the line count stands still.
TEST(cMonitorClassLog, WritesOneLineBeforeEachEventOnlyWhileSwitchedOn)
{
    QStringList lines;
    QString opened;
    cMonitorClass monitor(std::make_unique<RecordingLog>(lines, opened));
    EXPECT_EQ(opened, QStringLiteral("CTILOG"));
    EventLog events(monitor);
    QStringList linesAtEvent;
    // Copies the log as it stands at the moment of the event. That is the way to see the order of
    // the two, since both are finished when handleDatagram returns.
    QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &monitor, [&] { linesAtEvent = lines; });
    const QString source = QStringLiteral("127.0.0.1");

    monitor.handleDatagram(kind12().bytes(), source);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(events.lines.size(), 1);

    monitor.SetLog();
    EXPECT_EQ(monitor.logSwitch(), 1);
    monitor.handleDatagram(kind12().bytes(), source);
    monitor.handleDatagram(kind14().bytes(), source);
    monitor.handleDatagram(kind49().bytes(), source);
    // Month, day and hour may have one digit, while minutes and seconds have two, so a morning
    // time reads 9:05:02.
    const QString stamp = QStringLiteral(R"(^\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2})");
    const QStringList tails = {
        QStringLiteral("-Staff---DN8001  AgentID:1001 ANI:13800000000  DNIS:95588   ReportID:5"),
        QStringLiteral(
            "-Reocrd---AgentID:1002 ChannelID:7  Exte:8002   ReportID:-1 ANI:02188888888 DNIS:95566 "
            "RecordGUID:6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        QStringLiteral("-TimeOut---AgentID:1003"),
    };
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The fixed part is escaped, and the pattern is anchored at both ends, so the line must
        // match letter for letter, including the runs of blanks, with nothing before or after it.
        EXPECT_TRUE(QRegularExpression(stamp + QRegularExpression::escape(tails[i]) + u'$')
                        .match(lines[i])
                        .hasMatch())
            << lines[i].toStdString();
    }
    // ChangeAgentID was raised twice: once with logging off and an empty log, and once with its
    // own line already written. The later kinds do not raise this signal, so the copy stays at one
    // line.
    EXPECT_EQ(linesAtEvent.size(), 1) << "the line is written before the event";
    // One event from before the switch and three after it.
    EXPECT_EQ(events.lines.size(), 4);

    monitor.SetLog();
    EXPECT_EQ(monitor.logSwitch(), 0);
    monitor.handleDatagram(kind49().bytes(), source);
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(events.lines.size(), 5);
}

// Without a list the sender is not looked at. Once a list is set, a sender text that is no
// address, or is empty, is treated like a stranger: dropped and counted.
TEST(cMonitorClassSenders, AnAllowListDropsAndCountsOtherSenders)
{
    cMonitorClass monitor;
    QStringList told;
    monitor.setHostMessage([&](const QString& text, int) { told << text; });
    EventLog events(monitor);
    monitor.handleDatagram(kind49().bytes(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(events.lines.size(), 1) << "no list: every sender is heard";

    monitor.setAllowedSenders(
        {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("10.0.0.9"))});
    monitor.handleDatagram(kind49().bytes(), QStringLiteral("10.1.2.3"));
    monitor.handleDatagram(kind49().bytes(), QStringLiteral("not an address"));
    monitor.handleDatagram(kind49().bytes(), QString());
    EXPECT_EQ(events.lines.size(), 1);
    EXPECT_EQ(monitor.droppedSenderCount(), 3);
    monitor.handleDatagram(kind49().bytes(), QStringLiteral("10.0.0.9"));
    // The IPv6-mapped form of the first listed address has to match the plain IPv4 entry, as a
    // socket may report senders that way.
    monitor.handleDatagram(kind49().bytes(), QStringLiteral("::ffff:127.0.0.2"));
    EXPECT_EQ(events.lines.size(), 3);
    EXPECT_EQ(monitor.droppedSenderCount(), 3);
    // Three datagrams were dropped, but the host hears about the first one alone. The others show
    // up in the counter, so a busy stranger cannot fill the host's log.
    EXPECT_EQ(told,
              QStringList{"[Monvista]-[MultiCast]:datagrams from 10.1.2.3 ignored: not an allowed sender; "
                          "further ones are only counted"});
}

// Two different bad starts: no group at all, and a valid IPv4 address that is not a multicast one.
// Each shows text 102 once and sends one message with the reason to the host.
TEST(cMonitorClassInit, AFailedStartShowsText102AndStaysIdle)
{
    cMonitorClass monitor;
    QList<int> shown;
    QStringList told;
    monitor.setMessageBox([&](int id) { shown << id; });
    monitor.setHostMessage([&](const QString& text, int style) {
        EXPECT_EQ(style, 0);
        told << text;
    });
    monitor.InitMultiCastAgent(QString(), 0);
    monitor.InitMultiCastAgent(QStringLiteral("127.0.0.1"), 40000);
    EXPECT_EQ(shown, (QList<int>{102, 102}));
    EXPECT_FALSE(monitor.receiver().isReceiving());
    // The host's log learns what was wrong with the address.
    EXPECT_EQ(told, (QStringList{"[Monvista]-[InitMultiCast]::0 not an IPv4 multicast group: ",
                                 "[Monvista]-[InitMultiCast]:127.0.0.1:40000 not an IPv4 multicast group: "
                                 "127.0.0.1"}));
}

// Without a callback the box still goes through the replaceable layer, in the interface language.
TEST(cMonitorClassInit, WithoutACallbackText102IsShownThroughTheMessageBoxLayer)
{
    const std::pair<Module1::UiLanguage, const char*> cases[] = {
        {Module1::UiLanguage::Chinese, "监控初始化失败"},
        {Module1::UiLanguage::English, "Monitor initial error"},
    };
    for (const auto& [language, text] : cases) {
        // The language is set before the failing start, because the text is looked up when the box
        // is shown. The recorder is made anew for each language, so front() is the box of this
        // round.
        Module1::setUiLanguage(language);
        support::MessageBoxRecorder boxes;
        cMonitorClass monitor;
        monitor.InitMultiCastAgent(QString(), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << text;
        EXPECT_EQ(boxes.boxes().front().text, QString::fromUtf8(text));
        EXPECT_EQ(boxes.boxes().front().title, QString());
        EXPECT_EQ(boxes.boxes().front().icon, platform::MsgIcon::Information);
    }
    // The language is a process-wide setting. Taking the choice back keeps later tests from
    // running in the last language of the table.
    Module1::setUiLanguage(std::nullopt);
}

TEST(cMonitorClassMulticast, NotificationsArriveOverLoopbackMulticast)
{
    const QString problem = multicast_test::loopbackMulticastProblem();
    if (!problem.isEmpty())
        GTEST_SKIP() << "loopback multicast unavailable: " << problem.toStdString();
    const quint16 port = multicast_test::freeUdpPort();
    cMonitorClass monitor;
    QList<int> shown;
    monitor.setMessageBox([&](int id) { shown << id; });
    // The sender runs on this machine and appears with the loopback address, so the list lets it
    // through. The zero count of dropped senders at the end confirms that.
    monitor.setAllowedSenders({QHostAddress(QHostAddress::LocalHost)});
    monitor.InitMultiCastAgent(multicast_test::kGroup, port);
    ASSERT_TRUE(shown.isEmpty()) << monitor.receiver().lastError().toStdString();
    ASSERT_TRUE(monitor.receiver().isReceiving());

    platform::MulticastSender sender;
    ASSERT_TRUE(sender.StartSend(multicast_test::kGroup, port, 0));
    // The spies are in place before the first datagram goes out, so no event can be missed.
    QSignalSpy changed(&monitor, &cMonitorClass::ChangeAgentID);
    QSignalSpy timedOut(&monitor, &cMonitorClass::AgentStatusTimeout);
    ASSERT_TRUE(sender.send(kind12().bytes()));
    ASSERT_TRUE(sender.send(QByteArray("noise")));
    ASSERT_TRUE(sender.send(kind49().bytes()));
    // Kind 49 is sent last, so its arrival means the two datagrams before it have been dealt with.
    // The ChangeAgentID count and the single drop for the noise can then be checked without more
    // waiting.
    ASSERT_TRUE(timedOut.wait(3000));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("1001"));
    EXPECT_EQ(changed.at(0).at(1).toString(), QStringLiteral("8001"));
    EXPECT_EQ(timedOut.at(0).at(1).toInt(), -1);
    EXPECT_EQ(monitor.droppedDatagramCount(), 1);
    EXPECT_EQ(monitor.droppedSenderCount(), 0);
}

// 50,000 datagrams of garbage a second on the group: counted, told once, and the genuine
// notifications that follow still arrive.
TEST(cMonitorClassMulticast, AFloodOfGarbageIsCountedAndToldOnce)
{
    const QString problem = multicast_test::loopbackMulticastProblem();
    if (!problem.isEmpty())
        GTEST_SKIP() << "loopback multicast unavailable: " << problem.toStdString();
    const quint16 port = multicast_test::freeUdpPort();
    cMonitorClass monitor;
    QStringList told;
    monitor.setHostMessage([&](const QString& text, int) { told << text; });
    monitor.InitMultiCastAgent(multicast_test::kGroup, port);
    ASSERT_TRUE(monitor.receiver().isReceiving()) << monitor.receiver().lastError().toStdString();

    constexpr int kGarbage = 50000;
    // Raised by the sending thread and read by the test thread while both run, hence atomic.
    std::atomic<int> sent{0};
    std::thread flood([&] {
        platform::MulticastSender sender; // 127.0.0.1, TTL 0
        if (!sender.StartSend(multicast_test::kGroup, port, 0))
            return;
        // A fixed seed gives the same garbage on each run, so a failure can be repeated.
        std::mt19937 random(17);
        const QByteArray good = kind12().bytes();
        // 100 batches of 500 make up the 50,000. The pause of 10 ms after each batch adds up to
        // one second, which spreads the flood out.
        for (int batch = 0; batch < kGarbage / 500; ++batch) {
            for (int i = 0; i < 500; ++i) {
                QByteArray junk(int(random() % 1400), '\0');
                for (char& c : junk)
                    c = char(random());
                // A third of the datagrams get the right magic, so they pass the first check and
                // reach the code behind it. At least 8 bytes are needed because the kind is
                // written to bytes 6 and 7.
                if (i % 3 == 0 && junk.size() >= 8) { // the right magic, then a wrong kind or a short body
                    junk[0] = good[0];
                    junk[1] = good[1];
                    junk[6] = char(random() % 2 ? 12 : 77);
                    junk[7] = '\0';
                    // Cut to 40 bytes, kind 12 still has its report number when at least 18 bytes
                    // are there. Such a datagram is decoded and raises an event, so not all of the
                    // garbage counts as dropped.
                    if (junk[6] == 12)
                        junk.truncate(std::min<qsizetype>(junk.size(), 40));
                }
                sent += sender.send(junk) ? 1 : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Some garbage decodes as a notice of someone (magic and kind right, the rest read as it goes).
    bool genuineHeard = false;
    QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &monitor,
                     [&](const QString& agentId, const QString& extension) {
                         // Both fields are compared, so an event decoded from garbage does not
                         // pass for the genuine notification.
                         genuineHeard = genuineHeard || (agentId == "1001" && extension == "8001");
                     });
    QElapsedTimer elapsed;
    elapsed.start();
    // Datagrams are handled from this thread's event loop, so it has to keep running while the
    // other thread sends. The limit of 20 seconds ends the wait if sending stalls or never starts.
    while (sent.load() < kGarbage && elapsed.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Joined before the next ASSERT, which may leave the function: destroying a thread that is
    // still joinable would end the whole process.
    flood.join();
    ASSERT_EQ(sent.load(), kGarbage);
    // Genuine notifications after the flood: the first that gets through shows the window listens.
    platform::MulticastSender sender;
    ASSERT_TRUE(sender.StartSend(multicast_test::kGroup, port, 0));
    genuineHeard = false;
    // Sends again every 50 ms, up to 100 times or about 5 seconds, because a single datagram can
    // be lost while the receive buffer is still full from the flood.
    for (int i = 0; i < 100 && !genuineHeard; ++i) {
        ASSERT_TRUE(sender.send(kind12().bytes()));
        QTest::qWait(50);
    }
    EXPECT_TRUE(genuineHeard) << "no notification heard after the flood";
    // UDP may lose datagrams under such a load, so no exact count can be asked for. More than
    // 5,000 of the 50,000 is enough to show that the garbage arrived and was counted.
    EXPECT_GT(monitor.droppedDatagramCount(), kGarbage / 10);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("not an agent notification; further ones are only counted")));
}

} // namespace
