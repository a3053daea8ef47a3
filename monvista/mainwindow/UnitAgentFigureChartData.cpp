/*
 * Turns the skill entries of a refresh pass into the figures behind the charts. ReadSkills copies
 * the entries into m_entries and has to run first, because the name lists, the sums and the bars
 * are worked out from that copy. CommitPass then keeps the name lists as those of the previous
 * pass. The history calls shift fixed-length series by one sample, while LoadHotline fills the
 * hourly series from rows passed to it.
 */
#include "monvista/mainwindow/UnitAgentFigureChartData.h"

#include "monvista/status/UnitDataThread.h"

#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

const QString kVoiceCall = QStringLiteral("普通语音电话");
constexpr int kWorkNoRange = 65536;

std::vector<quint16> listOf(const TSkillAgentList& detail, int list, quint32 length)
{
    // The length comes with the record and may exceed the list, so it is capped: a capacity of 100
    // and a length of 130 give 100 numbers. Comparing before the cast to int keeps a huge length
    // from turning negative.
    const int n = int(std::min<quint32>(length, quint32(TSkillAgentList::capacity(list))));
    std::vector<quint16> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = detail.workNo(list, i);
    return out;
}

TSkillSum statOf(const TSkillQueueStat& s)
{
    TSkillSum r;
    r.LongestWait = s.longestWaitTime();
    r.Queued = s.queuedCalls();
    r.AvgTalk = s.avgTalkDuration();
    r.EstimatedWait = s.estimatedWaitTime();
    r.SignedIn = s.signedInAgents();
    r.Idle = s.idleAgents();
    return r;
}

quint16 sample(quint32 value)
{
    // Saturates instead of wrapping: 70000 is stored as 65535, not as 4464.
    return quint16(std::min<quint32>(value, std::numeric_limits<quint16>::max()));
}

template <typename A>
void shiftIn(A& values, typename A::value_type newest)
{
    // {1, 2, 3} with 4 becomes {2, 3, 4}. The new value is taken by value, so a caller may pass
    // the array's own last element.
    std::move(values.begin() + 1, values.end(), values.begin());
    values.back() = std::move(newest);
}

// The three offered/answered column pairs of a hotline row: all, automatic, agent.
constexpr int kOfferedColumns[3] = {1, 4, 7};

} // namespace

void DecodeToList(const QString& text, const QString& sep, QStringList& list)
{
    list.clear();
    // The added separator ends the last piece like the others: "a,b" gives a and b, "a,,b" keeps
    // the empty middle, and an empty text gives one empty piece. The separator must not be empty,
    // or the search would not advance.
    const QString whole = text + sep;
    qsizetype from = 0;
    for (qsizetype at = whole.indexOf(sep, from); at >= 0; at = whole.indexOf(sep, from)) {
        list.append(whole.mid(from, at - from));
        from = at + sep.size();
    }
}

// One slot for each possible 16-bit work number, 0 to 65535, lets sum() index by work number
// without a range check.
TAgentFigureChartData::TAgentFigureChartData(TChartLog log)
    : m_log(std::move(log)), m_seenSignedIn(kWorkNoRange, 0), m_seenIdle(kWorkNoRange, 0)
{
    FHistLabels.fill(QStringLiteral(" "));
}

void TAgentFigureChartData::log(const QString& line) const
{
    if (m_log)
        m_log(line);
}

void TAgentFigureChartData::ReadSkills(const TRefresh& refresh)
{
    const int count = std::max(0, refresh.SkillCount());
    // Both lists are rebuilt at full length, so nothing of the last pass remains and position i
    // stays the skill's index, even for entries that fail or do not qualify.
    m_entries.assign(std::size_t(count), Entry());
    FSkillParts.assign(std::size_t(count), QStringList());
    TSkillInfoEx info;
    TSkillQueueStat stat;
    TSkillAgentList detail;
    for (int i = 0; i < count; ++i) {
        Entry& e = m_entries[std::size_t(i)];
        QStringList& parts = FSkillParts[std::size_t(i)];
        try {
            refresh.GetSkillInfo(i, info);
            refresh.GetSkillStat(i, stat);
            refresh.GetSkillDetail(i, detail);
            e.Name = info.skillName();
            e.Stat = statOf(stat);
            if (!e.Name.isEmpty())
                DecodeToList(e.Name, QStringLiteral(","), parts);
        } catch (const std::exception& ex) {
            // The entry's name is split once for the work-group list and the sums alike; both
            // stages lose the entry, and each says so.
            const QString reason = QString::fromUtf8(ex.what());
            log(QStringLiteral("-GetCityList Error：") + reason);
            log(QString::asprintf("-RefreshCount:%d,I:%d,SkillCount:%d,DecodeToList Error!!：", count, i,
                                  int(FSkillParts.size()) - 1) +
                reason);
            // A half-read entry is replaced by a blank one instead of being removed, so the
            // entries after it keep their row numbers.
            e = Entry();
            parts.clear();
            continue;
        }
        // "普通语音电话,A,B,C" qualifies with group A and short name "BC". A name with another first
        // part, or with only one part, stays in m_entries but is left out of the sums and bars.
        e.Qualifies = parts.size() >= 2 && parts.at(0) == kVoiceCall;
        if (!e.Qualifies)
            continue;
        e.Group = parts.at(1);
        for (qsizetype k = 2; k < parts.size(); ++k)
            e.Short += parts.at(k);
        if (e.Stat.SignedIn > 0)
            e.SignedIn = listOf(detail, 0, e.Stat.SignedIn);
        if (e.Stat.Idle > 0)
            e.Idle = listOf(detail, 2, e.Stat.Idle);
    }
}

