#pragma once

// The files that keep a list form's settings and a program's shortcuts, without any widget:
//
// - "FilterSort.Ini": despite its name a binary file of 541-byte records, one per form (and prefix),
//   holding the five sort fields and their descending marks (SortRecord below);
// - the shortcut files of the shortcut folder: "MainMenu.ini" and "Database.ini" are plain
//   "name=value" lines, "ShortCuts.ini" an INI file with one section per form;
// - the first-run file "SelectedLang.Ini" a setup program leaves beside the program;
// - the language-file skeleton that the developer tool fills with database field names.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zb {

class TZbStorage;

// ---- the sort file ----

inline const QString kFilterSortFileName = QStringLiteral("FilterSort.Ini");

// One record of "FilterSort.Ini". Texts are short strings: a length byte, then the characters in
// the Turkish code page (Windows-1254); the bytes after a text do not count.
//   offset 0    31 bytes  key (at most 30 characters)
//   offset 31   5 x 101   sort fields 1 to 5 (at most 100 characters each)
//   offset 536  5 x 1     descending marks 1 to 5 (1 or 0)
struct SortRecord {
    static constexpr int kSize = 541;
    static constexpr int kKeyLength = 30;
    static constexpr int kFieldLength = 100;
    static constexpr int kFieldCount = 5;

    QString key;
    std::array<QString, kFieldCount> fields;
    std::array<bool, kFieldCount> descending{};

    // The record's bytes; texts longer than their room are cut. Throws FileError when a text holds
    // a character the code page cannot hold (it would come back as another text).
    QByteArray toBytes() const;
    // Reads 541 bytes (a shorter or longer array is an error: FileError).
    static SortRecord fromBytes(const QByteArray &bytes);
    // The key as the file stores it: cut to 30 characters.
    static QString storedKey(const QString &key);
};

// The records of a sort file, read and written whole. A file whose size is not a whole number of
// records is damaged: it is reported (FileError) and never written over.
class SortFile {
public:
    explicit SortFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    // Creates the file empty when it does not exist; FileError when it cannot be made.
    void ensureExists() const;
    // Every record in file order; FileError when the file cannot be read or is damaged.
    QList<SortRecord> records() const;
    // The first record whose key equals the stored form of key.
    std::optional<SortRecord> find(const QString &key) const;
    // Replaces the first record with the same key, or appends it when there is none. The whole
    // file is rewritten through a temporary file and renamed over the old one, so a failure leaves
    // the old file whole (FileError). Returns the record's position.
    int write(const SortRecord &record) const;

private:
    QString m_path;
};

// ---- shortcut files ----

inline const QString kMainMenuShortcutFile = QStringLiteral("MainMenu.ini");
inline const QString kFormShortcutFile = QStringLiteral("ShortCuts.ini");
inline const QString kDatabaseShortcutFile = QStringLiteral("Database.ini");

// A plain "name=value" file (the Turkish code page, or UTF-8 when it has a byte-order mark); nullopt
// when it does not exist. Throws FileError when it exists but cannot be read.
std::optional<QStringList> readNameValueFile(const QString &path);
// Writes "name=value" lines atomically (Turkish code page when every character fits, else UTF-8 with
// a byte-order mark, CR LF); throws FileError on failure.
void writeNameValueFile(const QString &path, const QStringList &lines);

// The record-navigation actions: the lower-case action name, its key in "Database.ini" and its
// default shortcut text when that file does not exist.
struct NavigatorShortcut {
    QString actionName;
    QString key;
    QString defaultText;
};
const QList<NavigatorShortcut> &navigatorShortcuts();
// The shortcut text of a navigator action (its name compared in lower case): from the file's lines
// when given (empty when the key is absent), else its default; nullopt for other names.
std::optional<QString> navigatorShortcutText(const QString &actionName,
                                             const std::optional<QStringList> &databaseIni);

// ---- first-run language ----

inline const QString kFirstRunLanguageFile = QStringLiteral("SelectedLang.Ini");
inline const QString kLanguageFileKey = QStringLiteral("LANGUAGEFILE");

// Takes over the language a setup program left in the program folder's "SelectedLang.Ini": its
// value LANGUAGEFILE (empty when it has none) goes into the store, the store is written to its file,
// and only then is the first-run file deleted, so an interrupted first start asks nothing twice and
// loses nothing. Returns false when there is no first-run file. Throws FileError when the file
// cannot be read or the store cannot be written (the first-run file then stays for the next start).
bool IlkCalistirmaDilAyarla(TZbStorage *StoredComp);

// ---- the language-file skeleton ----

// Where the developer tools look for their marker file and write their list of forms: below the
// home folder, as the original drives ("D:\Zembrako\...", "c:\...") map on this platform.
QString developerMarkerFile();
QString activeFormListFile();
bool developerMarkerExists();

// Adds to the skeleton's lines one "origin= " line per field origin and one "table= " line per
// table name (the part before the first "."), in the order given, for every origin that is not a
// user-defined field (holding "OZELALANTANIM_"). A line is added when no line has exactly that
// key; it is then set as a name/value pair, which replaces the value of a line whose key differs
// only in letter case (the line then takes the new key).
void addSkeletonLines(QStringList &skeleton, const QStringList &fieldOrigins);

} // namespace zb
