#pragma once
// What the monitor window's statistics charts show, worked out without any widget: the work groups
// and skill names of a pass, the aggregates over skills with every agent counted once, the bars of
// the centre and work-group skill charts, the four 24-sample histories and the hourly hotline sums.
// The window owns one and hands its results to the chart widgets (UnitAgentFigureCharts).

#include "platform/core/DataPacket.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

class TRefresh;

// The six counts of a skill statistics record the charts use; aggregates leave the rest zero.
struct TSkillSum
{
    quint32 LongestWait = 0;
    quint32 Queued = 0;
    quint32 AvgTalk = 0;
    quint32 EstimatedWait = 0;
    quint32 SignedIn = 0;
    quint32 Idle = 0;
    bool operator==(const TSkillSum&) const = default;
};

// A checkable list of the selection dialog (work groups or skills), as the refresh reads and rebuilds it.
class TCheckRows
{
public:
    virtual int rowCount() const = 0;
    virtual bool rowChecked(int row) const = 0;
    // Replaces every row; checks.size() == captions.size().
    virtual void resetRows(const QStringList& captions, const std::vector<bool>& checks) = 0;
    // Index of the first visible row, -1 when the list is empty.
    virtual int topRow() const = 0;
    virtual void selectRow(int row) = 0;

protected:
    ~TCheckRows() = default;
};

// One bar group of the centre skill chart.
struct TGroupBar
{
    QString Group;
    TSkillSum Sum;
};

// One bar group of the work-group skill chart: the entry index labels the bars.
struct TTeamBar
{
    int Entry = 0;
    TSkillSum Stat;
};

// "-Name Error：" lines of the refresh stages; the window sends them to its trace file.
using TChartLog = std::function<void(const QString& line)>;

// Splits text at sep as the host's helper does: the separator is appended, every piece before each
// separator is kept; empty pieces stay and nothing is trimmed.
void DecodeToList(const QString& text, const QString& sep, QStringList& list);

class TAgentFigureChartData final
{
public:
    static constexpr int kHistoryLength = 24;
    static constexpr int kHotlineSeries = 12;
    static constexpr int kHours = 24;
    using History = std::array<quint16, kHistoryLength>;
    using HourStat = std::array<std::array<qint32, kHours>, kHotlineSeries>;

    explicit TAgentFigureChartData(TChartLog log = {});

    // --- one refresh pass ---------------------------------------------------------------------------
    // Reads every skill entry of the pass once; the stages below work on what it read.
    void ReadSkills(const TRefresh& refresh);
    void GetCityList();
    void GetSkillNameList();
    bool WorkGroupsChanged() const { return FWorkGroups != FPrevWorkGroups; }
    bool SkillNamesChanged() const { return FSkillNames != FPrevSkillNames; }
    // Rebuilds the dialog's lists when their names changed, keeping the check marks by row.
    void SyncSelectionLists(TCheckRows& cities, TCheckRows& skills) const;
    // The centre skill chart: one bar group per checked work group; fills FGroupStats.
    std::vector<TGroupBar> CentreSkillBars(const TCheckRows& cities);
    // The work-group skill chart and the lines of the skill name table.
    std::vector<TTeamBar> TeamSkillBars(const QString& group, const TCheckRows& skills,
                                        QStringList& nameTable) const;
    TSkillSum SumCenterSkillStat() const;
    TSkillSum SumGroupSkillStat(const QString& group) const;
    // The previous lists become those of this pass.
    void CommitPass();

    // --- histories ----------------------------------------------------------------------------------
    // Centre: idle agents over all qualifying skills and the queued calls of the whole system.
    void PushCentreHistory(const QString& timeLabel, quint32 systemQueued);
    // The same in steps: the shift repeats the newest values, which the two setters then replace,
    // so a value that cannot be had keeps the previous one.
    void ShiftCentreHistory(const QString& timeLabel);
    void SetNewestCentreIdle(quint32 idle);
    void SetNewestCentreQueued(quint32 queued);
    void PushTeamHistory(const QString& group);

    // --- hotlines -----------------------------------------------------------------------------------
    // A successful query: every array is zeroed, then each row of the hotline (0 or 1) adds up.
    void LoadHotline(int hotline, const platform::DataPacket& rows);
    // Series index (0 .. 11, in the order of the chart's series) of the six series of a hotline.
    static std::array<int, 6> HotlineSeries(int hotline);


    QStringList FWorkGroups;
    QStringList FPrevWorkGroups;
    QStringList FSkillNames;
    QStringList FPrevSkillNames;
    std::vector<QStringList> FSkillParts;
    std::vector<TSkillSum> FGroupStats;
    TSkillSum FCenterStat;
    std::array<QString, kHistoryLength> FHistLabels;
    History FOpeHist{};
    History FCusHist{};
    History FTeamOpeHist{};
    History FTeamCusHist{};
    HourStat FHourStat{};

private:
    struct Entry
    {
        QString Name;
        bool Qualifies = false;
        QString Group;
        QString Short;
        TSkillSum Stat;
        std::vector<quint16> SignedIn;
        std::vector<quint16> Idle;
    };

    template <typename Pred>
    TSkillSum sum(Pred take) const;
    static std::vector<bool> notedMarks(const TCheckRows& rows, int newCount);
    void log(const QString& line) const;

    TChartLog m_log;
    std::vector<Entry> m_entries;
    // Work numbers already counted by the aggregate being built, one stamp per work number, so that
    // no table is cleared between sums (signed-in and idle lists apart).
    mutable std::vector<quint32> m_seenSignedIn;
    mutable std::vector<quint32> m_seenIdle;
    mutable quint32 m_stamp = 0;
};
