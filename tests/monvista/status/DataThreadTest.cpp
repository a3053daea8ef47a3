/*
 * Runs TRefresh and its data thread against a faked host and checks what each pass delivers. A
 * list of work numbers starts a thread, the thread queries the host, and the results come back to
 * TRefresh, which fires OnRefresh. The tests count these events and poll the count while the event
 * loop keeps running. The faked answers are called on the data thread, so whatever they share with
 * a test is atomic, locked or set before the start. Further tests cover stopping: with an empty
 * list, from inside the event, and while the host blocks.
 */
#include "monvista/status/UnitDataThread.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"
#include "tests/support/FakeOrvBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using ::testing::_;

namespace {

// Polls a condition and keeps the event loop running meanwhile, since a plain sleep would hold up
// work queued for this thread. The condition is tested before the clock, so one that already holds
// succeeds whatever the limit; after the limit the result is false.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TAgentStatusRec record(quint16 workNo, quint16 status)
{
    TAgentStatusRec rec;
    rec.setWorkNo(workNo);
    rec.setStatus(status);
    return rec;
}

// Gives consecutive numbers: workNos(9, 1001) is 1001 to 1009. They are cast to 16 bits, so first
// + count must not go beyond 65536.
std::vector<quint16> workNos(int count, quint16 first = 1000)
{
    std::vector<quint16> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = quint16(first + i);
    return out;
}

// A host that knows every agent except those in `missing`, status = work number % 10 (0 = signed out).
class DataThreadTest : public ::testing::Test
{
protected:
    DataThreadTest()
    {
        m_context->setOrvClient(&m_client);
        ON_CALL(*m_backend, getIsSignin).WillByDefault([] { return true; });
        ON_CALL(*m_backend, queryAgentStatusEx2)
            .WillByDefault([this](const QList<quint16>& batch, std::vector<TAgentStatusRec>& out) {
                {
                    // Needed because the data thread writes the list while a test may be reading
                    // it through batches().
                    std::lock_guard lk(m_lock);
                    m_batches.push_back(int(batch.size()));
                }
                out.clear();
                for (quint16 w : batch) {
                    if (!m_missing.count(w))
                        out.push_back(record(w, quint16(w % 10)));
                }
                // Fills the gap of one missing agent with a stranger in front, so the count looks
                // right while positions are shifted. For 1000 to 1099 without 1003 the answer runs
                // 60000, 1000, 1001, 1002, 1004 and so on, 100 records in all. Only matching by
                // work number gives each agent the right record.
                if (out.size() < std::size_t(batch.size()))
                    out.insert(out.begin(), record(60000, 5)); // not monitored: dropped
                return true;
            });
        // Splits the work number into two bytes: 1004 is 3 * 256 + 236 and becomes 10.0.3.236.
        // Different work numbers thus get different addresses, and the counter shows how often
        // they were asked for.
        ON_CALL(*m_backend, queryAgentIPAddress).WillByDefault([this](int workNo) {
            m_ipCalls.fetch_add(1);
            return QStringLiteral("10.0.%1.%2").arg(workNo / 256).arg(workNo % 256);
        });
        ON_CALL(*m_backend, querySysStatus).WillByDefault([](TDBCCC_SYSTEM_INFO& info) {
            info.setQueuedCalls(7);
            return true;
        });
        m_refresh.SetContext(m_context);
        m_refresh.OnRefresh = [this](TRefresh*) { m_refreshes.fetch_add(1); };
    }
    // The order matters: stop the thread, wait until no data thread is left, and only then detach
    // the client. A thread still running would call the lambdas above, which use members that are
    // about to be destroyed. The long limit also covers a thread abandoned by an earlier stop.
    ~DataThreadTest() override
    {
        m_refresh.StopThread();
        EXPECT_TRUE(waitFor([] { return TDataThread::RunningCount() == 0; }, 15000));
        m_context->setOrvClient(nullptr);
    }

