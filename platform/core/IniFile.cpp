#include "platform/core/IniFile.h"

#include "platform/core/Ansi.h"
#include "platform/core/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr char kCodePage[] = "GBK"; // the code page Ansi uses, Windows code page 936

constexpr char16_t asciiLower(char16_t c)
{
    return unsigned(c - u'A') < 26u ? char16_t(c + (u'a' - u'A')) : c;
}

constexpr quint64 kHashMultiplier = 0x9E3779B97F4A7C15ull;

// Four ASCII code units in one word, upper-case letters lowered in every lane at once.
inline quint64 lowerAsciiWord(quint64 w)
{
    constexpr quint64 lanes = 0x0001000100010001ull;
    const quint64 atLeastA = w + (0x80 - 'A') * lanes;
    const quint64 aboveZ = w + (0x80 - 'Z' - 1) * lanes;
    return w | (((atLeastA & ~aboveZ) & (0x80 * lanes)) >> 2);
}

inline quint32 finishHash(quint64 h, qsizetype n)
{
    h = (h ^ quint64(n)) * kHashMultiplier;
    return quint32(h >> 32);
}

constexpr quint64 kNonAscii = 0xFF80FF80FF80FF80ull;

// Hash of a name made only of ASCII, its letters lowered, four code units a step; false when the
// name holds any other character.
inline bool asciiHash(const char16_t* p, qsizetype n, quint32& hash)
{
    quint64 h = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        if (w & kNonAscii)
            return false;
        h = ((h ^ lowerAsciiWord(w)) * kHashMultiplier);
        h ^= h >> 29;
    }
    if (i < n) {
        quint64 w = 0;
        for (int shift = 0; i < n; ++i, shift += 16)
            w |= quint64(p[i]) << shift;
        if (w & kNonAscii)
            return false;
        h = (h ^ lowerAsciiWord(w)) * kHashMultiplier;
    }
    hash = finishHash(h, n);
    return true;
}

// A name with non-ASCII code units: folded per code point, as QString's case-insensitive compare
// does. Some letters fold to ASCII ones (the Kelvin sign to k); such a name must hash as its
// ASCII spelling does.
Q_NEVER_INLINE quint32 foldedHashSlow(QStringView s)
{
    QVarLengthArray<char32_t, 64> folded;
    bool ascii = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
        c = c < 0x80 ? asciiLower(char16_t(c)) : QChar::toCaseFolded(c);
        ascii = ascii && c < 0x80;
        folded.append(c);
    }
    if (ascii) {
        QVarLengthArray<char16_t, 64> units(folded.size());
        std::copy(folded.begin(), folded.end(), units.begin());
        quint32 hash = 0;
        asciiHash(units.data(), units.size(), hash);
        return hash;
    }
    quint64 h = 0;
    for (const char32_t c : folded) {
        h = (h ^ c) * kHashMultiplier;
        h ^= h >> 29;
    }
    return finishHash(h, folded.size()) ^ 1u;
}

// Names equal without regard to case hash alike.
inline quint32 foldedHash(QStringView s)
{
    quint32 hash;
    return asciiHash(s.utf16(), s.size(), hash) ? hash : foldedHashSlow(s);
}

// The same answer as a case-insensitive QString compare, without its cost for plain ASCII.
inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() == b.size() &&
        (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0))
        return true; // callers mostly spell a name as the file does
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if ((x[i] | y[i]) >= 0x80) // some non-ASCII letters fold to ASCII ones: let Qt decide
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (asciiLower(x[i]) != asciiLower(y[i]))
            return false;
    }
    return a.size() == b.size();
}

