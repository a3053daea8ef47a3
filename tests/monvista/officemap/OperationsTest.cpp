// The supervisor operations of the agent menu on a scripted host: rights, host calls, what the
// monitor window's status line and the host log say while the host works, when it refuses and when
// an operation cannot run.
#include "OfficeMapFixture.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/officemap/UnitOfficeMapOperations.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"
#include "tests/support/TempProgramDir.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <gmock/gmock.h>

#include <functional>
#include <utility>

namespace {

using ::testing::_;
using ::testing::Return;
using testsupport::FakeOrvBackend;

// The host calls take the agent either as this number or as kAgentText, its decimal text. The
// announcements in operationCases() spell 1234 out, so the three change together.
constexpr quint16 kAgent = 1234;
const QString kAgentText = QStringLiteral("1234");
// Put into the status line before an operation. Tests compare with the full expected text, so an
// operation that leaves the line alone fails on this leftover.
const QString kBefore = QStringLiteral("before");

// Drives the map's agent menu against a mocked host. The map has one seat with one agent, the
// menu's Tag names that agent, and the monitor window receives the status texts that the tests
// read back.
class OperationsTest : public OfficeMapTest
{
protected:
    // The order matters: the window comes before the base set-up, the pass is delivered and drawn
    // before a client is bound, and the rights and the Tag come last, ready for the first menu
    // opening.
    void SetUp() override
    {
        // The monitor window sets up its own store; the map's store takes over afterwards.
        m_monitor = std::make_unique<TfrmAgentFigure>(nullptr, context);
        context->setMonitorWindow(m_monitor.get());
        OfficeMapTest::SetUp();
        map->StatusLine = m_monitor.get(); // as the window does for the maps it opens
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 40, 40));
        map->LoadOffice(office(1));
        // Sized while no client is bound, so that no pass of the data thread runs.
        deliver({{Ip(10, 0, 0, 1), MakeRecord(kAgent, 1)}});
        // Draws the delivered pass, so figure 0 starts every test with status 1. The test of the
        // forced operations counts on that.
        map->RefreshOffice();
        m_client = std::make_unique<TOrvClient>();
        context->setOrvClient(m_client.get());
        grantRights({});
        m_monitor->LbCheckMsg->setText(kBefore);
        // The operations take their work number from this property of the menu. A test sets it to
        // 0 to stand for no agent.
        map->popAgent()->setProperty("Tag", int(kAgent));
    }
    void TearDown() override
    {
        // The client is unbound first and the window goes last: map->StatusLine still points at
        // the window during the base tear-down, and the context lets go of it before it is
        // destroyed.
        context->setOrvClient(nullptr);
        OfficeMapTest::TearDown();
        context->setMonitorWindow(nullptr);
        m_monitor.reset();
    }

    // Makes the host answer every right, refusing just the names in `denied`; an empty list grants
    // everything. The newest ON_CALL wins, so a later call replaces the earlier answer. The list
    // is captured by value because the action outlives this call.
    void grantRights(const QStringList& denied)
    {
        ON_CALL(*m_backend, queryComponentEnable(_, _))
            .WillByDefault([denied](const QString& right, bool& enabled) {
                enabled = !denied.contains(right);
                // The return value says that the host could answer at all; the right itself
                // travels in `enabled`.
                return true;
            });
    }
    // Finds an action by its exact text, including the "&" of a shortcut, and takes the first
    // match. With no match it records a test failure and returns null.
    QAction* item(const QString& caption) const
    {
        // findChildren() yields the submenus but not the menu it is called on, so the agent menu
        // is added by hand, followed by the automatic check's own menu.
        QList<QMenu*> menus = map->popAgent()->findChildren<QMenu*>();
        menus << map->popAgent() << map->PmAutoQE();
        for (QMenu* menu : std::as_const(menus))
            for (QAction* a : menu->actions())
                if (a->text() == caption)
                    return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }
    // Emitting the signal runs the menu's preparation, which sets what is enabled, without putting
    // a popup on the screen.
    void openAgentMenu() { Q_EMIT map->popAgent()->aboutToShow(); }
    QString statusLine() const { return m_monitor->LbCheckMsg->text(); }

    TempProgramDir m_dir;
    // Constructed before the window and the client and destroyed after them, so the scripted host
    // is there for their whole life.
    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    std::unique_ptr<TfrmAgentFigure> m_monitor;
    std::unique_ptr<TOrvClient> m_client;
};

