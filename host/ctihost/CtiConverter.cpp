/*
 * Turns loosely typed database values into 32-bit numbers and texts, and makes GUIDs. Texts become
 * numbers in two ways: a lenient one that takes the leading part and falls back to 0, and a strict
 * one that refuses anything but a whole number text. Both end in roundToLong(), which holds the
 * rules for halves and range. Apart from the list of attached windows, no state is kept.
 */
#include "host/ctihost/CtiConverter.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <limits>

namespace host {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

} // namespace

QString CtiConverter::NewGuid() const
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Texts take the lenient path because QVariant's own conversion would reject "12abc", which here
// gives 12. Other types go through double, so true gives 1.
qint32 CtiConverter::ToLong(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return roundToLong(leadingNumber(value.toString()));
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? roundToLong(number) : 0;
}

QString CtiConverter::ToText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value.toString();
    }
}

// Handles are appended as they come, duplicates included.
void CtiConverter::AttachWindow(quintptr handle)
{
    m_windows << handle;
    Q_EMIT windowAttached(handle);
}

QString CtiConverter::PrepareText(const QString& text) const
{
    QString prepared = text;
    prepared.remove(QChar(0));
    return prepared;
}

// Blanks inside the text go too, so "1 2 3" gives 123. A lone "." does not match and gives 0, as
// does an overflowing "1e999".
double CtiConverter::leadingNumber(const QString& text)
{
    QString compact;
    for (const QChar c : text) {
        if (!isBlank(c))
            compact += c;
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto match = number.match(compact);
    if (!match.hasMatch())
        return 0;
    const double value = match.captured(0).toDouble();
    return std::isfinite(value) ? value : 0;
}

// The closing anchor refuses "12x". A number beyond 32 bits is not refused but clamped:
// "3000000000" gives 2147483647.
std::optional<qint32> CtiConverter::strictWholeNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    const double value = trimmed.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    return roundToLong(value);
}

qint32 CtiConverter::roundToLong(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode takes halves to even
    // The limits are checked as doubles before the cast, because casting an out-of-range double to
    // an integer is undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(rounded);
}

} // namespace host
