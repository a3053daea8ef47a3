#include "platform/core/IniFile.h"

#include "platform/core/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

QString fold(QStringView text)
{
    return text.toString().toCaseFolded();
}

// One line per entry in the file: a line break inside a text would start a new line there.
QString singleLine(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString result = text;
    result.replace(u'\r', u' ').replace(u'\n', u' ');
    return result;
}

QString decodeFile(QByteArrayView data)
{
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (data.startsWith(QByteArrayView(bom, 3)))
        return QString::fromUtf8(data.sliced(3));
    return Ansi::decode(data);
}

} // namespace

bool IniFile::load(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    loadFromData(file.readAll());
    return true;
}

void IniFile::loadFromData(QByteArrayView data)
{
    clear();
    const QString text = decodeFile(data);
    Section* current = nullptr;
    const QStringView view(text);
    qsizetype start = 0;
    while (start < view.size()) {
        qsizetype end = view.indexOf(u'\n', start);
        if (end < 0)
            end = view.size();
        parseLine(view.sliced(start, end - start), current);
        start = end + 1;
    }
}

void IniFile::parseLine(QStringView line, Section*& current)
{
    line = line.trimmed();
    if (line.isEmpty() || line.front() == u';')
        return;
    if (line.front() == u'[') {
        qsizetype close = line.indexOf(u']');
        if (close < 0)
            close = line.size();
        // A repeated section header continues the first section of that name.
        current = &sectionForWrite(line.sliced(1, close - 1).trimmed().toString());
        return;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || !current)
        return;
    const QStringView key = line.first(eq).trimmed();
    if (key.isEmpty())
        return;
    const QString folded = fold(key);
    if (current->index.contains(folded))
        return; // the first of duplicate keys wins
    current->index.insert(folded, qsizetype(current->entries.size()));
    current->entries.push_back({key.toString(), line.sliced(eq + 1).trimmed().toString()});
}

bool IniFile::save(const QString& path) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toData();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray IniFile::toData() const
{
    QString text;
    for (const Section& section : m_sections) {
        if (!text.isEmpty())
            text += u"\r\n";
        text += u'[' + section.name + u"]\r\n";
        for (const Entry& entry : section.entries)
            text += entry.key + u'=' + entry.value + u"\r\n";
    }
    return Ansi::encode(text);
}

void IniFile::clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
}

const IniFile::Section* IniFile::findSection(const QString& section) const
{
    const auto it = m_sectionIndex.constFind(fold(section));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[size_t(*it)];
}

IniFile::Section* IniFile::findSection(const QString& section)
{
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

IniFile::Section& IniFile::sectionForWrite(const QString& section)
{
    if (Section* found = findSection(section))
        return *found;
    m_sectionIndex.insert(fold(section), qsizetype(m_sections.size()));
    m_sections.push_back({section, {}, {}});
    return m_sections.back();
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(fold(key));
    return it == s->index.constEnd() ? nullptr : &s->entries[size_t(*it)];
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* entry = findEntry(section, key);
    return entry ? entry->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Entry* entry = findEntry(section, key);
    if (!entry)
        return def;
    bool ok = false;
    const int value = entry->value.toInt(&ok, 10);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section& s = sectionForWrite(singleLine(section).trimmed());
    const QString cleanKey = singleLine(key).trimmed();
    const QString cleanValue = singleLine(value).trimmed();
    const QString folded = fold(cleanKey);
    const auto it = s.index.constFind(folded);
    if (it != s.index.constEnd()) {
        s.entries[size_t(*it)].value = cleanValue;
        return;
    }
    s.index.insert(folded, qsizetype(s.entries.size()));
    s.entries.push_back({cleanKey, cleanValue});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

void IniFile::eraseKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const auto it = s->index.constFind(fold(key));
    if (it == s->index.constEnd())
        return;
    s->entries.erase(s->entries.begin() + *it);
    s->index.clear();
    for (qsizetype i = 0; i < qsizetype(s->entries.size()); ++i)
        s->index.insert(fold(s->entries[size_t(i)].key), i);
}

void IniFile::eraseSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return;
    m_sections.erase(m_sections.begin() + *it);
    rebuildSectionIndex();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i)
        m_sectionIndex.insert(fold(m_sections[size_t(i)].name), i);
}

QStringList IniFile::sections() const
{
    QStringList result;
    result.reserve(qsizetype(m_sections.size()));
    for (const Section& section : m_sections)
        result.append(section.name);
    return result;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    if (const Section* s = findSection(section)) {
        for (const Entry& entry : s->entries)
            result.append(entry.key);
    }
    return result;
}

QString readProfileString(const QString& section, const QString& key, const QString& def, const QString& path)
{
    IniFile ini;
    ini.load(path);
    QString value = ini.readString(section, key, def);
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0)
        value.truncate(nul);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return Ansi::leftBytes(value, kProfileBufferSize - 1);
}

} // namespace platform