// Trimming as QStringView::trimmed does, as positions into one buffer.
inline void trim(const char16_t* text, qsizetype& begin, qsizetype& end)
{
    while (begin < end && QChar::isSpace(text[begin]))
        ++begin;
    while (end > begin && QChar::isSpace(text[end - 1]))
        --end;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    c = asciiLower(c);
    return c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

// Windows' integer profile read documents a leading "0x" as hexadecimal; options files written
// elsewhere also use "$", so both are read. One to eight digits, taken as the 32-bit pattern
// ("$FFFFFFFF" is -1); more is no number.
int hexInteger(QStringView digits, bool* ok)
{
    *ok = false;
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    quint32 value = 0;
    for (const QChar c : digits) {
        const int d = hexDigit(c.unicode());
        if (d < 0)
            return 0;
        value = value << 4 | quint32(d);
    }
    *ok = true;
    return int(value);
}

// A plain decimal of up to nine digits, optionally negative, parsed directly; hexadecimal as
// above; anything else is left to QString's rules (so "12ab" is no number, not 12).
int toInteger(QStringView text, bool* ok)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    const bool negative = n > 0 && p[0] == u'-';
    if (n > 1 && p[0] == u'$')
        return hexInteger(text.sliced(1), ok);
    if (n > 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X'))
        return hexInteger(text.sliced(2), ok);
    const qsizetype digits = n - (negative ? 1 : 0);
    if (digits < 1 || digits > 9)
        return text.toInt(ok, 10);
    int value = 0;
    for (qsizetype i = n - digits; i < n; ++i) {
        const unsigned d = unsigned(p[i] - u'0');
        if (d > 9)
            return text.toInt(ok, 10);
        value = value * 10 + int(d);
    }
    *ok = true;
    return negative ? -value : value;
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

// The value without a pair of matching quotes around it, as Windows reads it.
QStringView unquoted(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// The text as the file will hold it: characters the code page lacks are dropped or become '?'.
QString asWritten(const QString& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text : Ansi::decode(Ansi::encode(text)).trimmed();
}

bool readsBackAsKey(const QString& key)
{
    const QString seen = asWritten(key);
    return !seen.isEmpty() && seen.front() != u'[' && seen.front() != u';' && !seen.contains(u'=');
}

bool readsBackAsSection(const QString& section)
{
    const QString seen = asWritten(section);
    return !seen.isEmpty() && !seen.contains(u']');
}

QStringDecoder& threadDecoder()
{
    thread_local QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    return decoder;
}

// Code page 936 keeps ASCII as it is and its characters are at most two bytes, so after an ASCII
// byte the converter always stands at a character boundary. Lines of pure ASCII are widened
// directly and only the others go through the converter, each cut at such a boundary: the
// result is what decoding the whole file at once gives, in a fraction of the time.
QString decodeAnsi(QByteArrayView data, bool& rawBytes)
{
    const auto* in = reinterpret_cast<const uchar*>(data.data());
    const qsizetype n = data.size();
    QStringDecoder& decoder = threadDecoder();
    QString text(n + 1024, Qt::Uninitialized); // grows when a converted line needs more room
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
    qsizetype o = 0;
    qsizetype runStart = 0; // where the current stretch of copied ASCII began, in and out
    qsizetype outRunStart = 0;
    while (i < n) {
        for (; i + 8 <= n; i += 8, o += 8) {
            quint64 word;
            std::memcpy(&word, in + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                out[o + k] = in[i + k];
        }
        while (i < n && in[i] < 0x80)
            out[o++] = in[i++];
        if (i == n)
            break;
        qsizetype lineStart = i;
        while (lineStart > runStart && in[lineStart - 1] != '\n')
            --lineStart;
        // A line feed right after a non-ASCII byte may be taken into that byte's character: the
        // converter then goes on to the next line feed that follows an ASCII byte.
        qsizetype lineEnd = i;
        do {
            const auto* lf = static_cast<const uchar*>(std::memchr(in + lineEnd, '\n', size_t(n - lineEnd)));
            lineEnd = lf ? lf - in : n;
        } while (lineEnd < n && in[lineEnd - 1] >= 0x80 && ++lineEnd < n);
        o = outRunStart + (lineStart - runStart);
        const qsizetype room = o + decoder.requiredSpace(lineEnd - lineStart) + (n - lineEnd);
        if (room > text.size()) {
            text.resize(room + n / 8);
            out = reinterpret_cast<char16_t*>(text.data());
        }
        const QByteArrayView line = data.sliced(lineStart, lineEnd - lineStart);
        QChar* begin = reinterpret_cast<QChar*>(out + o);
        const QChar* end = decoder.appendToBuffer(begin, line);
        // A byte that starts no character (the converter drops one at the end): such a line is
        // converted again so that the byte is kept for writing back.
        if (uchar(line.back()) >= 0x80 ||
            QStringView(begin, end).contains(QChar(QChar::ReplacementCharacter))) {
            const QString kept = Ansi::decodeKeepingBytes(line);
            std::copy(kept.begin(), kept.end(), begin);
            end = begin + kept.size();
            rawBytes = rawBytes || std::any_of(kept.begin(), kept.end(), Ansi::invalidByteOf);
        }
        o = reinterpret_cast<const char16_t*>(end) - out;
        i = runStart = lineEnd;
        outRunStart = o;
    }
    text.truncate(o);
    return text;
}

QString decodeFile(QByteArrayView data, bool& rawBytes)
{
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (data.startsWith(QByteArrayView(bom, 3)))
        return QString::fromUtf8(data.sliced(3));
    return decodeAnsi(data, rawBytes);
}

} // namespace

template <typename Equal>
qsizetype detail::NameIndex::find(quint32 hash, Equal&& equal) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = (hash ^ (hash >> 15)) & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.position < 0)
            return -1;
        if (slot.hash == hash && equal(qsizetype(slot.position)))
            return slot.position;
    }
}

