/*
 * Checks the seat search dialog against a small seat map: which seats each kind of search finds,
 * which inputs it refuses, and how the result list is filled, sorted and cleared. The base fixture
 * supplies the seats and the agent data, and the dialog reads the latter through StatusData. A
 * search picks a radio button, fills in the input and options and presses the button; the tests
 * then compare Results() with the list rows. Searches by work number or name go from the agent to
 * its PC address and from there to the seats, so they need status data, a signed-in agent and a
 * known address.
 */
#include "monvista/dialogs/UnitSearchAgent.h"

#include "tests/monvista/dialogs/SearchFixture.h"
#include "tests/support/DialogRecorder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using testsupport::DialogRecorder;
using testsupport::ScopedDialogRecorder;

// The search kinds, each mapped by radio() to the button that selects it.
enum class By
{
    Desc,
    WorkNo,
    Name,
    IP
};

class SearchAgentTest : public SeatMapFixture
{
protected:
    // The refresh object belongs to the base class, so it is built before the dialog and destroyed
    // after it.
    SearchAgentTest() { dialog.StatusData = &refresh; }

    QRadioButton* radio(By by) const
    {
        switch (by) {
        case By::WorkNo:
            return dialog.rbtnByWorkNo;
        case By::Name:
            return dialog.rbtnByWorkName;
        case By::IP:
            return dialog.rbtnBySeatIP;
        default:
            // By::Desc has no case of its own and ends up here.
            return dialog.rbtnBySeatDesc;
        }
    }
    // The radio button must be clicked first: changing the kind empties the input and sets its
    // length limit, so text entered earlier would be lost. The options are set on each call, so
    // nothing carries over from the previous search.
    void search(By by, const QString& input, bool full = false, bool caseMatch = false)
    {
        radio(by)->click();
        dialog.edtInput->setText(input);
        dialog.cbFullMatch->setChecked(full);
        dialog.cbCaseMatch->setChecked(caseMatch);
        dialog.bbtnOk->click();
    }
    // Gives seats as "office:description". The office number tells apart seats of different
    // offices that share one PC address.
    QStringList found() const
    {
        QStringList out;
        for (const AF_Seat& s : dialog.Results())
            out << QStringLiteral("%1:%2").arg(s.OfficeID).arg(s.Description);
        return out;
    }
    QStringList row(int i) const
    {
        QStringList out;
        for (int c = 0; c < dialog.lvResult->columnCount(); ++c)
            out << dialog.lvResult->topLevelItem(i)->text(c);
        return out;
    }

    // Declared before the dialog, so the recorder is in place when the dialog is built and
    // outlives it.
    ScopedDialogRecorder dialogs;
    TfrmSearchAgent dialog;
};

TEST_F(SearchAgentTest, FormAndSearchKinds)
{
    EXPECT_EQ(dialog.windowTitle(), "查找座席");
    EXPECT_EQ(dialog.size(), QSize(508, 324));
    EXPECT_EQ(dialog.minimumSize(), QSize(449, 294));
    EXPECT_TRUE(dialog.rbtnBySeatDesc->isChecked());
    EXPECT_TRUE(dialog.cbSearchAll->isChecked());
    EXPECT_FALSE(dialog.cbSearchAll->isEnabled());
    QStringList headers;
    for (int c = 0; c < dialog.lvResult->columnCount(); ++c)
        headers << dialog.lvResult->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"城市", "场所名称", "座席位置描述", "工号", "姓名", "座席IP地址"}));

    struct Kind
    {
        By by;
        const char* hint;
        int maxLength;
        bool matchOptions;
    };
    // By::Desc is selected at the start and therefore comes last, so each click really changes the
    // kind.
    for (const Kind& k : {Kind{By::WorkNo, "请输入查找的话务员工号：", 4, false},
                          Kind{By::Name, "请输入查找的话务员姓名：", 20, true},
                          Kind{By::IP, "请输入查找的座席IP地址：", 15, false},
                          Kind{By::Desc, "请输入查找的座席位置描述：", 20, true}}) {
        // Leaves text in the input, so that finding it empty afterwards shows that the change of
        // kind cleared it.
        dialog.edtInput->setText(QStringLiteral("x"));
        radio(k.by)->click();
        EXPECT_EQ(dialog.lblInputHint->text(), QString::fromUtf8(k.hint));
        EXPECT_EQ(dialog.edtInput->maxLength(), k.maxLength) << k.hint;
        EXPECT_TRUE(dialog.edtInput->text().isEmpty()) << k.hint;
        EXPECT_EQ(dialog.cbFullMatch->isEnabled(), k.matchOptions) << k.hint;
        EXPECT_EQ(dialog.cbCaseMatch->isEnabled(), k.matchOptions) << k.hint;
    }
    // A disabled check box ignores click(), so it is enabled first to let the click take effect.
    dialog.cbSearchAll->setEnabled(true);
    dialog.cbSearchAll->click();
    EXPECT_TRUE(dialog.cbSearchAll->isChecked()); // clicking never clears it
}