// --- rights -------------------------------------------------------------------------------------

struct RightCase
{
    // Compared exactly with the name the menu asks the host for. If the two differed, nothing
    // would be refused and the case would fail, as its item stays enabled.
    const char* right;
    const char16_t* caption;
};

class RightTest : public OperationsTest, public ::testing::WithParamInterface<RightCase>
{
};

// The captions of the RightCase table below, without their right names. A right added there needs
// its caption here too, or its item is not checked while other rights are refused.
const QStringList kRightItems = {"插入",     "拦截",     "挂机释放", "强制示闲", "强制示忙",
                                 "强制签出", "监视(&M)", "监听(&L)", "内部呼叫"};

// One refused right greys out its own item only, even for a signed-in agent.
TEST_P(RightTest, ARefusedRightDisablesOnlyItsItem)
{
    const QString refused = QString::fromUtf16(GetParam().caption);
    map->UseType = QStringLiteral("0"); // the QC desktop, which shows the QC items
    grantRights({QString::fromLatin1(GetParam().right)});
    openAgentMenu();
    // With actForceBusy refused, for example, "强制示忙" must be disabled and the other eight enabled.
    for (const QString& caption : kRightItems)
        EXPECT_EQ(item(caption)->isEnabled(), caption != refused) << caption.toStdString();
    // None of the rights in the table governs the notice, so it stays enabled in every case.
    EXPECT_TRUE(item("发送通知")->isEnabled());
    // "即时考评" follows "拦截".
    EXPECT_EQ(item("即时考评")->isEnabled(), refused != u"拦截");

    grantRights({});
    openAgentMenu();
    EXPECT_TRUE(item(refused)->isEnabled()) << "asked again at every opening";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightTest,
    ::testing::Values(RightCase{"actPhoneInsert", u"插入"}, RightCase{"actForceGetPhone", u"拦截"},
                      RightCase{"actPhoneRealse", u"挂机释放"}, RightCase{"actForceFree", u"强制示闲"},
                      RightCase{"actForceBusy", u"强制示忙"}, RightCase{"actForceOut", u"强制签出"},
                      RightCase{"actVNC", u"监视(&M)"}, RightCase{"actPhoneMonitor", u"监听(&L)"},
                      RightCase{"actCallInner", u"内部呼叫"}));

TEST_F(OperationsTest, RightsTheHostCannotAnswerStayRefused)
{
    // `enabled` is set to true on purpose: a menu that looked at it without checking the return
    // value would enable the items. This default replaces the one from SetUp.
    ON_CALL(*m_backend, queryComponentEnable(_, _)).WillByDefault([](const QString&, bool& enabled) {
        enabled = true;
        return false;
    });
    openAgentMenu();
    for (const QString& caption : kRightItems)
        EXPECT_FALSE(item(caption)->isEnabled()) << caption.toStdString();
}

// Bit 20 of the call type rules out the automatic check; both menus apply the rule as they open.
TEST_F(OperationsTest, CallTypeBit20RulesOnTheAutomaticCheck)
{
    struct
    {
        // Bit 20 is 0x00100000. 0x00300001 has it together with bits 21 and 0, so the item is off;
        // 0x00200001 has only the other two, so it stays on. The wanted states change both ways,
        // so an item stuck in one state fails.
        qint32 callType;
        bool wanted;
    } cases[] = {{0, true}, {0x00100000, false}, {0x00300001, false}, {0x00200001, true}};
    map->UseType = QStringLiteral("0"); // the QC desktop, which shows the item
    for (QMenu* menu : {map->popAgent(), map->PmAutoQE()})
        for (const auto& c : cases) {
            // Set before the menu opens, because the call type is read during the opening.
            ON_CALL(*m_backend, getCallType()).WillByDefault(Return(c.callType));
            Q_EMIT menu->aboutToShow();
            EXPECT_EQ(item("自动实时考评")->isEnabled(), c.wanted) << c.callType;
        }
}

