/*
 * Checks the settings dialog against a stand-alone set of callbacks and a timer that take the
 * place of the monitor window. The dialog reads its start values through the getters of
 * TSettingTarget and, on OK, hands new ones back through the setters and the loop timer. The
 * fixture's members are what the getters return and what the setters record, so a test changes a
 * member, runs the dialog and looks at the records. Code for a modal run is queued on a timer and
 * must close the dialog itself.
 */
#include "monvista/dialogs/UnitSetting.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The monitor window's side, recorded.
class SettingTest : public ::testing::Test
{
protected:
    SettingTest()
    {
        m_loop.setInterval(3000);
        TSettingTarget target;
        target.TimerLoopPlay = &m_loop;
        // The getters read the members at the time of the call, so a test can change a value after
        // the dialog has been built.
        target.UseType = [this] { return m_useType; };
        target.ShowNotLogin = [this] { return m_showNotLogin; };
        target.SetShowNotLogin = [this](bool show) {
            m_shownSet = show;
            // Notes whether the dialog was already hidden when the choice arrived. m_dialog is
            // still empty while this lambda is created and is only used once the dialog calls it.
            m_closedWhenSet = !m_dialog->isVisible();
        };
        target.RefreshInterval = [this] { return m_refresh; };
        target.SetRefreshInterval = [this](int seconds) { m_refreshSet = seconds; };
        m_dialog = std::make_unique<TfrmSetting>(std::move(target));
    }

    // Shows the dialog modally and runs f inside it.
    template <typename F>
    int runModal(F f)
    {
        bool ran = false;
        // ShowModal blocks, so f is queued beforehand and runs when the modal loop starts. The
        // check on ran catches a dialog that returned without entering that loop.
        QTimer::singleShot(0, m_dialog.get(), [&] {
            ran = true;
            f();
        });
        const int result = m_dialog->ShowModal();
        EXPECT_TRUE(ran);
        return result;
    }

    QTimer m_loop;
    QString m_useType = QStringLiteral("1");
    bool m_showNotLogin = false;
    // Empty means the setter was not called, which a plain bool could not tell from a call with
    // false.
    std::optional<bool> m_shownSet;
    bool m_closedWhenSet = false;
    int m_refresh = 12;
    std::optional<int> m_refreshSet;
    // Declared last and so destroyed first, while the timer and the values its callbacks use still
    // exist.
    std::unique_ptr<TfrmSetting> m_dialog;
};

TEST_F(SettingTest, LoopGroupShownOnlyForUseTypeOneWithTheFlag)
{
    const struct
    {
        const char* useType;
        bool flag;
        bool visible;
    } cases[] = {{"1", true, true}, {"0", true, false}, {"1", false, false}, {"0", false, false}};
    for (const auto& c : cases) {
        m_useType = QString::fromLatin1(c.useType);
        // The flag alone does not decide: FormShow combines it with the use type read at that
        // moment, so it has to run after both are set.
        m_dialog->SetShowLoopGroup(c.flag);
        m_dialog->FormShow();
        // The dialog is never opened here, so isVisible() would be false in each case. isHidden()
        // tells whether the group itself was hidden.
        EXPECT_EQ(!m_dialog->TeThemeGroupBox1->isHidden(), c.visible) << c.useType << " " << c.flag;
    }
}

// The refresh group under the seat group adds its height to every figure below it.
TEST_F(SettingTest, LoopGroupFlagResizesTheDialogAndMovesTheButtons)
{
    // With this share the dialog is 185 high without the loop group and 263 with it, and the
    // buttons sit at 128 and 200.
    const int refresh = 56;
    m_dialog->SetShowLoopGroup(false);
    EXPECT_EQ(m_dialog->height(), 129 + refresh);
    EXPECT_EQ(m_dialog->TeThemeButton1->y(), 72 + refresh);
    EXPECT_EQ(m_dialog->TeThemeButton2->y(), 72 + refresh);
    EXPECT_TRUE(m_dialog->TeThemeGroupBox1->isHidden());
    m_dialog->SetShowLoopGroup(true);
    EXPECT_EQ(m_dialog->height(), 207 + refresh);
    EXPECT_EQ(m_dialog->TeThemeButton1->y(), 144 + refresh);
    EXPECT_EQ(m_dialog->TeThemeButton2->y(), 144 + refresh);
    EXPECT_FALSE(m_dialog->TeThemeGroupBox1->isHidden());
    // QRect::bottom() is the last row inside the rectangle, so adding 7 leaves 6 free rows between
    // the groups.
    EXPECT_EQ(m_dialog->TeThemeGroupBox1->y(), m_dialog->gbRefresh->geometry().bottom() + 7);
    EXPECT_LT(m_dialog->TeThemeGroupBox1->geometry().bottom(), m_dialog->TeThemeButton1->y());
}

