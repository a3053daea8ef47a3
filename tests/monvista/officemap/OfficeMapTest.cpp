/*
 * Drives an office map window through its methods and simulated mouse clicks, then checks its
 * figures, the list of the chosen agent and the scrolling surface. The usual path is to add seats
 * to the store, load an office so that each of its seats gets a figure, deliver a pass of status
 * records and refresh, which matches records to figures by address. Clicks need an earlier paint,
 * because painting decides which figures are visible. Checks of scrolling, layout or widget
 * visibility need a shown window and processed events. A figure's mark and the window's selected
 * agent are separate states, and several tests rely on them differing.
 */
#include "OfficeMapFixture.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Every cell of the column must have an item, since item() returns null for an unset cell and the
// result is used at once.
QStringList Column(const QTableWidget* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, column)->text();
    return texts;
}

// The position is in the widget's own coordinates. On the map surface these match seat positions
// while nothing is scaled, so (25, 25) falls inside a figure placed at (20, 20).
void ClickAt(QWidget* w, QPoint pos)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace

TEST_F(OfficeMapTest, OfficeWithoutSeatsHasNoFiguresAndAnEmptyList)
{
    // The only seat is in office 2 and its agent is signed in, so a figure in office 1 could only
    // come from ignoring the office number.
    store.AddSeat(MakeSeat(2, Ip(10, 0, 0, 1), 10, 10));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 1)}});
    map->RefreshOffice();
    EXPECT_TRUE(map->Agents().isEmpty());
    EXPECT_EQ(map->SelectedAgent(), nullptr);
    EXPECT_EQ(map->lvAgentStatus()->rowCount(), 0);
}

TEST_F(OfficeMapTest, ReloadingReusesFiguresInSeatOrderAndFreesOrAppends)
{
    for (int i = 0; i < 5; ++i)
        store.AddSeat(MakeSeat(1, Ip(10, 0, 1, i), 40 * i, 0));
    for (int i = 0; i < 3; ++i)
        store.AddSeat(MakeSeat(2, Ip(10, 0, 2, i), 40 * i, 50));
    for (int i = 0; i < 7; ++i)
        store.AddSeat(MakeSeat(3, Ip(10, 0, 3, i), 40 * i, 100));

    map->LoadOffice(office(1));
    ASSERT_EQ(map->Agents().size(), 5);
    // A snapshot of the pointers, used to prove reuse by identity. After office 2 is loaded,
    // entries 3 and 4 point to freed figures, so only the first three may be compared and none of
    // those two dereferenced.
    const QList<TAgentImage*> first = map->Agents();
    first[1]->SetSelected(true);

    map->LoadOffice(office(2)); // fewer seats: the first three are reused, the rest freed
    ASSERT_EQ(map->Agents().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(figure(i), first[i]);
        EXPECT_EQ(figure(i)->Seat().IP, Ip(10, 0, 2, i));
        EXPECT_EQ(figure(i)->Left(), 40 * i);
        EXPECT_EQ(figure(i)->Top(), 50);
        // Figure 1 was marked before the reload. Since the same object now stands for another
        // seat, the mark must not carry over.
        EXPECT_FALSE(figure(i)->Selected());
    }

    map->LoadOffice(office(3)); // more seats: all three reused in order, four appended
    ASSERT_EQ(map->Agents().size(), 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(figure(i), first[i]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(figure(i)->Seat().IP, Ip(10, 0, 3, i));
    // Compares addresses: the surface refers to the window's own list and not to a copy, so
    // figures added or freed by a reload reach it without another call.
    EXPECT_EQ(map->MapHost()->Figures(), &map->Agents());
}

TEST_F(OfficeMapTest, NewFiguresTakeTheWindowsSettings)
{
    // Set after SetUp has already built the window, so the size must be taken from the store later
    // than construction for the figure to come out 24 by 24.
    store.AgentFigureSize = 24;
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 5, 6));
    map->SetLabelStyle(lsWorkNoAndName);
    map->SetShowNotLogin(true);
    map->SetEditMode(true);
    map->LoadOffice(office(1));
    ASSERT_EQ(map->Agents().size(), 1);
    TAgentImage* f = figure(0);
    EXPECT_EQ(f->BoundsRect(), QRect(5, 6, 24, 24));
    EXPECT_EQ(f->LabelStyle(), lsWorkNoAndName);
    EXPECT_TRUE(f->ShowNotLogin());
    EXPECT_TRUE(f->IsEditMode);
    EXPECT_EQ(f->PopupMenu, map->popAgent());
}

