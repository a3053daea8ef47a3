#include "platform/controls/OcxView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::OcxView;

namespace {

// The request grid layout of the break-request window.
QString requestLayout()
{
    return QStringList{"No.",
                       "StaffID",
                       "RoleGroupID",
                       "<申请时间" + QString(14, ' '),
                       "<AgentID" + QString(4, ' '),
                       "<姓名" + QString(11, ' '),
                       "分机号" + QString(19, ' '),
                       "<PositionID" + QString(12, ' '),
                       "<登录组" + QString(18, ' '),
                       "<原因" + QString(45, ' ')}
        .join('|');
}

TEST(OcxViewTest, LayoutTextGivesColumnsHeadersAndWidths)
{
    OcxView grid;
    grid.setFormatString(requestLayout());
    ASSERT_EQ(grid.Cols(), 10);
    EXPECT_EQ(grid.Rows(), 1);
    const QStringList headers{"No.",  "StaffID", "RoleGroupID", "申请时间", "AgentID",
                              "姓名", "分机号",  "PositionID",  "登录组",   "原因"};
    for (int col = 0; col < 10; ++col)
        EXPECT_EQ(grid.TextMatrix(0, col), headers[col]) << col;
    // The spaces set the widths: the reason column (45 spaces) is the widest, and a column
    // is wider than its bare header.
    const QFontMetrics fm = grid.fontMetrics();
    EXPECT_GT(grid.ColWidth(9), grid.ColWidth(4));
    EXPECT_GT(grid.ColWidth(3), fm.horizontalAdvance("申请时间"));
    EXPECT_GE(grid.ColWidth(3), fm.horizontalAdvance("申请时间" + QString(14, ' ')));
    // A padding space counts as a character cell: the time of arrival fits its column.
    EXPECT_GT(grid.ColWidth(3), fm.horizontalAdvance("2026-12-18 21:01:28"));
    EXPECT_GT(grid.ColWidth(7), fm.horizontalAdvance("10.100.100.100"));

    grid.setColWidth(1, 0);
    grid.setColWidth(2, 0);
    EXPECT_EQ(grid.ColWidth(1), 0);
    EXPECT_TRUE(grid.isColumnHidden(2));
    grid.setTextMatrix(0, 3, "申请时间X");
    EXPECT_EQ(grid.TextMatrix(0, 3), "申请时间X");
}

TEST(OcxViewTest, RowsAreAddedWrittenSelectedAndRemoved)
{
    OcxView grid;
    grid.setFormatString("No.|<Name|Number");
    QSignalSpy selChange(&grid, &OcxView::SelChange);
    grid.AddItem("\tLi\t8001");
    grid.AddItem("\tWang\t8002");
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 1), "Wang");
    grid.setTextMatrix(1, 2, "9001");
    EXPECT_EQ(grid.TextMatrix(1, 2), "9001");
    // Columns without a mark: numbers to the right, texts to the left; "<" always left.
    EXPECT_TRUE(grid.item(0, 2)->textAlignment() & Qt::AlignRight);
    grid.setTextMatrix(1, 2, "n/a");
    EXPECT_TRUE(grid.item(0, 2)->textAlignment() & Qt::AlignLeft);
    grid.setTextMatrix(1, 1, "123");
    EXPECT_TRUE(grid.item(0, 1)->textAlignment() & Qt::AlignLeft);
    // Cells outside the grid are ignored.
    grid.setTextMatrix(5, 1, "x");
    grid.setTextMatrix(1, 7, "x");
    EXPECT_EQ(grid.Rows(), 3);

    EXPECT_EQ(grid.Row(), 0);
    grid.setRow(2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(selChange.count(), 1);
    grid.setRow(0);
    EXPECT_EQ(grid.Row(), 0);

    grid.RemoveItem(1);
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), "Wang");
    grid.RemoveItem(0); // the header row stays
    EXPECT_EQ(grid.Rows(), 2);

    grid.setTag("1");
    EXPECT_EQ(grid.Tag(), "1");
    grid.setFormatString("No.|<Name|Number"); // laid out anew: emptied
    EXPECT_EQ(grid.Rows(), 1);
}

} // namespace
