#include "platform/core/IniFile.h"

#include "platform/core/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

size_t detail::qHash(const IniName& name, size_t seed) noexcept
{
    // FNV-1a over the case-folded code points; ASCII, the common case, folds without a table.
    size_t h = 14695981039346656037ull ^ seed;
    const QString& s = name.text;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s.at(i).unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < n && s.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), s.at(++i).unicode());
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

namespace {

using detail::IniName;

IniName nameOf(const QString& text)
{
    return IniName{text}; // shares, no copy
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

qsizetype IniFile::Section::find(const QString& key) const
{
    if (entries.size() <= kIndexFrom) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return qsizetype(i);
        }
        return -1;
    }
    return index.value(nameOf(key), -1);
}

void IniFile::Section::add(const QString& key, const QString& value)
{
    entries.push_back({key, value});
    if (entries.size() == kIndexFrom + 1) {
        for (size_t i = 0; i < entries.size(); ++i)
            index.insert(nameOf(entries[i].key), qsizetype(i)); // keys are unique within a section
    } else if (entries.size() > kIndexFrom + 1) {
        index.insert(nameOf(key), qsizetype(entries.size() - 1));
    }
}

void IniFile::Section::erase(qsizetype position)
{
    entries.erase(entries.begin() + position);
    index.clear();
    if (entries.size() > kIndexFrom) {
        for (size_t i = 0; i < entries.size(); ++i)
            index.insert(nameOf(entries[i].key), qsizetype(i));
    }
}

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
    const QString name = key.toString();
    if (current->find(name) >= 0)
        return; // the first of duplicate keys wins
    current->add(name, line.sliced(eq + 1).trimmed().toString());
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
    const auto it = m_sectionIndex.constFind(nameOf(section));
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
    m_sectionIndex.insert(nameOf(section), qsizetype(m_sections.size()));
    m_sections.push_back({section, {}, {}});
    return m_sections.back();
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype i = s->find(key);
    return i < 0 ? nullptr : &s->entries[size_t(i)];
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
    const qsizetype i = s.find(cleanKey);
    if (i >= 0)
        s.entries[size_t(i)].value = cleanValue;
    else
        s.add(cleanKey, cleanValue);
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
    const qsizetype i = s->find(key);
    if (i >= 0)
        s->erase(i);
}

void IniFile::eraseSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(nameOf(section));
    if (it == m_sectionIndex.constEnd())
        return;
    m_sections.erase(m_sections.begin() + *it);
    rebuildSectionIndex();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i)
        m_sectionIndex.insert(nameOf(m_sections[size_t(i)].name), i);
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
