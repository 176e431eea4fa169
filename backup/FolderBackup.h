#pragma once

#include "BackupRunner.h"
#include "BackupStamp.h"
#include "EngineSupport.h"
#include "NativeFileName.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <vector>

namespace zb {
class TDataSet;
}

namespace zb::backup {

// ---------------------------------------------------------------------------------------------
// Listing

// A file mask as Windows matches it: "*" and "?" wildcards, case-blind over A-Z, a trailing ".*"
// also matches a name without a dot (so "*.*" matches every name) and a trailing "." matches
// only names without a dot. An empty mask matches nothing.
bool maskMatches(const QString &mask, const QString &name);

// Paths relative to a listing's root, each kept once as the file system's bytes (see
// NativeFileName.h: a name that is not UTF-8 stays exactly what it is) in one block of memory with
// the end of every path beside it: a tree of hundreds of thousands of files costs little more
// than the bytes of its names, where a list of strings would cost several times that.
class RelativePathList {
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QString at(qsizetype i) const { return fileNameFromNative(bytesAt(i)); }
    QByteArrayView bytesAt(qsizetype i) const {
        const qsizetype begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[size_t(i)] - begin);
    }
    void append(const QString &path);
    void append(const RelativePathList &other);
    void squeeze();
    bool operator==(const RelativePathList &other) const = default;

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
};

// What a listing found: every file once, by its path below the source folder, the counters the
// popup shows, and the folders that could not be read. The absolute source and target paths are
// made from the roots when a file is worked on.
struct FileListing {
    QString root;       // the source folder as walked: no trailing "/" (except the root folder "/")
    QString targetRoot; // the folder the files are listed for, no trailing "/"
    RelativePathList files;
    double klasorSayisi = 0; // sub-folders walked (1 when sub-folders are off)
    double dosyaSayisi = 0;
    double toplamBoyut = 0; // bytes
    QStringList errors;     // "<folder>: <reason>" for every folder that could not be read

    bool complete() const { return errors.isEmpty(); }
    qsizetype size() const { return files.size(); }
    bool isEmpty() const { return files.isEmpty(); }
    QString relativePath(qsizetype i) const { return files.at(i); }
    QString sourcePath(qsizetype i) const;
    // The file's path below `folder` (by default the target the listing was made for).
    QString targetPath(qsizetype i) const { return targetPath(i, targetRoot); }
    QString targetPath(qsizetype i, const QString &folder) const;
    // Every source or target path at once, for the few callers that show or return whole lists.
    QStringList kaynakListesi() const;
    QStringList hedefListesi() const;
};

// Lists the files of `kaynak` that match any of the non-empty masks, each file once: those of the
// first mask first, then those of the second mask not yet listed, and so on; within a mask a
// folder's own files (sorted by name) come before those of its sub-folders. Hidden files are
// listed. With `altDizin` the walk enters every sub-folder whose name does not begin with "."
// (with `hiddenFolders` those too, as a zip archive takes them) and that is not a symbolic link; files that
// are symbolic links to regular files are listed, other special files are not. Below the source nothing
// of a pseudo file system (proc, sysfs, devpts, cgroup and the like: a /proc mounted in the tree, a link to
// a file of one) is entered or listed. Folders in `excludedFolders` (compared after resolving symbolic
// links) are never entered. A trailing "/" on `kaynak` changes nothing. Names are kept as the file
// system's bytes, also those that are not UTF-8; masks match their lossless decoding.
// Target paths are `hedef` + "/" + the path below `kaynak`. A missing `kaynak` or a folder that cannot be
// read is recorded in `errors`; the walk goes on with the rest.
FileListing DosyaListesiOlustur(bool altDizin, const QString &kaynak, const QString &hedef,
                                const QStringList &maskeler, const QStringList &excludedFolders = {},
                                bool hiddenFolders = false);