// One row of the shape table: the index text stored for the role, the number of images available
// and the shape the figure must end up with.
struct RoleCase
{
    const char* imageText; // nullptr: no image entry for the role
    int imageCount;
    TShapeExType expected;
};

// Joins the map fixture with the test parameter. Each case gets a fresh store and window, so role
// entries do not leak from one case to the next.
class RoleShapeTest : public OfficeMapTest, public ::testing::WithParamInterface<RoleCase>
{
};

// Follows the lookup chain from work number 1001 to role R7, then to the role's name and image
// index, and from there to the shape. Role and name must be filled in even when the index is
// unusable.
TEST_P(RoleShapeTest, RoleImageIndexChoosesTheShapeOnlyInsideTheImageList)
{
    const RoleCase c = GetParam();
    store.StaffRoles.addPair(QStringLiteral("1001"), QStringLiteral("R7"));
    store.RoleNames.addPair(QStringLiteral("r7"), QStringLiteral("班长"));
    if (c.imageText)
        store.RoleImages.addPair(QStringLiteral("R7"), QString::fromLatin1(c.imageText));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    map->RoleImageCount = c.imageCount;
    map->LoadOffice(office(1));
    // Starts from the shape expected for unusable indexes, so the cases inside the image list pass
    // only if the refresh really changes it.
    figure(0)->Shape = stRoundRectEx;
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 5)}});
    map->RefreshOffice();
    EXPECT_EQ(figure(0)->Shape, c.expected);
    EXPECT_EQ(figure(0)->RoleID, QStringLiteral("R7"));
    EXPECT_EQ(figure(0)->RoleName, QStringLiteral("班长")); // names match without regard to case
    EXPECT_EQ(figure(0)->Status().workNo(), 1001);
}

// An index counts only if it is a number from 0 up to the image count minus one: "2" of 3 is the
// last valid one, while "5" of 3, "-1", "x", a missing entry and "0" of 0 keep the rounded
// rectangle. Index 0 gives a triangle and 1 a circle; 2 and 7 both give a square.
INSTANTIATE_TEST_SUITE_P(Cases, RoleShapeTest,
                         ::testing::Values(RoleCase{"5", 3, stRoundRectEx}, RoleCase{"2", 3, stSquareEx},
                                           RoleCase{"7", 9, stSquareEx}, RoleCase{"0", 3, stTriangleEx},
                                           RoleCase{"1", 3, stCircleEx}, RoleCase{"x", 3, stRoundRectEx},
                                           RoleCase{"-1", 3, stRoundRectEx},
                                           RoleCase{nullptr, 3, stRoundRectEx},
                                           RoleCase{"0", 0, stRoundRectEx}));

TEST_F(OfficeMapTest, SeatMissingFromTheDataShowsNotSignedInAndLosesTheSelection)
{
    store.StaffRoles.addPair(QStringLiteral("1001"), QStringLiteral("R7"));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 2), 40, 0));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 5)}, {Ip(10, 0, 0, 2), MakeRecord(1002, 1)}});
    map->RefreshOffice();
    map->SelectAgent(figure(0));
    ASSERT_EQ(map->SelectedAgent(), figure(0));

    // Leaving out the first record also moves agent 1002 from index 1 to index 0 of the data.
    // Figure 1 must still find it, which works only if the match is made by address and not by
    // position.
    deliver({{Ip(10, 0, 0, 2), MakeRecord(1002, 7)}});
    map->RefreshOffice();
    EXPECT_EQ(map->SelectedAgent(), nullptr);
    // The figure is reset to a default record and not left with the last known one, so the agent
    // who has gone is no longer shown, and the role is cleared with it.
    EXPECT_EQ(figure(0)->Status(), TAgentStatusRec{});
    EXPECT_TRUE(figure(0)->RoleID.isEmpty());
    EXPECT_EQ(figure(1)->Status().status(), 7);
    EXPECT_EQ(map->lvAgentStatus()->rowCount(), 0);
}