// --- operations ---------------------------------------------------------------------------------

struct OperationCase
{
    // The item's text with its shortcut, as item() needs it. `verb` is the same word without the
    // shortcut, as the status texts use it.
    const char16_t* caption;
    const char16_t* verb;
    // Scripts the one host call of the operation: it runs `during` and answers `ok`.
    std::function<void(FakeOrvBackend&, bool ok, std::function<void()> during)> script;
    // Compared character by character, so the mix of "," and "，" among the operations counts.
    // Empty means that success logs nothing and the status line shows the notice's own text.
    QString announcement;
};

// The answer of a host call, after looking at what the window shows while the host works.
template <typename R>
auto answer(R result, std::function<void()> during)
{
    // Takes any arguments, so one action fits host calls of different signatures. `during` runs
    // before the result is returned, while the operation is still waiting for the host.
    return [result, during = std::move(during)](auto&&...) {
        during();
        return result;
    };
}

QList<OperationCase> operationCases()
{
    return {
        {u"监听(&L)", u"监听",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             // Not listened to yet, so the operation goes on to monitorPhone without asking. The
             // test with an answer of true covers the question.
             EXPECT_CALL(b, beListen(kAgentText)).WillOnce(Return(false));
             EXPECT_CALL(b, monitorPhone(kAgent)).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("监听,被质检工号: 1234")},
        {u"监视(&M)", u"监视",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, monitorScreen(kAgent)).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("监视,被质检工号: 1234")},
        {u"插入", u"插入",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             // This call carries no work number, nor do those of intercept and release; for insert
             // and intercept the number shows only in the texts.
             EXPECT_CALL(b, doCcsPhoneInsert()).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("插入,被插入工号: 1234")},
        {u"拦截", u"拦截",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, doCcsForceGetPhone()).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("拦截,被拦截工号: 1234")},
        {u"挂机释放", u"挂机释放",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, releaseCall()).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("挂机释放")},
        {u"强制示闲", u"强制示闲",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, doCcsForceFree(kAgentText)).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("强制示闲,被示闲工号: 1234")},
        {u"强制示忙", u"强制示忙",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, doCcsForceBusy(kAgentText)).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("强制示忙,被示忙工号: 1234")},
        {u"强制签出", u"强制签出",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, doCcsForceOut(kAgentText)).WillOnce(answer(ok, std::move(during)));
         },
         QStringLiteral("强制签出,被签出工号: 1234")},
        {u"内部呼叫", u"内部呼叫",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             // This call answers with a number instead of a bool: 0 is the refusal, and 7 serves
             // as a result that counts as done.
             EXPECT_CALL(b, callInnerEx(kAgentText)).WillOnce(answer(qint16(ok ? 7 : 0), std::move(during)));
         },
         QStringLiteral("内部呼叫，工号: 1234")},
        {u"发送通知", u"发送通知",
         [](FakeOrvBackend& b, bool ok, std::function<void()> during) {
             EXPECT_CALL(b, orvscSendMsg(kAgent, QString())).WillOnce(answer(ok, std::move(during)));
         },
         QString()},
    };
}

