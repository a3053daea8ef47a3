#pragma once
// The two status charts of an office map count agents by status: the figures of the office, and
// every status record of the centre. Both show the same twelve bars in the same order.

#include "monvista/status/Misc.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// Counts of one chart: per status code, the signed-in ones (status not 0) and all of them.
struct TStatusCount
{
    std::array<int, kAgentStatusCount> ByStatus{};
    int SignedIn = 0;
    int Total = 0;

    // A code outside 0..10 has no bar of its own but still counts as signed in.
    void Add(quint16 status);
};

inline constexpr int kStatusBarCount = 12;
inline constexpr int kSignedInBar = 10;
inline constexpr int kTotalBar = 11;

// The status code of bars 0..9 (the order the supervisors read them in); none for bars 10 and 11.
std::optional<int> StatusOfBar(int bar);

struct TStatusBar
{
    QString Label;
    int Value = 0;
    std::optional<int> Status; // the status whose colour the bar takes
};

// The twelve bars; naming decides how status 6 reads ("整理" or "工作态").
std::vector<TStatusBar> StatusBars(const TStatusCount& count, bool naming);
