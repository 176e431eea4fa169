#pragma once

#include "FolderRestore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zb::backup {

// What a zip restore is given by the restore dialog.
struct ZipRestoreJob {
    QString zipDosyasi; // ZipDosyasi: the archive
    QString hedefDizin; // HedefDizin: the target folder
    QString zipSifre;   // ZipSifre: the archive's password (traditional PKWARE or AES entries)
    bool uzerineYaz = false;

    // The target folder ending with "/".
    QString targetFolder() const;
};

// What the popup shows of an archive before the work: its entry count and its size.
struct ZipArchiveSummary {
    bool readable = false;
    qint64 entries = 0;
    qint64 size = 0; // bytes of the archive file
    QString error;   // why it could not be read
};
ZipArchiveSummary readZipSummary(const QString &path);

// The levels below the target folder that an archive entry's name leads to ("\" counts as "/",
// empty and "." levels are dropped). Empty, with the reason in *why, for a name that would leave
// the target folder: an absolute path ("/x", "\x", "C:x", "//server/x") or one with a ".." level.
// A name that names the target folder itself ("./") gives an empty list and no reason.
QStringList zipEntryLevels(const QString &name, QString *why = nullptr);

// The text of an entry's raw name: UTF-8 when it is valid UTF-8 (names flagged as UTF-8 and every
// ASCII name are); otherwise, for an entry made on Unix (madeOnUnix: the archive says so, as the
// folder backup's archives do), the file name of exactly those bytes (NativeFileName.h); otherwise
// the Turkish DOS code page (IBM 857) that Windows archivers use, or libzip's own guess when that
// code page is not available.
QString zipEntryText(const QByteArray &raw, const QString &guessed, bool madeOnUnix = false);

// Extracts an archive into the target folder on the calling thread: folder names kept, folders
// created as needed, existing files replaced only with uzerineYaz. Encrypted entries are opened
// with the password's UTF-8 form, or else its Windows-1254 form (archives of the previous version;
// zipPasswordForms). Entries that would leave the target folder (see zipEntryLevels), symbolic
// links and other special files are refused and reported; every file is placed as RestoreTarget
// places it, so nothing is ever written outside the target folder. A wrong password, a damaged
// entry or a file that cannot be written makes the restore fail with that reason; the other entries
// are still extracted. An archive that cannot be opened leaves the target folder untouched. What
// restores of killed programs left is removed first, and the restore keeps its own record while it
// works, as a folder restore does. Entries done out of the archive's entries are reported as env's
// progress, from 0 before the first; the restore stops before its next entry (and within a buffer
// of the entry it extracts) once env's cancel flag is set.
FileRestoreResult restoreZip(const ZipRestoreJob &job, const RunEnvironment &env = {});

} // namespace zb::backup
