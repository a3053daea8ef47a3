#pragma once

// A string list whose lines are "name" + separator + "value", the separator being the character
// with code 1 by default. Names match without regard to case; a line without the separator has
// no name.

#include <QChar>
#include <QString>
#include <QStringList>

namespace platform {

inline constexpr QChar kNameValueSeparator{u'\x01'};

class NameValueList final
{
public:
    explicit NameValueList(QChar separator = kNameValueSeparator) : m_separator(separator) {}

    QChar separator() const { return m_separator; }
    void add(const QString& line) { m_lines.append(line); }
    void addPair(const QString& name, const QString& value);
    // Replaces the value of the first line with that name, or adds a line.
    void setValue(const QString& name, const QString& value);
    void clear() { m_lines.clear(); }
    void removeAt(qsizetype index);
    qsizetype count() const { return m_lines.size(); }
    const QString& at(qsizetype index) const { return m_lines.at(index); }
    const QStringList& lines() const { return m_lines; }

    // The value of the first line with that name; empty when there is none.
    QString value(const QString& name) const;
    qsizetype indexOfName(const QString& name) const; // -1 when missing
    QString nameAt(qsizetype index) const;
    QString valueAt(qsizetype index) const;
    QStringList names() const;
    // Every line followed by CRLF.
    QString text() const;
    // Splits at CRLF or LF; a final line break adds no empty line.
    void setText(const QString& text);

private:
    QChar m_separator;
    QStringList m_lines;
};

} // namespace platform