// The refresh interval shows the window's seconds; "确定" hands the new one over, at least 1 s.
TEST_F(SettingTest, RefreshIntervalShowsTheWindowsSecondsAndOkSetsIt)
{
    // A typed 0 is handed over as 1, while 3600 passes unchanged.
    const struct
    {
        int typed;
        int handed;
    } cases[] = {{1, 1}, {30, 30}, {0, 1}, {3600, 3600}};
    for (const auto& c : cases) {
        // Cleared for each case, so a value left from the previous run cannot pass for a new one.
        m_refreshSet.reset();
        runModal([this, c] {
            EXPECT_EQ(m_dialog->SpinRefresh->value(), m_refresh);
            EXPECT_TRUE(m_dialog->gbRefresh->isVisible());
            m_dialog->SpinRefresh->setValue(c.typed);
            m_dialog->TeThemeButton1->click();
        });
        ASSERT_TRUE(m_refreshSet.has_value()) << c.typed;
        EXPECT_EQ(*m_refreshSet, c.handed) << c.typed;
        // Plays the window's part by keeping the new interval, so the next run must open with it:
        // 12 first, then 1, 30 and 1.
        m_refresh = *m_refreshSet;
    }
    m_refreshSet.reset();
    runModal([this] {
        m_dialog->SpinRefresh->setValue(99);
        m_dialog->TeThemeButton2->click();
    });
    EXPECT_FALSE(m_refreshSet.has_value()) << "cancel keeps the window's interval";
}

TEST_F(SettingTest, ShowsTheIntervalInSecondsAndOkSetsTheTimer)
{
    for (bool running : {false, true}) {
        // The timer counts milliseconds and the spin box seconds, so 10000 shows as 10 and an
        // entered 20 comes back as 20000.
        m_loop.setInterval(10 * 1000);
        if (running)
            m_loop.start();
        else
            m_loop.stop();
        runModal([this] {
            EXPECT_EQ(m_dialog->SpinEdit1->value(), 10);
            m_dialog->SpinEdit1->setValue(20);
            m_dialog->TeThemeButton1->click();
        });
        EXPECT_EQ(m_loop.interval(), 20 * 1000);
        // OK changes the interval but neither starts a stopped timer nor stops a running one.
        EXPECT_EQ(m_loop.isActive(), running) << "a running loop play goes on with the new interval";
    }
    // The second pass leaves the timer running.
    m_loop.stop();
}

TEST_F(SettingTest, OkHandsTheChoiceToTheWindowAfterClosing)
{
    for (int item : {0, 1}) {
        m_shownSet.reset();
        runModal([this, item] {
            m_dialog->SetShowAgentIndex(item);
            m_dialog->TeThemeButton1->click();
        });
        ASSERT_TRUE(m_shownSet.has_value());
        // Item 0 means that seats not signed in are shown, item 1 that they are hidden.
        EXPECT_EQ(*m_shownSet, item == 0);
        EXPECT_TRUE(m_closedWhenSet);
    }
}

TEST_F(SettingTest, CancelRestoresTheWindowsSettingEscapeDoesNot)
{
    for (bool shown : {true, false}) {
        m_showNotLogin = shown;
        // With shown true the window's setting is item 0 and the other one is 1; the second pass
        // swaps them.
        const int current = shown ? 0 : 1;
        const int other = 1 - current;
        runModal([this, other] {
            m_dialog->SetShowAgentIndex(other);
            m_dialog->TeThemeButton2->click();
        });
        // The cancel button puts the selection back to what the window's getter reports.
        EXPECT_EQ(m_dialog->ShowAgentIndex(), current);

        runModal([this, other] {
            m_dialog->SetShowAgentIndex(other);
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        // Escape closes without that step, so the item chosen last is still selected.
        EXPECT_EQ(m_dialog->ShowAgentIndex(), other);
        EXPECT_FALSE(m_shownSet.has_value()) << "neither way tells the window";
        // Undoes by hand what Escape left behind before the next pass.
        m_dialog->SetShowAgentIndex(current);
    }
}

TEST_F(SettingTest, IntervalBelowTheSpinRangeShowsItsLeast)
{
    m_loop.setInterval(3000); // the window's design-time interval
    m_dialog->FormShow();
    // 3000 ms would be 3 seconds, which is below the lowest value of the spin box, so it shows 5.
    EXPECT_EQ(m_dialog->SpinEdit1->value(), 5);
    EXPECT_EQ(m_dialog->ShowAgentIndex(), 1) << "initially hides not-signed-in seats";
}

} // namespace
