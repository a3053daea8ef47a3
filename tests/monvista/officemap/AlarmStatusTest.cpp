// The status-duration alarm of the office map: its switch through the shared settings window, the
// figures its tick makes flash, and switching off.
#include "OfficeMapFixture.h"

#include "monvista/officemap/UnitOfficeMapAlarm.h"
#include "tests/support/TempProgramDir.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

TAgentStatusRec Record(quint16 workNo, quint16 status, quint32 seconds)
{
    TAgentStatusRec r = MakeRecord(workNo, status);
    r.setStatusSeconds(seconds);
    return r;
}

// Seats agents with chosen status times and runs the alarm's ticks by hand, so the tests need not
// wait for the timer.
class AlarmStatusTest : public OfficeMapTest
{
protected:
    void SetUp() override
    {
        OfficeMapTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The settings window is shared by all maps and would outlive a test that leaves the alarm
        // on. Deleting a null pointer does nothing, so tests that have already freed it are fine
        // too.
        delete frmStatusAlarm();
        OfficeMapTest::TearDown();
    }

    // Clicks the alarm switch and answers the settings window that opens with yes or cancel.
    void clickAlarm(TfrmOfficeMap* target, bool confirm)
    {
        // The answer is queued first because spbAlarmClick() does not return until the settings
        // window has been answered.
        QTimer::singleShot(0, [confirm] {
            if (TfrmStatusAlarm* w = frmStatusAlarm())
                (confirm ? w->btnYes : w->btnCancel)->click();
        });
        target->spbAlarmClick();
    }

    // Seats with these records in office 1, refreshed once.
    void seat(const std::vector<TAgentStatusRec>& records)
    {
        // Record i sits at address 10.0.1.i and x = 40 * i, so a test can change agents[i] later
        // and deliver the list again.
        for (std::size_t i = 0; i < records.size(); ++i) {
            agents.emplace_back(Ip(10, 0, 1, int(i)), records[i]);
            store.AddSeat(MakeSeat(1, agents.back().first, 40 * int(i), 0));
        }
        map->LoadOffice(office(1));
        deliver(agents);
        map->RefreshOffice();
    }

    // The flags come in the order of the map's figures, which is the order of seating.
    std::vector<bool> flashes() const
    {
        std::vector<bool> result;
        for (const TAgentImage* f : map->Agents())
            result.push_back(f->Flash());
        return result;
    }

    TempProgramDir dir;
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
};

} // namespace

// A status is due only when its seconds exceed the threshold: with 240, 240 is not due and 241 is.
// A threshold of 0xFFFFFFFF can therefore never be passed, and one of 0 is passed after a second.
// 0x80000000 would be negative as a signed number, yet it counts as long overdue.
TEST(AlarmDueTest, FlashesOnlyPastTheThresholdComparedUnsigned)
{
    TAlarmThresholds t;
    t.fill(240);
    t[5] = 0xFFFFFFFFu;
    t[9] = 0;
    struct Case
    {
        quint16 status;
        quint32 seconds;
        bool due;
    } cases[] = {{1, 239, false},         {1, 240, false}, {1, 241, true}, {5, 0xFFFFFFFEu, false},
                 {5, 0xFFFFFFFFu, false}, {9, 0, false},   {9, 1, true},   {0, 0x80000000u, true}};
    for (const Case& c : cases)
        EXPECT_EQ(AlarmDue(t, Record(1, c.status, c.seconds)), c.due) << c.status << " " << c.seconds;
    // Status 11 has no entry in the table, and the lookup throws instead of reading past the end.
    EXPECT_THROW(AlarmDue(t, Record(1, 11, 0)), std::out_of_range);
}

TEST_F(AlarmStatusTest, CancellingTheSettingsLeavesTheAlarmOff)
{
    QToolButton* button = map->spbAlarm();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("启动报警"));
    clickAlarm(map.get(), false);
    EXPECT_EQ(button->toolTip(), QStringLiteral("启动报警"));
    EXPECT_FALSE(map->AlarmOn());
    EXPECT_FALSE(map->TimerAlarm()->isActive());
    EXPECT_FALSE(map->MapHost()->AlarmOn());
}

TEST_F(AlarmStatusTest, WithoutAFileEveryStatusWaits240SecondsAndAChangedStatusStopsTheFlash)
{
    // Seat 1 is exactly at the limit and seat 5 far below it; the other three are past it, each
    // with the same 240 seconds whatever the status.
    seat({Record(1, 1, 240), Record(2, 1, 241), Record(3, 7, 241), Record(4, 0, 5000), Record(5, 5, 10)});
    clickAlarm(map.get(), true);
    ASSERT_TRUE(map->AlarmOn());
    EXPECT_EQ(map->spbAlarm()->toolTip(), QStringLiteral("停止报警"));
    EXPECT_TRUE(map->TimerAlarm()->isActive());
    EXPECT_EQ(map->TimerAlarm()->interval(), 1000);
    EXPECT_TRUE(map->MapHost()->AlarmOn());

    map->TimerAlarmTimer();
    EXPECT_EQ(flashes(), (std::vector<bool>{false, true, true, true, false}));

    // The agent of seat 2 goes on to another status; the one of seat 1 stays one second more.
    agents[1].second = Record(2, 5, 0);
    agents[0].second.setStatusSeconds(241);
    deliver(agents);
    // The tick judges what the figures hold, so new records count only after this refresh.
    map->RefreshOffice();
    map->TimerAlarmTimer();
    // Every tick sets the flag anew in both directions: seat 1 has reached 241 and starts, seat 2
    // is at 0 seconds and stops.
    EXPECT_EQ(flashes(), (std::vector<bool>{true, false, true, true, false}));
}

