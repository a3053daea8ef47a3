#include "host/orvclient/HotlineAnswer.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace host {

namespace {

// The date range "start~end" of a hotline query; both dates in a common short form.
bool parseDateRange(const QString& text, QDate& from, QDate& to)
{
    const QStringList parts = text.split(u'~');
    if (parts.size() != 2)
        return false;
    static const char* const kFormats[] = {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyyMMdd",
                                           "M/d/yyyy",   "d.M.yyyy", "yy-M-d",   "yy/M/d"};
    auto parse = [](const QString& s) {
        const QString t = s.trimmed();
        for (const char* f : kFormats) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(f));
            if (d.isValid())
                return d;
        }
        return QLocale().toDate(t, QLocale::ShortFormat);
    };
    from = parse(parts[0]);
    to = parse(parts[1]);
    return from.isValid() && to.isValid();
}

} // namespace

bool hotlineAnswer(const centre::HotlineDay& day, qint64 nowMs, const QString& paramText,
                   platform::DataPacket& out)
{
    out = {};
    out.fieldNames = {QStringLiteral("STATTIME"),       QStringLiteral("CALLNUM"),
                      QStringLiteral("ANSWERNUM"),      QStringLiteral("ANSWERRATE"),
                      QStringLiteral("AUTOCALLNUM"),    QStringLiteral("AUTOANSWERNUM"),
                      QStringLiteral("AUTOANSWERRATE"), QStringLiteral("AGENTCALLNUM"),
                      QStringLiteral("AGENTANSWERNUM"), QStringLiteral("AGENTANSWERRATE")};
    QDate from, to;
    if (!parseDateRange(paramText, from, to))
        return false;
    const QDate today = QDateTime::fromMSecsSinceEpoch(day.dayStartMs).date();
    if (today < from || today >= qMax(to, from.addDays(1)))
        return true; // no rows for other days
    const int current = int((nowMs - day.dayStartMs) / (1800 * 1000));
    auto rate = [](quint32 answered, quint32 offered) { return offered ? 100.0 * answered / offered : 0.0; };
    for (int slot = 0; slot <= qMin(current, centre::HotlineDay::kSlots - 1); ++slot) {
        const auto& s = day.slots[size_t(slot)];
        out.rows.append(
            QVariantList{QDateTime::fromMSecsSinceEpoch(day.dayStartMs + qint64(slot) * 1800 * 1000), s[0],
                         s[1], rate(s[1], s[0]), s[2], s[3], rate(s[3], s[2]), s[4], s[5], rate(s[5], s[4])});
    }
    return true;
}

} // namespace host