    void start(const std::vector<quint16>& list) { m_refresh.SetWorkNos(int(list.size()), list.data()); }
    bool waitRefreshes(int n)
    {
        return waitFor([&] { return m_refreshes.load() >= n; });
    }
    // Asks for passes until the n-th is delivered. A request is dropped while a pass is under way,
    // and the thread waits only a little after its delivery; asking once more after the n-th
    // would start the next pass early.
    bool requestPasses(int n)
    {
        return waitFor([&] {
            if (m_refreshes.load() >= n)
                return true;
            m_refresh.Refresh();
            return false;
        });
    }
    std::vector<int> batches()
    {
        std::lock_guard lk(m_lock);
        return m_batches;
    }

    testsupport::ScopedFakeOrvBackend m_backend;
    const std::shared_ptr<host::MonvistaContext> m_context = std::make_shared<host::MonvistaContext>();
    TOrvClient m_client;
    TRefresh m_refresh;
    // Read on the data thread without a lock, so a test has to fill it before start().
    std::set<quint16> m_missing;
    std::mutex m_lock;
    std::vector<int> m_batches;
    std::atomic<int> m_ipCalls{0};
    std::atomic<int> m_refreshes{0};
};

// 250 agents: batches of 100, 100 and 50; a missing record leaves status 0 and no address.
TEST_F(DataThreadTest, PassQueriesInBatchesAndDelivers)
{
    // One gap in the first batch and one in the third, 1200 to 1249; the second batch is complete.
    m_missing = {1003, 1201};
    start(workNos(250));
    ASSERT_TRUE(waitRefreshes(1));
    EXPECT_TRUE(m_refresh.SysInfoRead());
    EXPECT_TRUE(m_refresh.SkillsRead());
    EXPECT_EQ(batches(), (std::vector<int>{100, 100, 50}));
    ASSERT_EQ(m_refresh.Count(), 250);
    TAgentStatusRec rec;
    // The index follows the list passed to start(): index 4 is 1000 + 4, with status 1004 % 10 =
    // 4.
    m_refresh.GetStatus(4, rec);
    EXPECT_EQ(rec.workNo(), 1004);
    EXPECT_EQ(rec.status(), 4);
    // Found although the host has no record of 1003, because the lookup goes by the requested
    // list. The record itself stays zero, even its work number.
    ASSERT_TRUE(m_refresh.GetStatusByWorkNo(1003, rec));
    EXPECT_EQ(rec.status(), 0);
    EXPECT_EQ(rec.workNo(), 0); // a zero record
    // Addresses only for agents whose status is not 0 (work numbers ending in 0 are signed out).
    EXPECT_EQ(m_refresh.GetIPByWorkNo(1010), kInvalidIP);
    EXPECT_EQ(m_refresh.GetIPByWorkNo(1003), kInvalidIP);
    EXPECT_EQ(m_refresh.GetIPByWorkNo(1004), StrToIP("10.0.3.236"));
    // Of 250 agents, 25 have a number ending in 0 and two are missing, so 223 addresses are asked
    // for.
    EXPECT_EQ(m_ipCalls.load(), 250 - 25 - 2);
    EXPECT_EQ(m_refresh.IndexOfIP(StrToIP("10.0.3.236")), 4);
    ASSERT_TRUE(m_refresh.GetStatusByIP(StrToIP("10.0.3.236"), rec));
    EXPECT_EQ(rec.workNo(), 1004);
    EXPECT_EQ(m_refresh.SysInfo().queuedCalls(), 7);
    EXPECT_FALSE(m_refresh.GetStatusByWorkNo(999, rec));
}

// Addresses are asked on the first pass and then every fifth; the others keep theirs.
TEST_F(DataThreadTest, AddressesEveryFifthPass)
{
    start(workNos(9, 1001)); // statuses 1..9: all signed in
    for (int pass = 1; pass <= 6; ++pass) {
        ASSERT_TRUE(waitRefreshes(pass));
        // Pass 1 asks for nine addresses, passes 2 to 5 for none, and pass 6 for nine again, which
        // makes 18.
        EXPECT_EQ(m_ipCalls.load(), pass <= 5 ? 9 : 18) << pass;
        EXPECT_EQ(m_refresh.GetIPByWorkNo(1001), StrToIP("10.0.3.233"));
        // No pass is requested after the sixth, as it has no check to serve.
        if (pass < 6) {
            ASSERT_TRUE(requestPasses(pass + 1));
        }
    }
}

TEST_F(DataThreadTest, SkillDataOnlyInWindowStyles1And2)
{
    ON_CALL(*m_backend, queryAcdIds).WillByDefault([](QList<int>& ids) {
        ids = {31, 32};
        return true;
    });
    ON_CALL(*m_backend, querySkillQueueStat).WillByDefault([](int skillId, QByteArray& buffer) {
        buffer = QByteArray(kSkillQueueBufferSize, '\0');
        TSkillQueueStat stat;
        stat.setSignedInAgents(3);
        stat.setListLength(1, 2);
        // The three lengths, 3, 2 and 1, tell how the numbers behind the record divide: 11, 12,
        // 13, then 21, 22, then 31. The lists follow the record directly and have no gaps between
        // them.
        stat.setIdleAgents(1);
        stat.setQueuedCalls(quint32(skillId));
        std::memcpy(buffer.data() + kSkillQueueStatOffset, stat.data(), TSkillQueueStat::Size);
        const quint16 lists[] = {11, 12, 13, 21, 22, 31};
        std::memcpy(buffer.data() + kSkillQueueStatOffset + TSkillQueueStat::Size, lists, sizeof lists);
        return true;
    });
    ON_CALL(*m_backend, querySkillInfo).WillByDefault([](int skillId, TSkillInfoEx& info) -> bool {
        // An exception for one skill must not cost the pass: skill 32 keeps its queue data and
        // gets an empty name, and the error goes to the log.
        if (skillId == 32)
            throw std::runtime_error("boom");
        info.setSkillName(QStringLiteral("投诉,组1"));
        return true;
    });
    QStringList log;
    std::mutex logLock;
    ON_CALL(*m_backend, writeLog).WillByDefault([&](const QString& text, const QString& file) {
        std::lock_guard lk(logLock);
        log.append(text + u'|' + file);
    });

    // Once over both passes: the first runs in style 0 and must not ask, the second in style 2
    // asks once. The expectation has no action of its own, so the default answer above is used.
    EXPECT_CALL(*m_backend, queryAcdIds(_)).Times(1);
    start(workNos(3));
    ASSERT_TRUE(waitRefreshes(1));
    EXPECT_EQ(m_refresh.SkillCount(), 0); // style 0: no skill data

    m_refresh.SetWindowStyle(2);
    ASSERT_TRUE(requestPasses(2));
    ASSERT_EQ(m_refresh.SkillCount(), 2);
    TSkillQueueStat stat;
    m_refresh.GetSkillStat(1, stat);
    // Index 1 is skill 32, and the fake put the skill's number into the queued calls, so a mix-up
    // of skills would show.
    EXPECT_EQ(stat.queuedCalls(), 32u);
    TSkillAgentList detail;
    m_refresh.GetSkillDetail(0, detail);
    EXPECT_EQ(detail.workNo(0, 2), 13);
    EXPECT_EQ(detail.workNo(1, 1), 22);
    EXPECT_EQ(detail.workNo(2, 0), 31);
    // The third list holds one number; a position past its end reads as 0.
    EXPECT_EQ(detail.workNo(2, 1), 0);
    TSkillInfoEx info;
    m_refresh.GetSkillInfo(0, info);
    EXPECT_EQ(info.skillName(), QStringLiteral("投诉,组1"));
    m_refresh.GetSkillInfo(1, info);
    EXPECT_EQ(info.skillName(), QString());
    std::lock_guard lk(logLock);
    EXPECT_THAT(log, testing::Contains(
                         QStringLiteral("-QuerySkillInfoBySkillIdEx Error：boom|C:\\MonitorDebug.txt")));
}

// A host that fails everything: a pass still comes, with zero data.
TEST_F(DataThreadTest, FailingHostGivesZeroedPass)
{
    // These defaults replace those of the fixture, because the ON_CALL set last wins.
    ON_CALL(*m_backend, queryAgentStatusEx2).WillByDefault(testing::Return(false));
    ON_CALL(*m_backend, queryAgentIPAddress).WillByDefault(testing::Return(QString()));
    ON_CALL(*m_backend, querySysStatus).WillByDefault(testing::Return(false));
    ON_CALL(*m_backend, queryAcdIds).WillByDefault(testing::Return(false));
    m_refresh.SetWindowStyle(1);
    // 120 agents take two batches, and index 119 below lies in the second, so the failure of a
    // later batch is covered too.
    start(workNos(120));
    ASSERT_TRUE(waitRefreshes(1));
    TAgentStatusRec rec;
    m_refresh.GetStatus(119, rec);
    EXPECT_EQ(rec, TAgentStatusRec());
    EXPECT_EQ(m_refresh.GetIPByWorkNo(1000), kInvalidIP);
    EXPECT_EQ(m_refresh.SysInfo(), TDBCCC_SYSTEM_INFO());
    EXPECT_FALSE(m_refresh.SysInfoRead()) << "a zeroed record is no status of the system";
    EXPECT_EQ(m_refresh.SkillCount(), 0);
    EXPECT_FALSE(m_refresh.SkillsRead());
}

// Signed out at start: the thread ends at once and is forgotten; a later list starts a new one.
TEST_F(DataThreadTest, NotSignedInEndsAtOnce)
{
    // Atomic because the data thread reads it while the test changes it.
    std::atomic<bool> signedIn{false};
    ON_CALL(*m_backend, getIsSignin).WillByDefault([&] { return signedIn.load(); });
    start(workNos(5));
    ASSERT_TRUE(waitFor([&] { return !m_refresh.HasThread(); }));
    // A refresh only wakes a thread that exists; it does not start one. Only a new list does that,
    // even if it holds the same numbers as before.
    m_refresh.Refresh();
    EXPECT_FALSE(m_refresh.HasThread());
    signedIn = true;
    start(workNos(5));
    EXPECT_TRUE(waitRefreshes(1));
    EXPECT_EQ(m_refreshes.load(), 1);
}

TEST_F(DataThreadTest, ZeroWorkNosStopsAndStartsNone)
{
    start(workNos(5));
    ASSERT_TRUE(waitRefreshes(1));
    EXPECT_TRUE(m_refresh.HasThread());
    m_refresh.SetWorkNos(0, nullptr);
    EXPECT_FALSE(m_refresh.HasThread());
    EXPECT_EQ(m_refresh.Count(), 0);
    m_refresh.Refresh();
    // Gives a delivery that might be queued the chance to run; the count staying at 1 then proves
    // that there was none.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_refreshes.load(), 1);
    EXPECT_EQ(TDataThread::RunningCount(), 0);
}

// A host call that never returns: StopThread gives up after its wait, the thread is left with its
// own data, its results are dropped, and a new list works at once.
TEST_F(DataThreadTest, StopNeverWaitsForeverOnABlockedHost)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> calls{0};
    ON_CALL(*m_backend, queryAgentStatusEx2)
        .WillByDefault([&](const QList<quint16>& batch, std::vector<TAgentStatusRec>& out) {
            // Only the first call blocks, which is that of the thread to be abandoned. Its later
            // answer carries status 9, the new thread's answers status 1, so the end of the test
            // can tell which pass was delivered.
            if (calls.fetch_add(1) == 0) {
                std::unique_lock lk(gate);
                opened.wait(lk, [&] { return open; });
                out = {record(batch.first(), 9)}; // the abandoned pass's answer
                return true;
            }
            out.clear();
            for (quint16 w : batch)
                out.push_back(record(w, 1));
            return true;
        });
    m_refresh.StopWaitMs = 200;
    start(workNos(3));
    ASSERT_TRUE(waitFor([&] { return calls.load() == 1; }));
    QElapsedTimer timer;
    timer.start();
    start(workNos(3)); // stops the blocked thread, starts a new one
    // Well above the 200 allowed for the stop and far below an endless wait, with room for a slow
    // machine.
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_TRUE(waitRefreshes(1));
    EXPECT_EQ(TDataThread::RunningCount(), 2); // the abandoned one is still inside the host
    {
        std::lock_guard lk(gate);
        // Set under the lock and before the notification, so the waiting call cannot miss it
        // between testing the flag and going to sleep.
        open = true;
    }
    opened.notify_all();
    // The count falls from 2 to 1 once the abandoned thread has left the host; the new one goes on
    // running.
    ASSERT_TRUE(waitFor([] { return TDataThread::RunningCount() == 1; }));
    QCoreApplication::processEvents();
    TAgentStatusRec rec;
    m_refresh.GetStatus(0, rec);
    EXPECT_EQ(rec.status(), 1); // never the abandoned pass's 9
    EXPECT_EQ(m_refreshes.load(), 1);
}

