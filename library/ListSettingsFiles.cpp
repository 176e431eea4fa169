/*
 * Reads and writes the list-form settings files: fixed 541-byte sort records of Windows-1254 short
 * strings, and plain name=value files. It also covers the navigator shortcut table, the first-run
 * language handover and the language-file skeleton lines. SortFile keeps only a path, so every
 * call reads the whole file again. Its write rebuilds the full byte array and replaces the file
 * through writeFileAtomic. Failures surface as FileError with the native path and the underlying
 * reason.
 */
#include "ListSettingsFiles.h"

#include "CaseFold.h"
#include "IniFile.h"
#include "ProgramFolders.h"
#include "TextFile.h"
#include "ZbStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zb {
namespace {

// Each sort field slot is one length byte plus kFieldLength bytes, so field i starts at 31 + i x
// 101. Field 2 starts at 233, and the five slots end at 536, where the descending marks begin.
constexpr int kFieldsOffset = 31;
constexpr int kMarksOffset = 536;

void putShortString(QByteArray &bytes, int offset, const QString &text, int room) {
    const QString cut = text.left(room);
    // The check runs on the cut text, so characters beyond the room are dropped without being
    // tested.
    if (!fitsAnsi(cut))
        throw FileError(QStringLiteral("\"%1\" cannot be stored in the sort file's code page").arg(cut));
    QStringEncoder encoder("windows-1254");
    const QByteArray encoded = encoder.encode(cut);
    // The code page has one byte per character, so the length byte equals the cut text's length
    // and never exceeds room.
    bytes[offset] = char(encoded.size());
    for (int i = 0; i < encoded.size(); ++i)
        bytes[offset + 1 + i] = encoded[i];
}

QString getShortString(const QByteArray &bytes, int offset, int room) {
    // Capping at room keeps a damaged length byte from reading the next slot's bytes into this
    // text.
    const int length = qMin(int(quint8(bytes[offset])), room);
    QStringDecoder decoder("windows-1254");
    return decoder.decode(bytes.mid(offset + 1, length));
}

} // namespace

QString SortRecord::storedKey(const QString &key) {
    // left() returns a shorter key whole, so only keys over 30 characters change.
    return key.left(kKeyLength);
}

QByteArray SortRecord::toBytes() const {
    // Zero filling fixes the unused bytes after each text, and leaves a false descending mark as
    // 0.
    QByteArray bytes(kSize, '\0');
    putShortString(bytes, 0, key, kKeyLength);
    for (int i = 0; i < kFieldCount; ++i)
        putShortString(bytes, kFieldsOffset + i * (kFieldLength + 1), fields[i], kFieldLength);
    for (int i = 0; i < kFieldCount; ++i)
        bytes[kMarksOffset + i] = descending[i] ? 1 : 0;
    return bytes;
}

SortRecord SortRecord::fromBytes(const QByteArray &bytes) {
    if (bytes.size() != kSize)
        throw FileError(QStringLiteral("A sort record holds %1 bytes, not %2").arg(kSize).arg(bytes.size()));
    SortRecord r;
    r.key = getShortString(bytes, 0, kKeyLength);
    for (int i = 0; i < kFieldCount; ++i)
        r.fields[i] = getShortString(bytes, kFieldsOffset + i * (kFieldLength + 1), kFieldLength);
    for (int i = 0; i < kFieldCount; ++i)
        r.descending[i] = bytes[kMarksOffset + i] != 0;
    return r;
}

void SortFile::ensureExists() const {
    // Whatever is there (a link that leads nowhere included) is reported by the reading, never
    // replaced by an empty file.
    if (!pathIsAbsent(m_path))
        return;
    QString error;
    if (!writeFileAtomic(m_path, QByteArray(), &error))
        throw FileError(
            QStringLiteral("%1 cannot be created: %2").arg(QDir::toNativeSeparators(m_path), error));
}

