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
#include "RunEnvironment.h"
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

// Runs one folder job's plan on the calling thread, without any window. A run that made nothing (the
// run folder could not be made, no file could be copied, the archive failed, the run was cancelled)
// removes the run folders it created with everything in them. The run stops at the next file (or
// chunk of a large file) once env's cancel flag is set; its progress is a percentage of the
// current step (the copy, the archive, the second copy), reported as (percent, 100) when it
// changes.
FolderBackupResult backUpFolder(const FolderBackupPlan &plan, const RunEnvironment &env);

// backUpFolder as an object with signals: run() works on the calling thread; start() runs the same
// work on a thread of its own and reports with finished() on the engine's thread, in the one result
// every engine ends with (folderRunResult of result()). The program's runs go through its run
// function (EngineRunners.h); this object serves those who drive one engine by itself.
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
    // The cancel flag of this engine's worker, its progress reported by progressChanged.
    RunEnvironment environment();

    FolderBackupResult m_result;
    EngineThread m_worker{this};
};

} // namespace zb::backup

Q_DECLARE_METATYPE(zb::backup::FolderBackupResult)
