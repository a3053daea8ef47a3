/*
 * Checks what a seat figure shows and asks for: the text and place of its caption, its hint, its
 * redraw messages and its context menu. A figure gets its data from two sides, the seat through
 * SetSeat and the agent through SetStatus, and the tests read the result back from the figure or
 * its label. Text checks build a figure on the stack, while the tests of redraws, placing and the
 * menu take one from addFigure. Redraw requests reach the surface as messages, so a counting test
 * calls deliver(), attaches its counter, acts, and delivers again.
 */
#include "GraphicsFixture.h"

#include "platform/core/DataPacket.h"
#include "platform/widgets/WindowMessage.h"

#include <QMenu>

#include <stdexcept>

namespace {

// Counts the redraw messages the surface handles.
class MessageCounter final : public QObject
{
public:
    // Attach it after a deliver(), or redraws still pending from the figure's creation are counted
    // too.
    explicit MessageCounter(QObject* target) { target->installEventFilter(this); }
    int figures = 0;
    int labels = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type check must come first: the cast below is unchecked and holds for this event
        // type alone.
        if (e->type() == platform::WindowMessageEvent::eventType()) {
            const int msg = static_cast<platform::WindowMessageEvent*>(e)->message();
            figures += msg == WM_REDRAWFIGURE;
            labels += msg == WM_REDRAWLABEL;
        }
        // False passes the event on, so the surface still handles what was counted.
        return false;
    }
};

} // namespace

using FigureTest = GraphicsTest;

TEST_F(FigureTest, CaptionFollowsTheLabelStyle)
{
    struct Case
    {
        TLabelStyle style;
        QString name;
        bool editMode;
        QString expected;
    };
    // Lengths count a Chinese character as two bytes. In u"A张三李四" the first 4 bytes are A, 张 and
    // half of 三, so 三 is dropped whole. Edit mode blanks the number and name styles but keeps the
    // description.
    const Case cases[] = {
        {lsWorkNoAndName, u"AB"_qs, false, u"AB[1023]"_qs},
        {lsWorkNo, u"AB"_qs, false, u"1023"_qs},
        {lsName, u"张三李四王"_qs, false, u"张三..."_qs}, // 10 bytes: the first 4 bytes stay
        {lsName, u"A张三李四"_qs, false, u"A张..."_qs},   // 9 bytes: a character is never split
        {lsName, u"ABCDEFGH"_qs, false, u"ABCDEFGH"_qs},  // 8 bytes are kept whole
        {lsWorkNoAndName, u"张三李四王"_qs, false, u"张三...[1023]"_qs},
        {lsShortIP, u"AB"_qs, false, u"30.40"_qs},
        {lsIPAddress, u"AB"_qs, false, u"10.20.30.40"_qs},
        {lsDescription, u"AB"_qs, false, u"窗口1"_qs},
        {lsNone, u"AB"_qs, false, QString()},
        {lsWorkNo, u"AB"_qs, true, QString()},
        {lsName, u"AB"_qs, true, QString()},
        {lsWorkNoAndName, u"AB"_qs, true, QString()},
        {lsDescription, u"AB"_qs, true, u"窗口1"_qs},
    };
    for (const Case& c : cases) {
        TAgentImage f(surface);
        f.IsEditMode = c.editMode;
        // The address is stored with its first part in the lowest byte: 0x0A, 0x14, 0x1E, 0x28
        // read as 10.20.30.40.
        f.SetSeat(seat(10, 10, 0x281E140A, u"窗口1"_qs));
        f.SetStatus(record(1, 1023, c.name));
        f.SetLabelStyle(c.style);
        EXPECT_EQ(f.ALabel()->Caption(), c.expected) << int(c.style) << " " << c.name.toStdString();
    }
}

TEST_F(FigureTest, HintOfAnEmptySeatShowsUnknownAgent)
{
    TAgentImage f(surface);
    f.SetSeat(seat(10, 10, 0x281E140A, u"窗口1"_qs));
    f.UpdateHint();
    EXPECT_EQ(
        f.hintStr(),
        u"工号：未知\r\n姓名：未知\r\n状态时长：0 秒\r\n所属班组：\r\n地址：10.20.30.40\r\n描述：窗口1"_qs);
}

TEST_F(FigureTest, HintOfASignedInAgentNamesItsWorkGroup)
{
    platform::DataPacket groups;
    groups.fieldNames = {u"ID"_qs, u"Name"_qs};
    groups.rows = {{6, u"一组"_qs}, {7, u"二组"_qs}};
    platform::ClientDataSet cds;
    cds.setData(groups);

    TAgentImage f(surface);
    f.cdsStaffClass = &cds;
    f.SetSeat(seat(10, 10, 0x0101A8C0, u"A区"_qs));
    TAgentStatusRec r = record(5, 2001, u"王五"_qs);
    r.setWorkGroupId(7);
    // Above 2147483647, so the hint is right only if the seconds stay unsigned up to the text.
    r.setStatusSeconds(4000000000u);
    f.SetStatus(r);
    EXPECT_EQ(
        f.hintStr(),
        u"工号：2001\r\n姓名：王五\r\n状态时长：4000000000 秒\r\n所属班组：二组\r\n地址：192.168.1.1\r\n描述：A区"_qs);

    cds.close(); // a closed table names no group
    f.UpdateHint();
    EXPECT_TRUE(f.hintStr().contains(u"所属班组：\r\n"_qs));
}