// While the host works the status line says that the operation started; then it says what came of
// it: the announcement (also in the default log) when done, the refusal (also logged) when not.
// It never keeps the text of the operation before.
TEST_F(OperationsTest, EachOperationSaysItStartedAndThenWhetherItWorked)
{
    for (const OperationCase& c : operationCases()) {
        const QString caption = QString::fromUtf16(c.caption);
        const QString verb = QString::fromUtf16(c.verb);
        // The release texts name no agent, so the part with the work number is empty for it alone.
        const QString workNo = verb == u"挂机释放" ? QString() : QStringLiteral("，工号: 1234");
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(caption.toStdString() + (ok ? " done" : " refused"));
            m_monitor->LbCheckMsg->setText(kBefore);
            QString during;
            // The lambda writes to the local `during` from inside the host call that trigger()
            // causes. The expectations are verified and cleared at the end of each round, before
            // that local goes away.
            c.script(*m_backend, ok, [&] { during = statusLine(); });
            // For a forced busy this gives "强制示忙失败，工号: 1234：主机未执行", expected both in the log and
            // in the status line.
            const QString refusal = verb + QStringLiteral("失败") + workNo + QStringLiteral("：主机未执行");
            if (!ok)
                EXPECT_CALL(*m_backend, writeLog(refusal, QString())).Times(1);
            else if (!c.announcement.isEmpty())
                EXPECT_CALL(*m_backend, writeLog(c.announcement, QString())).Times(1);
            else
                EXPECT_CALL(*m_backend, writeLog(_, _)).Times(0);
            openAgentMenu();
            item(caption)->trigger();
            // Had the host call not run, `during` would be empty and fail here. For a forced busy
            // it must read "正在强制示忙，工号: 1234 …".
            EXPECT_EQ(during, QStringLiteral("正在") + verb + workNo + QStringLiteral(" …"));
            if (!ok)
                EXPECT_EQ(statusLine(), refusal);
            else if (!c.announcement.isEmpty())
                EXPECT_EQ(statusLine(), c.announcement);
            else
                EXPECT_EQ(statusLine(), QStringLiteral("通知已发送，工号: 1234"));
            ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
            grantRights({});
        }
    }
}

TEST_F(OperationsTest, ListeningToAnAgentListenedToAlreadyAsksFirst)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        m_dialogs->clear();
        // Queued before the click, since the question is asked and answered inside the handler.
        m_dialogs->answerNext(yes);
        EXPECT_CALL(*m_backend, beListen(kAgentText)).WillOnce(Return(true));
        if (yes)
            EXPECT_CALL(*m_backend, monitorPhone(kAgent)).WillOnce(Return(true));
        else
            EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
        map->pmiListenClick();
        const auto entries = m_dialogs->entries();
        // Asserted, not just expected, because the lines below read entries[0].
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].kind, testsupport::DialogRecorder::Kind::Question);
        EXPECT_EQ(entries[0].text, QStringLiteral("业务代表【1234】已经被监听，是否继续执行监听"));
        EXPECT_EQ(entries[0].owner, qintptr(platform::handleOf(map.get())));
        EXPECT_EQ(statusLine(),
                  yes ? QStringLiteral("监听,被质检工号: 1234") : QStringLiteral("已取消监听，工号: 1234"));
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}

