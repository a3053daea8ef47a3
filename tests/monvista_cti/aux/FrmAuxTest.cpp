/*
 * Drives FrmAux through datagrams, grid selections and button clicks and checks both lists, the
 * detail fields, the window's visibility and the log. A request fills or overwrites a row by staff
 * ID, an answer removes that row, and a time-out goes to the second grid. Row changes and clicks
 * fill the detail, with the request grid's Tag holding the row it was filled from. Later tests
 * cover cut datagrams, the allow-list, the list limits and the budget per sender. Order matters
 * throughout, since each datagram works on the rows the earlier ones left behind.
 */
#include "monvista_cti/aux/FrmAux.h"

#include "host/ctihost/CtiConverter.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/monvista_cti/aux/AuxTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace auxtest;

namespace {

// Two parties whose staff and role groups the fixture has stored, so their rows show names; a
// party with unknown IDs shows empty cells instead.
const Party kZhang;
const Party kLi{QStringLiteral("1002"), QStringLiteral("S1002"), QStringLiteral("8002"),
                QStringLiteral("P02"), QStringLiteral("RG2")};

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

TEST_F(AuxWindowTest, LoadReadsOnlineStaffAndRoleGroupsAndLaysOutBothGrids)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("小休审批"));
    // Loading also registers the window's handle with the host's converter.
    EXPECT_TRUE(
        host.hostInterface().HostConverter()->attachedWindows().contains(platform::handleOf(&window)));
    EXPECT_EQ(window.staffNames().value(QStringLiteral("S1001")), QStringLiteral("张三"));
    // S1003 was added as OFFLINE, which leaves two of the three staff.
    EXPECT_EQ(window.staffNames().size(), 2) << "off-duty staff are not named";
    EXPECT_EQ(window.roleGroupNames().value(QStringLiteral("RG2")), QStringLiteral("投诉组"));

    // In a grid format string a bar starts the next column, a leading < aligns it to the left, and
    // the width of the text with its trailing spaces sets the column width. The space counts are
    // therefore part of the layout.
    EXPECT_EQ(requests()->FormatString(), QStringLiteral("No.|StaffID|RoleGroupID|<申请时间") + spaces(14) +
                                              "|<AgentID" + spaces(4) + "|<姓名" + spaces(11) + "|分机号" +
                                              spaces(19) + "|<PositionID" + spaces(12) + "|<登录组" +
                                              spaces(18) + "|<原因" + spaces(45));
    EXPECT_EQ(timeouts()->FormatString(), QStringLiteral("No.|StaffID|RoleGroupID|<超时时间") + spaces(14) +
                                              "|<AgentID" + spaces(11) + "|<姓名" + spaces(16) + "|分机号" +
                                              spaces(24) + "|<PositionID" + spaces(13) + "|<登录组" +
                                              spaces(19));
    const QStringList requestHeaders{"申请时间", "工号", "姓名", "分机号", "位置", "登录组", "原因"};
    // Time-outs carry no reason, so their grid has the same headings without the last one.
    const QStringList timeoutHeaders = requestHeaders.first(6);
    for (auto [grid, headers] :
         {std::pair{requests(), requestHeaders}, std::pair{timeouts(), timeoutHeaders}}) {
        // Three leading columns (number, staff ID, role group ID) come before the headings: 3 + 7
        // = 10 columns for requests and 3 + 6 = 9 for time-outs.
        ASSERT_EQ(grid->Cols(), 3 + headers.size());
        EXPECT_EQ(grid->Rows(), 1);
        // The two ID columns have no width, so the user does not see them, yet their cells can
        // still be read by code that needs the IDs.
        EXPECT_EQ(grid->ColWidth(1), 0);
        EXPECT_EQ(grid->ColWidth(2), 0);
        EXPECT_GT(grid->ColWidth(3), 0);
        for (int i = 0; i < headers.size(); ++i)
            EXPECT_EQ(grid->TextMatrix(0, 3 + i), headers[i]);
    }
    // Captions by their Tags; the allow option is chosen.
    EXPECT_EQ(control<QLabel>("Label1")->text(), QStringLiteral("小休超时"));
    EXPECT_EQ(control<QLabel>("lblNotes")->text(), QStringLiteral("审批意见"));
    EXPECT_EQ(control<QPushButton>("CmdHide")->text(), QStringLiteral("隐藏"));
    EXPECT_EQ(control<QRadioButton>("OptRefuse")->text(), QStringLiteral("拒绝小休"));
    EXPECT_TRUE(control<QRadioButton>("Opt")->isChecked());
    // Loading leaves the window hidden; a request or a time-out brings it up.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AuxWindowTest, RequestIsLoggedListedAndShowsTheWindowOnTop)
{
    deliver(request(kZhang));
    // The exact lines and their order are checked: arrival, kind, start of the request, then the
    // fields as read. The datagram tests further down use the same lines to tell how far a cut
    // datagram was read.
    EXPECT_EQ(lines, (QStringList{"Get Message", "Get Message1:64", "Get Message In ",
                                  "Get Message In mApplyType:3mStaffID:S1001mRoleGroupID:RG1mAgentID:1001"
                                  "mExtension:8001mPosition:P01mNotes:头疼"}));
    EXPECT_EQ(rowsOf(requests(), 9), QStringList{"S1001|RG1|T|1001|张三|8001|P01|售后组|头疼"});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(requests()->TextMatrix(1, FrmAux::ColTime))
                    .hasMatch());
    EXPECT_TRUE(window.isVisible());
    // The flag puts the window above others, so a waiting request is not covered by them.
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Nothing is selected yet, so the detail stays empty.
    EXPECT_EQ(detail(), QStringLiteral("|||||||"));
}