void TAgentFigureChartData::GetCityList()
{
    FWorkGroups.clear();
    for (const Entry& e : m_entries) {
        // Groups keep the order of their first appearance; that position is also their row in the
        // city list.
        if (e.Qualifies && !FWorkGroups.contains(e.Group))
            FWorkGroups.append(e.Group);
    }
}

void TAgentFigureChartData::GetSkillNameList()
{
    FSkillNames.clear();
    for (const Entry& e : m_entries) {
        if (!e.Name.isEmpty())
            FSkillNames.append(e.Name);
    }
}

// The marks by row number; rows the list did not have yet come out checked.
std::vector<bool> TAgentFigureChartData::notedMarks(const TCheckRows& rows, int newCount)
{
    std::vector<bool> marks(std::size_t(newCount), true);
    // With 3 old rows and 5 new ones, rows 0 to 2 keep their marks and rows 3 and 4 come out
    // checked; when the list shrinks, the surplus marks are dropped.
    const int kept = std::min(newCount, rows.rowCount());
    for (int r = 0; r < kept; ++r)
        marks[std::size_t(r)] = rows.rowChecked(r);
    return marks;
}

void TAgentFigureChartData::SyncSelectionLists(TCheckRows& cities, TCheckRows& skills) const
{
    // The old marks are read while the arguments are evaluated, before resetRows replaces the
    // rows.
    if (WorkGroupsChanged())
        cities.resetRows(FWorkGroups, notedMarks(cities, int(FWorkGroups.size())));
    if (SkillNamesChanged()) {
        const int top = skills.topRow();
        QStringList captions;
        captions.reserve(qsizetype(m_entries.size()));
        // Blank names are included here, unlike in FSkillNames, so that row i is entry i;
        // TeamSkillBars relies on that.
        for (const Entry& e : m_entries)
            captions.append(e.Name);
        skills.resetRows(captions, notedMarks(skills, int(captions.size())));
        if (top >= 0 && top < skills.rowCount())
            skills.selectRow(top);
    }
}

template <typename Pred>
TSkillSum TAgentFigureChartData::sum(Pred take) const
{
    // Each call takes a new stamp, and a slot holding it means "already counted in this call",
    // which saves clearing both arrays every time. 0 is skipped because it is the slots' initial
    // value.
    if (++m_stamp == 0) { // wrapped: forget every old stamp
        std::fill(m_seenSignedIn.begin(), m_seenSignedIn.end(), 0);
        std::fill(m_seenIdle.begin(), m_seenIdle.end(), 0);
        m_stamp = 1;
    }
    TSkillSum r;
    quint64 talk = 0;
    quint32 counted = 0;
    // A work number listed under several skills counts once: {101, 102} and {102, 103} add up to
    // 3, not 4.
    auto distinct = [this](const std::vector<quint16>& list, std::vector<quint32>& seen, quint32& n) {
        for (quint16 no : list) {
            if (seen[no] != m_stamp) {
                seen[no] = m_stamp;
                ++n;
            }
        }
    };
    for (const Entry& e : m_entries) {
        if (!e.Qualifies || !take(e))
            continue;
        distinct(e.SignedIn, m_seenSignedIn, r.SignedIn);
        distinct(e.Idle, m_seenIdle, r.Idle);
        r.Queued += e.Stat.Queued;
        // Gathered in 64 bits so that adding many 32-bit values cannot overflow. The result is a
        // plain mean over the entries, not weighted by calls: 60 and 90 give 75.
        talk += e.Stat.AvgTalk;
        ++counted;
        r.LongestWait = std::max(r.LongestWait, e.Stat.LongestWait);
    }
    r.AvgTalk = counted ? quint32(talk / counted) : 0;
    return r;
}

TSkillSum TAgentFigureChartData::SumCenterSkillStat() const
{
    return sum([](const Entry&) { return true; });
}

TSkillSum TAgentFigureChartData::SumGroupSkillStat(const QString& group) const
{
    return sum([&group](const Entry& e) { return e.Group == group; });
}

