#pragma once

// The folder backup's run: a plan's files copied (FolderCopy.h) or packed (FolderZip.h) into the run
// folder and the second one, and what the run ends with.

#include "BackupRunner.h"
#include "BackupStamp.h"
#include "EngineTexts.h"
#include "EngineThread.h"
#include "FolderCopy.h"
#include "FolderListing.h"
#include "FolderPlan.h"
#include "FolderZip.h"
#include "NativeFileName.h"
#include "RunResult.h"
#include "Translator.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zb::backup {

enum class FolderBackupOutcome {
    Success,         // everything listed was backed up (and copied to the second target)
    Partial,         // a backup was made but not a whole one; the log lines say what failed
    Failed,          // nothing was made; the log lines say why
    SourceMissing,   // the source folder does not exist
    TargetExists,    // the run folder exists and overwriting is off: nothing done
    NothingToBackUp, // no file matched: nothing done, nothing logged
    Cancelled,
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

// The run result of a folder backup: made and whole as the result says, "Başarılı" or the first
// failing line's reason for the popup, its log lines, its run folder or archive. Only an archive
// (zip) is handed to the chat program: a copied folder is not one file.
RunResult folderRunResult(const FolderBackupResult &r, bool zip);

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
    // Copies every file of `listing` below `targetRoot` (copyListing), counted in the result with
    // countInResult; the progress is this engine's.
    bool copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                  FolderBackupResult &result, QStringList &failures, bool countInResult);
    // Packs the plan's listing into `archive` (zipListing).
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