// Stopping from inside the refresh event (the delivery still waits) does not deadlock.
TEST_F(DataThreadTest, StopFromTheRefreshEvent)
{
    // Replaces the fixture's handler, so it has to count the event itself for waitRefreshes to
    // work.
    m_refresh.OnRefresh = [this](TRefresh* sender) {
        m_refreshes.fetch_add(1);
        sender->StopThread();
    };
    start(workNos(3));
    ASSERT_TRUE(waitRefreshes(1));
    EXPECT_TRUE(waitFor([] { return TDataThread::RunningCount() == 0; }, 2000));
    EXPECT_FALSE(m_refresh.HasThread());
}

TEST(Refresh, AccessorsAndLimits)
{
    TRefresh refresh; // no backend: every thread ends at once
    // Turns an out_of_range error into its text, so the exact wording with the index can be
    // compared. A call that throws nothing gives a text of its own.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const std::out_of_range& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("no error");
    };
    TAgentStatusRec rec;
    TSkillQueueStat stat;
    EXPECT_EQ(message([&] { refresh.GetStatus(-1, rec); }), QStringLiteral("无效的座席索引(-1)"));
    EXPECT_EQ(message([&] { refresh.GetSkillStat(0, stat); }), QStringLiteral("无效的技能队列索引(0)"));
    EXPECT_EQ(refresh.GetIPByWorkNo(5), kInvalidIP);

    // The numbers run from 1 to 10005, so index 9999 holds 10000, and 10004 is the last valid
    // index.
    const std::vector<quint16> many = workNos(10005, 1);
    refresh.SetWorkNos(int(many.size()), many.data());
    // A centre of more than 9,999 agents is monitored whole.
    EXPECT_EQ(refresh.Count(), 10005);
    EXPECT_EQ(refresh.WorkNo(9999), 10000);
    EXPECT_NO_THROW(refresh.GetStatus(10004, rec));
    EXPECT_THROW(refresh.GetStatus(10005, rec), std::out_of_range);
    // Stopped before data is delivered by hand below, so that only this one delivery can be
    // counted.
    refresh.StopThread();

    // DeliverData copies the skill data and always fires the event.
    TPassData data;
    data.Count = 9999;
    // All entries share one address, and the lookup must return the first of them, index 0.
    data.IPs.assign(9999, 0x01020304u);
    data.Statuses.assign(9999, record(1, 5));
    data.SkillCount = 1;
    data.SkillStats.resize(1);
    data.SkillStats[0].setQueuedCalls(4);
    data.SkillDetails.resize(1);
    data.SkillInfos.resize(1);
    int events = 0;
    refresh.OnRefresh = [&](TRefresh*) { ++events; };
    refresh.DeliverData(data);
    EXPECT_EQ(events, 1);
    refresh.GetSkillStat(0, stat);
    EXPECT_EQ(stat.queuedCalls(), 4u);
    EXPECT_EQ(refresh.IndexOfIP(0x01020304u), 0);
}

} // namespace
