#pragma once

// In-memory INI file with the semantics of Windows private profile files: sections and keys
// matched without regard to case, values trimmed, the first of duplicate keys wins, order of
// sections and keys kept. Files are code page 936 with CRLF line ends; UTF-8 with a byte-order
// mark is read too.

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
    // Atomic: written to a temporary file and renamed over the old one. On failure returns false
    // and the old file stays whole. Creates the parent folder when it is missing.
    bool save(const QString& path) const;
    // Code page 936, CRLF, a blank line between sections.
    QByteArray toData() const;
    void clear();

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal; a missing key or a value that is not a number gives def.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // "0" is false, any other number true; a missing key or a non-number gives def.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    // Line breaks in section, key or value are written as spaces so that a value can never add
    // lines of its own to the file; surrounding blanks of a value are dropped as a read would.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    void eraseKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    QStringList sections() const;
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
    // Small sections (a seat has five keys) are searched directly; a hash index is built once a
    // section grows past kIndexFrom keys.
    struct Section
    {
        static constexpr size_t kIndexFrom = 8;
        Span name;
        quint32 hash;
        std::vector<Entry> entries;
        detail::NameIndex index; // key -> first entry, for large sections

        qsizetype find(QStringView text, QStringView key, quint32 hash) const; // -1 when missing
        void add(const Entry& entry);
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

    QString m_text;         // decoded file, then written texts appended
    qsizetype m_unused = 0; // characters of m_text no longer referenced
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