// Without status data only the release works; insert and intercept also need a work number. Each
// operation that cannot run says why, and nothing reaches the host.
TEST_F(OperationsTest, MissingStatusDataOrWorkNumberSendsNothingAndSaysWhy)
{
    // The handlers are called directly below, so the menu's enabling plays no part and the refusal
    // must come from the operations themselves.
    EXPECT_CALL(*m_backend, beListen(_)).Times(0);
    EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
    EXPECT_CALL(*m_backend, monitorScreen(_)).Times(0);
    EXPECT_CALL(*m_backend, doCcsPhoneInsert()).Times(0);
    EXPECT_CALL(*m_backend, doCcsForceGetPhone()).Times(0);
    EXPECT_CALL(*m_backend, doCcsForceFree(_)).Times(0);
    EXPECT_CALL(*m_backend, doCcsForceBusy(_)).Times(0);
    EXPECT_CALL(*m_backend, doCcsForceOut(_)).Times(0);
    EXPECT_CALL(*m_backend, callInnerEx(_)).Times(0);
    EXPECT_CALL(*m_backend, orvscSendMsg(_, _)).Times(0);
    // A null RefreshData is how the map has no status data. The Tag still holds 1234, so the
    // messages can name the agent.
    map->RefreshData = nullptr;
    // The release is left out because it works without status data; it is tried at the end.
    const struct
    {
        void (TfrmOfficeMap::*handler)();
        const char16_t* verb;
    } handlers[] = {
        {&TfrmOfficeMap::pmiListenClick, u"监听"},        {&TfrmOfficeMap::pmiMonitorClick, u"监视"},
        {&TfrmOfficeMap::pmiInsertClick, u"插入"},        {&TfrmOfficeMap::pmiGetPhoneClick, u"拦截"},
        {&TfrmOfficeMap::pmiForceFreeClick, u"强制示闲"}, {&TfrmOfficeMap::pmiForceBusyClick, u"强制示忙"},
        {&TfrmOfficeMap::pmiForceOutClick, u"强制签出"},  {&TfrmOfficeMap::pmiInCallClick, u"内部呼叫"},
        {&TfrmOfficeMap::NSendNoticeClick, u"发送通知"}};
    for (const auto& h : handlers) {
        m_monitor->LbCheckMsg->setText(kBefore);
        (map.get()->*h.handler)();
        EXPECT_EQ(statusLine(),
                  QString::fromUtf16(h.verb) + QStringLiteral("失败，工号: 1234：尚未取得座席状态"));
    }

    // The status data is back, so the work number is the one thing missing. The messages then have
    // no number to show.
    map->RefreshData = &refresh;
    map->popAgent()->setProperty("Tag", 0);
    map->pmiInsertClick();
    EXPECT_EQ(statusLine(), QStringLiteral("插入失败：没有工号"));
    map->pmiGetPhoneClick();
    EXPECT_EQ(statusLine(), QStringLiteral("拦截失败：没有工号"));
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    // The Tag is still 0, so the release runs here with neither status data nor a work number.
    map->RefreshData = nullptr;
    EXPECT_CALL(*m_backend, releaseCall()).WillOnce(Return(true));
    map->N2Click();
    EXPECT_EQ(statusLine(), QStringLiteral("挂机释放"));
}

// The figures show the pass's statuses before the status line tells of the operation.
TEST_F(OperationsTest, ForcedOperationsRefreshTheOfficeBeforeAnnouncing)
{
    const struct
    {
        void (TfrmOfficeMap::*handler)();
        // Uses ON_CALL, since only the host's consent matters here and the number of calls is not
        // checked.
        std::function<void(FakeOrvBackend&)> script;
    } cases[] = {
        {&TfrmOfficeMap::pmiForceFreeClick,
         [](FakeOrvBackend& b) { ON_CALL(b, doCcsForceFree(_)).WillByDefault(Return(true)); }},
        {&TfrmOfficeMap::pmiForceBusyClick,
         [](FakeOrvBackend& b) { ON_CALL(b, doCcsForceBusy(_)).WillByDefault(Return(true)); }},
        {&TfrmOfficeMap::pmiForceOutClick,
         [](FakeOrvBackend& b) { ON_CALL(b, doCcsForceOut(_)).WillByDefault(Return(true)); }},
        {&TfrmOfficeMap::pmiInCallClick,
         [](FakeOrvBackend& b) { ON_CALL(b, callInnerEx(_)).WillByDefault(Return(qint16(1))); }},
    };
    // Matches what SetUp drew. The cases then deliver 7, 8, 7, 8, so each pass differs from what
    // the figure shows and a missing refresh cannot go unnoticed.
    quint16 status = 1;
    for (const auto& c : cases) {
        // A pass delivered without a refresh of the map: the figure still shows the last one.
        status = status == 7 ? 8 : 7;
        deliver({{Ip(10, 0, 0, 1), MakeRecord(kAgent, status)}});
        // Makes sure that delivering alone leaves the figure unchanged; otherwise the check after
        // the operation would prove nothing.
        ASSERT_NE(figure(0)->Status().status(), status);
        c.script(*m_backend);
        int seen = -1;
        // The log write marks the moment of the announcement. In the first case the figure goes
        // from 1 to 7: reading 7 here means the refresh came first, reading 1 means it came too
        // late.
        EXPECT_CALL(*m_backend, writeLog(_, QString())).WillOnce([&](const QString&, const QString&) {
            seen = figure(0)->Status().status();
        });
        (map.get()->*c.handler)();
        EXPECT_EQ(seen, status);
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}

} // namespace
