#pragma once
// Small helpers shared by the seat map, the refresh object and the windows: IP address texts, work
// number sorting and searching, the program-directory macro of stored file names, the contrast
// colour and the display names of the agent statuses.

#include <QString>
#include <QtGlobal>

#include <array>

// Red in the lowest byte, then green, then blue: the numbers the configuration file holds for the
// status colours, kept as they are so that they read back unchanged.
using TColor = quint32;

inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clBlack = 0x00000000;

// Agent status codes 0..10; the internal names double as the keys of the alarm thresholds.
inline constexpr int kAgentStatusCount = 11;
inline constexpr std::array<const char16_t*, kAgentStatusCount> kAgentStatusNames = {
    u"未签入", u"空闲", u"预占用", u"占用", u"应答", u"通话", u"整理", u"示忙", u"休息", u"学习", u"调整"};
// The internal name of a status code; empty outside 0..10.
QString AgentStatusName(int status);

// An address whose text was not a valid IP.
inline constexpr quint32 kInvalidIP = 0xFFFFFFFFu;

// "a.b.c.d" with the lowest byte first.
QString IPToStr(quint32 ip);
// "c.d": the third and fourth octets.
QString IPToShortStr(quint32 ip);
// kInvalidIP unless the text has at most 16 characters, three dots and four decimal parts 0..255
// (the last one non-empty); the first part goes into the lowest byte.
quint32 StrToIP(const QString& text);

// Quicksort ascending of workNos[low..high] (both inclusive).
void SortWorkNos(quint16* workNos, int low, int high);
// Binary search in an ascending array; the index or -1.
int FindWorkNo(const quint16* workNos, int count, quint16 workNo);

// True when every character is '0'..'9' (also for the empty text).
bool IsAllDigits(const QString& text);

// White below $800000, else black.
TColor ContrastColor(TColor color);

// The text of a failed conversion of text to a whole number, in the window's language.
QString NotAnIntegerText(const QString& text);

// Status 6 is shown as "整理" when the flag is set and as "工作态" otherwise; other names pass.
QString StatusDisplayName(bool naming, const QString& name);

// The "<ORVSC>\" macro of stored file names. dir is the program directory as stored texts spell it;
// empty means the current program directory. Replacement is case-sensitive, every occurrence.
inline constexpr char16_t kOrvscMacro[] = u"<ORVSC>\\";
QString PathToMacro(const QString& text, const QString& macro = QString::fromUtf16(kOrvscMacro),
                    const QString& dir = QString());
QString MacroToPath(const QString& text, const QString& macro = QString::fromUtf16(kOrvscMacro),
                    const QString& dir = QString());
