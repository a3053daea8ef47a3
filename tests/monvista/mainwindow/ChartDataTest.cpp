/*
 * Checks how delivered skill passes and hotline rows become the groups, sums, bars, check lists
 * and histories behind the charts. Skill tests deliver a hand-built pass to a real refresh object,
 * read it into the chart data object and compare its results with figures worked out by hand.
 * In-memory rows take the place of the dialog's check lists and keep their marks between passes.
 */
#include "monvista/mainwindow/UnitAgentFigureChartData.h"

#include "tests/monvista/mainwindow/ChartDataFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const QString kVoice = QStringLiteral("普通语音电话");

QString skill(const QString& rest)
{
    return kVoice + QStringLiteral(",") + rest;
}

// A qualifying skill of a group with no agents and zero counts.
SkillDef named(const QString& group)
{
    SkillDef d;
    d.name = skill(group);
    return d;
}

// The dialog's check list without a widget.
class MemoryRows final : public TCheckRows
{
public:
    int rowCount() const override { return int(captions.size()); }
    bool rowChecked(int row) const override { return checks.at(std::size_t(row)); }
    void resetRows(const QStringList& c, const std::vector<bool>& k) override
    {
        captions = c;
        checks = k;
        ++resets;
    }
    int topRow() const override { return captions.isEmpty() ? -1 : top; }
    void selectRow(int row) override { selected = row; }

    QStringList captions;
    std::vector<bool> checks;
    int top = 0;
    int selected = -1;
    int resets = 0;
};

class ChartDataTest : public ::testing::Test
{
protected:
    // The refresh object must hold the pass before ReadSkills takes it, and the two name lists are
    // built after that. The check rows are not touched here.
    void load(const std::vector<SkillDef>& skills, quint16 systemQueued = 0)
    {
        m_refresh.DeliverData(skillPass(skills, systemQueued));
        m_data.ReadSkills(m_refresh);
        m_data.GetCityList();
        m_data.GetSkillNameList();
    }
    // One whole pass of the window's order: lists, dialog sync, previous lists.
    void pass(const std::vector<SkillDef>& skills)
    {
        load(skills);
        m_data.SyncSelectionLists(m_cities, m_skills);
        m_data.CommitPass();
    }

    TRefresh m_refresh;
    QStringList m_log;
    // Declared after m_log because the callback appends to it: the string list is built first and
    // destroyed last.
    TAgentFigureChartData m_data{[this](const QString& l) { m_log.append(l); }};
    MemoryRows m_cities;
    MemoryRows m_skills;
};

TEST(DecodeToListTest, KeepsEmptyPiecesAndSpaces)
{
    const struct
    {
        QString text;
        QStringList parts;
    } cases[] = {
        {"a,b", {"a", "b"}}, {"a,,b,", {"a", "", "b", ""}}, {" a , b", {" a ", " b"}}, {"", {""}},
        {"abc", {"abc"}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, and empty text gives one empty piece, not an
        // empty list.
        QStringList list{"stale"};
        DecodeToList(c.text, ",", list);
        EXPECT_EQ(list, c.parts) << c.text.toStdString();
    }
}

TEST_F(ChartDataTest, OnlyVoiceSkillsWithAGroupFormWorkGroups)
{
    // Only entries 2, 5 and 6 qualify: the first comma piece must equal the voice type exactly and
    // a group must follow. Entry 0 has no group, 1 another type, 3 no name and 4 a leading space.
    load({{kVoice, {1}, {}},
          {QStringLiteral("其他,甲"), {2}, {}},
          {skill("乙,夜,班"), {3}, {}},
          {QString(), {4}, {}},
          {QStringLiteral(" 普通语音电话,丙"), {5}, {}},
          {skill("甲"), {6}, {}},
          {skill("乙"), {7}, {}}});
    EXPECT_EQ(m_data.FWorkGroups, (QStringList{"乙", "甲"}));
    EXPECT_EQ(m_data.FSkillNames.size(), 6);             // the empty name is left out
    EXPECT_EQ(m_data.SumCenterSkillStat().SignedIn, 3u); // agents 3, 6, 7 only
    QStringList table;
    m_skills.resetRows(QStringList(7, QString()), std::vector<bool>(7, true));
    const auto bars = m_data.TeamSkillBars("乙", m_skills, table);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].Entry, 2);
    // Numbers are positions in the pass, and pieces after the group are joined without their
    // comma: 夜 and 班 give 夜班.
    EXPECT_EQ(table, (QStringList{"2  :  夜班", "6  :  "}));
}

TEST_F(ChartDataTest, AgentsInSeveralSkillsCountOnceAndAveragesUseIntegerDivision)
{
    // Agents 1001 to 1004 cover the three 甲 skills, giving 4, though the lists add up to 7. The
    // second group repeats 1001, so the centre gains just 2000 and reaches 5.
    load({{skill("甲,a"), {1001, 1002, 1003}, {1001, 1002}, 2, 10, 30},
          {skill("甲,b"), {1002, 1003, 1004}, {1002}, 3, 20, 90},
          {skill("甲,c"), {1003}, {}, 0, 31, 60},
          {skill("乙"), {1001, 2000}, {2000}, 5, 7, 200}});
    const TSkillSum group = m_data.SumGroupSkillStat("甲");
    EXPECT_EQ(group.SignedIn, 4u);
    EXPECT_EQ(group.Idle, 2u);
    EXPECT_EQ(group.Queued, 5u);
    EXPECT_EQ(group.AvgTalk, 20u); // (10 + 20 + 31) / 3
    EXPECT_EQ(group.LongestWait, 90u);
    EXPECT_EQ(group.EstimatedWait, 0u);
    const TSkillSum centre = m_data.SumCenterSkillStat();
    EXPECT_EQ(centre.SignedIn, 5u);
    EXPECT_EQ(centre.Idle, 3u);
    EXPECT_EQ(centre.AvgTalk, (10u + 20 + 31 + 7) / 4);
    EXPECT_EQ(centre.LongestWait, 200u);
    EXPECT_EQ(m_data.SumGroupSkillStat("none"), TSkillSum());
    // A second sum starts from nothing: the first one's agents are not remembered.
    EXPECT_EQ(m_data.SumGroupSkillStat("甲").SignedIn, 4u);
}