void detail::NameIndex::insert(quint32 hash, qsizetype position)
{
    if (size_t(m_count + 1) * 2 > m_slots.size())
        grow(std::max<size_t>(16, m_slots.size() * 2));
    const size_t mask = m_slots.size() - 1;
    size_t i = (hash ^ (hash >> 15)) & mask;
    while (m_slots[i].position >= 0)
        i = (i + 1) & mask;
    m_slots[i] = {hash, qint32(position)};
    ++m_count;
}

void detail::NameIndex::clear()
{
    m_slots.clear();
    m_count = 0;
}

void detail::NameIndex::reserve(qsizetype count)
{
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    if (capacity > m_slots.size())
        grow(capacity);
}

void detail::NameIndex::grow(size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.position >= 0)
            insert(slot.hash, slot.position);
    }
}

qsizetype IniFile::Section::find(QStringView text, QStringView key, quint32 keyHash) const
{
    auto matches = [&](qsizetype i) {
        const Entry& e = entries[size_t(i)];
        return e.hash == keyHash && sameName(text.sliced(e.key.pos, e.key.size), key);
    };
    if (entries.size() <= kIndexFrom) {
        for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
            if (matches(i))
                return i;
        }
        return -1;
    }
    return index.find(keyHash, matches);
}

void IniFile::Section::add(const Entry& entry)
{
    entries.push_back(entry);
    if (entries.size() == kIndexFrom + 1)
        rebuildIndex();
    else if (entries.size() > kIndexFrom + 1)
        index.insert(entry.hash, qsizetype(entries.size() - 1)); // keys are unique within a section
}

void IniFile::Section::append(const Entry& entry)
{
    add(entry);
    const qsizetype position = qsizetype(entries.size()) - 1;
    for (auto it = lines.rbegin(); it != lines.rend() && it->before == position && it->text.size == 0; ++it)
        it->before = position + 1;
}

void IniFile::Section::erase(qsizetype position)
{
    entries.erase(entries.begin() + position);
    for (Line& line : lines) {
        if (line.before > position)
            --line.before;
    }
    rebuildIndex();
}

void IniFile::Section::rebuildIndex()
{
    index.clear();
    if (entries.size() <= kIndexFrom)
        return;
    index.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        index.insert(entries[i].hash, qsizetype(i));
}

bool IniFile::load(const QString& path)
{
    clear();
    // Only a regular file: opening a pipe or a device would wait or never end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    loadFromData(file.readAll());
    return true;
}

void IniFile::loadFromData(QByteArrayView data)
{
    clear();
    m_text = decodeFile(data, m_rawBytes);
    parse(m_text);
}

