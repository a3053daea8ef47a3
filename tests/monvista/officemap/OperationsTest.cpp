// The supervisor operations of the agent menu on a scripted host: rights, host calls, what the
// monitor window's status line and the host log say, and the silent failures.
#include "OfficeMapFixture.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/HostLink.h"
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

namespace {

using ::testing::_;
using ::testing::Return;
using testsupport::FakeOrvBackend;

constexpr quint16 kAgent = 1234;
const QString kAgentText = QStringLiteral("1234");
const QString kBefore = QStringLiteral("before");

class OperationsTest : public OfficeMapTest
{
protected:
    void SetUp() override
    {
        // The monitor window sets up its own store; the map's store takes over afterwards.
        m_monitor = std::make_unique<TfrmAgentFigure>(nullptr);
        host::setMonitorWindow(m_monitor.get());
        OfficeMapTest::SetUp();
        map->StatusLine = m_monitor.get(); // as the window does for the maps it opens
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 40, 40));
        map->LoadOffice(office(1));
        // Sized while no client is bound, so that no pass of the data thread runs.
        deliver({{Ip(10, 0, 0, 1), MakeRecord(kAgent, 1)}});
        map->RefreshOffice();
        m_client = std::make_unique<TOrvClient>();
        host::setOrvClient(m_client.get());
        grantRights({});
        m_monitor->LbCheckMsg->setText(kBefore);
        map->popAgent()->setProperty("Tag", int(kAgent));
    }
    void TearDown() override
    {
        host::setOrvClient(nullptr);
        OfficeMapTest::TearDown();
        host::setMonitorWindow(nullptr);
        m_monitor.reset();
    }

    void grantRights(const QStringList& denied)
    {
        ON_CALL(*m_backend, queryComponentEnable(_, _))
            .WillByDefault([denied](const QString& right, bool& enabled) {
                enabled = !denied.contains(right);
                return true;
            });
    }
    QAction* item(const QString& caption) const
    {
        QList<QMenu*> menus = map->popAgent()->findChildren<QMenu*>();
        menus << map->popAgent() << map->PmAutoQE();
        for (QMenu* menu : std::as_const(menus))
            for (QAction* a : menu->actions())
                if (a->text() == caption)
                    return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }
    void openAgentMenu() { Q_EMIT map->popAgent()->aboutToShow(); }
    QString statusLine() const { return m_monitor->LbCheckMsg->text(); }

    TempProgramDir m_dir;
    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    std::unique_ptr<TfrmAgentFigure> m_monitor;
    std::unique_ptr<TOrvClient> m_client;
};

// --- rights -------------------------------------------------------------------------------------

struct RightCase
{
    const char* right;
    const char16_t* caption;
};

class RightTest : public OperationsTest, public ::testing::WithParamInterface<RightCase>
{
};

const QStringList kRightItems = {"插入",     "拦截",     "挂机释放", "强制示闲", "强制示忙",
                                 "强制签出", "监视(&M)", "监听(&L)", "内部呼叫"};

// One refused right greys out its own item only, even for a signed-in agent.
TEST_P(RightTest, ARefusedRightDisablesOnlyItsItem)
{
    const QString refused = QString::fromUtf16(GetParam().caption);
    map->UseType = QStringLiteral("0"); // the QC desktop, which shows the QC items
    grantRights({QString::fromLatin1(GetParam().right)});
    openAgentMenu();
    for (const QString& caption : kRightItems)
        EXPECT_EQ(item(caption)->isEnabled(), caption != refused) << caption.toStdString();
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
        qint32 callType;
        bool wanted;
    } cases[] = {{0, true}, {0x00100000, false}, {0x00300001, false}, {0x00200001, true}};
    map->UseType = QStringLiteral("0"); // the QC desktop, which shows the item
    for (QMenu* menu : {map->popAgent(), map->PmAutoQE()})
        for (const auto& c : cases) {
            ON_CALL(*m_backend, getCallType()).WillByDefault(Return(c.callType));
            Q_EMIT menu->aboutToShow();
            EXPECT_EQ(item("自动实时考评")->isEnabled(), c.wanted) << c.callType;
        }
}

// --- operations ---------------------------------------------------------------------------------

struct OperationCase
{
    const char16_t* caption;
    // Scripts the one host call of the operation, answering `ok`.
    std::function<void(FakeOrvBackend&, bool ok)> script;
    QString announcement;
};