// Seat and record hold the same kInvalidIP value, so a plain comparison would pair them. The
// figure must stay at status 0 because that value means no address at all.
TEST_F(OfficeMapTest, SeatWithoutAValidAddressMatchesNoAgentWithoutOne)
{
    store.AddSeat(MakeSeat(1, kInvalidIP, 0, 0));
    map->LoadOffice(office(1));
    deliver({{kInvalidIP, MakeRecord(1001, 5)}});
    map->RefreshOffice();
    EXPECT_EQ(figure(0)->Status().status(), 0);
}

TEST_F(OfficeMapTest, FirstRecordOfAnAddressWins)
{
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 9), MakeRecord(1000, 1)},
             {Ip(10, 0, 0, 1), MakeRecord(1001, 5)},
             {Ip(10, 0, 0, 1), MakeRecord(1002, 7)}});
    map->RefreshOffice();
    EXPECT_EQ(figure(0)->Status().workNo(), 1001);
    // The index follows changed addresses.
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1000, 1)}, {Ip(10, 0, 0, 2), MakeRecord(1001, 5)}});
    map->RefreshOffice();
    EXPECT_EQ(figure(0)->Status().workNo(), 1000);
}

TEST_F(OfficeMapTest, WithoutRefreshDataRefreshKeepsTheFigures)
{
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 5)}});
    map->RefreshOffice();
    // Without a data source the refresh has nothing to compare with, which must not be taken for
    // "nobody signed in": the figure keeps status 5.
    map->RefreshData = nullptr;
    map->RefreshOffice();
    EXPECT_EQ(figure(0)->Status().status(), 5);
}

TEST_F(OfficeMapTest, StatusListShowsTheSelectedAgentWithItsWarningRowsInRed)
{
    store.AddSeat(MakeSeat(1, Ip(10, 20, 30, 40), 0, 0, QStringLiteral("窗边")));
    map->LoadOffice(office(1));
    TAgentStatusRec r = MakeRecord(1023, 6, QStringLiteral("张三"));
    // The counters hold different values, so two rows swapped in the list would show up.
    // 4000000000 does not fit a signed 32-bit integer and 65535 is the largest unsigned 16-bit
    // value, so both would come out wrong through a narrower or signed conversion.
    r.setHoldCount(1);
    r.setAnswerCount(2);
    r.setCallOutCount(3);
    r.setTransferCount(4);
    r.setTransferOutCount(5);
    r.setInnerCallCount(6);
    r.setLongNoAnswerCount(7);
    r.setBusyCount(8);
    r.setIdleCount(9);
    r.setLeaveCount(10);
    r.setOverLeaveCount(11);
    r.setLeaveSeconds(4000000000u);
    r.setOverLeaveSeconds(13);
    r.setAgentReleaseCount(65535);
    r.setTotalTalkSeconds(15);
    deliver({{Ip(10, 20, 30, 40), r}});
    map->RefreshOffice();
    map->SelectAgent(figure(0));

    const QTableWidget* list = map->lvAgentStatus();
    EXPECT_EQ(Column(list, 0), QStringList({"座席工号", "座席姓名", "座席状态", "IP地址",   "座席描述",
                                            "保持次数", "应答次数", "呼出次数", "转接次数", "转出次数",
                                            "内部呼叫", "久不应答", "示忙次数", "示闲次数", "请假次数",
                                            "超假次数", "请假时长", "超假时长", "主动收线", "总通话时长"}));
    EXPECT_EQ(
        Column(list, 1),
        QStringList(
            {"1023", "张三", "工作态", "10.20.30.40",  "窗边", "1",     "2",   "3", "4", "5", "6", "7", "8",
             "9",    "10",   "11",     "4000000000秒", "13秒", "65535", "15秒"}));
    const QSet<QString> red = {"久不应答", "请假次数", "示忙次数", "主动收线"};
    // Compares in both directions: the four warning rows must be red and no other row may be.
    for (int row = 0; row < list->rowCount(); ++row) {
        const bool isRed = list->item(row, 1)->foreground().color() == QColor(255, 0, 0);
        EXPECT_EQ(isRed, red.contains(list->item(row, 0)->text())) << row;
    }

    // The flag alone is not expected to redraw the list, so a refresh follows. Status 6 then reads
    // 整理 in place of 工作态. The cell is fetched again by row and column, since a refresh may replace
    // the items.
    map->StatusNaming = true;
    map->RefreshOffice();
    EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("整理"));
}

