#pragma once

// In-memory INI file with the semantics of Windows private profile files: sections and keys
// matched without regard to case, values trimmed, the first of duplicate keys wins, order of
// sections and keys kept. Files are code page 936 with CRLF line ends; UTF-8 with a byte-order
// mark is read too.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

namespace detail {
// A section or key name, compared and hashed without regard to case and without a folded copy.
struct IniName
{
    QString text;
    bool operator==(const IniName& other) const { return text.compare(other.text, Qt::CaseInsensitive) == 0; }
};
size_t qHash(const IniName& name, size_t seed = 0) noexcept;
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
    struct Entry
    {
        QString key;
        QString value;
    };
    // Small sections (a seat has five keys) are searched directly; a hash index is built once a
    // section grows past kIndexFrom keys.
    struct Section
    {
        static constexpr size_t kIndexFrom = 8;
        QString name;
        std::vector<Entry> entries;
        QHash<detail::IniName, qsizetype> index; // key -> first entry, for large sections

        qsizetype find(const QString& key) const; // -1 when missing
        void add(const QString& key, const QString& value);
        void erase(qsizetype position);
    };

    const Section* findSection(const QString& section) const;
    Section* findSection(const QString& section);
    Section& sectionForWrite(const QString& section);
    const Entry* findEntry(const QString& section, const QString& key) const;
    void parseLine(QStringView line, Section*& current);
    void rebuildSectionIndex();

    std::vector<Section> m_sections;
    QHash<detail::IniName, qsizetype> m_sectionIndex; // name -> position in m_sections
};

// The size of the buffer the "read one key of one file" call fills, its terminator included.
inline constexpr qsizetype kProfileBufferSize = 500;

// Reads one key of one file the way the Windows call does: the value (or def when the key is
// missing), surrounding quotes removed, cut at its first NUL and to kProfileBufferSize - 1 bytes
// of code page 936 without splitting a character.
QString readProfileString(const QString& section, const QString& key, const QString& def,
                          const QString& path);

} // namespace platform
