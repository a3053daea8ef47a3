// A centre that serves desktops steps its model and sends its feeds on a thread of its own: the
// steps go on while the thread that made it is busy, receivers elsewhere get the backend's signals
// on their own threads, and a step taken by hand on another thread is still sent from there.

#include "platform/controls/VantrelQueue.h"
#include "sim/servers/SimQueueFeed.h"
#include "tests/sim/servers/SimCentreFixture.h"

#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace sim;

namespace {

class StepThreadTest : public SimCentreTest
{
protected:
    StepThreadTest() { m_stepThread = true; }

    SimCallCentreOptions withFeeds(int tickMs)
    {
        SimCallCentreOptions o = baseOptions();
        o.backend.tickMs = tickMs;
        o.notifyGroup = QStringLiteral("239.255.42.65");
        o.notifyPort = multicastPort(2);
        o.queuePort = 0;
        return o;
    }
};

TEST_F(StepThreadTest, StepsAndSendsWhileTheThreadThatMadeItIsBlocked)
{
    start(withFeeds(10));
    std::mutex lock;
    std::condition_variable stepped;
    int steps = 0;
    bool onMaker = false;
    QThread* const maker = QThread::currentThread();
    QObject probe;
    QObject::connect(
        m_centre->backend().get(), &SimOrvBackend::advanced, &probe,
        [&] {
            std::lock_guard guard(lock);
            ++steps;
            onMaker = onMaker || QThread::currentThread() == maker;
            stepped.notify_all();
        },
        Qt::DirectConnection);
    m_centre->onStepThread([] {}); // orders the new connection before the next step
    {
        // No event loop runs here: the steps can only come from the centre's own thread.
        std::unique_lock guard(lock);
        const auto stepsReach = [&](int n) {
            return stepped.wait_for(guard, std::chrono::seconds(10), [&] { return steps >= n; });
        };
        ASSERT_TRUE(stepsReach(1)); // the notifier's first scan only takes the picture
        const int before = steps;
        m_clock->advance(10 * 1000); // agents change, and every signed-in one is due to be announced
        ASSERT_TRUE(stepsReach(before + 2));
        EXPECT_FALSE(onMaker);
    }
    EXPECT_GT(m_centre->notificationsSent(), 0);
    m_centre.reset(); // stops while it ticks: the step under way ends, then the thread is joined
}

TEST_F(StepThreadTest, ReceiversGetTheSignalsQueuedToTheirOwnThread)
{
    start(withFeeds(0));
    QThread* stepper = nullptr;
    QObject probe;
    QObject::connect(
        m_centre->backend().get(), &SimOrvBackend::advanced, &probe,
        [&] { stepper = QThread::currentThread(); }, Qt::DirectConnection);
    int heard = 0;
    QThread* heardOn = nullptr;
    QObject receiver;
    QObject::connect(m_centre->backend().get(), &SimOrvBackend::advanced, &receiver, [&] {
        ++heard;
        heardOn = QThread::currentThread();
    });

    seconds(1);
    ASSERT_NE(stepper, nullptr);
    EXPECT_NE(stepper, QThread::currentThread()) << "advance() steps on the centre's thread";
    EXPECT_EQ(heard, 0) << "a receiver of another thread does not run inside the step";
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard == 1; }, 3000));
    EXPECT_EQ(heardOn, QThread::currentThread());
}

// A tool that steps the backend itself, on its own thread: the queue feed and the notifications
// still go out, from the stepping thread that holds their sockets.
TEST_F(StepThreadTest, AStepTakenElsewhereIsSentFromTheSteppingThread)
{
    start(withFeeds(0));
    platform::VantrelQueue control;
    ASSERT_EQ(control.StartQueue(QStringLiteral("6581,6582"), QStringLiteral("127.0.0.1"),
                                 m_centre->queuePort(), QStringLiteral("5"), QString(), 0),
              1);
    QueueFigures f1, f2;
    for (int i = 0; i < 600 && f1.waiting + f2.waiting == 0; ++i) {
        m_clock->advance(1000);
        m_centre->backend()->advance();
        model([&](CallCentreModel& m) {
            f1 = queueFigures(m, QStringLiteral("6581"));
            f2 = queueFigures(m, QStringLiteral("6582"));
        });
    }
    ASSERT_GT(f1.waiting + f2.waiting, 0) << "no call queued in ten minutes";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return control.waiting(QStringLiteral("6581")) == f1.waiting &&
                   control.waiting(QStringLiteral("6582")) == f2.waiting;
        },
        3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_centre->notificationsSent() > 0; }, 3000));
}

} // namespace
