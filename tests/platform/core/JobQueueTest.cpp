/*
 * Checks that posted jobs run on the thread the queue lives on, in order for each posting thread,
 * and that run returns only after its job is done, even when called from that same thread.
 */
#include "platform/core/JobQueue.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using platform::JobQueue;

// Jobs from several threads run on the queue's thread, each thread's in the order it posted them.
TEST(JobQueue, JobsRunOnItsThreadInTheOrderPosted)
{
    QThread worker;
    JobQueue queue;
    queue.moveToThread(&worker);
    worker.start();
    std::vector<int> seen[2];
    bool elsewhere = false;
    std::vector<std::thread> posters;
    posters.reserve(2);
    for (int t = 0; t < 2; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                queue.post([&, t, i] {
                    // The vectors and the flag need no lock, because the queue runs the jobs one
                    // after another on one thread.
                    seen[t].push_back(i);
                    elsewhere = elsewhere || QThread::currentThread() != &worker;
                });
        });
    }
    // Joining first ensures that all 400 jobs are posted before run adds its own, which makes the
    // results complete and readable here.
    for (auto& p : posters)
        p.join();
    QThread* ranOn = nullptr;
    queue.run([&] { ranOn = QThread::currentThread(); }); // after every job posted before it
    EXPECT_EQ(ranOn, &worker);
    EXPECT_FALSE(elsewhere);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), 200u);
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
    worker.quit();
    worker.wait();
}

TEST(JobQueue, RunOnItsOwnThreadDoesNotWait)
{
    JobQueue queue;
    int runs = 0;
    queue.run([&] { ++runs; });
    EXPECT_EQ(runs, 1) << "ran at once, no event loop needed";
}

} // namespace
