#include "IniFile.h"

#include "CaseFold.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>

#include <sys/stat.h>

namespace zb {

IniFile::IniFile(QString fileName, Encoding encoding)
    : m_fileName(std::move(fileName)), m_encoding(encoding) {}

bool IniFile::load(QString *error) {
    m_sections.clear();
    m_damage.clear();
    // Only a file that is not there, or cannot be (a file stands where a folder of its path should
    // be: a save reports that), reads as empty; one that is there but cannot be read is an error.
    if (m_fileName.isEmpty() || pathIsAbsent(m_fileName))
        return true;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_fileName).constData(), &st) != 0 && errno == ENOTDIR)
        return true;
    QByteArray bytes;
    if (!readRegularFile(m_fileName, &bytes, error))
        return false;
    // A byte-order mark written more than once (by a tool that adds one to a file that has one)
    // is passed over and reported.
    static const QByteArray bom("\xEF\xBB\xBF");
    int boms = 0;
    qsizetype start = 0;
    while (QByteArrayView(bytes).sliced(start).startsWith(bom)) {
        start += bom.size();
        ++boms;
    }
    const bool utf16 = boms == 0 && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"));
    if (!utf16 && (boms > 0 || m_encoding == Encoding::Utf8Bom)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(QByteArrayView(bytes).sliced(start));
        parse(text, utf8.hasError());
    } else {
        parse(decodeText(bytes, TextFallback::Ansi), false);
    }
    if (boms > 1)
        m_damage.insert(m_damage.begin(), {1, Damage::RepeatedByteOrderMark});
    return true;
}

void IniFile::setText(const QString &text) {
    parse(text, false);
}

void IniFile::parse(const QString &text, bool undecodable) {
    m_sections.clear();
    m_damage.clear();
    // Characters that are no text: control characters other than blanks, a byte-order mark, and,
    // in a file that was no valid UTF-8, the replacement character standing for a bad byte.
    const auto noText = [undecodable](QChar c) {
        return c == QChar(0xFEFF) || (undecodable && c == QChar::ReplacementCharacter) ||
               (c.category() == QChar::Other_Control && !c.isSpace());
    };
    // Sections by folded name: a file of thousands of sections is read in linear time.
    QHash<QString, size_t> byName;
    Section *current = nullptr;
    int number = 0;
    const auto damaged = [&](Damage damage) { m_damage.push_back({number, damage}); };
    for (const QString &raw : splitLines(text)) {
        ++number;
        QString line = raw.trimmed();
        if (line.size() > kLongestLine)
            damaged(Damage::LongLine);
        qsizetype from = 0, to = line.size();
        while (from < to && (noText(line[from]) || line[from].isSpace()))
            ++from;
        while (to > from && (noText(line[to - 1]) || line[to - 1].isSpace()))
            --to;
        if (from > 0 || to < line.size()) {
            damaged(Damage::StrayCharacters);
            line = line.mid(from, to - from);
        }
        if (std::any_of(line.cbegin(), line.cend(), noText))
            damaged(Damage::NotText);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const bool whole = line.endsWith(u']');
            // "[name]" followed by stray text (no key line: it holds no "=") is still the header.
            if (whole || (close > 0 && !line.mid(close + 1).contains(u'='))) {
                if (!whole)
                    damaged(Damage::TextAfterHeader);
                const QString name = line.mid(1, (whole ? line.size() - 1 : close) - 1).trimmed();
                const QString key = foldAZ(name);
                const auto found = byName.constFind(key);
                if (found != byName.constEnd()) {
                    current = &m_sections[*found];
                } else {
                    byName.insert(key, m_sections.size());
                    m_sections.push_back({name, {}});
                    current = &m_sections.back();
                }
                continue;
            }
            if (close < 0)
                damaged(Damage::DamagedHeader);
        }
        if (!current) {
            damaged(Damage::OutsideSection);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        QString key = eq < 0 ? line : line.left(eq).trimmed();
        QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        current->entries.push_back({key, value});
    }
}

QString IniFile::text() const {
    QStringList lines;
    for (const Section &s : m_sections) {
        lines << u'[' + s.name + u']';
        for (const Entry &e : s.entries)
            lines << e.key + u'=' + e.value;
        lines << QString();
    }
    return joinLinesCrLf(lines);
}

bool IniFile::save(QString *error) const {
    const QString t = text();
    const QByteArray bytes = m_encoding == Encoding::Utf8Bom ? encodeUtf8Bom(t) : encodeAnsiOrUtf8Bom(t);
    // A file that already holds these bytes is left alone: no write, no chance to lose it.
    QByteArray current;
    if (QFileInfo(m_fileName).size() == bytes.size() && readRegularFile(m_fileName, &current) &&
        current == bytes)
        return true;
    return writeFileAtomic(m_fileName, bytes, error);
}

IniFile::Section *IniFile::findSection(const QString &name) {
    for (Section &s : m_sections)
        if (equalsAZ(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const {
    return const_cast<IniFile *>(this)->findSection(name);
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool IniFile::sectionExists(const QString &section) const {
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString &section) const {
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

bool IniFile::valueExists(const QString &section, const QString &key) const {
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (equalsAZ(e.key, key))
                return true;
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (equalsAZ(e.key, key))
                return e.value;
    return defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (Entry &e : s->entries)
        if (equalsAZ(e.key, key)) {
            e.value = value;
            return;
        }
    s->entries.push_back({key, value});
}

void IniFile::eraseSection(const QString &section) {
    std::erase_if(m_sections, [&](const Section &s) { return equalsAZ(s.name, section); });
}

void IniFile::deleteKey(const QString &section, const QString &key) {
    if (Section *s = findSection(section))
        std::erase_if(s->entries, [&](const Entry &e) { return equalsAZ(e.key, key); });
}

QString listName(const QString &line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString listValue(const QStringList &lines, const QString &name) {
    for (const QString &l : lines) {
        const qsizetype eq = l.indexOf(u'=');
        if (eq >= 0 && equalsAZ(l.left(eq), name))
            return l.mid(eq + 1);
    }
    return {};
}

} // namespace zb