// The same with the lists and counters passed by reference (they are emptied first); false when a
// folder could not be read.
bool DosyaListesiOlustur(bool AltDizin, const QString &Kaynak, const QString &Hedef,
                         const QStringList &Maskeler, QStringList &KaynakListesi, QStringList &HedefListesi,
                         double &KlasorSayisi, double &DosyaSayisi, double &ToplamBoyut);

// The size of one regular file (a symbolic link counts as the file it names); 0, and *found false,
// when the path names no regular file.
qint64 DosyaBoyutu(const QString &path, bool *found = nullptr);

// ---------------------------------------------------------------------------------------------
// Files and archives

enum class CopyOutcome { Copied, Kept, Failed };

// Into a folder that the running backup made itself and that counts as no backup until the run
// commits it (RunOwned: a ".zbpart" run folder), the copy is created under the target's name at
// once; a failed copy is removed and a run cut short leaves only its unfinished run folder.
enum class CopyTarget { Anywhere, RunOwned };

// Copies one regular file keeping its modification time and permission bits; no more than the size
// the file has when it is opened is copied (a growing file, or a kernel-made one that reads on
// past the size it reports). Paths may hold names that are not UTF-8 (NativeFileName.h). An existing target
// is replaced only with `overwrite`; otherwise it is kept (Kept). Data is streamed in the kernel
// or in fixed-size chunks, never read whole, into a temporary file beside the target
// ("<target>.zbtmp-XXXXXX") that takes the target's name only when complete: a copy cut short
// never leaves a partial file under the target's name, and a failed copy leaves nothing.
CopyOutcome copyFileKeepingTime(const QString &source, const QString &target, bool overwrite,
                                QString *error = nullptr, const std::atomic_bool *cancel = nullptr,
                                qint64 *bytes = nullptr, CopyTarget into = CopyTarget::Anywhere);

// The bytes of a zip password: Windows-1254 (what the archives of the original Windows tools use)
// when every character fits, else UTF-8. ASCII passwords are the same either way.
QByteArray zipPasswordBytes(const QString &password);

// Whether an archive exists, passes libzip's consistency check and holds `expectedEntries`
// entries (-1: any number); the reason when not.
bool verifyZipArchive(const QString &path, qint64 expectedEntries, QString *error = nullptr);

// ---------------------------------------------------------------------------------------------
// Jobs, plans and results

// The fields of a folder job the runner reads.
struct FolderJob {
    QString yedekAdi;    // YEDEK_ADI
    QString kaynakDizin; // KAYNAK_DIZIN
    QString hedefDizin;  // HEDEF_DIZIN
    QString hedefDizin2; // HEDEFDIZIN2 (empty: no second target)
    bool uzerineYaz = false;
    bool altDizin = false;
    bool zipYedekle = false;
    QString zipParola1;
    QStringList dosyaTurleri; // DOSYA_TURU1 ... DOSYA_TURU10
    // Other jobs whose run folders carry this job's names (CleanupJob): what their runs left is
    // not removed.
    QStringList sharedBy;
    // The target base folders of the other jobs (RunContext::otherTargets): those inside the
    // source, and those other jobs' run folders where a base folder is the source itself, are
    // never walked.
    QList<JobTarget> otherTargets;

    // The fields of a folder job's record.
    static FolderJob fromJob(const JobRecord &record);
};

enum class FolderBackupOutcome {
    Success,         // everything listed was backed up (and copied to the second target)
    Partial,         // a backup was made but not a whole one; the log lines say what failed
    Failed,          // nothing was made; the log lines say why
    SourceMissing,   // the source folder does not exist
    TargetExists,    // the run folder exists and overwriting is off: nothing done
    NothingToBackUp, // no file matched: nothing done, nothing logged
    Cancelled,
};

