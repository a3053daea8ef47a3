/*
 * Drives the debug and settings commands of the monitor window through their actions, on the
 * MonitorTest fixture. Both commands open modal dialogs, so each test queues a zero timer first;
 * it runs inside the dialog's event loop, fills in or checks the dialog and closes it. The effects
 * are then read from the window's timers, the open office map and the options file.
 */
#include "monvista/dialogs/UnitSetting.h"
#include "monvista/mainwindow/UnitDebug.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

using DebugSettingsCommandTest = MonitorTest;

TEST_F(DebugSettingsCommandTest, DebugActionOpensTheDebugWindowModally)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Action_Debug->isEnabled());
    EXPECT_EQ(w->Action_Debug->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F8));
    // A guarded pointer, so that the deletion of the dialog can be seen after trigger() has
    // returned.
    QPointer<TFormDebug> seen;
    QTimer::singleShot(0, w, [&] {
        seen = qobject_cast<TFormDebug*>(QApplication::activeModalWidget());
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->windowTitle(), QStringLiteral("FormDebug"));
        seen->reject();
    });
    w->Action_Debug->trigger();
    EXPECT_TRUE(seen.isNull()) << "freed when it closes";
}

TEST_F(DebugSettingsCommandTest, SettingsCommandSetsTheLoopIntervalAndTheShowNotLoginOption)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->pmiSetting->isEnabled());
    EXPECT_EQ(w->Setting(), nullptr) << "created on first use";
    w->ShowOfficeMap(1);
    // The timer counts in milliseconds and the dialog in seconds: 10000 must show as 10.
    w->TimerLoopPlay->setInterval(10 * 1000);
    const bool before = w->ShowNotLogin();
    QTimer::singleShot(0, w, [&] {
        TfrmSetting* dialog = w->Setting();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->ShowLoopGroup(), w->CentreFeature());
        EXPECT_EQ(dialog->SpinEdit1->value(), 10);
        EXPECT_EQ(!dialog->TeThemeGroupBox1->isHidden(), w->CentreFeature()) << "use type 1";
        dialog->SpinEdit1->setValue(20);
        // Index 0 shows agents who are not signed in and index 1 hides them, so this picks the
        // opposite of the current setting.
        dialog->SetShowAgentIndex(before ? 1 : 0);
        dialog->TeThemeButton1->click();
    });
    w->pmiSetting->trigger();
    EXPECT_EQ(w->TimerLoopPlay->interval(), 20 * 1000);
    EXPECT_EQ(w->ShowNotLogin(), !before);
    TfrmOfficeMap* map = w->OfficeMap(1);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ShowNotLogin(), !before) << "handed to the open office maps";
}

// The refresh interval is the signed-in worker's: read from the options file, set in the settings
// dialog, taken by RefreshTimer at once and written back at close.
TEST_F(DebugSettingsCommandTest, RefreshIntervalIsAWorkersOptionTheTimerUses)
{
    // A missing or non-numeric entry, or one in another worker's section, gives 12 seconds; 0 is
    // raised to 1.
    const struct
    {
        const char* options;
        int seconds;
    } cases[] = {{"", 12},
                 {"[9001]\r\nRefreshInterval=3\r\n", 3},
                 {"[9001]\r\nRefreshInterval=0\r\n", 1},
                 {"[9001]\r\nRefreshInterval=x\r\n", 12},
                 {"[7777]\r\nRefreshInterval=5\r\n", 12}};
    for (const auto& c : cases) {
        // Written before open(), which reads the options.
        writeOptions(QString::fromUtf8(c.options));
        TfrmAgentFigure* w = open();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->RefreshIntervalSeconds(), c.seconds) << c.options;
        EXPECT_EQ(w->RefreshTimer->interval(), c.seconds * 1000) << c.options;
        EXPECT_TRUE(w->RefreshTimer->isActive());
        // Each case needs a new window, since the interval is taken from the file at opening.
        closeWindow();
    }

    writeOptions(QStringLiteral("[7777]\r\nRefreshInterval=5\r\n"));
    TfrmAgentFigure* w = open();
    QTimer::singleShot(0, w, [&] {
        w->Setting()->SpinRefresh->setValue(1);
        w->Setting()->TeThemeButton1->click();
    });
    w->pmiSetting->trigger();
    // Checked before closing: the running timer has already taken the new interval.
    EXPECT_EQ(w->RefreshTimer->interval(), 1000);
    EXPECT_TRUE(w->RefreshTimer->isActive());
    closeWindow();
    // Saving adds the entry of worker 9001 and leaves the other worker's section as it was.
    EXPECT_EQ(readOptions().readInteger(QStringLiteral("9001"), QStringLiteral("RefreshInterval")), 1);
    EXPECT_EQ(readOptions().readInteger(QStringLiteral("7777"), QStringLiteral("RefreshInterval")), 5);
}

} // namespace
