#include "IniFile.h"

#include "CaseFold.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

#include <sys/stat.h>

namespace zb {

IniFile::IniFile(QString fileName, Encoding encoding)
    : m_fileName(std::move(fileName)), m_encoding(encoding) {}

bool IniFile::load(QString *error) {
    m_sections.clear();
    // Only a file that is not there, or cannot be (a file stands where a folder of its path should
    // be: a save reports that), reads as empty; one that is there but cannot be read is an error.
    if (m_fileName.isEmpty() || pathIsAbsent(m_fileName))
        return true;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_fileName).constData(), &st) != 0 && errno == ENOTDIR)
        return true;
    QString text;
    if (!readTextFile(m_fileName, m_encoding == Encoding::Utf8Bom ? TextFallback::Utf8 : TextFallback::Ansi,
                      &text, error))
        return false;
    setText(text);
    return true;
}

void IniFile::setText(const QString &text) {
    m_sections.clear();
    // Sections by folded name: a file of thousands of sections is read in linear time.
    QHash<QString, size_t> byName;
    Section *current = nullptr;
    for (QString line : splitLines(text)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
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
        if (!current)
            continue;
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
