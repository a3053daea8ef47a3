/*
 * Checks the way from a seat search to the selected figure, first by handing seats straight to
 * LocateSeat and then through the search dialog. Both ways end in the map of the seat's office,
 * which is opened if need be, with the figure at that IP selected. The dialog test works inside
 * the dialog's own event loop and needs the first refresh pass to be over before it starts.
 */
#include "monvista/dialogs/UnitSearchAgent.h"
#include "monvista/status/Misc.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using SearchCommandTest = MonitorTest;

// Fills only the office and the IP, which are enough for LocateSeat to find the figure.
AF_Seat seatAt(quint16 office, const char* ip)
{
    AF_Seat s;
    s.OfficeID = office;
    s.IP = StrToIP(QString::fromLatin1(ip));
    return s;
}

TEST_F(SearchCommandTest, ChosenSeatOpensItsMapAndSelectsTheFigure)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->OfficeMap(3), nullptr) << "the site of the other centre is not open yet";

    const AF_Seat seat = seatAt(3, "10.0.0.4");
    w->LocateSeat(nullptr, &seat);
    TfrmOfficeMap* map = w->OfficeMap(3);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isHidden());
    ASSERT_TRUE(map->SelectedAgent());
    EXPECT_EQ(map->SelectedAgent()->Seat().IP, seat.IP);

    // A seat the map does not hold selects nothing; an office the configuration lacks opens nothing.
    const AF_Seat stranger = seatAt(3, "10.9.9.9");
    // The seat chosen before stays selected; a failed search does not clear it.
    w->LocateSeat(nullptr, &stranger);
    EXPECT_EQ(map->SelectedAgent()->Seat().IP, seat.IP);
    const AF_Seat nowhere = seatAt(9, "10.0.0.4");
    w->LocateSeat(nullptr, &nowhere);
    EXPECT_EQ(w->OfficeMap(9), nullptr);
}

TEST_F(SearchCommandTest, CommandPreparesTheDialogAndItsDoubleClickLocates)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->actSearchAgent->isEnabled());
    w->show();
    TfrmSearchAgent* dialog = w->SearchAgent();
    ASSERT_TRUE(dialog);
    // Puts the box into the opposite of the expected state, so the checks below pass only if the
    // command itself enables and ticks it.
    dialog->cbSearchAll->setEnabled(false);
    dialog->cbSearchAll->setChecked(false);

    // The first pass opens the start-up site; a pass arriving after the locate would clear the
    // selection (the scripted host knows no agent at that seat), so it comes first.
    for (int i = 0; i < 500 && !w->OfficeMap(1); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(w->OfficeMap(1));
    bool ran = false;
    // Queued before the command is triggered, because trigger() returns only when the dialog
    // closes; the Cancel click at the end lets it go on.
    QTimer::singleShot(0, dialog, [&] {
        ran = true;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->OfficeID, 1);
        EXPECT_EQ(dialog->StatusData, w->Refresh());
        EXPECT_TRUE(dialog->cbSearchAll->isEnabled());
        EXPECT_TRUE(dialog->cbSearchAll->isChecked());
        dialog->rbtnBySeatIP->click();
        dialog->edtInput->setText(QStringLiteral("10.0.0.4"));
        dialog->bbtnOk->click();
        // The dialog stands on office 1 while this seat belongs to office 3, so the one hit
        // depends on searching all offices.
        ASSERT_EQ(dialog->lvResult->topLevelItemCount(), 1);
        dialog->lvResult->setCurrentItem(dialog->lvResult->topLevelItem(0));
        dialog->lvResultDblClick();
        EXPECT_TRUE(dialog->isVisible()); // stays open
        ASSERT_TRUE(w->OfficeMap(3));
        EXPECT_TRUE(w->OfficeMap(3)->SelectedAgent()) << "selected at once";
        dialog->bbtnCancel->click();
    });
    w->actSearchAgent->trigger();
    // Without this flag the test could pass with none of the checks in the lambda having run.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog->isVisible());
    TfrmOfficeMap* map = w->OfficeMap(3);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->SelectedAgent());
    EXPECT_EQ(IPToStr(map->SelectedAgent()->Seat().IP), "10.0.0.4");
}

} // namespace