TEST_F(FigureTest, EditModeHintHasOnlyAddressAndDescription)
{
    TAgentImage f(surface);
    f.IsEditMode = true;
    f.SetSeat(seat(10, 10, 0x281E140A, u"窗口1"_qs));
    f.SetStatus(record(1, 1023, u"AB"_qs));
    EXPECT_EQ(f.hintStr(), u"地址：10.20.30.40\r\n描述：窗口1"_qs);
}

TEST_F(FigureTest, SameStatusTwiceRedrawsNothingTheSecondTime)
{
    TAgentImage* f = addFigure(10, 10, 0);
    deliver();
    MessageCounter counter(surface);
    const TAgentStatusRec r = record(1, 1023, u"AB"_qs);
    f->SetStatus(r);
    deliver();
    EXPECT_EQ(counter.figures, 1);
    f->SetStatus(r);
    deliver();
    EXPECT_EQ(counter.figures, 1);
    // The figure takes its colour from the surface's style, looked up by status number.
    EXPECT_EQ(f->CurrentColor, surface->Style().StatusColor(1));
}

TEST_F(FigureTest, SettersAskForARedrawOnlyWhenTheValueChanges)
{
    TAgentImage* f = addFigure(10, 10, 1);
    deliver();
    MessageCounter counter(surface);
    int selects = 0;
    f->OnSelect = [&](TAgentGraph*) { ++selects; };
    f->SetSelected(true);
    f->SetSelected(true);
    f->SetFlash(true);
    f->SetFlash(true);
    f->SetLabelPosition(1);
    f->SetLabelPosition(1);
    deliver();
    // Six calls but three changes: one redraw each for selection, flash and label position.
    // OnSelect likewise fires once.
    EXPECT_EQ(counter.figures, 3);
    EXPECT_EQ(selects, 1);
}

TEST_F(FigureTest, CaptionIsPlacedBesideTheFigure)
{
    TAgentImage* f = addFigure(100, 200, 1, 1023, u"AB"_qs);
    f->SetLabelStyle(lsWorkNoAndName);
    // Measured while the caption reads AB[1023]; the expected places below are worked out from
    // this size.
    const int w = f->ALabel()->TextWidth();
    const int h = f->ALabel()->TextHeight();
    ASSERT_GT(w, 0);
    // The description style is the one that still has a caption in edit mode, which the last case
    // needs.
    f->SetLabelStyle(lsDescription);
    AF_Seat s = f->Seat();
    s.Description = u"AB[1023]"_qs; // the same text in both modes
    f->SetSeat(s);
    struct Case
    {
        quint8 position;
        bool editMode;
        QPoint topLeft;
    };
    // The figure is 16 pixels wide and high at (100, 200), with a gap of 2: below starts at 200 +
    // 16 + 2 = 218, right at 100 + 16 + 2 = 118, and left ends at 98.
    const Case cases[] = {
        {1, false, QPoint(100 + (16 - w) / 2, 218)},
        {2, false, QPoint(98 - w, 200 + (16 - h) / 2)},
        {3, false, QPoint(118, 200 + (16 - h) / 2)},
        {1, true, QPoint(118, 200 + (16 - h) / 2)}, // edit mode always takes the right-hand place
    };
    for (const Case& c : cases) {
        f->IsEditMode = c.editMode;
        // Going through 0 makes the next call a real change, so the caption is placed anew under
        // the current edit mode.
        f->SetLabelPosition(0);
        f->SetLabelPosition(c.position);
        EXPECT_EQ(QPoint(f->ALabel()->X(), f->ALabel()->Y()), c.topLeft) << int(c.position);
        EXPECT_EQ(f->LabelRect(c.position), QRect(c.topLeft, QSize(w, h)));
    }
}

TEST_F(FigureTest, NewCaptionStartsHiddenAndFigureSizeComesFromTheStyle)
{
    TFigureStyle style;
    style.agentFigureSize = 24;
    surface->SetStyle(style);
    TAgentImage f(surface);
    // Still 16 although the style says 24: the style's size is taken over by SetSeat.
    EXPECT_EQ(f.BoundsRect().size(), QSize(16, 16));
    EXPECT_EQ(QPoint(f.ALabel()->X(), f.ALabel()->Y()), QPoint(-1000, -1000));
    EXPECT_EQ(f.ALabel()->Color(), QColor(Qt::white));
    f.SetSeat(seat(30, 40));
    EXPECT_EQ(f.BoundsRect(), QRect(30, 40, 24, 24));

    TAgentImage orphan(nullptr);
    // SetSeat needs a surface; a figure without one can be built but refuses a seat by throwing.
    EXPECT_THROW(orphan.SetSeat(seat(1, 2)), std::logic_error);
}

TEST_F(FigureTest, ContextMenuMessageTagsTheMenuWithTheWorkNumber)
{
    QMenu menu;
    menu.addAction(u"监听"_qs);
    TAgentImage* f = addFigure(10, 10, 1, 1023, u"AB"_qs);
    int popups = 0;
    f->OnPopup = [&](TAgentGraph*) { ++popups; };
    EXPECT_EQ(f->Perform(WM_CONTEXTMENU, 0, PointToParam(QPoint(50, 60))), 0); // no menu yet
    f->PopupMenu = &menu;
    EXPECT_EQ(f->Perform(WM_CONTEXTMENU, 0, PointToParam(QPoint(50, 60))), 1);
    EXPECT_EQ(menu.property("Tag").toInt(), 1023);
    EXPECT_TRUE(menu.isVisible());
    // Counted over both messages: the one that found no menu must not add a popup.
    EXPECT_EQ(popups, 1);
    menu.hide();
}
