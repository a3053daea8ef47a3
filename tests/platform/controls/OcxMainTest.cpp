#include "platform/controls/OcxMain.h"

#include "platform/component/LateBinding.h"
#include "platform/sql/AdoConnection.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using platform::OcxMain;

namespace {

struct Event
{
    QString name;
    QVariantList args;
};

class OcxMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.Open(m_dir.filePath("cc.db")));
        m_db.Execute("CREATE TABLE Staff (Staff_ID varchar(6), Agent_ID varchar(16), EXTENSION varchar(16), "
                     "StaffName varchar(32), WORKSTATUS varchar(16))");
        // The rows are chosen for the filter. S1 has spaces around its extension, S2 repeats that
        // extension and S3 is offline, so four records leave two grid rows: 8001 with agent 1001,
        // and 8004 with agent 1004.
        const QVariantList rows[] = {
            {"S1", "1001", " 8001 ", "张三", "ONLINE"},
            {"S2", "1002", "8001", "李四", "ONLINE"},
            {"S3", "1003", "8003", "王五", "OFFLINE"},
            {"S4", "1004", "8004", "赵六", "ONLINE"},
        };
        for (const auto& row : rows)
            ASSERT_FALSE(m_db.Execute("INSERT INTO Staff VALUES (?, ?, ?, ?, ?)", row)->Failed());
        // Handlers are connected only after this call, so events raised during the start would not
        // be recorded.
        ASSERT_EQ(m_control.StartMonitor(&m_db, "S0042"), 1) << m_control.lastError().toStdString();
        // Every event by name, as the component's handlers see them; results come from m_results.
        for (int i = m_control.metaObject()->methodOffset(); i < m_control.metaObject()->methodCount(); ++i) {
            // Counting from methodOffset leaves out inherited signals, such as those of QObject.
            const QMetaMethod m = m_control.metaObject()->method(i);
            if (m.methodType() != QMetaMethod::Signal)
                continue;
            const QString name = QString::fromLatin1(m.name());
            platform::connectEvent(&m_control, name, &m_context, [this, name](QVariantList& args) {
                // Recorded before any result is written, so m_events keeps the arguments as the
                // control sent them.
                m_events.push_back({name, args});
                // The third argument of a three-argument event can carry a result back. It is
                // replaced only if the test has put an entry for this event in m_results;
                // otherwise the control's starting value stands.
                if (args.size() == 3 && m_results.contains(name))
                    args[2] = m_results.value(name);
            });
        }
    }

    QStringList rowsOf(OcxMain::Column column) const
    {
        QStringList cells;
        const auto* grid = m_control.findChild<QTableWidget*>("AgentGrid");
        for (int row = 0; row < grid->rowCount(); ++row)
            cells << m_control.cellText(row, column);
        return cells;
    }

    // Menu actions are found by the object name "act" plus the event name. A failed assertion here
    // leaves only this helper, so the calling test still runs on.
    void trigger(const QString& event)
    {
        auto* action = m_control.findChild<QAction*>("act" + event);
        ASSERT_TRUE(action) << event.toStdString();
        action->trigger();
    }

    // Destruction runs in reverse order, so the control goes before the connection it was given,
    // and the connection before the directory that holds its file.
    QTemporaryDir m_dir;
    platform::AdoConnection m_db;
    OcxMain m_control;
    QObject m_context;
    std::vector<Event> m_events;
    QHash<QString, int> m_results;
};

TEST_F(OcxMainTest, StartMonitorShowsOnlineStaffOneRowPerExtension)
{
    EXPECT_EQ(rowsOf(OcxMain::ColExtension), (QStringList{"8001", "8004"}));
    EXPECT_EQ(rowsOf(OcxMain::ColAgentId), (QStringList{"1001", "1004"}));
    EXPECT_EQ(rowsOf(OcxMain::ColName), (QStringList{"张三", "赵六"}));
    EXPECT_EQ(m_control.userKey(), "S0042");

    OcxMain noTable;
    platform::AdoConnection empty;
    ASSERT_TRUE(empty.Open(":memory:"));
    // An open database without a Staff table and a null connection both give -1 instead of 1.
    EXPECT_EQ(noTable.StartMonitor(&empty, "k"), -1);
    EXPECT_FALSE(noTable.lastError().isEmpty());
    EXPECT_EQ(noTable.StartMonitor(nullptr, "k"), -1);
}