QList<SortRecord> SortFile::records() const {
    // A missing file reads as no records rather than an error, so find works before the file has
    // been created.
    if (pathIsAbsent(m_path))
        return {};
    // Read without waiting: a FIFO under the file's name would hold the form for good.
    QByteArray bytes;
    QString error;
    if (!readRegularFile(m_path, &bytes, &error))
        throw FileError(QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(m_path), error));
    // A size that is not a multiple of 541 is rejected before any record is decoded, so a
    // truncated file never yields partial records.
    if (bytes.size() % SortRecord::kSize != 0)
        throw FileError(QStringLiteral("%1 is damaged: %2 bytes are not a whole number of %3-byte records")
                            .arg(QDir::toNativeSeparators(m_path))
                            .arg(bytes.size())
                            .arg(SortRecord::kSize));
    QList<SortRecord> out;
    for (qsizetype at = 0; at < bytes.size(); at += SortRecord::kSize)
        out.append(SortRecord::fromBytes(bytes.mid(at, SortRecord::kSize)));
    return out;
}

std::optional<SortRecord> SortFile::find(const QString &key) const {
    const QString stored = SortRecord::storedKey(key);
    // records() rereads the whole file and can throw FileError. The comparison is exact and
    // case-sensitive on the stored 30-character key.
    for (const SortRecord &r : records())
        if (r.key == stored)
            return r;
    return std::nullopt;
}

int SortFile::write(const SortRecord &record) const {
    QByteArray bytes;
    QString error;
    // A missing file leaves bytes empty, so the first write creates the file with one record at
    // position 0.
    if (!pathIsAbsent(m_path) && !readRegularFile(m_path, &bytes, &error))
        throw FileError(QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(m_path), error));
    // The same size check guards the rewrite: a damaged file is reported and left untouched.
    if (bytes.size() % SortRecord::kSize != 0)
        throw FileError(QStringLiteral("%1 is damaged: %2 bytes are not a whole number of %3-byte records")
                            .arg(QDir::toNativeSeparators(m_path))
                            .arg(bytes.size())
                            .arg(SortRecord::kSize));
    SortRecord stored = record;
    stored.key = SortRecord::storedKey(record.key);
    const QByteArray recordBytes = stored.toBytes();
    // position starts at the record count, meaning append. With three records and no match it
    // stays 3, 3 x 541 equals the byte size, and the new record goes at the end.
    int position = int(bytes.size() / SortRecord::kSize);
    for (int i = 0; i < bytes.size() / SortRecord::kSize; ++i) {
        // Each existing record is decoded only to compare its key; the bytes of the other records
        // are kept as read.
        if (SortRecord::fromBytes(bytes.mid(qsizetype(i) * SortRecord::kSize, SortRecord::kSize)).key ==
            stored.key) {
            position = i;
            break;
        }
    }
    if (position * SortRecord::kSize == bytes.size())
        bytes.append(recordBytes);
    else
        bytes.replace(qsizetype(position) * SortRecord::kSize, SortRecord::kSize, recordBytes);
    if (!writeFileAtomic(m_path, bytes, &error))
        throw FileError(
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(m_path), error));
    return position;
}

std::optional<QStringList> readNameValueFile(const QString &path) {
    // An absent file gives nullopt rather than an empty list, letting callers tell a missing file
    // from an empty one.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString text, error;
    if (!readTextFile(path, TextFallback::Ansi, &text, &error))
        throw FileError(QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), error));
    return splitLines(text);
}

void writeNameValueFile(const QString &path, const QStringList &lines) {
    QString error;
    if (!writeFileAtomic(path, encodeAnsiOrUtf8Bom(joinLinesCrLf(lines)), &error))
        throw FileError(
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), error));
}