TEST_F(OfficeMapTest, ClickOnEmptyPlaceClearsMarksButKeepsTheSelectedAgent)
{
    openTwoAgents();
    map->MapHost()->PaintMap();

    ClickAt(map->MapHost(), QPoint(25, 25));
    ASSERT_EQ(map->SelectedAgent(), figure(0));
    EXPECT_TRUE(figure(0)->Selected());
    EXPECT_EQ(map->lvAgentStatus()->item(0, 1)->text(), QStringLiteral("1001"));

    // No figure lies at this point. The click removes the marks on the map but leaves the selected
    // agent and its list, so the details stay readable.
    ClickAt(map->MapHost(), QPoint(300, 300));
    EXPECT_FALSE(figure(0)->Selected());
    EXPECT_FALSE(figure(1)->Selected());
    EXPECT_EQ(map->SelectedAgent(), figure(0));
    EXPECT_EQ(map->lvAgentStatus()->item(0, 1)->text(), QStringLiteral("1001"));

    ClickAt(map->MapHost(), QPoint(105, 25));
    EXPECT_EQ(map->SelectedAgent(), figure(1));
    EXPECT_TRUE(figure(1)->Selected());
    EXPECT_EQ(map->lvAgentStatus()->item(0, 1)->text(), QStringLiteral("1002"));
}

TEST_F(OfficeMapTest, FigureLosingItsMarkDoesNotBecomeTheSelectedAgent)
{
    openTwoAgents();
    map->MapHost()->PaintMap();
    ClickAt(map->MapHost(), QPoint(25, 25));
    ASSERT_EQ(map->SelectedAgent(), figure(0));
    // The agent signs off: the figure loses the selection but keeps its mark until the next click.
    deliver({{Ip(10, 0, 0, 9), MakeRecord(1001, 1)}, {Ip(10, 0, 0, 2), MakeRecord(1002, 5)}});
    map->RefreshOffice();
    ASSERT_EQ(map->SelectedAgent(), nullptr);
    ASSERT_TRUE(figure(0)->Selected());
    // Clearing a leftover mark changes the state of a figure that is no longer selected. That
    // change must not be treated as a new choice, or the agent who signed off would return to the
    // list.
    ClickAt(map->MapHost(), QPoint(300, 300));
    EXPECT_FALSE(figure(0)->Selected());
    EXPECT_EQ(map->SelectedAgent(), nullptr);
    EXPECT_EQ(map->lvAgentStatus()->rowCount(), 0);
}

TEST_F(OfficeMapTest, SelectAgentFillsTheListOutsideEditModeOnly)
{
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 2), 40, 0));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 1)}, {Ip(10, 0, 0, 2), MakeRecord(1002, 1)}});
    map->RefreshOffice();
    map->SelectAgent(figure(0));
    // Choosing a second figure takes the mark off the first, so one figure at a time is marked
    // through SelectAgent.
    map->SelectAgent(figure(1));
    EXPECT_FALSE(figure(0)->Selected());
    EXPECT_TRUE(figure(1)->Selected());
    EXPECT_EQ(map->lvAgentStatus()->item(0, 1)->text(), QStringLiteral("1002"));

    map->SetEditMode(true);
    map->SelectAgent(figure(0));
    EXPECT_EQ(map->SelectedAgent(), figure(0));
    // In edit mode the selection moves to figure 0, yet the list still shows 1002: choosing a
    // figure there does not refill the list.
    EXPECT_EQ(map->lvAgentStatus()->item(0, 1)->text(), QStringLiteral("1002"));
    EXPECT_TRUE(figure(0)->IsEditMode);

    map->SetEditMode(false); // leaving edit mode drops the selection and refreshes
    EXPECT_EQ(map->SelectedAgent(), nullptr);
    EXPECT_FALSE(figure(0)->IsEditMode);
    EXPECT_EQ(map->lvAgentStatus()->rowCount(), 0);
}