TEST_F(OcxMainTest, NotificationsUpdateTheirRows)
{
    // These names replace the built-in ones instead of adding to them: report 7, otherwise shown
    // as a word, appears below as plain "7".
    m_control.setReportNames({{100, "签入"}});
    m_control.ChangeAgent("8009", "13800000000", 100, "1009", "", "6581");
    const int row = m_control.rowOfExtension("8009");
    // An extension that is not in the staff list gets a new row after the two staff rows, and the
    // second notification for it reuses that row.
    ASSERT_EQ(row, 2);
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColAni), "13800000000");
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColDnis), "6581");
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColStatus), "签入");
    m_control.ChangeAgent("8009", "", 7, "1009", "", "");
    EXPECT_EQ(m_control.cellText(row, OcxMain::ColStatus), "7");
    EXPECT_EQ(m_control.rowOfExtension("8009"), 2);

    m_control.AgentTimeout("1004", -1);
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColTimeout), "超时(-1)");
    // A new report for the extension clears the timeout text that was set for its agent.
    m_control.ChangeAgent("8004", "", 5, "1004", "", "");
    EXPECT_TRUE(m_control.cellText(1, OcxMain::ColTimeout).isEmpty());

    // The row can be named by an extension written as "DN:(8001)" or by agent ID. Both forms reach
    // row 0 here, so the second call, with flag 0, clears what the first one wrote.
    m_control.RecordAgent("DN:(8001)", 1, "7", "139", "6582", "{GUID-1}");
    EXPECT_EQ(m_control.cellText(0, OcxMain::ColRecording), "录音中(7)");
    m_control.RecordAgent("1001", 0, "7", "", "", "");
    EXPECT_TRUE(m_control.cellText(0, OcxMain::ColRecording).isEmpty());
    m_control.RecordAgent("nobody", 1, "1", "", "", "");
    // Joining the cells gives an empty string only if no row shows a recording, so the unknown
    // agent has marked nobody.
    EXPECT_EQ(rowsOf(OcxMain::ColRecording).join(""), "");
}

TEST_F(OcxMainTest, StatusColumnShowsTheStatusByName)
{
    // The last three reports, 11, 100 and -1, have no name and are shown as numbers. The report
    // column keeps the number in either case.
    const struct
    {
        int report;
        const char* status;
    } cases[] = {{0, "未签入"}, {1, "空闲"}, {5, "通话"},  {6, "整理"}, {7, "示忙"},
                 {10, "调整"},  {11, "11"},  {100, "100"}, {-1, "-1"}};
    for (const auto& c : cases) {
        m_control.ChangeAgent("8004", "", c.report, "1004", "", "");
        EXPECT_EQ(m_control.cellText(1, OcxMain::ColReport), QString::number(c.report));
        EXPECT_EQ(m_control.cellText(1, OcxMain::ColStatus), c.status) << c.report;
    }
}

// Rows sorted or removed on the grid itself: lookups still find what a scan from the top finds.
TEST_F(OcxMainTest, LookupsFollowRowsMovedOrRemovedOnTheGrid)
{
    auto* grid = m_control.findChild<QTableWidget*>("AgentGrid");
    m_control.ChangeAgent("8009", "", 1, "1009", "", "");
    // This sorts the widget directly, without a call to the control, so a row number the control
    // remembered from before would now be wrong.
    grid->sortItems(OcxMain::ColExtension, Qt::DescendingOrder);
    ASSERT_EQ(rowsOf(OcxMain::ColExtension), (QStringList{"8009", "8004", "8001"}));
    EXPECT_EQ(m_control.rowOfExtension("8001"), 2);
    EXPECT_EQ(m_control.rowOfAgent("1004"), 1);

    grid->removeRow(0);
    EXPECT_EQ(m_control.rowOfExtension("8009"), -1);
    EXPECT_EQ(m_control.rowOfAgent("1009"), -1);
    // With the top row gone, 8001 has moved up from row 2 to row 1.
    EXPECT_EQ(m_control.rowOfExtension("8001"), 1);

    // One agent on two rows: the upper one is found, the lower one once the upper changes hands.
    m_control.ChangeAgent("8001", "", 1, "1004", "", "");
    // Row 0 is now 8004 and row 1 is 8001, both with agent 1004, so the lookup gives 0. Once 8004
    // passes to agent 2000 the same lookup must give 1.
    EXPECT_EQ(m_control.rowOfAgent("1004"), 0);
    EXPECT_EQ(m_control.rowOfAgent("1001"), -1);
    m_control.ChangeAgent("8004", "", 1, "2000", "", "");
    EXPECT_EQ(m_control.rowOfAgent("1004"), 1);
    EXPECT_EQ(m_control.rowOfAgent("2000"), 0);
    // The spaces around the agent ID are ignored in the lookup.
    m_control.AgentTimeout(" 1004 ", 8);
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColTimeout), "超时(8)");

    // A new extension after all this still gets its own row at the end.
    m_control.ChangeAgent("8010", "", 1, "1010", "", "");
    EXPECT_EQ(m_control.rowOfExtension("8010"), 2);
    EXPECT_EQ(m_control.rowOfAgent("1010"), 2);
}

