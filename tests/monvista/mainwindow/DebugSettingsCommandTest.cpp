#include "monvista/dialogs/UnitSetting.h"
#include "monvista/mainwindow/UnitDebug.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

using DebugSettingsCommandTest = MonitorTest;

TEST_F(DebugSettingsCommandTest, DebugActionOpensTheDebugWindowModally)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Action_Debug->isEnabled());
    EXPECT_EQ(w->Action_Debug->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F8));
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
    w->TimerLoopPlay->setInterval(10 * 1000);
    const bool before = w->ShowNotLogin();
    QTimer::singleShot(0, w, [&] {
        TfrmSetting* dialog = w->Setting();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->ShowLoopGroup(), w->CentreFeature());
        EXPECT_EQ(dialog->SpinEdit1->value(), 10);
        EXPECT_EQ(!dialog->TeThemeGroupBox1->isHidden(), w->CentreFeature()) << "use type 1";
        dialog->SpinEdit1->setValue(20);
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

} // namespace
