/*
 * Checks the agent list window, which shows the figures of an office map as rows with work number,
 * name, seat description and address. The window works on the fixture's list through a pointer, so
 * changes to that list are seen without handing it over again. The tests call a fill method, read
 * the columns back as text, and then try sorting, column widths and the double click that returns
 * a figure. After sorting, a row must still lead to its own figure, and only while the list holds
 * that figure.
 */
#include "monvista/dialogs/UnitShowAgent.h"

#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/graphics/UnitTShapeEx.h"
#include "tests/monvista/dialogs/SearchFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An office of five figures: three signed-in agents and two empty seats.
class ShowAgentTest : public ::testing::Test
{
protected:
    ShowAgentTest()
    {
        // The surface is a child of parent, which deletes it.
        surface = new TScrollBoxEx(&parent);
        // The figures are added in an order that matches neither their status codes nor their work
        // numbers, so the fill and sort orders can be told apart from it. The address shown comes
        // from the seat; the last field of the agent is not used here.
        add(QStringLiteral("10.0.0.1"), QStringLiteral("一号"), {99, QStringLiteral("王五"), 5, 0});
        add(QStringLiteral("10.0.0.2"), QStringLiteral("二号"), {0, {}, 0, 0});
        add(QStringLiteral("10.0.0.3"), QStringLiteral("三号"), {100, QStringLiteral("赵六"), 1, 0});
        add(QStringLiteral("10.0.0.4"), QStringLiteral("四号"), {0, {}, 0, 0});
        add(QStringLiteral("10.0.0.5"), QStringLiteral("五号"), {7, QStringLiteral("A-agent"), 6, 0});
        window.Agents = &agents;
    }
    void add(const QString& ip, const QString& description, const TestAgent& agent)
    {
        // owned keeps the figures alive and agents only lists them, in the same order, so
        // agents[0] is owned.front().
        owned.push_back(std::make_unique<TAgentImage>(surface));
        owned.back()->SetSeat(MakeSeat(1, ip, description));
        owned.back()->SetStatus(AgentRecord(agent));
        agents.append(owned.back().get());
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < window.lvAgent->topLevelItemCount(); ++i)
            out << window.lvAgent->topLevelItem(i)->text(c);
        return out;
    }

    // Members are destroyed from the bottom up: the window goes first, then the figures, and
    // parent with the surface last.
    QWidget parent;
    TScrollBoxEx* surface = nullptr;
    std::vector<std::unique_ptr<TAgentImage>> owned;
    TfrmShowAgent::TAgentList agents;
    TfrmShowAgent window;
};

TEST_F(ShowAgentTest, FillersListTheirStatusesInCodeOrder)
{
    EXPECT_EQ(window.StatusBar->text(), "在列表中双击某个座席即可在场所地图上选中这个座席");
    EXPECT_EQ(window.lvAgent->headerItem()->text(0), "座席工号");

    window.FillAll();
    // The codes are 1 for agent 100, 5 for 99 and 6 for 7. The two empty seats have code 0 and
    // come last, in list order.
    EXPECT_EQ(column(0), QStringList({"100", "99", "7", "0", "0"})); // codes 1..10, then 0
    EXPECT_EQ(column(2), QStringList({"三号", "一号", "五号", "二号", "四号"}));
    EXPECT_TRUE(window.windowTitle().startsWith("当前场所所有座席列表 时间："));
    EXPECT_EQ(window.windowTitle(), "当前场所所有座席列表 时间：" + SystemTimeText());

    window.FillSignedIn();
    // Leaves out the seats with code 0 and keeps the order by code.
    EXPECT_EQ(column(0), QStringList({"100", "99", "7"}));
    EXPECT_EQ(column(1), QStringList({"赵六", "王五", "A-agent"}));
    EXPECT_EQ(column(3), QStringList({"10.0.0.3", "10.0.0.1", "10.0.0.5"}));
    EXPECT_TRUE(window.windowTitle().startsWith("签入座席列表 时间："));

    struct Case
    {
        int code;
        bool naming;
        const char* title;
        QStringList workNos;
    };
    // For code 6 StatusNaming changes only the title, not the rows. Code 8 has no agent here, yet
    // the title is still set over an empty list.
    for (const Case& c :
         {Case{5, false, "通话座席列表 时间：", {"99"}}, Case{6, true, "整理座席列表 时间：", {"7"}},
          Case{6, false, "工作态座席列表 时间：", {"7"}}, Case{8, false, "休息座席列表 时间：", {}}}) {
        window.StatusNaming = c.naming;
        window.FillByStatus(c.code);
        EXPECT_TRUE(window.windowTitle().startsWith(QString::fromUtf8(c.title))) << c.title;
        EXPECT_EQ(column(0), c.workNos) << c.title;
    }

    window.Agents = nullptr;
    // Without a list of figures the fill simply gives no rows.
    window.FillAll();
    EXPECT_EQ(window.lvAgent->topLevelItemCount(), 0);
}