const QList<NavigatorShortcut> &navigatorShortcuts() {
    // Built once on first use. The refresh action has an empty default, so without Database.ini it
    // gets no shortcut.
    static const QList<NavigatorShortcut> list{
        {QStringLiteral("dsprior"), QStringLiteral("PRIOR"), QStringLiteral("PgUp")},
        {QStringLiteral("dsnext"), QStringLiteral("NEXT"), QStringLiteral("PgDn")},
        {QStringLiteral("dsinsert"), QStringLiteral("INSERT"), QStringLiteral("Ctrl+F2")},
        {QStringLiteral("dsdelete"), QStringLiteral("DELETE"), QStringLiteral("Ctrl+F3")},
        {QStringLiteral("dscancel"), QStringLiteral("CANCEL"), QStringLiteral("F3")},
        {QStringLiteral("dspost"), QStringLiteral("POST"), QStringLiteral("Alt+F2")},
        {QStringLiteral("dsrefresh"), QStringLiteral("REFRESH"), QString()},
    };
    return list;
}

std::optional<QString> navigatorShortcutText(const QString &actionName,
                                             const std::optional<QStringList> &databaseIni) {
    const QString lower = actionName.toLower();
    for (const NavigatorShortcut &n : navigatorShortcuts()) {
        if (n.actionName != lower)
            continue;
        // When lines are given, their value is used even if the key is missing, and the built-in
        // default is not consulted.
        return databaseIni ? listValue(*databaseIni, n.key) : n.defaultText;
    }
    return std::nullopt;
}

bool IlkCalistirmaDilAyarla(TZbStorage *StoredComp) {
    const QString path = programFolder() + kFirstRunLanguageFile;
    const std::optional<QStringList> lines = readNameValueFile(path);
    // No first-run file means nothing to take over. When the file exists but cannot be read,
    // readNameValueFile throws instead.
    if (!lines)
        return false;
    const QString language = listValue(*lines, kLanguageFileKey);
    // With no store the language is not kept, but the file is still deleted.
    if (StoredComp) {
        StoredComp->SetValue(kLanguageFileKey, language);
        // The choice is kept before the file that holds it goes: a failed write throws here and
        // the first-run file stays for the next start.
        StoredComp->SaveValues();
    }
    // A failed remove counts only while the file is still there, so a file that is already gone is
    // no error.
    if (!QFile::remove(path) && QFileInfo::exists(path))
        throw FileError(QStringLiteral("%1 cannot be deleted").arg(QDir::toNativeSeparators(path)));
    return true;
}

QString developerMarkerFile() {
    return QDir::homePath() + QStringLiteral("/Zembrako/programci_dil_dosyasi.txt");
}

QString activeFormListFile() {
    return QDir::homePath() + QStringLiteral("/activeform.ini");
}

bool developerMarkerExists() {
    return QFileInfo::exists(developerMarkerFile());
}

namespace {
bool hasExactKey(const QStringList &lines, const QString &key) {
    for (const QString &l : lines)
        if (listName(l) == key)
            return true;
    return false;
}

// The string list's Values[] setter: the first line whose name matches case-blind gets the value,
// else a line is added.
void setNameValue(QStringList &lines, const QString &name, const QString &value) {
    for (QString &l : lines) {
        // Lines without '=' are skipped, so a bare text line is never taken as a key.
        if (l.contains(u'=') && equalsAZ(listName(l), name)) {
            l = name + u'=' + value; // the line takes the name as given
            return;
        }
    }
    lines.append(name + u'=' + value);
}
} // namespace

void addSkeletonLines(QStringList &skeleton, const QStringList &fieldOrigins) {
    static const QString userField = QStringLiteral("OZELALANTANIM_");
    for (const QString &e : fieldOrigins) {
        // User-defined fields get neither an origin line nor a table line.
        if (e.contains(userField))
            continue;
        // The exact, case-sensitive check runs first, so a repeated origin adds nothing.
        // setNameValue may still overwrite a line whose key differs only in case.
        if (!hasExactKey(skeleton, e))
            setNameValue(skeleton, e, QStringLiteral(" "));
        const qsizetype dot = e.indexOf(u'.');
        // For "CARI.UNVAN" the table is "CARI" and a "CARI= " line follows. An origin without a
        // dot, or with only blanks before its dot, adds no table line.
        const QString table = dot < 0 ? QString() : e.left(dot);
        if (!table.trimmed().isEmpty() && !hasExactKey(skeleton, table))
            setNameValue(skeleton, table, QStringLiteral(" "));
    }
}

} // namespace zb
