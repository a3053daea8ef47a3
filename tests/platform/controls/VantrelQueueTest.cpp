/*
 * Drives the queue panel through its own calls and reads back what it would show. StartQueue sets
 * the watched queues and display settings. Figures then arrive either by direct updateQueue calls
 * or as JSON lines from a TCP server opened inside the test. The checks cover the shown queues,
 * the table cells, the waiting counts and the beep count.
 */
#include "platform/controls/VantrelQueue.h"

#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using platform::VantrelQueue;

namespace {

TEST(VantrelQueueTest, QueueListAndNotShowPrefix)
{
    VantrelQueue control;
    // Commas and semicolons both separate names. The five pieces Q1, Q2, an empty one, Q3 and Q1
    // give three queues: blanks are trimmed, the empty piece is skipped and the repeat dropped.
    EXPECT_EQ(control.StartQueue("Q1, Q2;;Q3,Q1", "", 0, "5", "info", 30), 1);
    EXPECT_EQ(control.queues(), (QStringList{"Q1", "Q2", "Q3"}));
    EXPECT_EQ(control.shownQueues(), (QStringList{"Q1", "Q2", "Q3"}));
    EXPECT_EQ(control.refreshTime(), "5");
    EXPECT_EQ(control.customerInfo(), "info");
    EXPECT_EQ(control.customerMs(), 30);

    // A second start replaces the first list. The prefix is cut off before the names are split,
    // and queues then stay hidden until they hold calls.
    ASSERT_EQ(control.StartQueue("#NOTSHOW#Q1,Q2", "", 0, "0", "", 0), 1);
    EXPECT_TRUE(control.hidesIdleQueues());
    EXPECT_EQ(control.queues(), (QStringList{"Q1", "Q2"}));
    EXPECT_TRUE(control.shownQueues().isEmpty());
    control.updateQueue("Q2", 3, 40);
    control.updateQueue("Other", 9, 9); // not one of its queues
    EXPECT_EQ(control.shownQueues(), QStringList{"Q2"});
    EXPECT_EQ(control.waiting("Q2"), 3);
    EXPECT_EQ(control.waiting("Other"), 0);

    EXPECT_EQ(control.StartQueue("", "", 0, "0", "", 0), -1);
    EXPECT_EQ(control.StartQueue("#NOTSHOW#", "", 0, "0", "", 0), -1);
}

TEST(VantrelQueueTest, GridRowsFollowTheFigures)
{
    VantrelQueue control;
    const auto* grid = control.findChild<QTableWidget*>("QueueGrid");
    const auto row = [grid](int r) {
        return QStringList{grid->item(r, 0)->text(), grid->item(r, 1)->text(), grid->item(r, 2)->text()};
    };
    control.StartQueue("#NOTSHOW#Q1,Q2,Q3", "", 0, "0", "", 0);
    // Q3 reports before Q1, yet rows follow the order of the list, so Q1 has to be inserted above
    // a row already there.
    control.updateQueue("Q3", 2, 30);
    control.updateQueue("Q1", 1, 5);
    ASSERT_EQ(control.shownQueues(), (QStringList{"Q1", "Q3"}));
    control.updateQueue("Q3", 4, 31);
    EXPECT_EQ(row(1), (QStringList{"Q3", "4", "31"}));
    control.updateQueue("Q2", 1, 2);
    EXPECT_EQ(control.shownQueues(), (QStringList{"Q1", "Q2", "Q3"}));
    // Zero waiting removes row 0 and moves Q3 up from row 2 to row 1; the next figures must land
    // in its new row.
    control.updateQueue("Q1", 0, 0);
    control.updateQueue("Q3", 5, 40);
    ASSERT_EQ(control.shownQueues(), (QStringList{"Q2", "Q3"}));
    EXPECT_EQ(row(0), (QStringList{"Q2", "1", "2"}));
    EXPECT_EQ(row(1), (QStringList{"Q3", "5", "40"}));
}

TEST(VantrelQueueTest, BeepsWhenAQueueStartsToHoldCalls)
{
    VantrelQueue control;
    control.StartQueue("Q1", "", 0, "0", "", 0);
    control.updateQueue("Q1", 1, 1);
    EXPECT_EQ(control.beepCount(), 0);
    control.updateQueue("Q1", 0, 0);
    control.SetQueueOption(1);
    control.updateQueue("Q1", 2, 1);
    // Going from 2 to 3 adds no beep, because the queue already held calls.
    control.updateQueue("Q1", 3, 5);
    EXPECT_EQ(control.beepCount(), 1);
}

TEST(VantrelQueueTest, FollowsTheQueueServerFeed)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    VantrelQueue control;
    ASSERT_EQ(control.StartQueue("Q1,Q2", "127.0.0.1", server.serverPort(), "0", "", 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->canReadLine(); }, 5000));
    EXPECT_EQ(peer->readLine().trimmed(), R"({"subscribe":["Q1","Q2"]})");

    // One write carries a line to skip, a whole record and the start of another, which must be
    // kept until its line break arrives.
    peer->write("not json\n{\"queue\":\"Q2\",\"waiting\":4,\"longestWait\":61}\n{\"queue\":\"Q1\",\"wait");
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.waiting("Q2") == 4; }, 5000));
    peer->write("ing\":2,\"longestWait\":3}\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.waiting("Q1") == 2; }, 5000));
}

} // namespace