// Every agent who signs in after the start gets a row, 10,000 of them too, and their recording and
// time-out notifications reach it: the limit of rows for unknown extensions lies past any centre.
TEST_F(OcxMainTest, EveryLateExtensionGetsItsRow)
{
    EXPECT_GE(OcxMain::kMaxUnknownExtensions, 65536) << "work numbers are 16-bit";
    constexpr int kLate = 10000;
    for (int i = 0; i < kLate; ++i)
        m_control.ChangeAgent(QString::number(900000 + i), "", 1, QString::number(20000 + i), "", "");
    const auto* grid = m_control.findChild<QTableWidget*>("AgentGrid");
    EXPECT_EQ(grid->rowCount(), 2 + kLate);
    EXPECT_EQ(m_control.droppedNotifications(), 0);
    for (const int i : {0, 999, 1000, 1001, kLate - 1}) {
        SCOPED_TRACE(i);
        const int row = m_control.rowOfExtension(QString::number(900000 + i));
        ASSERT_EQ(row, 2 + i);
        const QString agent = QString::number(20000 + i);
        m_control.RecordAgent(agent, 1, "3", "", "", "{G}");
        EXPECT_EQ(m_control.cellText(row, OcxMain::ColRecording), "录音中(3)");
        m_control.AgentTimeout(agent, 7);
        EXPECT_EQ(m_control.cellText(row, OcxMain::ColTimeout), "超时(7)");
        m_control.ChangeAgent(QString::number(900000 + i), "", 7, agent, "", "");
        EXPECT_EQ(m_control.cellText(row, OcxMain::ColStatus), "示忙");
    }
    for (const Event& e : m_events)
        EXPECT_NE(e.name, "UnknownExtensionLimitReached");
}

// A flood of made-up extensions stops at the limit: said once, each further one counted, and the
// staff's extensions keep working. A new start counts afresh.
TEST_F(OcxMainTest, AFloodOfUnknownExtensionsStopsAtTheLimit)
{
    const auto limitEvents = [this] {
        return std::count_if(m_events.begin(), m_events.end(),
                             [](const Event& e) { return e.name == "UnknownExtensionLimitReached"; });
    };
    m_control.setUnknownExtensionLimit(40);
    const int extra = 40 + 15;
    for (int i = 0; i < extra; ++i)
        m_control.ChangeAgent(QString::number(900000 + i), "", 1, QString::number(i), "", "");
    const auto* grid = m_control.findChild<QTableWidget*>("AgentGrid");
    EXPECT_EQ(grid->rowCount(), 2 + 40);
    EXPECT_EQ(m_control.droppedNotifications(), 15);
    ASSERT_EQ(limitEvents(), 1);
    EXPECT_EQ(std::find_if(m_events.begin(), m_events.end(),
                           [](const Event& e) { return e.name == "UnknownExtensionLimitReached"; })
                  ->args,
              QVariantList{40});
    EXPECT_EQ(m_control.rowOfExtension(QString::number(900000 + extra - 1)), -1);
    m_control.ChangeAgent("8004", "", 7, "1004", "", "");
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColStatus), "示忙");

    ASSERT_EQ(m_control.StartMonitor(&m_db, "S0042"), 1);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(m_control.droppedNotifications(), 0);
    EXPECT_EQ(m_control.rowOfAgent("1004"), 1);
    for (int i = 0; i < extra; ++i)
        m_control.ChangeAgent(QString::number(900000 + i), "", 1, QString::number(i), "", "");
    EXPECT_EQ(limitEvents(), 2) << "said again after a new start";
}

