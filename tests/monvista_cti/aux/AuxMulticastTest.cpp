// The window on real loopback multicast: binding, and a request answered by one of two supervisors.

#include "monvista_cti/aux/FrmAux.h"

#include "platform/multicast/MulticastSender.h"
#include "platform/multicast/NotifyObject.h"
#include "tests/monvista_cti/aux/AuxTestSupport.h"
#include "tests/platform/multicast/MulticastProbe.h"

#include <QTest>

using namespace auxtest;

namespace {

const QString kGroup = QStringLiteral("239.255.77.64");

// Adds a free port and a working loopback multicast to the window fixture. On a machine without it
// the tests are skipped before the base class sets anything up.
class AuxMulticastTest : public AuxWindowTest
{
protected:
    void SetUp() override
    {
        const QString problem = multicast_test::loopbackMulticastProblem();
        if (!problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        AuxWindowTest::SetUp();
        port = multicast_test::freeUdpPort();
    }
    quint16 port = 0;
};

} // namespace

TEST_F(AuxWindowTest, InitMsgReportsAReceiverThatCannotBind)
{
    EXPECT_EQ(window.InitMsg(QStringLiteral("10.1.2.3"), 5000, QVariant(18104)), -1);
    EXPECT_EQ(lines, (QStringList{"Init IP :10.1.2.3 Port:5000 LocatePort:18104", "Init Failed"}));
    EXPECT_EQ(boxes.texts(), QStringList{"Bound Get Aux IP Port Faild IP:10.1.2.3 Port:5000"});
    EXPECT_EQ(boxes.boxes().front().buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(window.auxSender(), nullptr) << "no sender before reception is bound";
}

TEST_F(AuxMulticastTest, InitMsgBindsBothOrReportsTheSender)
{
    // The group and port are usable, but 70000 is above 65535, the highest port number. Reception
    // succeeds and the sender fails, though the object already exists.
    EXPECT_EQ(window.InitMsg(kGroup, port, QVariant(70000)), -1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Init IP :239.255.77.64 Port:%1 LocatePort:70000").arg(port),
                                  "Init Failed"}));
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Bound Send Aux IP Port Faild IP:239.255.77.64 Port:%1").arg(port)});
    platform::MulticastSender* sender = window.auxSender();
    ASSERT_NE(sender, nullptr);

    lines.clear();
    EXPECT_EQ(window.InitMsg(kGroup, port, QVariant(0)), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("Init Succ"));
    EXPECT_EQ(window.auxSender(), sender) << "the sender is made once";
    // A time to live of 0 keeps the datagrams on this machine.
    EXPECT_EQ(sender->timeToLive(), 0);
    EXPECT_EQ(sender->interfaceAddress(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(AuxMulticastTest, AnswerOfOneSupervisorDropsTheRequestEverywhere)
{
    ASSERT_EQ(window.InitMsg(kGroup, port, QVariant(0)), 1);
    std::unique_ptr<FrmAux> other = FrmAux::open(context, kGroup, port, 0);
    ASSERT_NE(other->auxSender(), nullptr);
    EXPECT_FALSE(other->isVisible());

    platform::NotifyObject probe;
    QList<QByteArray> answers;
    QObject::connect(&probe, &platform::NotifyObject::OnDataArrive, &probe,
                     [&answers](const QByteArray& bytes, int, const QString&, quint16) {
                         // The probe hears everything sent to the group, the agent's request
                         // included, so byte 6 picks out the answers. The size test comes first so
                         // that the index is valid.
                         if (bytes.size() > 7 && bytes[6] == char(65))
                             answers << bytes;
                     });
    // Listening has to begin before anything is sent, since multicast does not repeat datagrams
    // for late joiners.
    ASSERT_TRUE(probe.StartReceive(kGroup, port, 0));
    platform::MulticastSender agent;
    ASSERT_TRUE(agent.StartSend(kGroup, port, 0));

    auto otherRequests = other->findChild<platform::OcxView*>(QStringLiteral("OcxView1"));
    ASSERT_TRUE(agent.send(request(Party{}, QStringLiteral("头疼")).bytes()));
    // Both windows hear the request. Two rows mean the heading and one request; one row, further
    // down, means the list is empty again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests()->Rows() == 2 && otherRequests->Rows() == 2; }, 5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(other->isVisible());

    // Row 0 is the heading, so row 1 is the request just received.
    requests()->setRow(1);
    control<QLineEdit>("TxtNotes")->setText(QStringLiteral("去吧"));
    window.CmdSend_Click();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests()->Rows() == 1 && otherRequests->Rows() == 1; }, 5000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(auxLogRows(), 1);
    EXPECT_EQ(detail(), QStringLiteral("|||||||"));
    EXPECT_EQ(text("TxtNotes"), QStringLiteral("去吧")) << "the comment carries over to the next answer";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    ASSERT_EQ(answers.size(), 1);
    const QByteArray& a = answers.front();
    // Fixed layout: the offsets below point into fields padded with zero bytes, 16 for the number
    // at 19 and 6 for the one at 35. The comment at 335 takes four bytes, two for each of its two
    // characters.
    ASSERT_EQ(a.size(), 847);
    EXPECT_EQ(a[18], char(1));
    EXPECT_EQ(a.mid(19, 16), QByteArray("1001").leftJustified(16, '\0'));
    EXPECT_EQ(a.mid(35, 6), QByteArray("S1001").leftJustified(6, '\0'));
    EXPECT_EQ(a.mid(335, 4), platform::Ansi::encode(QStringLiteral("去吧")));
}
