#include "monvista/status/Misc.h"

#include "platform/core/ProgramDir.h"

#include <utility>

namespace {

QString programDirOr(const QString& dir)
{
    return dir.isEmpty() ? platform::programDir() : dir;
}

} // namespace

QString AgentStatusName(int status)
{
    if (status < 0 || status >= kAgentStatusCount)
        return {};
    return QString::fromUtf16(kAgentStatusNames[std::size_t(status)]);
}

QString IPToStr(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 24) & 0xFF);
}

QString IPToShortStr(quint32 ip)
{
    return QStringLiteral("%1.%2").arg((ip >> 16) & 0xFF).arg((ip >> 24) & 0xFF);
}

quint32 StrToIP(const QString& text)
{
    // One walk over the text, without splitting it into parts (the seat map reads thousands).
    if (text.size() > 16 || text.count(u'.') != 3 || text.endsWith(u'.'))
        return kInvalidIP;
    quint32 ip = 0;
    int part = 0;
    quint32 value = 0;
    for (QChar c : text) {
        if (c == u'.') {
            ip |= value << (8 * part++);
            value = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return kInvalidIP;
        value = value * 10 + quint32(c.unicode() - u'0');
        // Tested after each digit, so value never exceeds 2559 and cannot overflow.
        if (value > 255)
            return kInvalidIP;
    }
    return ip | (value << 24);
}

void SortWorkNos(quint16* workNos, int low, int high)
{
    while (low < high) {
        int i = low;
        int j = high;
        // The pivot is kept by value because the swaps may move its element.
        const quint16 pivot = workNos[(low + high) / 2];
        do {
            while (workNos[i] < pivot)
                ++i;
            while (workNos[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(workNos[i], workNos[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part recurses; the loop goes on with the right one. For {3,1,2} the pivot
        // 1 gives {1,3,2}, and the next round sorts the last two.
        if (low < j)
            SortWorkNos(workNos, low, j);
        low = i;
    }
}

// Among equal numbers it may return the index of any one of them; a count of 0 gives -1 without
// reading the array.
int FindWorkNo(const quint16* workNos, int count, quint16 workNo)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (workNos[mid] == workNo)
            return mid;
        if (workNos[mid] < workNo)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

bool IsAllDigits(const QString& text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

TColor ContrastColor(TColor color)
{
    // Blue is the top byte, so it alone decides: 0x7FFFFF gets white, 0x800000 gets black.
    return color < 0x800000 ? clWhite : clBlack;
}

QString NotAnIntegerText(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的整数值").arg(text);
}

QString StatusDisplayName(bool naming, const QString& name)
{
    static const QString wrapUp = QStringLiteral("整理");
    static const QString atWork = QStringLiteral("工作态");
    if (name != wrapUp && name != atWork)
        return name;
    return naming ? wrapUp : atWork;
}

QString PathToMacro(const QString& text, const QString& macro, const QString& dir)
{
    const QString from = programDirOr(dir);
    // Replacing an empty text would insert the macro around every character.
    if (from.isEmpty())
        return text;
    QString out = text;
    return out.replace(from, macro, Qt::CaseSensitive);
}

QString MacroToPath(const QString& text, const QString& macro, const QString& dir)
{
    if (macro.isEmpty())
        return text;
    QString out = text;
    return out.replace(macro, programDirOr(dir), Qt::CaseSensitive);
}