// Names and values stay spans of the decoded text. A section's first keys are gathered in
// pending and moved in at once, so a small section allocates its entries once. Lines that are no
// entry are kept where they stand; of the blank lines before a header one is the separator that
// toData writes anyway.
void IniFile::parse(QStringView text)
{
    static constexpr size_t kPendingMax = 16;
    const char16_t* const c = text.utf16();
    const qsizetype n = text.size();
    std::vector<Entry> pending;
    pending.reserve(kPendingMax);
    qsizetype current = -1;
    qsizetype blanks = 0; // blank lines read and not yet kept
    auto flush = [&] {
        if (pending.empty())
            return;
        std::vector<Entry>& entries = m_sections[size_t(current)].entries;
        const size_t needed = entries.size() + pending.size();
        if (entries.capacity() < needed)
            entries.reserve(std::max(needed, entries.capacity() * 2));
        for (const Entry& entry : pending)
            m_sections[size_t(current)].add(entry);
        pending.clear();
    };
    auto isPending = [&](QStringView key, quint32 hash) {
        return std::any_of(pending.begin(), pending.end(), [&](const Entry& e) {
            return e.hash == hash && sameName(text.sliced(e.key.pos, e.key.size), key);
        });
    };
    auto keepLine = [&](Span line) {
        if (current < 0) {
            m_preamble.push_back(line);
            return;
        }
        Section& section = m_sections[size_t(current)];
        section.lines.push_back({qsizetype(section.entries.size() + pending.size()), line});
    };
    auto keepBlanks = [&] {
        for (; blanks > 0; --blanks)
            keepLine({0, 0});
    };

    for (qsizetype pos = 0; pos < n;) {
        qsizetype end = pos;
        qsizetype eq = -1;
        for (; end < n && c[end] != u'\n'; ++end) {
            if (eq < 0 && c[end] == u'=')
                eq = end;
        }
        const Span raw{pos, end - pos - (end > pos && c[end - 1] == u'\r' ? 1 : 0)};
        qsizetype begin = pos;
        pos = end + 1;
        trim(c, begin, end);
        if (begin == end) {
            ++blanks;
            continue;
        }
        if (c[begin] == u'[') {
            flush();
            const bool separated = current >= 0 && blanks > 0;
            blanks -= separated ? 1 : 0;
            keepBlanks();
            qsizetype close = begin + 1;
            while (close < end && c[close] != u']')
                ++close;
            qsizetype nameBegin = begin + 1;
            trim(c, nameBegin, close);
            const QStringView name = text.sliced(nameBegin, close - nameBegin);
            const quint32 hash = foldedHash(name);
            // Only the first section of a name counts; a repeated one is kept to be written back.
            const bool repeated = findSection(name) >= 0;
            if (repeated)
                m_sections.push_back({{nameBegin, close - nameBegin}, hash, {}, {}, {}, true});
            else
                addSection({nameBegin, close - nameBegin}, hash);
            current = qsizetype(m_sections.size()) - 1;
            m_sections.back().blankBefore = separated || current == 0;
            continue;
        }
        keepBlanks();
        if (eq < 0 || current < 0 || c[begin] == u';' || m_sections[size_t(current)].shadowed) {
            keepLine(raw);
            continue;
        }
        qsizetype keyEnd = eq;
        trim(c, begin, keyEnd);
        const QStringView key = text.sliced(begin, keyEnd - begin);
        const quint32 hash = foldedHash(key);
        // The first of duplicate keys wins.
        if (begin == keyEnd || m_sections[size_t(current)].find(text, key, hash) >= 0 ||
            isPending(key, hash)) {
            keepLine(raw);
            continue;
        }
        qsizetype valueBegin = eq + 1;
        trim(c, valueBegin, end);
        pending.push_back({{begin, keyEnd - begin}, {valueBegin, end - valueBegin}, hash});
        if (pending.size() == kPendingMax)
            flush();
    }
    if (current >= 0)
        flush();
    keepBlanks();
}

IniFile::Span IniFile::store(QStringView text)
{
    const Span span{m_text.size(), text.size()};
    m_text.append(text);
    return span;
}

void IniFile::dropped(Span span)
{
    m_unused += span.size;
}

// Rewritten and erased texts stay behind in m_text; once they are most of it, copy out the rest.
void IniFile::compactIfWasteful()
{
    if (m_unused < 4096 || m_unused * 2 < m_text.size())
        return;
    QString text;
    text.reserve(m_text.size() - m_unused);
    auto move = [&](Span& span) {
        const qsizetype pos = text.size();
        text.append(view(span));
        span.pos = pos;
    };
    for (Span& line : m_preamble)
        move(line);
    for (Section& section : m_sections) {
        move(section.name);
        for (Entry& entry : section.entries) {
            move(entry.key);
            move(entry.value);
        }
        for (Line& line : section.lines)
            move(line.text);
    }
    m_text = std::move(text);
    m_unused = 0;
}

bool IniFile::save(const QString& path, QString* error) const
{
    return saveFileAtomically(path, toData(), error);
}

QByteArray IniFile::toData() const
{
    QString text;
    text.reserve(m_text.size() + 2 * qsizetype(m_sections.size()));
    for (const Span line : m_preamble) {
        text += view(line);
        text += u"\r\n";
    }
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (i > 0 && m_sections[i].blankBefore)
            text += u"\r\n";
        appendSection(text, m_sections[i]);
    }
    return m_rawBytes ? Ansi::encodeKeepingBytes(text) : Ansi::encode(text);
}

void IniFile::appendSection(QString& out, const Section& section) const
{
    out += u'[';
    out += view(section.name);
    out += u"]\r\n";
    auto line = section.lines.begin();
    for (size_t e = 0; e < section.entries.size(); ++e) {
        for (; line != section.lines.end() && line->before <= qsizetype(e); ++line) {
            out += view(line->text);
            out += u"\r\n";
        }
        const Entry& entry = section.entries[e];
        out += view(entry.key);
        out += u'=';
        out += view(entry.value);
        out += u"\r\n";
    }
    for (; line != section.lines.end(); ++line) {
        out += view(line->text);
        out += u"\r\n";
    }
}

