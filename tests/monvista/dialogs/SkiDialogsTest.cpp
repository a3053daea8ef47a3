/*
 * Drives two dialogs through real widget events: a modal settings dialog with two lists, and a
 * small table window that Button1 toggles between floating and lying inside another widget. The
 * modal case has to queue its click before opening the dialog. The docking case has to set the
 * target first, since Button1 does nothing without one.
 */
#include "monvista/dialogs/UnitSkiNameTable.h"
#include "monvista/dialogs/UnitSkiQueSetting.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(SkiQueSettingTest, ListsAndEveryButtonOnlyCloses)
{
    TfrmSkiQueSetting dialog;
    EXPECT_EQ(dialog.windowTitle(), "地市/技能队列设置");
    EXPECT_EQ(dialog.lvCity->headerItem()->text(0), "地市列表");
    EXPECT_EQ(dialog.lvSkiQue->headerItem()->text(0), "技能队列列表");
    EXPECT_EQ(dialog.lvCity->columnWidth(0), 300);
    auto* row = new QTreeWidgetItem(QStringList{"甲"});
    row->setCheckState(0, Qt::Checked);
    dialog.lvCity->addTopLevelItem(row);
    for (QPushButton* button : {dialog.btnOK, dialog.btnCancel}) {
        // ShowModal blocks in its own event loop, so the click is queued beforehand and fires
        // there; without it the call would not return.
        QTimer::singleShot(0, button, [button] { button->click(); });
        dialog.ShowModal(nullptr);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(row->checkState(0), Qt::Checked); // the marks stay for the window to read
    }
}

TEST(SkiNameTableTest, DockingAndFloatingTwiceKeepsTheScreenPlace)
{
    QWidget main;
    main.resize(600, 400);
    main.move(50, 60);
    auto* chart = new QWidget(&main);
    chart->setGeometry(100, 80, 400, 300);
    main.show();
    TfrmSkiNameTable table;
    table.setDockTarget(chart);
    table.ShowBeside(&main);
    EXPECT_EQ(table.Docked(), 0);
    EXPECT_EQ(table.ButtonGlyph(), 0);

    QPoint dockedOnScreen;
    // The second round starts from the floating state left by the first, so undocking has to
    // restore parent, flag and glyph completely.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(table.Button1, Qt::LeftButton);
        ASSERT_EQ(table.Docked(), 1);
        EXPECT_EQ(table.parentWidget(), chart);
        EXPECT_EQ(table.ButtonGlyph(), 1);
        // Coordinates are relative to the chart: with a width of 400 the left edge lies at 400 -
        // 234 = 166.
        EXPECT_EQ(table.geometry(), QRect(400 - 234, 0, 234, 257)); // top right corner of the chart
        // Must be read while docked, because mapToGlobal depends on the current parent.
        dockedOnScreen = table.mapToGlobal(QPoint(0, 0));

        QTest::mouseClick(table.Button1, Qt::LeftButton);
        ASSERT_EQ(table.Docked(), 0);
        EXPECT_EQ(table.parentWidget(), nullptr);
        EXPECT_EQ(table.ButtonGlyph(), 0);
        EXPECT_TRUE(table.isWindow());
        EXPECT_EQ(table.geometry().topLeft(), dockedOnScreen); // the contents stay where they were
        EXPECT_EQ(table.size(), QSize(234, 257));
    }
    table.Memo1->setPlainText("3  :  夜班");
    EXPECT_EQ(table.Memo1->toPlainText(), "3  :  夜班");
}

TEST(SkiNameTableTest, EscapeClosesAndNoTargetMeansNoDocking)
{
    TfrmSkiNameTable table;
    table.show();
    table.Button1Click();
    EXPECT_EQ(table.Docked(), 0);
    QTest::keyClick(&table, Qt::Key_Escape);
    EXPECT_FALSE(table.isVisible());
}

} // namespace