TEST_F(ShowAgentTest, NameIsCutAtTwentyOneBytes)
{
    TAgentStatusRec r;
    r.setStatus(1);
    r.setName(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW")); // fills the 23-byte field but its last byte
    owned.front()->SetStatus(r);
    window.FillByStatus(1);
    // "A" to "U" are 21 letters, so "V" and "W" are cut. Agent 100 has status 1 as well, but the
    // changed figure stands first in the list and so takes row 0.
    EXPECT_EQ(column(1).value(0), "ABCDEFGHIJKLMNOPQRSTU");
}

// The description names the seat the supervisor looks for: it is shown whole, not cut off.
TEST_F(ShowAgentTest, ColumnsFitTheirLongestText)
{
    const QString description = QStringLiteral("天河座席区-1排12号靠窗");
    owned.front()->SetSeat(MakeSeat(1, QStringLiteral("10.100.100.100"), description));
    window.FillAll();
    // Measures with the list's own font, so the check holds whatever font the platform supplies.
    const QFontMetrics fm = window.lvAgent->fontMetrics();
    EXPECT_GE(window.lvAgent->columnWidth(2), fm.horizontalAdvance(description));
    EXPECT_GE(window.lvAgent->columnWidth(3), fm.horizontalAdvance(QStringLiteral("10.100.100.100")));
}

TEST_F(ShowAgentTest, HeaderClicksSortAsTextThenReverse)
{
    window.FillSignedIn();
    EXPECT_EQ(window.Sorting().SortColumn, -1);
    // A real mouse click on the first header section shows that the header is connected to the
    // sorting. The later clicks call the handler directly.
    QTest::mouseClick(window.lvAgent->header()->viewport(), Qt::LeftButton, {},
                      QPoint(window.lvAgent->header()->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(column(0), QStringList({"100", "7", "99"})); // text order: 100 before 99
    // This counts as the second click on column 0 and reverses it; the click on column 1 after it
    // starts ascending again.
    window.lvAgentColumnClick(0);
    EXPECT_EQ(column(0), QStringList({"99", "7", "100"}));
    window.lvAgentColumnClick(1);
    EXPECT_EQ(column(1), QStringList({"A-agent", "王五", "赵六"}));
    // A refill keeps the chosen order.
    window.FillAll();
    // The two empty seats have no name, and empty text sorts before "A-agent".
    EXPECT_EQ(column(1).mid(0, 3), QStringList({"", "", "A-agent"}));
}

TEST_F(ShowAgentTest, DoubleClickHandsTheFigureBack)
{
    std::vector<TAgentImage*> chosen;
    window.OnSelectAgent = [&](QObject* sender, TAgentImage* figure) {
        EXPECT_EQ(sender, &window);
        chosen.push_back(figure);
    };
    window.FillSignedIn();
    window.lvAgentColumnClick(0);
    window.lvAgentDblClick();
    EXPECT_TRUE(chosen.empty());                                     // no row selected
    // In text order the rows are "100", "7" and "99", so row 2 belongs to the figure added first,
    // agents[0].
    window.lvAgent->setCurrentItem(window.lvAgent->topLevelItem(2)); // "99" after sorting
    window.lvAgentDblClick();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], agents[0]);
    // A figure the office map no longer holds is not handed out.
    agents.removeFirst();
    // The row is still selected and the figure itself still exists, but it is gone from the list,
    // so the handler must not be called again.
    window.lvAgentDblClick();
    EXPECT_EQ(chosen.size(), 1u);
}

} // namespace