std::vector<TGroupBar> TAgentFigureChartData::CentreSkillBars(const TCheckRows& cities)
{
    // Runs parallel to FWorkGroups; a group that is unchecked or has no row yet keeps an empty sum
    // and gets no bar.
    FGroupStats.assign(std::size_t(FWorkGroups.size()), TSkillSum());
    std::vector<TGroupBar> bars;
    const int rows = cities.rowCount();
    for (int g = 0; g < int(FWorkGroups.size()); ++g) {
        if (g >= rows || !cities.rowChecked(g))
            continue;
        FGroupStats[std::size_t(g)] = SumGroupSkillStat(FWorkGroups.at(g));
        bars.push_back({FWorkGroups.at(g), FGroupStats[std::size_t(g)]});
    }
    return bars;
}

std::vector<TTeamBar> TAgentFigureChartData::TeamSkillBars(const QString& group, const TCheckRows& skills,
                                                           QStringList& nameTable) const
{
    nameTable.clear();
    std::vector<TTeamBar> bars;
    const int rows = skills.rowCount();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const Entry& e = m_entries[std::size_t(i)];
        // The entry index doubles as the row in the skill list, and an entry beyond the last row
        // counts as unchecked.
        if (!e.Qualifies || e.Group != group || i >= rows || !skills.rowChecked(i))
            continue;
        bars.push_back({i, e.Stat});
        // Uses the same number as the bar pushed above: entry 4 with short name "BC" reads "4  :
        // BC".
        nameTable.append(QString::number(i) + QStringLiteral("  :  ") + e.Short);
    }
    return bars;
}

void TAgentFigureChartData::CommitPass()
{
    FPrevWorkGroups = FWorkGroups;
    FPrevSkillNames = FSkillNames;
}

void TAgentFigureChartData::PushCentreHistory(const QString& timeLabel, quint32 systemQueued)
{
    // Has to come first: it recalculates FCenterStat, whose idle count is read next, and opens the
    // slot that the two setters overwrite.
    ShiftCentreHistory(timeLabel);
    SetNewestCentreIdle(FCenterStat.Idle);
    // The queue figure is the caller's, not the sum over the skills in FCenterStat.
    SetNewestCentreQueued(systemQueued);
}

void TAgentFigureChartData::ShiftCentreHistory(const QString& timeLabel)
{
    FCenterStat = SumCenterSkillStat();
    shiftIn(FHistLabels, timeLabel);
    // The new slot starts as a repeat of the sample before it, so the series stay in step with the
    // labels even if no setter follows.
    shiftIn(FOpeHist, FOpeHist.back());
    shiftIn(FCusHist, FCusHist.back());
}

void TAgentFigureChartData::SetNewestCentreIdle(quint32 idle)
{
    FOpeHist.back() = sample(idle);
}

void TAgentFigureChartData::SetNewestCentreQueued(quint32 queued)
{
    FCusHist.back() = sample(queued);
}

void TAgentFigureChartData::PushTeamHistory(const QString& group)
{
    const TSkillSum s = SumGroupSkillStat(group);
    shiftIn(FTeamOpeHist, sample(s.Idle));
    shiftIn(FTeamCusHist, sample(s.Queued));
}

std::array<int, 6> TAgentFigureChartData::HotlineSeries(int hotline)
{
    // Per hotline: calls, lost calls, automatic calls, automatic lost, agent calls, agent lost.
    if (hotline == 0)
        return {0, 1, 4, 5, 6, 7};
    // Every value other than 0 selects the second hotline's series.
    return {2, 3, 8, 9, 10, 11};
}

void TAgentFigureChartData::LoadHotline(int hotline, const platform::DataPacket& rows)
{
    // Clears the series of both hotlines, so after a load only the hotline just read has figures.
    for (auto& series : FHourStat)
        series.fill(0);
    const std::array<int, 6> target = HotlineSeries(hotline);
    for (const QVariantList& row : rows.rows) {
        // A missing cell, or one that does not convert to a number, counts as 0.
        auto cell = [&row](int c) { return c < row.size() ? row.at(c).toInt() : 0; };
        const QDateTime when = row.isEmpty() ? QDateTime() : row.at(0).toDateTime();
        if (!when.isValid())
            continue;
        const int hour = when.time().hour();
        if (hour < 0 || hour >= kHours)
            continue;
        for (int k = 0; k < 3; ++k) {
            // For hotline 0 and k = 1, a 14:20 row with 30 offered and 27 answered adds 30 to
            // series 4 and 3 to series 5 at hour 14. Rows of the same hour add up, whatever their
            // date.
            const int offered = cell(kOfferedColumns[k]);
            const int answered = cell(kOfferedColumns[k] + 1);
            FHourStat[std::size_t(target[2 * std::size_t(k)])][std::size_t(hour)] += offered;
            FHourStat[std::size_t(target[2 * std::size_t(k) + 1])][std::size_t(hour)] += offered - answered;
        }
    }
}
