#pragma once

#include "TextFile.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zb {

// An INI file kept in memory with the order of its sections and keys, written back the way the
// original platform's writer does: "[section]", one "key=value" line per key, an empty line after
// every section, CR LF line ends. Section and key names match case-blind over A-Z. Reading trims
// each line, skips empty lines and lines beginning with ";", and trims names and values. A damaged
// file is read as far as it can be and its damage is listed (damage()): a repeated byte-order
// mark is passed over, stray characters that are no text (control characters, byte-order marks,
// bytes that are no UTF-8) around a line are dropped, and a section header followed by stray text
// ("[ZbStored]x") still starts its section.
class IniFile {
public:
    enum class Encoding { AnsiOrUtf8Bom, Utf8Bom };

    enum class Damage {
        RepeatedByteOrderMark, // the file begins with more than one UTF-8 byte-order mark
        NotText,               // a line holds control characters or bytes that are no UTF-8
        StrayCharacters,       // such characters stand before or after the line's text (dropped)
        TextAfterHeader,       // "[name]" followed by other text: read as the header of "name"
        DamagedHeader,         // "[name" without its "]": read as a key line
        OutsideSection,        // a line before the first section header: not read
        LongLine,              // longer than kLongestLine characters
    };
    struct DamagedLine {
        int line = 0; // 1 for the file's first line
        Damage damage = Damage::NotText;
        bool operator==(const DamagedLine &) const = default;
    };
    // Longer than any line the platform's INI functions read; no setting of the programs comes near.
    static constexpr qsizetype kLongestLine = 65535;

    explicit IniFile(QString fileName = {}, Encoding encoding = Encoding::AnsiOrUtf8Bom);

    const QString &fileName() const { return m_fileName; }

    // Reads the file; a file that is not there (or cannot be: a file stands where a folder of its
    // path should be) gives an empty image (true). False when something is there that cannot be
    // read (a FIFO, a folder, a symbolic-link loop, a folder on the way without rights).
    bool load(QString *error = nullptr);
    void setText(const QString &text);
    QString text() const;
    // What the last load or setText met that is no well-formed line, in line order; empty for a
    // clean file (and for an absent one).
    const std::vector<DamagedLine> &damage() const { return m_damage; }
    // Writes the whole image atomically in the file's encoding; false and the reason on failure.
    bool save(QString *error = nullptr) const;

    void clear() { m_sections.clear(); }
    QStringList sections() const;
    bool sectionExists(const QString &section) const;
    QStringList keys(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const std::vector<Section> &allSections() const { return m_sections; }

private:
    // undecodable: the file's bytes were no valid UTF-8, so a replacement character marks a byte
    // that is no text.
    void parse(const QString &text, bool undecodable);
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_fileName;
    Encoding m_encoding;
    std::vector<Section> m_sections;
    std::vector<DamagedLine> m_damage;
};

// The value part of a "name=value" line list (the platform's string-list Values): the text after
// the first "=" of the first line whose name equals name case-blind over A-Z; "" when none.
QString listValue(const QStringList &lines, const QString &name);
QString listName(const QString &line);

} // namespace zb