TEST_F(AlarmStatusTest, ThresholdsOfTheFileApplyPerStatus)
{
    {
        TAlarmThresholds t;
        t.fill(240);
        t[3] = 30;
        t[8] = 600;
        // Written before the alarm is switched on, so that the settings window finds it.
        ASSERT_TRUE(WriteStatusAlarmFile(TfrmStatusAlarm::CfgPath(), t));
    }
    // Status 3 flashes from 31 seconds and status 8 from 601; status 1 keeps 240, so 241 is
    // enough.
    seat({Record(1, 3, 30), Record(2, 3, 31), Record(3, 8, 599), Record(4, 8, 601), Record(5, 1, 241)});
    clickAlarm(map.get(), true);
    map->TimerAlarmTimer();
    EXPECT_EQ(flashes(), (std::vector<bool>{false, true, false, true, true}));
}

TEST_F(AlarmStatusTest, SwitchingOffClearsEveryFlashAndFreesTheSharedWindow)
{
    seat({Record(1, 1, 300), Record(2, 1, 300), Record(3, 1, 1)});
    clickAlarm(map.get(), true);
    map->TimerAlarmTimer();
    ASSERT_EQ(flashes(), (std::vector<bool>{true, true, false}));

    // Switching off asks nothing, so the button is clicked without the helper that answers the
    // window.
    map->spbAlarmClick();
    EXPECT_EQ(flashes(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(map->spbAlarm()->toolTip(), QStringLiteral("启动报警"));
    EXPECT_FALSE(map->TimerAlarm()->isActive());
    EXPECT_FALSE(map->MapHost()->AlarmOn());
    EXPECT_EQ(frmStatusAlarm(), nullptr);
}

TEST_F(AlarmStatusTest, AnotherMapSwitchingOffLeavesThisMapsFiguresAlone)
{
    seat({Record(1, 1, 300), Record(2, 1, 1)});
    TfrmOfficeMap other;
    clickAlarm(map.get(), true);
    clickAlarm(&other, true); // reuses the shared window
    map->TimerAlarmTimer();
    ASSERT_EQ(flashes(), (std::vector<bool>{true, false}));

    other.spbAlarmClick(); // frees the shared window
    ASSERT_EQ(frmStatusAlarm(), nullptr);
    // The times are swapped, so a tick that still judged them would turn the result round. With
    // the shared window gone the tick changes no figure, and both keep their flags while this
    // map's alarm stays on.
    agents[0].second.setStatusSeconds(1);
    agents[1].second.setStatusSeconds(300);
    deliver(agents);
    map->RefreshOffice();
    map->TimerAlarmTimer();
    EXPECT_EQ(flashes(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(map->AlarmOn());
}

TEST_F(AlarmStatusTest, AnUnknownStatusEndsTheTickAndLeavesTheFiguresAfterIt)
{
    // Status 12 lies outside the table. Figures are handled in order, so the first is set before
    // the tick breaks off and the third is not reached despite its 300 seconds.
    seat({Record(1, 1, 300), Record(2, 12, 300), Record(3, 1, 300)});
    clickAlarm(map.get(), true);
    map->TimerAlarmTimer();
    EXPECT_EQ(flashes(), (std::vector<bool>{true, false, false}));
    agents[0].second.setStatusSeconds(1);
    deliver(agents);
    map->RefreshOffice();
    map->TimerAlarmTimer(); // the next tick tries again
    // The first figure follows its new time, which shows that the failed tick did not stop the
    // alarm.
    EXPECT_EQ(flashes(), (std::vector<bool>{false, false, false}));
}

TEST_F(AlarmStatusTest, ClosingTheWindowSwitchesTheAlarmOff)
{
    seat({Record(1, 1, 300)});
    map->show();
    clickAlarm(map.get(), true);
    map->TimerAlarmTimer();
    ASSERT_TRUE(figure(0)->Flash());
    map->close();
    EXPECT_FALSE(map->AlarmOn());
    EXPECT_FALSE(map->TimerAlarm()->isActive());
    EXPECT_TRUE(map->Agents().isEmpty()) << "a closed map frees its figures, flashing ones too";
    EXPECT_EQ(frmStatusAlarm(), nullptr);
}