// Everything a run needs, made before the work starts: the popup shows the counters of the
// listing while the work runs.
struct FolderBackupPlan {
    FolderJob job;
    QString runFolderName;       // <job with "." as "_">_yyyyMMdd_HHmm
    QString kaynakDizin;         // the source without a trailing "/"
    QString HedefDizin;          // the run folder, no trailing "/"; empty when HEDEF_DIZIN is empty
    QString HedefDizin2;         // the second run folder; empty when there is no second target
    QString archiveBaseName;     // zip mode: the archive's name without ".Zip"
    QStringList excludedFolders; // targets inside the source that the walk skips
    FileListing listing;

    // Lists the files and names the run folders for the given date and stamp time.
    static FolderBackupPlan prepare(const FolderJob &job, const QDate &date, const QTime &time);
    QString archivePath() const;  // HedefDizin + "/" + archiveBaseName + ".Zip"
    QString archivePath2() const; // the same in the second run folder; empty without one
};

struct FolderBackupResult {
    FolderBackupOutcome outcome = FolderBackupOutcome::Failed;
    // A backup was made, whole or partial: the job's last-run time is then stored, so the next
    // run comes at its normal time. A run that made nothing leaves the job due.
    bool BackupComplete = false;
    QString targetPath;          // the run folder (copy mode) or the archive (zip mode)
    QString secondTargetPath;    // the same in the second target; empty when none was made
    QList<RunLogEntry> logLines; // the lines to write, in order (none for TargetExists and
                                 // NothingToBackUp)
    QStringList errors;          // every failure in full
    int filesDone = 0;           // files copied or packed into the first target
    int filesKept = 0;           // existing target files kept because overwriting is off
    qint64 bytesDone = 0;

    bool ok() const { return BackupComplete; }
    // Everything was backed up: only then may old backups be cleaned up.
    bool whole() const { return outcome == FolderBackupOutcome::Success; }
    // The text for the popup: the first failing line's status, or "Başarılı"; empty when nothing
    // was attempted (TargetExists, NothingToBackUp).
    QString statusText(const Translator &tr = {}) const;
};

// Runs folder jobs without any window. A run that made nothing (the run folder could not be made,
// no file could be copied, the archive failed, the run was cancelled) removes the run folders it
// created with everything in them. run() works on the calling thread; start() runs the same
// work on a thread of its own and reports with finished() on the engine's thread, in the one result
// every engine ends with (folderRunResult of result()). Progress is a percentage of the current step
// (the copy, the archive, the second copy).
class FolderBackupEngine : public QObject {
    Q_OBJECT
public:
    explicit FolderBackupEngine(QObject *parent = nullptr);
    ~FolderBackupEngine() override; // cancels and waits for a running job

    // Works on the calling thread; refused (a Failed result) while a started job runs.
    FolderBackupResult run(const FolderBackupPlan &plan);
    // false when a job is already running.
    bool start(const FolderBackupPlan &plan);
    bool isRunning() const { return m_worker.isRunning(); }
    // Asks a running job to stop at the next file (or chunk of a large file).
    void cancel() { m_worker.cancel(); }

    // The detailed result of the last started job that finished.
    const FolderBackupResult &result() const { return m_result; }

signals:
    void progressChanged(int percent);
    // The run's result as every engine reports it (folderRunResult of result()).
    void finished(const zb::backup::RunResult &result);

private:
    FolderBackupResult work(const FolderBackupPlan &plan);
    void reportProgress(qint64 done, qint64 total);
    // Copies every file of `listing` below `targetRoot`.
    bool copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                  FolderBackupResult &result, QStringList &failures, bool countInResult);
    bool zipList(const FolderBackupPlan &plan, const QString &archive, FolderBackupResult &result,
                 QStringList &failures);
    bool cancelled() const { return m_worker.cancelled(); }
    static QString archiveFileName(const FolderBackupPlan &plan);

    int m_lastPercent = -1;
    FolderBackupResult m_result;
    EngineThread m_worker{this};
};

} // namespace zb::backup

Q_DECLARE_METATYPE(zb::backup::FolderBackupResult)