TEST_F(OfficeMapTest, LocateAgentScrollsToTheSeatAndSelectsIt)
{
    // The second seat lies outside the 800 by 600 window, so reaching it requires scrolling in
    // both directions.
    openTwoAgents(QPoint(1500, 1200));
    map->show();
    map->MapHost()->PaintMap();
    // Lets the pending layout run, so the scroll bars have their real ranges before LocateAgent
    // sets them.
    QCoreApplication::processEvents();

    map->LocateAgent(figure(1));
    const QScrollArea* box = map->sbParent();
    // A scroll bar limits its value to its maximum, so the seat's coordinate is reached only if
    // the range allows it. The check for a value above 0 further down rules out an empty range,
    // where this comparison would hold without any scrolling.
    EXPECT_EQ(box->horizontalScrollBar()->value(), qMin(1500, box->horizontalScrollBar()->maximum()));
    EXPECT_EQ(box->verticalScrollBar()->value(), qMin(1200, box->verticalScrollBar()->maximum()));
    EXPECT_GT(box->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(map->SelectedAgent(), figure(1));
    EXPECT_TRUE(figure(1)->Selected());
}

TEST_F(OfficeMapTest, FindAgentBySeatMatchesOfficeAndAddress)
{
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 2), 40, 0));
    map->LoadOffice(office(1));
    // The position given is deliberately wrong: only office and address identify a seat. The next
    // two lookups each change one of these and must find nothing.
    EXPECT_EQ(map->FindAgentBySeat(MakeSeat(1, Ip(10, 0, 0, 2), 999, 999)), figure(1));
    EXPECT_EQ(map->FindAgentBySeat(MakeSeat(2, Ip(10, 0, 0, 2), 40, 0)), nullptr);
    EXPECT_EQ(map->FindAgentBySeat(MakeSeat(1, Ip(10, 0, 0, 3), 40, 0)), nullptr);
}

// The settings are changed after loading, so they have to be passed on to figures that already
// exist, unlike settings made before a load, which new figures pick up when they are created.
TEST_F(OfficeMapTest, FigureSettingsReachEveryFigure)
{
    for (int i = 0; i < 3; ++i)
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, i), 60 * i, 0));
    map->LoadOffice(office(1));
    map->SetFigureSize(30);
    map->SetLabelStyle(lsShortIP);
    map->SetShowNotLogin(true);
    map->SetDisType(dtBitmap);
    for (TAgentImage* f : map->Agents()) {
        EXPECT_EQ(f->Width(), 30);
        EXPECT_EQ(f->Height(), 30);
        EXPECT_EQ(f->LabelStyle(), lsShortIP);
        EXPECT_TRUE(f->ShowNotLogin());
        EXPECT_EQ(f->DisType, dtBitmap);
        EXPECT_EQ(f->cdsStaffClass, &map->cdsStaffClass());
    }
    EXPECT_TRUE(map->MapHost()->DisplayBitmap());
    EXPECT_EQ(figure(2)->ALabel()->Caption(), QStringLiteral("0.2"));
}

// The items' enabled state is what the menu's popup decides (OperationsTest, QcDispatchTest).
TEST_F(OfficeMapTest, FigureMenuListsItsCommandsInOrder)
{
    QStringList agentItems;
    for (QAction* a : map->popAgent()->actions())
        if (!a->isSeparator())
            agentItems << a->text();
    EXPECT_EQ(agentItems, QStringList({"人工实时考评", "质检考评(&C)", "撤销", "监听(&L)", "监视(&M)", "插入",
                                       "拦截", "挂机释放", "强制示闲", "强制示忙", "强制签出", "内部呼叫",
                                       "发送通知", "相关工单"}));
    // The surface has a menu of its own for clicks beside the figures, separate from the one
    // listed above.
    EXPECT_EQ(map->MapHost()->PopupMenu(), map->PmAutoQE());
}

TEST_F(OfficeMapTest, LoadedOfficeShowsTheLastPassAndNoRecordOfAnotherSeat)
{
    store.StaffRoles.addPair(QStringLiteral("1001"), QStringLiteral("R7"));
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 0, 0));
    store.AddSeat(MakeSeat(2, Ip(10, 0, 0, 2), 0, 0));
    // Delivered before any office is loaded, so LoadOffice itself must apply the records of the
    // last pass; no refresh is called in this test.
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 5)}});
    map->LoadOffice(office(1)); // opened after the pass: no wait for the next one
    ASSERT_EQ(figure(0)->Status().workNo(), 1001);
    EXPECT_EQ(figure(0)->RoleID, QStringLiteral("R7"));

    map->RefreshData = nullptr; // as in edit mode: nothing to refresh from
    map->LoadOffice(office(1)); // the same seat keeps its record
    EXPECT_EQ(figure(0)->Status().workNo(), 1001);
    map->LoadOffice(office(2)); // the figure now stands for a PC with no agent known
    EXPECT_EQ(figure(0)->Status(), TAgentStatusRec{});
    EXPECT_TRUE(figure(0)->RoleID.isEmpty());
}