TEST_F(OcxMainTest, LocateAndDisplayOption)
{
    const auto* grid = m_control.findChild<QTableWidget*>("AgentGrid");
    // The extension is looked up without its spaces, and a hit makes its row the current one,
    // which the menu events later take their agent from.
    EXPECT_TRUE(m_control.LocateAgent(" 8004 ", ""));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(m_control.LocateAgent("", "1001"));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_TRUE(m_control.LocateAgent("9999", "1004")); // an unknown extension falls back to the agent
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_FALSE(m_control.LocateAgent("9999", "nobody"));

    m_control.setDisplayOption(OcxMain::HideCallNumbers);
    EXPECT_TRUE(grid->isColumnHidden(OcxMain::ColAni));
    EXPECT_TRUE(grid->isColumnHidden(OcxMain::ColDnis));
    EXPECT_FALSE(grid->isColumnHidden(OcxMain::ColRecording));
    // Display options are set as a whole, so 0 brings the hidden number columns back.
    m_control.setDisplayOption(0);
    EXPECT_FALSE(grid->isColumnHidden(OcxMain::ColAni));
}

TEST_F(OcxMainTest, ContextMenuRaisesEveryEventInOrder)
{
    m_control.SetTelephonyReady(true);
    QStringList order;
    for (QAction* action : m_control.contextMenu()->actions()) {
        if (!action->isSeparator() && action->isVisible())
            order << action->objectName().mid(3);
    }
    EXPECT_EQ(order,
              (QStringList{"TakeOverRequest", "HangUpRequest", "ForceNotReadyRequest", "ForceReadyRequest",
                           "ForceDisconnectRequest", "ForceLogoutRequest", "ListenRequest", "BargeInRequest",
                           "RegisterRequest", "MakeCallRequest", "ScreenViewRequest", "EvaluateRequest"}));

    m_control.RecordAgent("1004", 1, "3", "", "", "{REC-4}");
    ASSERT_TRUE(m_control.LocateAgent("8004", ""));
    const struct
    {
        const char* event;
        QVariantList args;
    } cases[] = {
        {"TakeOverRequest", {"1004", "8004", 0}},
        {"HangUpRequest", {}},
        {"ForceNotReadyRequest", {"1004", "8004"}},
        {"ForceReadyRequest", {"1004", "8004"}},
        {"ForceDisconnectRequest", {"1004", "8004", 0}},
        {"ForceLogoutRequest", {"1004", "8004", 0}},
        {"ListenRequest", {"1004", "8004", 1}},
        {"BargeInRequest", {"1004", "8004", 0}},
        {"RegisterRequest", {true}},
        {"ScreenViewRequest", {"1004", "8004", ""}},
        {"EvaluateRequest", {"1004", "8004", "", "{REC-4}"}},
    };
    for (const auto& c : cases) {
        m_events.clear();
        trigger(c.event);
        ASSERT_EQ(m_events.size(), 1u) << c.event;
        EXPECT_EQ(m_events[0].name, c.event);
        EXPECT_EQ(m_events[0].args, c.args) << c.event;
    }
}

// Before registering nothing that needs the CTI session can be picked: those entries are greyed
// and the menu's first line says what comes first; the rest stays at hand.
TEST_F(OcxMainTest, OperationsNeedingTheSessionWaitForRegistering)
{
    ASSERT_TRUE(m_control.LocateAgent("8001", ""));
    const QStringList telephony{"TakeOverRequest",   "HangUpRequest",          "ForceNotReadyRequest",
                                "ForceReadyRequest", "ForceDisconnectRequest", "ForceLogoutRequest",
                                "ListenRequest",     "BargeInRequest",         "MakeCallRequest"};
    const QStringList always{"RegisterRequest", "ScreenViewRequest", "EvaluateRequest"};
    auto* hint = m_control.findChild<QAction*>("actRegisterFirst");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "请先注册CTI，再进行监听、强插等操作");
    for (const bool ready : {false, true, false}) {
        m_control.SetTelephonyReady(ready);
        EXPECT_EQ(hint->isVisible(), !ready);
        EXPECT_FALSE(hint->isEnabled());
        for (const QString& event : telephony) {
            m_events.clear();
            EXPECT_EQ(m_control.findChild<QAction*>("act" + event)->isEnabled(), ready)
                << event.toStdString();
            support::MessageBoxRecorder boxes;
            boxes.answerTextNext(QString("95555"));
            trigger(event);
            EXPECT_EQ(m_events.size(), ready ? 1u : 0u) << event.toStdString() << " ready " << ready;
        }
        for (const QString& event : always)
            EXPECT_TRUE(m_control.findChild<QAction*>("act" + event)->isEnabled()) << event.toStdString();
    }
    m_control.setLanguage(platform::ControlLanguage::English);
    EXPECT_EQ(hint->text(), "Register CTI first to listen, barge in and the like");
}