TEST_F(ChartDataTest, SelectionListsKeepTheirMarksByRowAndNewRowsComeChecked)
{
    pass({named("甲"), named("乙")});
    ASSERT_EQ(m_cities.captions, (QStringList{"甲", "乙"}));
    EXPECT_EQ(m_cities.checks, (std::vector<bool>{true, true}));
    // Unchecks the second group and the first skill. The top row set below comes back as the
    // selected one after the rebuild.
    m_cities.checks[1] = false;
    m_skills.checks[0] = false;
    m_skills.top = 1;

    // Same names: the lists are left alone.
    pass({named("甲"), named("乙")});
    EXPECT_EQ(m_cities.resets, 1);
    EXPECT_EQ(m_skills.resets, 1);

    // A third group and skill: marks stay with their row numbers, the new rows are checked.
    pass({named("甲"), named("乙"), named("丙")});
    EXPECT_EQ(m_cities.captions, (QStringList{"甲", "乙", "丙"}));
    EXPECT_EQ(m_cities.checks, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(m_skills.checks, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(m_skills.selected, 1);

    // The unchecked group has no bars.
    const auto bars = m_data.CentreSkillBars(m_cities);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].Group, "甲");
    EXPECT_EQ(bars[1].Group, "丙");
    // Statistics still cover the unchecked group.
    EXPECT_EQ(m_data.FGroupStats.size(), 3u);
    // The unchecked skill has no bar and no line in the name table.
    QStringList table;
    EXPECT_TRUE(m_data.TeamSkillBars("甲", m_skills, table).empty());
    EXPECT_TRUE(table.isEmpty());
}

TEST_F(ChartDataTest, HistoriesDropTheOldestSampleEachPass)
{
    // Twenty-five passes go into 24 slots, so pass 1 falls out: slot 0 holds pass 2 and slot 23
    // holds pass 25. The system queue is twice the skill queue, which shows that the centre
    // history takes the first and the team history the second.
    for (int i = 1; i <= 25; ++i) {
        std::vector<quint16> idle(static_cast<std::size_t>(i));
        // The numbers must differ, because a repeated agent counts once.
        for (int k = 0; k < i; ++k)
            idle[std::size_t(k)] = quint16(100 + k);
        load({{skill("甲"), {}, idle, quint32(i)}}, quint16(i * 2));
        m_data.PushTeamHistory("甲");
        m_data.PushCentreHistory(QString::number(i), m_refresh.SysInfo().queuedCalls());
    }
    for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(m_data.FOpeHist[std::size_t(x)], x + 2);
        EXPECT_EQ(m_data.FCusHist[std::size_t(x)], 2 * (x + 2));
        EXPECT_EQ(m_data.FTeamOpeHist[std::size_t(x)], x + 2);
        EXPECT_EQ(m_data.FTeamCusHist[std::size_t(x)], x + 2);
        EXPECT_EQ(m_data.FHistLabels[std::size_t(x)], QString::number(x + 2));
    }
}

TEST_F(ChartDataTest, HotlineRowsAddUpByHourAndEveryArrayIsZeroedFirst)
{
    const QDate day(2024, 5, 6);
    auto at = [&day](int h, int m) { return QVariant(QDateTime(day, QTime(h, m))); };
    platform::DataPacket rows;
    // In each group of cells after the time, the first gives a total and the first less the second
    // a difference: at hour 9 that is 10 + 5 = 15 and (10 - 8) + (5 - 5) = 2. Rows without a
    // readable time or without cells add nothing.
    rows.rows = {
        {at(9, 0), 10, 8, 0, 4, 3, 0, 6, 5},
        {at(9, 30), 5, 5, 0, 1, 1, 0, 4, 4},
        {at(23, 30), 1, 0, 0, 1, 0, 0, 0, 0},
        {QVariant(QStringLiteral("not a time")), 99, 0, 0, 99, 0, 0, 99, 0},
        {},
    };
    m_data.FHourStat[2][9] = 77; // a figure of the other hotline
    m_data.LoadHotline(0, rows);
    const auto& s = m_data.FHourStat;
    EXPECT_EQ(s[0][9], 15);
    EXPECT_EQ(s[1][9], 2);
    EXPECT_EQ(s[4][9], 5);
    EXPECT_EQ(s[5][9], 1);
    EXPECT_EQ(s[6][9], 10);
    EXPECT_EQ(s[7][9], 1);
    EXPECT_EQ(s[0][23], 1);
    EXPECT_EQ(s[1][23], 1);
    EXPECT_EQ(s[2][9], 0);
    int total = 0;
    for (const auto& series : s)
        for (int v : series)
            total += v;
    EXPECT_EQ(total, 15 + 2 + 5 + 1 + 10 + 1 + 1 + 1 + 1 + 1);

    // This load starts from zero as well, and s is a reference, so it shows the new figures. The
    // first pair now lands in series 2 and 3.
    m_data.LoadHotline(1, rows);
    EXPECT_EQ(s[0][9], 0);
    EXPECT_EQ(s[2][9], 15);
    EXPECT_EQ(s[3][9], 2);
    EXPECT_EQ(s[11][9], 1);
}

} // namespace