QList<OperationCase> operationCases()
{
    return {
        {u"监听(&L)",
         [](FakeOrvBackend& b, bool ok) {
             EXPECT_CALL(b, beListen(kAgentText)).WillOnce(Return(false));
             EXPECT_CALL(b, monitorPhone(kAgent)).WillOnce(Return(ok));
         },
         QStringLiteral("监听,被质检工号: 1234")},
        {u"监视(&M)",
         [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, monitorScreen(kAgent)).WillOnce(Return(ok)); },
         QStringLiteral("监视,被质检工号: 1234")},
        {u"插入", [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, doCcsPhoneInsert()).WillOnce(Return(ok)); },
         QStringLiteral("插入,被插入工号: 1234")},
        {u"拦截",
         [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, doCcsForceGetPhone()).WillOnce(Return(ok)); },
         QStringLiteral("拦截,被拦截工号: 1234")},
        {u"挂机释放", [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, releaseCall()).WillOnce(Return(ok)); },
         QStringLiteral("挂机释放")},
        {u"强制示闲",
         [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, doCcsForceFree(kAgentText)).WillOnce(Return(ok)); },
         QStringLiteral("强制示闲,被示闲工号: 1234")},
        {u"强制示忙",
         [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, doCcsForceBusy(kAgentText)).WillOnce(Return(ok)); },
         QStringLiteral("强制示忙,被示忙工号: 1234")},
        {u"强制签出",
         [](FakeOrvBackend& b, bool ok) { EXPECT_CALL(b, doCcsForceOut(kAgentText)).WillOnce(Return(ok)); },
         QStringLiteral("强制签出,被签出工号: 1234")},
        {u"内部呼叫",
         [](FakeOrvBackend& b, bool ok) {
             EXPECT_CALL(b, callInnerEx(kAgentText)).WillOnce(Return(qint16(ok ? 7 : 0)));
         },
         QStringLiteral("内部呼叫，工号: 1234")},
    };
}

// Done: the status line and the default log carry the text. Refused: neither changes.
TEST_F(OperationsTest, EachOperationCallsTheHostAndAnnouncesOnlyWhatItDid)
{
    for (const OperationCase& c : operationCases()) {
        const QString caption = QString::fromUtf16(c.caption);
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(caption.toStdString() + (ok ? " done" : " refused"));
            m_monitor->LbCheckMsg->setText(kBefore);
            c.script(*m_backend, ok);
            EXPECT_CALL(*m_backend, writeLog(_, QString())).Times(0);
            if (ok)
                EXPECT_CALL(*m_backend, writeLog(c.announcement, QString())).Times(1);
            openAgentMenu();
            item(caption)->trigger();
            EXPECT_EQ(statusLine(), ok ? c.announcement : kBefore);
            ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
            grantRights({});
        }
    }
}

TEST_F(OperationsTest, NoticeSendsAnEmptyTextAndAnnouncesNothing)
{
    EXPECT_CALL(*m_backend, orvscSendMsg(kAgent, QString())).WillOnce(Return(true));
    EXPECT_CALL(*m_backend, writeLog(_, QString())).Times(0);
    openAgentMenu();
    item("发送通知")->trigger();
    EXPECT_EQ(statusLine(), kBefore);
}

TEST_F(OperationsTest, ListeningToAnAgentListenedToAlreadyAsksFirst)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        m_dialogs->clear();
        m_dialogs->answerNext(yes);
        EXPECT_CALL(*m_backend, beListen(kAgentText)).WillOnce(Return(true));
        if (yes)
            EXPECT_CALL(*m_backend, monitorPhone(kAgent)).WillOnce(Return(true));
        else
            EXPECT_CALL(*m_backend, monitorPhone(_)).Times(0);
        map->pmiListenClick();
        const auto entries = m_dialogs->entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].kind, testsupport::DialogRecorder::Kind::Question);
        EXPECT_EQ(entries[0].text, QStringLiteral("业务代表【1234】已经被监听，是否继续执行监听"));
        EXPECT_EQ(entries[0].owner, qintptr(platform::handleOf(map.get())));
        EXPECT_EQ(statusLine(), yes ? QStringLiteral("监听,被质检工号: 1234") : kBefore);
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}

// Without status data only the release works; insert and intercept also need a work number.
TEST_F(OperationsTest, MissingStatusDataOrWorkNumberSendsNothing)
{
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
    map->RefreshData = nullptr;
    for (auto handler :
         {&TfrmOfficeMap::pmiListenClick, &TfrmOfficeMap::pmiMonitorClick, &TfrmOfficeMap::pmiInsertClick,
          &TfrmOfficeMap::pmiGetPhoneClick, &TfrmOfficeMap::pmiForceFreeClick,
          &TfrmOfficeMap::pmiForceBusyClick, &TfrmOfficeMap::pmiForceOutClick, &TfrmOfficeMap::pmiInCallClick,
          &TfrmOfficeMap::NSendNoticeClick})
        (map.get()->*handler)();
    EXPECT_EQ(statusLine(), kBefore);

    map->RefreshData = &refresh;
    map->popAgent()->setProperty("Tag", 0);
    map->pmiInsertClick();
    map->pmiGetPhoneClick();
    EXPECT_EQ(statusLine(), kBefore);
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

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
    quint16 status = 1;
    for (const auto& c : cases) {
        // A pass delivered without a refresh of the map: the figure still shows the last one.
        status = status == 7 ? 8 : 7;
        deliver({{Ip(10, 0, 0, 1), MakeRecord(kAgent, status)}});
        ASSERT_NE(figure(0)->Status().status(), status);
        c.script(*m_backend);
        int seen = -1;
        EXPECT_CALL(*m_backend, writeLog(_, QString())).WillOnce([&](const QString&, const QString&) {
            seen = figure(0)->Status().status();
        });
        (map.get()->*c.handler)();
        EXPECT_EQ(seen, status);
        ::testing::Mock::VerifyAndClearExpectations(&*m_backend);
    }
}

} // namespace