TEST_F(OcxMainTest, ResultsComeBackAndRowlessEventsNeedNoRow)
{
    m_control.SetTelephonyReady(true);
    ASSERT_TRUE(m_control.LocateAgent("8001", ""));
    m_results["TakeOverRequest"] = 1;
    trigger("TakeOverRequest");
    EXPECT_EQ(m_control.findChild<QLabel*>("StatusLine")->text(), "拦截: 1");
    m_results["ListenRequest"] = 0;
    trigger("ListenRequest");
    EXPECT_EQ(m_control.findChild<QLabel*>("StatusLine")->text(), "监听: 0");

    // With no current row only the operations that need no agent are raised.
    m_control.findChild<QTableWidget*>("AgentGrid")->setCurrentCell(-1, -1);
    m_events.clear();
    trigger("ForceLogoutRequest");
    trigger("EvaluateRequest");
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_control.findChild<QAction*>("actRegisterRequest")->text(), "注销CTI");
    trigger("RegisterRequest");
    trigger("HangUpRequest");
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].args, QVariantList{true});
    EXPECT_EQ(m_events[1].name, "HangUpRequest");
}

TEST_F(OcxMainTest, MakeCallAsksForTheNumber)
{
    m_control.SetTelephonyReady(true);
    support::MessageBoxRecorder boxes;
    boxes.answerTextNext(std::nullopt);
    boxes.answerTextNext(QString("  "));
    boxes.answerTextNext(QString(" 95555 "));
    for (int i = 0; i < 3; ++i)
        trigger("MakeCallRequest");
    EXPECT_EQ(boxes.questions().size(), 3);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "MakeCallRequest");
    EXPECT_EQ(m_events[0].args, QVariantList{"95555"});
}

// The texts the control writes later (register entry, status line, cells) follow the language set.
TEST_F(OcxMainTest, LanguageSetLaterAppliesToTheTextsWrittenAfterwards)
{
    m_control.setLanguage(platform::ControlLanguage::English);
    m_control.SetTelephonyReady(true);
    EXPECT_EQ(m_control.findChild<QAction*>("actRegisterRequest")->text(), "Unregister CTI");
    EXPECT_EQ(m_control.findChild<QAction*>("actListenRequest")->text(), "Listen");
    // The status line ends with the user key that was given to StartMonitor in SetUp.
    EXPECT_EQ(m_control.findChild<QLabel*>("StatusLine")->text(), "Registered  S0042");
    m_control.AgentTimeout("1004", 3);
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColTimeout), "Timeout(3)");
    m_control.RecordAgent("1001", 1, "7", "", "", "");
    EXPECT_EQ(m_control.cellText(0, OcxMain::ColRecording), "Recording(7)");
    m_control.ChangeAgent("8004", "", 7, "1004", "", "");
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColStatus), "Busy");

    m_control.setLanguage(platform::ControlLanguage::Chinese);
    // Switching the language rewrites the menu captions at once. The entry still offers to
    // unregister because the ready state set earlier is kept.
    EXPECT_EQ(m_control.findChild<QAction*>("actRegisterRequest")->text(), "注销CTI");
    EXPECT_EQ(m_control.findChild<QAction*>("actListenRequest")->text(), "监听");
    // The status cell is checked only after a new notification, which writes it in the language
    // now set.
    m_control.ChangeAgent("8004", "", 1, "1004", "", "");
    EXPECT_EQ(m_control.cellText(1, OcxMain::ColStatus), "空闲");
}

} // namespace