TEST_F(OfficeMapTest, ShownMapSurfaceFillsTheVisibleAreaAndIsPainted)
{
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 20, 20));
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 1)}});
    map->RefreshOffice();
    map->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map.get()));
    const QWidget* viewport = map->sbParent()->viewport();
    const TScrollBoxEx* surface = map->MapHost();
    // The second size is larger, so the surface has to grow with the window and not just fit once.
    for (const QSize size : {QSize(800, 600), QSize(1300, 1100)}) {
        map->resize(size);
        QCoreApplication::processEvents();
        ASSERT_FALSE(viewport->size().isEmpty());
        // expandedTo takes the larger width and height of the two sizes, so the result equals the
        // surface only if the surface covers the viewport in both directions.
        EXPECT_TRUE(surface->size().expandedTo(viewport->size()) == surface->size()) << size.width();
        // The status list keeps its width; the map takes the rest of the row.
        EXPECT_EQ(map->pcOffice()->width(), 193);
        // right() is the last column inside the pages. With a width of 193 starting at 0 it is
        // 192, so the map must begin at 196 or before, which leaves room for no more than a narrow
        // gap.
        EXPECT_LE(map->sbParent()->x(), map->pcOffice()->geometry().right() + 4);
    }
    const int passes = surface->FullPassCount();
    // grab() renders the window at once, without waiting for a paint event, so the pass counter
    // must have risen by the next line.
    map->grab();
    EXPECT_GT(surface->FullPassCount(), passes);
    EXPECT_TRUE(figure(0)->visible());
}

namespace {

// The "座席状态" tab, clicked in a shown window: it says what it is for until an agent is chosen,
// then lists that agent, with a long name and description whole rather than cut at the column.
TEST_F(OfficeMapTest, AgentStatusTabExplainsItselfThenShowsTheChosenAgentWhole)
{
    // Name and description are chosen longer than the column is wide, so they fit only if their
    // rows grow.
    const QString name = QStringLiteral("古丽娜尔·热合曼");
    const QString description = QStringLiteral("天河座席区-12排34号靠窗的座位");
    AF_Seat seat = MakeSeat(1, Ip(10, 0, 0, 1), 20, 20);
    seat.Description = description;
    store.AddSeat(seat);
    map->LoadOffice(office(1));
    deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 1, name)}});
    map->RefreshOffice();
    map->resize(900, 600);
    map->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map.get()));

    QTabBar* tabs = map->pcOffice()->tabBar();
    ASSERT_EQ(tabs->tabText(1), QStringLiteral("座席状态"));
    // A real click on the tab, not a call to change the page, so the test also covers the tab
    // being reachable in the shown window.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(map->pcOffice()->currentIndex(), 1);
    // Searched for under the current page, so a hint placed on another tab would not be found.
    auto* hint = map->pcOffice()->currentWidget()->findChild<QLabel*>(QStringLiteral("lbAgentStatusHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("单击")));

    map->SelectAgent(figure(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());
    const QTableWidget* list = map->lvAgentStatus();
    EXPECT_TRUE(list->isVisible());
    // A refresh fills the list while the whole page is frozen; afterwards the list paints again
    // (it used to stay frozen, and the page showed black).
    map->RefreshOffice();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->updatesEnabled());
    EXPECT_TRUE(map->pcOffice()->updatesEnabled());
    // Rows 1 and 4 hold the name and the description, the two texts that can need more than one
    // line.
    for (const auto& [row, text] : {std::pair{1, name}, std::pair{4, description}}) {
        ASSERT_EQ(list->item(row, 1)->text(), text);
        // The whole text fits its cell: the row grew for the wrapped lines.
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        // Measures the height the text needs at the cell's width less 6 pixels for the margins;
        // the height of 1000 is only ample room. Breaking anywhere is allowed because these texts
        // have no spaces to break at.
        const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 6, 1000),
                                                              Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        EXPECT_GE(cell.height(), needed.height()) << row;
    }
}

} // namespace
