#pragma once

// The folder backup's run: a plan's files copied (FolderCopy.h) or packed (FolderZip.h) into the run
// folder and the second one, and what the run ends with.

#include "BackupRunner.h"
#include "BackupStamp.h"
#include "EngineTexts.h"
#include "FolderCopy.h"
#include "FolderListing.h"
#include "FolderPlan.h"
#include "FolderZip.h"
#include "NativeFileName.h"
#include "RunEnvironment.h"
#include "RunResult.h"
#include "Translator.h"

#include <QList>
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
};

// The run result of a folder backup: made and whole as the result says, "Başarılı" or the first
// failing line's reason for the popup, its log lines, its run folder or archive. Only an archive
// (zip) is handed to the chat program: a copied folder is not one file.
RunResult folderRunResult(const FolderBackupResult &r, bool zip);

// Runs one folder job's plan (made of the run's context, FolderBackupPlan::prepare) on the calling
// thread, without any window. A run that made nothing (the run folder could not be made, no file
// could be copied, the archive failed, the run was cancelled) removes the run folders it created
// with everything in them. The run stops at the next file (or
// chunk of a large file) once env's cancel flag is set; its progress is a percentage of the
// current step (the copy, the archive, the second copy), reported as (percent, 100) when it
// changes.
FolderBackupResult backUpFolder(const FolderBackupPlan &plan, const RunEnvironment &env);

} // namespace zb::backup
