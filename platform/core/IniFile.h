#pragma once

// In-memory INI file with the semantics of Windows private profile files: sections and keys
// matched without regard to case, values trimmed and read without enclosing quotes, the first of
// duplicate keys and the first of duplicate sections win, order of sections and keys kept. Files
// are code page 936 with CRLF line ends; UTF-8 with a byte-order mark is read too. What a read
// passes over (comments, blank lines, repeated sections and keys, bytes of no character) is
// written back as it was, so a file a person edited keeps its notes when it is saved.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace platform {

namespace detail {
// Open-addressing index from the case-folded hash of a name to a position; the owner resolves
// collisions, so no copy of the name is kept here.
class NameIndex final
{
public:
    template <typename Equal>
    qsizetype find(quint32 hash, Equal&& equal) const;
    void insert(quint32 hash, qsizetype position); // the name must not be in the index yet
    void clear();
    void reserve(qsizetype count);

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 position = -1; // -1: free
    };
    void grow(size_t capacity);

    std::vector<Slot> m_slots; // size a power of two, at most half full
    qsizetype m_count = 0;
};
} // namespace detail

class IniFile final
{
public:
    IniFile() = default;

    // Replaces the content with the file's; a missing or unreadable file leaves it empty and
    // returns false.
    bool load(const QString& path);
    void loadFromData(QByteArrayView data);
    // Atomic: written to a temporary file and renamed over the old one. On failure returns false,
    // the old file stays whole and *error (when given) says why. Creates the parent folder when
    // it is missing.
    bool save(const QString& path, QString* error = nullptr) const;
    // Code page 936, CRLF, a blank line between sections.
    QByteArray toData() const;
    void clear();

    // A value enclosed in a pair of matching quotes (" or ') reads without them.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal, or hexadecimal after "0x" or "$"; a missing key or a value that is not a number
    // gives def.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // "0" is false, any other number true; a missing key or a non-number gives def.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    // Line breaks in section, key or value are written as spaces so that a value can never add
    // lines of its own to the file; surrounding blanks of a value are dropped as a read would, and
    // a value in quotes of its own is quoted once more so that it reads back as written. A name
    // that would read back as something else (a key that is empty, holds "=" or starts a section
    // or a comment line, a section name that is empty or holds "]") is refused: returns false and
    // writes nothing.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    void eraseKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    QStringList sections() const;
    // sections().size(), without building the list.
    qsizetype sectionCount() const;
    QStringList keys(const QString& section) const;

private:
    // Every name and value is a span of m_text: a load decodes the file into it once and the
    // entries point into it, so loading allocates per section, not per line.
    struct Span
    {
        qsizetype pos = 0;
        qsizetype size = 0;
    };
    struct Entry
    {
        Span key;
        Span value;
        quint32 hash; // of the folded key
    };
    // A line of the file that is no entry, written back before entry `before` (or at the end).
    struct Line
    {
        qsizetype before;
        Span text;
    };
    // Small sections (a seat has five keys) are searched directly; a hash index is built once a
    // section grows past kIndexFrom keys.
    struct Section
    {
        static constexpr size_t kIndexFrom = 8;
        Span name;
        quint32 hash;
        std::vector<Entry> entries;
        detail::NameIndex index; // key -> first entry, for large sections
        std::vector<Line> lines; // in file order
        bool shadowed = false;   // a repeated header: never found, only written back
        bool blankBefore = true; // a blank line parts it from the section before

        qsizetype find(QStringView text, QStringView key, quint32 hash) const; // -1 when missing
        void add(const Entry& entry);
        // A written key goes after the section's last line that is not blank.
        void append(const Entry& entry);
        void erase(qsizetype position);
        void rebuildIndex();
    };

    QStringView view(Span span) const { return QStringView(m_text).sliced(span.pos, span.size); }
    Span store(QStringView text);
    void dropped(Span span);
    void compactIfWasteful();

    qsizetype findSection(QStringView section) const; // -1 when missing
    const Entry* findEntry(QStringView section, QStringView key) const;
    Section& sectionForWrite(QStringView section);
    Section& addSection(Span name, quint32 hash);
    void parse(QStringView text);
    void rebuildSectionIndex();
    QString readable(QStringView text) const;
    void appendSection(QString& out, const Section& section) const;

    QString m_text;               // decoded file, then written texts appended
    bool m_rawBytes = false;      // m_text holds stand-ins for bytes of no character
    std::vector<Span> m_preamble; // lines before the first section
    qsizetype m_unused = 0;       // characters of m_text no longer referenced
    std::vector<Section> m_sections;
    detail::NameIndex m_sectionIndex; // name -> position in m_sections
};

// The size of the buffer the "read one key of one file" call fills, its terminator included.
inline constexpr qsizetype kProfileBufferSize = 500;

// Reads one key of one file the way the Windows call does: the value (or def when the key is
// missing), surrounding quotes removed, cut at its first NUL and to kProfileBufferSize - 1 bytes
// of code page 936 without splitting a character.
QString readProfileString(const QString& section, const QString& key, const QString& def,
                          const QString& path);

} // namespace platform
