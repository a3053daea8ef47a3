/*
 * Treats each stored line as a name and a value, split at its first separator. Nothing is indexed:
 * lookups by name scan the lines from the start through indexOfName, so the first of several equal
 * names wins and the cost grows with the list. text and setText turn the whole list into one
 * string and back.
 */
#include "platform/core/NameValueList.h"

namespace platform {

void NameValueList::addPair(const QString& name, const QString& value)
{
    m_lines.append(name + m_separator + value);
}

void NameValueList::setValue(const QString& name, const QString& value)
{
    const qsizetype i = indexOfName(name);
    // The line keeps its own spelling of the name: with "=" as separator, setting "HOST" to "b"
    // turns "Host=a" into "Host=b".
    if (i < 0)
        addPair(name, value);
    else
        m_lines[i] = nameAt(i) + m_separator + value;
}

void NameValueList::removeAt(qsizetype index)
{
    // An index out of range is ignored here, whereas nameAt and valueAt need a valid one.
    if (index >= 0 && index < m_lines.size())
        m_lines.removeAt(index);
}

QString NameValueList::value(const QString& name) const
{
    const qsizetype i = indexOfName(name);
    return i < 0 ? QString() : valueAt(i);
}

qsizetype NameValueList::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        const qsizetype sep = line.indexOf(m_separator);
        // A line that begins with the separator has an empty name and can be found by it; a line
        // without a separator is never matched.
        if (sep >= 0 && QStringView(line).left(sep).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString NameValueList::nameAt(qsizetype index) const
{
    const QString& line = m_lines.at(index);
    const qsizetype sep = line.indexOf(m_separator);
    return sep < 0 ? QString() : line.left(sep);
}

QString NameValueList::valueAt(qsizetype index) const
{
    const QString& line = m_lines.at(index);
    const qsizetype sep = line.indexOf(m_separator);
    // Later separators belong to the value: "a=b=c" gives "b=c".
    return sep < 0 ? QString() : line.mid(sep + 1);
}

QStringList NameValueList::names() const
{
    QStringList result;
    result.reserve(m_lines.size());
    // Lines without a separator add an empty name, so positions here match those of the lines.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        result.append(nameAt(i));
    return result;
}

QString NameValueList::text() const
{
    QString result;
    for (const QString& line : m_lines)
        result += line + u"\r\n";
    return result;
}

void NameValueList::setText(const QString& text)
{
    m_lines.clear();
    qsizetype start = 0;
    // "a\r\n\nb" gives "a", an empty line and "b". Empty text gives no lines at all.
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text.at(stop - 1) == u'\r')
            --stop;
        m_lines.append(text.mid(start, stop - start));
        start = end + 1;
    }
}

} // namespace platform