void IniFile::clear()
{
    m_text.clear();
    m_rawBytes = false;
    m_preamble.clear();
    m_unused = 0;
    m_sections.clear();
    m_sectionIndex.clear();
}

qsizetype IniFile::findSection(QStringView section) const
{
    return m_sectionIndex.find(foldedHash(section), [&](qsizetype i) {
        return sameName(view(m_sections[size_t(i)].name), section);
    });
}

IniFile::Section& IniFile::sectionForWrite(QStringView section)
{
    const qsizetype i = findSection(section);
    if (i >= 0)
        return m_sections[size_t(i)];
    return addSection(store(section), foldedHash(section));
}

IniFile::Section& IniFile::addSection(Span name, quint32 hash)
{
    m_sectionIndex.insert(hash, qsizetype(m_sections.size()));
    m_sections.push_back({name, hash, {}, {}, {}});
    return m_sections.back();
}

const IniFile::Entry* IniFile::findEntry(QStringView section, QStringView key) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return nullptr;
    const Section& found = m_sections[size_t(s)];
    const qsizetype i = found.find(m_text, key, foldedHash(key));
    return i < 0 ? nullptr : &found.entries[size_t(i)];
}

// Bytes kept for writing back read as U+FFFD, as Ansi::decode gives them.
QString IniFile::readable(QStringView text) const
{
    return m_rawBytes ? Ansi::withReplacementCharacters(text.toString()) : text.toString();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* entry = findEntry(section, key);
    return entry ? readable(unquoted(view(entry->value))) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Entry* entry = findEntry(section, key);
    if (!entry)
        return def;
    bool ok = false;
    const int value = toInteger(unquoted(view(entry->value)), &ok);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString cleanSection = singleLine(section).trimmed();
    const QString cleanKey = singleLine(key).trimmed();
    if (!readsBackAsSection(cleanSection) || !readsBackAsKey(cleanKey))
        return false;
    QString cleanValue = singleLine(value).trimmed();
    if (unquoted(cleanValue).size() != cleanValue.size())
        cleanValue = u'"' + cleanValue + u'"'; // a read takes off one pair of quotes
    Section& s = sectionForWrite(cleanSection);
    const quint32 hash = foldedHash(cleanKey);
    const qsizetype i = s.find(m_text, cleanKey, hash);
    if (i >= 0) {
        Entry& entry = s.entries[size_t(i)];
        if (view(entry.value) != cleanValue) {
            dropped(entry.value);
            entry.value = store(cleanValue);
        }
    } else {
        const Span k = store(cleanKey);
        s.append({k, store(cleanValue), hash});
    }
    compactIfWasteful();
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

void IniFile::eraseKey(const QString& section, const QString& key)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return;
    Section& found = m_sections[size_t(s)];
    const qsizetype i = found.find(m_text, key, foldedHash(key));
    if (i < 0)
        return;
    dropped(found.entries[size_t(i)].key);
    dropped(found.entries[size_t(i)].value);
    found.erase(i);
    compactIfWasteful();
}

void IniFile::eraseSection(const QString& section)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return;
    const Section& found = m_sections[size_t(s)];
    dropped(found.name);
    for (const Entry& entry : found.entries) {
        dropped(entry.key);
        dropped(entry.value);
    }
    for (const Line& line : found.lines)
        dropped(line.text);
    m_sections.erase(m_sections.begin() + s);
    rebuildSectionIndex();
    compactIfWasteful();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    m_sectionIndex.reserve(qsizetype(m_sections.size()));
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i) {
        if (!m_sections[size_t(i)].shadowed)
            m_sectionIndex.insert(m_sections[size_t(i)].hash, i);
    }
}

QStringList IniFile::sections() const
{
    QStringList result;
    result.reserve(qsizetype(m_sections.size()));
    for (const Section& section : m_sections) {
        if (!section.shadowed)
            result.append(readable(view(section.name)));
    }
    return result;
}

qsizetype IniFile::sectionCount() const
{
    return std::count_if(m_sections.begin(), m_sections.end(), [](const Section& s) { return !s.shadowed; });
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    const qsizetype s = findSection(section);
    if (s >= 0) {
        const Section& found = m_sections[size_t(s)];
        result.reserve(qsizetype(found.entries.size()));
        for (const Entry& entry : found.entries)
            result.append(readable(view(entry.key)));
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
    return Ansi::leftBytes(value, kProfileBufferSize - 1);
}

} // namespace platform