TEST_F(AuxWindowTest, RequestListRules)
{
    // Fields arrive padded with spaces and are trimmed; unknown IDs give empty names; a tab stays in its
    // cell.
    Party padded{QStringLiteral(" 1009 "), QStringLiteral("S1009 "), QStringLiteral(" 8009"),
                 QStringLiteral("P09 "), QStringLiteral("RG9")};
    // Spaces around the reason go while the tab inside it stays. A tab often separates cells in
    // grid text, so it could otherwise split the reason over two columns.
    deliver(request(padded, QStringLiteral("  累\t了  ")));
    EXPECT_EQ(rowsOf(requests(), 9), QStringList{"S1009|RG9|T|1009||8009|P09||累\t了"});

    // A second request of the same staff ID overwrites its row.
    deliver(request(kZhang));
    // The staff ID is unchanged and only the extension and the reason differ, so the row is found
    // again and keeps its place in the list.
    Party zhangLater = kZhang;
    zhangLater.extension = QStringLiteral("8101");
    deliver(request(zhangLater, QStringLiteral("午饭")));
    EXPECT_EQ(rowsOf(requests(), 9), (QStringList{"S1009|RG9|T|1009||8009|P09||累\t了",
                                                  "S1001|RG1|T|1001|张三|8101|P01|售后组|午饭"}));

    // Other apply types change no row; the window stays up while requests wait.
    deliver(request(kLi, QStringLiteral("x"), 1));
    // The heading row plus two requests: type 1 from S1002 added no row.
    EXPECT_EQ(requests()->Rows(), 3);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AuxWindowTest, OtherApplyTypeHidesTheWindowWhenNoRequestWaits)
{
    deliver(timeout(kLi));
    ASSERT_TRUE(window.isVisible());
    // Only waiting requests count for this apply type: the window goes although a time-out was
    // listed just before. An answer behaves differently, as
    // LastAnswerKeepsTheWindowWhileTimeoutsAreListed shows.
    deliver(request(kZhang, QStringLiteral("x"), 1));
    EXPECT_EQ(requests()->Rows(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AuxWindowTest, SelectionFillsAndClearsTheDetail)
{
    deliver(request(kZhang));
    deliver(request(kLi, QStringLiteral("头晕")));
    // Setting the row from code is enough to fill the detail; no click is needed.
    requests()->setRow(2);
    EXPECT_EQ(detail(), QStringLiteral("1002|李四|8002|投诉组|头晕|S1002|RG2|P02"));
    // The Tag remembers which row the detail shows, and the next check relies on it.
    EXPECT_EQ(requests()->Tag(), QStringLiteral("2"));

    // The same row again leaves the fields as they are, even when its data changed.
    control<QLineEdit>("TxtName")->setText(QStringLiteral("edited"));
    // The Tag is 2 and so is the current row, so the handler leaves the fields alone and the
    // edited name survives.
    window.OcxView1_SelChange();
    EXPECT_EQ(text("TxtName"), QStringLiteral("edited"));

    requests()->setRow(1);
    EXPECT_EQ(detail(), QStringLiteral("1001|张三|8001|售后组|头疼|S1001|RG1|P01"));
    // Row 0 is the heading row and holds no request, so the detail is emptied.
    requests()->setRow(0);
    EXPECT_EQ(detail(), QStringLiteral("|||||||"));
    EXPECT_EQ(requests()->Tag(), QStringLiteral("0"));
}

TEST_F(AuxWindowTest, AnswerRemovesTheRequestOfTheStaffIdAtOffset35)
{
    deliver(request(kZhang));
    deliver(request(kLi));
    requests()->setRow(1);
    lines.clear();

    // The staff ID where a request carries it (offset 34) is not the answer's.
    deliver(answer(QStringLiteral("S1001"), 34));
    // With the text at 34, the window starts reading one byte later and gets 1001 in place of
    // S1001, which matches no row.
    EXPECT_EQ(requests()->Rows(), 3);
    EXPECT_EQ(detail(), QStringLiteral("1001|张三|8001|售后组|头疼|S1001|RG1|P01"))
        << "nothing removed, detail kept";

    lines.clear();
    // The trailing space fills the sixth byte of the field; it is trimmed before the comparison,
    // as the logged staff ID shows.
    deliver(answer(QStringLiteral("S1001 ")));
    EXPECT_EQ(lines, (QStringList{"Get Message", "Get Message1:65", "Get Messsage In Type:65",
                                  "Get Messsage In StaffID:S1001"}));
    EXPECT_EQ(rowsOf(requests(), 2), QStringList{"S1002|RG2"});
    EXPECT_EQ(detail(), QStringLiteral("|||||||"));
    // An empty Tag matches no row number, so the next selection fills the detail even if the row
    // number is the same as before.
    EXPECT_EQ(requests()->Tag(), QString());
    EXPECT_TRUE(window.isVisible()) << "a request still waits";

    deliver(answer(QStringLiteral("S1002")));
    // Back to the heading row alone, and with no time-outs listed either, the window hides.
    EXPECT_EQ(requests()->Rows(), 1);
    EXPECT_FALSE(window.isVisible());
}

// Another supervisor's answer clears the detail; a click on the row still current fills it again,
// whichever request the answer removed.
TEST_F(AuxWindowTest, AClickOnTheCurrentRowFillsTheDetailAfterAnAnswerClearedIt)
{
    const struct
    {
        const char* answered;
        const char* left;
    } cases[] = {
        {"S1002", "1001|张三|8001|售后组|头疼|S1001|RG1|P01"}, // another row went
        {"S1001", "1002|李四|8002|投诉组|头疼|S1002|RG2|P02"}, // the current row went
    };
    for (const auto& c : cases) {
        // Takes away the row the previous case left, so each case starts from an empty list.
        requests()->setRows(1);
        deliver(request(kZhang));
        deliver(request(kLi));
        requests()->setRow(1);
        deliver(answer(QString::fromLatin1(c.answered)));
        ASSERT_EQ(requests()->Rows(), 2) << c.answered;
        ASSERT_EQ(detail(), QStringLiteral("|||||||")) << c.answered;
        // When S1002 goes, row 1 is untouched; when S1001 goes, S1002 moves up into row 1. In both
        // cases the row number stays 1, so it alone does not tell that the detail must be filled
        // again.
        ASSERT_EQ(requests()->Row(), 1) << c.answered << ": the remaining row is current";

        // The answer may have left the window hidden or shown; the click below needs the cell laid
        // out on screen.
        window.show();
        // The table underneath counts data rows from 0 while the grid counts the heading as row 0,
        // so item row 0 is grid row 1.
        QTableWidgetItem* cell = requests()->item(0, FrmAux::ColAgentId);
        ASSERT_NE(cell, nullptr);
        // The click changes no row number, so this checks that a click on the current row is
        // handled as well as a change of row.
        QTest::mouseClick(requests()->viewport(), Qt::LeftButton, {},
                          requests()->visualItemRect(cell).center());
        EXPECT_EQ(detail(), QString::fromUtf8(c.left)) << c.answered;
        EXPECT_EQ(requests()->Tag(), QStringLiteral("1")) << c.answered;
    }
}

TEST_F(AuxWindowTest, LastAnswerKeepsTheWindowWhileTimeoutsAreListed)
{
    deliver(request(kZhang));
    deliver(timeout(kLi));
    // Hidden by hand to show that the answer does not bring the window back either.
    window.hide();
    deliver(answer(QStringLiteral("S1001")));
    EXPECT_FALSE(window.isVisible()) << "time-outs listed: the window stays as it is";
    window.show();
    // No request has this staff ID, but an unmatched answer still goes through the decision
    // whether to hide the window.
    deliver(answer(QStringLiteral("S7777")));
    EXPECT_TRUE(window.isVisible());
    // With the time-outs gone as well, the same unmatched answer now hides it.
    timeouts()->setRows(1);
    deliver(answer(QStringLiteral("S7777")));
    EXPECT_FALSE(window.isVisible()) << "both lists empty";
}

// A flood of new staff IDs keeps both lists at their bounds: the oldest rows go, and the log counts
// them at 1, 10, 100... drops rather than once per datagram.
TEST_F(AuxWindowTest, FullListsDropTheirOldestRowsAndCountThemInTheLog)
{
    // Three requests and two time-outs, small enough for 14 datagrams to pass the tenth drop in
    // both lists without coming near the hundredth.
    window.setListLimits(3, 2);
    const struct
    {
        const char* list;
        bool requests;
        int limit;
    } cases[] = {{"request", true, 3}, {"time-out", false, 2}};
    for (const auto& c : cases) {
        lines.clear();
        // Each staff ID is new, so no datagram overwrites a row: 14 arrivals make 14 - 3 = 11
        // drops for requests and 14 - 2 = 12 for time-outs.
        for (int i = 1; i <= 14; ++i) {
            Party p;
            p.staffId = QStringLiteral("S%1").arg(i);
            deliver(c.requests ? request(p) : timeout(p));
        }
        platform::OcxView* grid = c.requests ? requests() : timeouts();
        QStringList staffIds;
        for (int row = 1; row < grid->Rows(); ++row)
            staffIds << grid->TextMatrix(row, FrmAux::ColStaffId);
        QStringList newest;
        // For a limit of 3 this gives S12, S13 and S14, in order of arrival.
        for (int i = 14 - c.limit + 1; i <= 14; ++i)
            newest << QStringLiteral("S%1").arg(i);
        EXPECT_EQ(staffIds, newest) << c.list;
        EXPECT_EQ(c.requests ? window.droppedRequestCount() : window.droppedTimeoutCount(), 14 - c.limit);
        const QString head =
            QStringLiteral("Aux %1 list full (%2 rows): ").arg(QLatin1String(c.list)).arg(c.limit);
        // Both lists pass their first and tenth drop, so two lines are expected however many drops
        // follow the tenth.
        EXPECT_EQ(lines.filter(QStringLiteral("list full")),
                  (QStringList{head + QStringLiteral("1 oldest dropped"),
                               head + QStringLiteral("10 oldest dropped")}))
            << c.list;
    }
    // The detail follows the current request, not a dropped one.
    requests()->setRow(1);
    Party next;
    next.staffId = QStringLiteral("S15");
    // The request list is still full from the first case, so S15 pushes out S12, the row just
    // selected.
    deliver(request(next));
    // Compares with whichever row is current now, so the test does not depend on where the
    // selection lands, only on the detail going with it.
    EXPECT_EQ(tag("TxtAgentID"), requests()->TextMatrix(requests()->Row(), FrmAux::ColStaffId));
}

// A reason with line breaks stays inside its own log line in the host's log file.
TEST_F(AuxWindowTest, AReasonWithLineBreaksForgesNoLogLine)
{
    deliver(request(kZhang, QStringLiteral("tired\r\nInit Succ\n[message 0] x")));
    QFile file(host.hostInterface().HostLogger()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Split at line feeds, so a break inside the reason would make its second part an entry of its
    // own.
    const QStringList logged = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Looks for an entry that equals the text, so the same words inside a longer line do not
    // count.
    EXPECT_FALSE(logged.contains(QStringLiteral("Init Succ")));
    // The look-alike prefix and the field name must share one line, which shows that the whole
    // reason stayed together.
    EXPECT_TRUE(logged.filter(QStringLiteral("[message 0]")).filter(QStringLiteral("mNotes:")).size() == 1)
        << logged.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requests()->TextMatrix(1, FrmAux::ColReason),
              QStringLiteral("tired\r\nInit Succ\n[message 0] x"))
        << "the list keeps the text";
}

TEST_F(AuxWindowTest, TimeoutsAreListedAsReadAndBringTheWindowUp)
{
    Party spaced = kLi;
    spaced.agentId = QStringLiteral(" 1002");
    // The leading space stays in the agent ID cell: time-out texts are shown as read, while those
    // of a request are trimmed.
    deliver(timeout(spaced));
    deliver(timeout(kZhang));
    EXPECT_EQ(rowsOf(timeouts(), 8), (QStringList{"S1002|RG2|T| 1002|李四|8002|P02|投诉组",
                                                  "S1001|RG1|T|1001|张三|8001|P01|售后组"}));
    EXPECT_TRUE(window.isVisible());
    // One line for each of the two time-outs, counted by their kind.
    EXPECT_EQ(lines.count(QStringLiteral("Get Message1:66")), 2);

    window.CmdClear_Click();
    // Clearing takes the data rows only; the hidden columns and the headings must still be there
    // for the next time-out.
    EXPECT_EQ(timeouts()->Rows(), 1);
    EXPECT_EQ(timeouts()->ColWidth(1), 0);
    EXPECT_EQ(timeouts()->TextMatrix(0, 4), QStringLiteral("工号"));
}

TEST_F(AuxWindowTest, HideRefusesWhileRequestsWait)
{
    deliver(request(kZhang));
    window.CmdHide_Click();
    // The box explains why the window stays: a request has to be answered first.
    EXPECT_EQ(boxes.texts(), QStringList{"存在小休请求不能隐藏，请先处理"});
    EXPECT_TRUE(window.isVisible());

    deliver(answer(QStringLiteral("S1001")));
    // The answer emptied both lists and hid the window, and this time-out brings it up again. A
    // listed time-out does not stop the user from hiding it.
    deliver(timeout(kLi));
    boxes.clear();
    window.CmdHide_Click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_FALSE(window.isVisible());
}

// Datagrams that are not ours, or too short, change nothing; short ones are read as far as they go.
TEST_F(AuxWindowTest, ForeignAndMalformedDatagrams)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Left empty where the log is not the point of the case; the loop then skips that
        // comparison.
        QStringList log;
        QStringList requestRows;
        QStringList timeoutRows;
    };
    // Fills the reason field exactly, 334 + 512 = 846, so the text ends with the datagram and no
    // NUL follows it.
    const QString longReason = QString(512, QLatin1Char('r'));
    // The cut lengths follow from the offsets. 7 leaves one of the two kind bytes at 6, and 17
    // leaves one of the two apply type bytes at 16. 37 leaves three bytes of the staff ID at 34,
    // hence S10 and empty cells after it. 340 leaves six bytes of the reason. A time-out of 16
    // bytes adds no row, while one of 18 adds a row with 10 as its agent ID. The swapped magic
    // puts AB before CD, where a real datagram starts with CD.
    const QList<Case> cases = {
        {"empty", {}, {"Get Message"}, {}, {}},
        {"one byte", QByteArray(1, char(0xCD)), {"Get Message"}, {}, {}},
        {"magic AB CD", request(kZhang).put16(0, 0xCDAB).bytes(), {"Get Message"}, {}, {}},
        {"magic without kind", request(kZhang).cut(7).bytes(), {"Get Message"}, {}, {}},
        {"kind 49", Datagram(49, 28).bytes(), {"Get Message", "Get Message1:49"}, {}, {}},
        {"request without apply type",
         request(kZhang).cut(17).bytes(),
         {"Get Message", "Get Message1:64", "Get Message In "},
         {},
         {}},
        {"request cut in its staff ID", request(kZhang).cut(37).bytes(), {}, {"S10||T|1001|||||"}, {}},
        {"reason of 512 bytes without NUL",
         request(kZhang, longReason).bytes(),
         {},
         {"S1001|RG1|T|1001|张三|8001|P01|售后组|" + longReason},
         {}},
        {"reason cut by the end",
         request(kZhang, longReason).cut(340).bytes(),
         {},
         {"S1001|RG1|T|1001|张三|8001|P01|售后组|rrrrrr"},
         {}},
        {"answer before its staff ID",
         answer(QStringLiteral("S1001")).cut(35).bytes(),
         {"Get Message", "Get Message1:65"},
         {},
         {}},
        {"time-out header only", timeout(kLi).cut(16).bytes(), {"Get Message", "Get Message1:66"}, {}, {}},
        {"time-out cut in its agent ID", timeout(kLi).cut(18).bytes(), {}, {}, {"||T|10||||"}},
        {"time-out whole fields without NUL",
         timeout(kLi).fill(16, 16, 'A').fill(32, 6, 'B').fill(70, 6, 'C').bytes(),
         {},
         {},
         {"BBBBBB|CCCCCC|T|AAAAAAAAAAAAAAAA||8002|P02|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists go back to their heading row, so a case sees only its own rows.
        requests()->setRows(1);
        timeouts()->setRows(1);
        lines.clear();
        deliver(c.bytes);
        if (!c.log.isEmpty()) {
            EXPECT_EQ(lines, c.log);
        }
        EXPECT_EQ(rowsOf(requests(), 9), c.requestRows);
        EXPECT_EQ(rowsOf(timeouts(), 8), c.timeoutRows);
    }
}

// With an allow-list set, requests from any other sender are dropped before they are read.
TEST_F(AuxWindowTest, AllowListDropsOtherSenders)
{
    window.setAllowedSenders({QHostAddress(QStringLiteral("10.0.0.7"))});
    const QByteArray bytes = request(kZhang).bytes();
    window.AuxMsg_OnDataArrive(bytes, int(bytes.size()), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(requests()->Rows(), 1);
    // Drops by the allow-list have a counter of their own, which is what tells them from a
    // datagram that was read and ignored.
    EXPECT_EQ(window.droppedSenderCount(), 1);
    EXPECT_TRUE(lines.isEmpty()) << "a dropped datagram is not even logged";
    window.AuxMsg_OnDataArrive(bytes, int(bytes.size()), QStringLiteral("10.0.0.7"));
    // The same bytes from the listed sender are accepted, so it was the sender that decided and
    // not the content.
    EXPECT_EQ(rowsOf(requests(), 4), QStringList{"S1001|RG1|T|1001"});
    EXPECT_EQ(window.droppedSenderCount(), 1);
}

TEST_F(AuxWindowTest, SizeHandedInBoundsTheRead)
{
    const QByteArray whole = request(kZhang).bytes();
    // The array holds 846 bytes but 37 are announced, so reading stops after three bytes of the
    // staff ID.
    window.AuxMsg_OnDataArrive(whole, 37, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rowsOf(requests(), 4), QStringList{"S10||T|1001"});
    requests()->setRows(1);
    // Here the announced size is far too large and the 20 real bytes set the limit: the agent ID
    // starts at 18, so two of its characters remain.
    window.AuxMsg_OnDataArrive(whole.first(20), 5000, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rowsOf(requests(), 4), QStringList{"||T|10"});
}

namespace {

QStringList staffIdsIn(platform::OcxView* grid)
{
    QStringList out;
    for (int row = 1; row < grid->Rows(); ++row)
        out << grid->TextMatrix(row, FrmAux::ColStaffId);
    return out;
}

} // namespace

// 50,000 requests or time-outs from one sender, each of a new staff ID, before and after one genuine
// datagram from another sender: the flood spends its own budget (one for both kinds) and pushes out
// only its own rows.
TEST_F(AuxWindowTest, AFloodFromOneSenderNeverDropsAnotherSendersRequest)
{
    // Far fewer rows than datagrams, so the genuine row is lost if the list simply drops its
    // oldest.
    window.setListLimits(50, 50);
    const QString flooder = QStringLiteral("10.0.0.66");
    const QString agent = QStringLiteral("10.0.0.7");
    const struct
    {
        const char* name;
        bool requests;
    } cases[] = {{"break requests (kind 64)", true}, {"time-outs (kind 66)", false}};
    // The window's counter runs on through both cases, so each case takes the difference from the
    // value before it.
    qint64 droppedBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&c](const Party& p) { return (c.requests ? request(p) : timeout(p)).bytes(); };
        const QByteArray genuine = make(Party{});
        // Sent first, which makes it the oldest row and the first to go under a rule that looks at
        // age alone.
        window.AuxMsg_OnDataArrive(genuine, int(genuine.size()), agent);
        constexpr int kFlood = 50000;
        QElapsedTimer flooding;
        flooding.start();
        for (int i = 0; i < kFlood; ++i) {
            Party p;
            // The longest ID, F49999, has six characters and just fills the field, so no two IDs
            // become equal by being cut.
            p.staffId = QStringLiteral("F%1").arg(i);
            const QByteArray bytes = make(p);
            window.AuxMsg_OnDataArrive(bytes, int(bytes.size()), flooder);
        }
        platform::OcxView* grid = c.requests ? requests() : timeouts();
        EXPECT_TRUE(staffIdsIn(grid).contains(QStringLiteral("S1001"))) << "the genuine one is kept";
        EXPECT_LE(grid->Rows() - 1, 50) << "the list stays at its bound";
        const qint64 dropped = window.droppedFloodCount() - droppedBefore;
        droppedBefore = window.droppedFloodCount();
        // Recorded in the test report for comparison between runs; no limit is set on the time.
        RecordProperty(c.requests ? "requestFloodMs" : "timeoutFloodMs", int(flooding.elapsed()));
        RecordProperty(c.requests ? "requestFloodDropped" : "timeoutFloodDropped", int(dropped));
        // The budget refills while the loop runs, so a slow machine lets more through. The margin
        // of 5000 allows for that and still asks for more than 45,000 drops.
        EXPECT_GT(dropped, kFlood - 5000) << "most of the flood is dropped before it is read";
        // Another agent's request in the middle of the flood is heard at once.
        Party other;
        other.staffId = QStringLiteral("S1002");
        const QByteArray next = make(other);
        window.AuxMsg_OnDataArrive(next, int(next.size()), QStringLiteral("10.0.0.8"));
        EXPECT_TRUE(staffIdsIn(grid).contains(QStringLiteral("S1002")));
        // The new row must not have cost the earlier genuine one its place either.
        EXPECT_TRUE(staffIdsIn(grid).contains(QStringLiteral("S1001")));
    }
    EXPECT_FALSE(lines.filter(QStringLiteral("Aux sender 10.0.0.66 over its budget")).isEmpty());
    // Covers both floods, 100,000 datagrams in all, so the drops must be summed up in far fewer
    // lines.
    EXPECT_LT(lines.size(), 12000) << "the log is not written once per dropped datagram";
}

TEST(AuxSenderBudgetTest, EachSenderHasItsOwnBucketThatRefillsWithTime)
{
    // Ten tokens a second with a burst of three. The second argument of take is the time in
    // milliseconds, passed in so that the test needs no waiting.
    AuxSenderBudget budget(10, 3);
    EXPECT_TRUE(budget.take(QStringLiteral("a"), 0));
    EXPECT_TRUE(budget.take(QStringLiteral("a"), 0));
    EXPECT_TRUE(budget.take(QStringLiteral("a"), 0));
    EXPECT_FALSE(budget.take(QStringLiteral("a"), 0)) << "the burst is spent";
    EXPECT_TRUE(budget.take(QStringLiteral("b"), 0)) << "another sender is not";
    // 50 ms bring back half a token, which is not enough for a datagram.
    EXPECT_FALSE(budget.take(QStringLiteral("a"), 50));
    // The refused try at 50 ms cost nothing: its half token and the next one make the whole that
    // is taken here.
    EXPECT_TRUE(budget.take(QStringLiteral("a"), 100)) << "ten a second: one more after 100 ms";
    // The bucket is empty again at once, so 100 ms gave one token and no more.
    EXPECT_FALSE(budget.take(QStringLiteral("a"), 100));
    // After a long pause the sender is heard again; running out shuts nobody out for good.
    EXPECT_TRUE(budget.take(QStringLiteral("a"), 10000));
}