// Every search of the table with the seats it finds, in store order, or the message it gives.
TEST_F(SearchAgentTest, SearchCases)
{
    // With a message set, the input must be refused and seats is not looked at. With a null
    // message the search must run silently and find exactly seats, in that order.
    struct Case
    {
        By by;
        const char* input;
        bool full;
        bool caseMatch;
        QStringList seats;
        const char* message;
    };
    const std::vector<Case> cases = {
        // a lower-case letter finds the upper-case one unless case counts
        {By::Desc, "a", false, false, {"10:A区1号", "10:a区11号"}, nullptr},
        {By::Desc, "a", false, true, {"10:a区11号"}, nullptr},
        // only part of a description is no full match
        {By::Desc, "1号", false, false, {"10:A区1号", "10:a区11号", "10:B区1号", "20:备用1号"}, nullptr},
        {By::Desc, "a区1号", true, false, {"10:A区1号"}, nullptr},
        {By::Desc, "区1", true, false, {}, nullptr},
        {By::Desc, "  c区 ", false, false, {"20:C区"}, nullptr}, // trimmed
        // every seat with the address, in any office
        {By::IP, "10.0.0.1", false, false, {"10:A区1号", "20:备用1号"}, nullptr},
        {By::IP, "10.0.0.7", false, false, {}, nullptr},
        {By::IP, "10.0.0.1.5", false, false, {}, "请输入正确的IP地址，格式为255.255.255.255！"},
        {By::IP, "10.0.0.256", false, false, {}, "请输入正确的IP地址，格式为255.255.255.255！"},
        {By::IP, "10.0.0", false, false, {}, "请输入正确的IP地址，格式为255.255.255.255！"},
        {By::WorkNo, "1001", false, false, {"10:A区1号", "20:备用1号"}, nullptr},
        {By::WorkNo, "1002", false, false, {}, nullptr}, // not signed in
        {By::WorkNo, "1004", false, false, {}, nullptr}, // no address known
        {By::WorkNo, "9999", false, false, {}, nullptr},
        {By::WorkNo, "10a1", false, false, {}, "请输入正确的工号，如：1234！"},
        // names: the seats of every matching signed-in agent
        {By::Name, "张三", false, false, {"10:A区1号", "20:备用1号", "20:C区"}, nullptr},
        {By::Name, "张三", true, false, {"10:A区1号", "20:备用1号"}, nullptr},
        {By::Name, "李四", false, false, {}, nullptr}, // not signed in
        {By::Name, "tom", false, false, {}, nullptr},  // matches, but no address
        {By::Desc, "   ", false, false, {}, "请输入要查找的信息！"},
    };
    for (const Case& c : cases) {
        const QString label = QString::fromUtf8(c.input);
        // A refused input leaves the previous results alone.
        search(By::Desc, QStringLiteral("C区"));
        // Forgets anything the preparing search reported, so only messages of the case itself are
        // compared.
        dialogs->clear();
        search(c.by, label, c.full, c.caseMatch);
        if (c.message) {
            EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8(c.message)}) << label.toStdString();
            // The refused description is the blank one, which gives an information box. Malformed
            // addresses and work numbers give an error box.
            const auto kind = c.by == By::Desc ? DialogRecorder::Kind::Info : DialogRecorder::Kind::Error;
            EXPECT_EQ(dialogs->entries().value(0).kind, kind) << label.toStdString();
            // The seat from the preparing search must still be there, both in the results and as
            // the single list row.
            EXPECT_EQ(found(), QStringList{"20:C区"}) << label.toStdString();
            EXPECT_EQ(dialog.lvResult->topLevelItemCount(), 1) << label.toStdString();
            continue;
        }
        EXPECT_TRUE(dialogs->texts().isEmpty()) << label.toStdString();
        EXPECT_EQ(found(), c.seats) << label.toStdString();
        // The group title carries the number of hits, so "1号" with its four seats gives
        // "查找结果（4个座席）", and an empty result shows 0.
        EXPECT_EQ(dialog.gbResult->title(), QStringLiteral("查找结果（%1个座席）").arg(c.seats.size()));
        EXPECT_EQ(dialog.lvResult->topLevelItemCount(), c.seats.size()) << label.toStdString();
    }
}

