#pragma once

#include "EngineTexts.h"
#include "FolderListing.h"
#include "RunEnvironment.h"
#include "RunResult.h"
#include "TargetNames.h"
#include "Translator.h"

#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>

namespace zb::backup {

class FileRestoreRecord;

// The status texts of the restore log lines and popups, untranslated (beside the shared ones); the
// popups pass them through the translation.
namespace restorestatus {
using status::kHedefMevcut;
inline const QString kDosyaGeriYuklenemedi = QStringLiteral("Bazı dosyalar geri yüklenemedi.");
inline const QString kParolaHatali = QStringLiteral("Zip parolası hatalı.");
inline const QString kGuvenliOlmayanGiris =
    QStringLiteral("Hedef dizinin dışına yazacak girişler reddedildi.");
// What the folder and zip restore popup's bar says once the restore has ended without a failure.
inline const QString kTamamlandi = QStringLiteral("Geri yükleme işlemi tamamlandı.");
} // namespace restorestatus

// ---------------------------------------------------------------------------------------------
// Placing restored files

// Places restored files below one target folder without ever following a symbolic link: each
// folder level is created and opened relative to the level above it, a link (or a file) where a
// folder should be is refused, and every file is written under a temporary name in its folder and
// renamed into place only once it is complete. A failed or cancelled file therefore leaves neither
// a partial file nor a damaged older one, and nothing can be written outside the root. A name that
// the target's file system takes for another name this restore wrote (names that differ only in
// letter case where it folds it) fails with that reason: a restored file never replaces another,
// nor a restored folder joins another, that the same restore wrote.
class RestoreTarget {
public:
    // Opens root, which must be an existing folder (it may itself be reached through a link: it is
    // the user's choice).
    explicit RestoreTarget(const QString &root);
    ~RestoreTarget();
    RestoreTarget(const RestoreTarget &) = delete;
    RestoreTarget &operator=(const RestoreTarget &) = delete;

    bool isOpen() const { return m_root >= 0; }
    QString error() const { return m_error; } // why the root could not be opened

    enum class Placed { Written, Kept, Failed };
    // Fills the open temporary file; returns false with the reason to abandon it.
    using Writer = std::function<bool(int fd, QString *error)>;

    // Creates the folder at the relative path (one name per level; no level may be empty, "." or
    // ".."), with its parents. False with the reason when a level cannot be made or is not a
    // plain folder.
    bool makeFolder(const QStringList &relative, QString *error);
    // Creates the file at the relative path (its folders are made as by makeFolder). An existing
    // entry of that name is kept (Kept) unless overwrite is set; a folder of that name is never
    // replaced. mode: the permission bits to give the file (-1: the default of new files);
    // mtime: its modification time (null: now).
    Placed placeFile(const QStringList &relative, const Writer &write, bool overwrite, int mode,
                     const struct timespec *mtime, QString *error);
    // The restore's record (none: nothing written down), which learns each folder before a
    // temporary file is made in it and each name before it is claimed, and gives the temporary
    // files their names; it outlives the placing.
    void keepRecord(FileRestoreRecord *record) { m_record = record; }

private:
    int openFolder(const QStringList &levels, QString *error); // a new descriptor, or -1

    FileRestoreRecord *m_record = nullptr;
    int m_root = -1;
    QString m_rootPath;
    QString m_error;
    TargetNames m_names; // by folder: the relative path's levels joined by "/"
};

// ---------------------------------------------------------------------------------------------
// Results

enum class FileRestoreOutcome {
    Success,          // everything was restored
    Failed,           // something was not restored; reason and detail say what
    TargetExists,     // the target folder exists and overwriting is off: nothing done, nothing logged
    NothingToRestore, // the mask matched no file: nothing copied, nothing logged
    Cancelled,
};

// The outcome of one folder or zip restore.
struct FileRestoreResult {
    FileRestoreOutcome outcome = FileRestoreOutcome::Failed;
    QString source;             // KaynakDizin or ZipDosyasi
    QString target;             // HedefDizin, ending with "/"
    int filesDone = 0;          // files written
    int filesKept = 0;          // existing files kept because overwriting is off
    qint64 bytesDone = 0;       // bytes written
    QString reason;             // untranslated status text of the failure; empty on success
    QString detail;             // the first failure in full (a path or entry and the reason)
    QStringList errors;         // every failure in full
    QStringList refusedEntries; // archive entries refused because they would leave the target

    bool ok() const { return outcome == FileRestoreOutcome::Success; }
    // Whether the restore writes a log line: a success, a failure or a cancel; a refused start
    // (TargetExists) and an empty listing do not.
    bool logged() const;
    // "Başarılı", or "Başarısız." followed directly by the reason and, after a blank, the detail;
    // the fixed texts through tr when given.
    QString statusText(const Translator &tr = {}) const;
    // The same without the detail, for the narrow places of the popup.
    QString shortStatusText(const Translator &tr = {}) const;

    // Records a failure: the first one gives the reason and the detail.
    void fail(const QString &why, const QString &what);
    // Ends a restore that went through its files: Cancelled (the cancel's reason, no detail) when
    // cancelled, otherwise Success or Failed by whether anything failed.
    void conclude(bool cancelled);
};

// The run's result of a folder or zip restore, as every run ends: a whole restore, or a failure
// (status "Başarısız." with the reason and the first failure in full), partial when some files were
// restored. Its popup text is the bar's end statement (restorestatus::kTamamlandi, or
// kHedefMevcut for a refused start) unless it failed. It carries the restore log's line when the
// restore writes one (FileRestoreResult::logged).
RunResult restoreRunResult(const FileRestoreResult &result);

// ---------------------------------------------------------------------------------------------
// Folder restore

// What a folder restore is given by the restore dialog.
struct FolderRestoreJob {
    QString kaynakDizin; // KaynakDizin: the backup folder
    QString hedefDizin;  // HedefDizin: the target folder
    QString maske;       // Maske: one file mask, as typed
    bool altDizin = true;
    bool uzerineYaz = false;
};

// The listing of a folder restore, made before its popup opens (the popup shows its counts).
struct FolderRestorePlan {
    FolderRestoreJob job;
    QString hedefDizin; // the target folder ending with "/"
    FileListing listing;

    // Lists the files of the backup folder that match the mask (sub-folders with altDizin; a
    // target folder inside the backup folder is never listed).
    static FolderRestorePlan prepare(const FolderRestoreJob &job);
};

// Copies the listed files back into the target folder on the calling thread, keeping their paths
// below the backup folder, their modification times and permission bits. Existing files are
// replaced only with uzerineYaz; every file is written as RestoreTarget writes. What restores of
// killed programs left is removed first, and the restore keeps its own record in the program folder
// while it works (settleCutShortFileRestores, FileRestoreRecord). Files done out of files to do are
// reported as env's progress, from 0 before the first file; the restore stops before its next file
// (and within a buffer of the file it copies) once env's cancel flag is set.
FileRestoreResult restoreFolder(const FolderRestorePlan &plan, const RunEnvironment &env = {});

// Megabytes as the popups show them: thousands grouped, at most two decimals ("1.234,5 MB").
QString restoreMegabytes(double bytes);

} // namespace zb::backup