TEST_F(SearchAgentTest, CurrentOfficeOnlyWhenSearchAllIsOff)
{
    dialog.OfficeID = 20;
    dialog.cbSearchAll->setChecked(false);
    search(By::IP, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(found(), QStringList{"20:备用1号"});
    search(By::Name, QStringLiteral("张三"));
    // Both agents matching the name still count, but the seat of the first one in office 10 is
    // left out.
    EXPECT_EQ(found(), QStringList({"20:备用1号", "20:C区"}));
}

TEST_F(SearchAgentTest, RowsShowSignedInAgentsAndSortByText)
{
    // Four of the five seats have this character in their description; "备用1号" does not.
    search(By::Desc, QStringLiteral("区"));
    ASSERT_EQ(dialog.lvResult->topLevelItemCount(), 4);
    EXPECT_EQ(row(0), QStringList({"北京", "一楼", "A区1号", "1001", "张三", "10.0.0.1"}));
    EXPECT_EQ(row(2), QStringList({"北京", "一楼", "B区1号", "", "", "10.0.0.3"})); // agent not signed in
    EXPECT_EQ(row(3), QStringList({"上海", "二楼", "C区", "1003", "张三丰", "10.0.0.9"}));

    dialog.lvResultColumnClick(2);
    // Without regard to case: "a区11号" comes first, before "B区1号" as well.
    EXPECT_EQ(row(0)[2], "a区11号");
    // Ignoring case, both texts begin with "A区1". The next characters are "1" and "号", and the
    // digit sorts lower, so the longer text comes first.
    EXPECT_EQ(row(1)[2], "A区1号");
    EXPECT_EQ(row(2)[2], "B区1号");
    // A second click on the same column reverses the order.
    dialog.lvResultColumnClick(2);
    EXPECT_EQ(row(0)[2], "C区");

    // Without status data the agent columns stay empty.
    dialog.StatusData = nullptr;
    search(By::Desc, QStringLiteral("A区1号"), true);
    EXPECT_EQ(row(0), QStringList({"北京", "一楼", "A区1号", "", "", "10.0.0.1"}));
    // A work number can only be turned into an address through the status data, so without it the
    // search finds nothing, although the seat is still in the store.
    search(By::WorkNo, QStringLiteral("1001"));
    EXPECT_TRUE(found().isEmpty());
}

TEST_F(SearchAgentTest, DoubleClickHandsBackTheSeatAndStaysOpen)
{
    std::vector<AF_Seat> chosen;
    QObject* from = nullptr;
    dialog.OnSeatChosen = [&](QObject* sender, const AF_Seat* seat) {
        from = sender;
        // Copies the seat, so the later checks do not depend on how long the pointer stays valid.
        chosen.push_back(*seat);
    };
    search(By::IP, QStringLiteral("10.0.0.1"));
    // A fresh search leaves no row selected, and a double click then must not call the handler.
    dialog.lvResultDblClick(); // nothing selected
    EXPECT_TRUE(chosen.empty());
    // Sorting moves rows away from the order of the results, so a row has to remember its seat
    // rather than rely on its position.
    dialog.lvResultColumnClick(1);
    QTreeWidgetItem* item = dialog.lvResult->topLevelItem(1);
    dialog.lvResult->setCurrentItem(item);
    dialog.lvResultDblClick();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(from, &dialog);
    EXPECT_EQ(chosen[0].Description, item->text(2)); // the row's own seat after sorting
    // Both hits have this address, so it is the description above that tells which of them was
    // handed back.
    EXPECT_EQ(chosen[0].IP, StrToIP(QStringLiteral("10.0.0.1")));
}

TEST_F(SearchAgentTest, EditModeOffersDescriptionAndAddressOnly)
{
    // Selects a kind that edit mode forbids. Turning the mode on then has to move the selection to
    // the description, which also raises the input limit from 4 to 20.
    search(By::WorkNo, QStringLiteral("1001"));
    dialog.SetEditMode(true);
    EXPECT_FALSE(dialog.rbtnByWorkNo->isEnabled());
    EXPECT_FALSE(dialog.rbtnByWorkName->isEnabled());
    EXPECT_TRUE(dialog.rbtnBySeatDesc->isChecked());
    EXPECT_EQ(dialog.edtInput->maxLength(), 20);
    EXPECT_TRUE(dialog.rbtnBySeatIP->isEnabled());
    dialog.SetEditMode(false);
    EXPECT_TRUE(dialog.rbtnByWorkNo->isEnabled());
    EXPECT_TRUE(dialog.rbtnByWorkName->isEnabled());
}

TEST_F(SearchAgentTest, ShowingClearsTheListAndCloseGivesCancel)
{
    search(By::IP, QStringLiteral("10.0.0.1"));
    // Sets a sort column, so that the -1 checked below shows that opening the dialog reset it.
    dialog.lvResultColumnClick(0);
    dialog.show();
    EXPECT_EQ(dialog.lvResult->topLevelItemCount(), 0);
    // Only the visible rows are cleared, so list and results differ in size until a new search
    // runs.
    EXPECT_EQ(dialog.Results().size(), 2u); // kept until the next search
    EXPECT_EQ(dialog.Sorting().SortColumn, -1);
    dialog.bbtnCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    // The button closes with 2, not with QDialog::Rejected, which is 0.
    EXPECT_EQ(dialog.result(), 2);
}

TEST(UpperLatinTest, OnlyLatinLettersChange)
{
    // A general upper-case conversion would also turn "ä" into "Ä" and "ā" into "Ā"; here they
    // must stay as they are.
    EXPECT_EQ(UpperLatin(QStringLiteral("abz-ÄäĀā中文xyZ")), QStringLiteral("ABZ-ÄäĀā中文XYZ"));
}

} // namespace
