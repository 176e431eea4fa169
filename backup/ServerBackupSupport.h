#pragma once

// What the server backups (Firebird, MS SQL) share: the database server writes the backup file into
// the run folder, the engine copies it into the second run folder (SecondCopy.h); the result, its
// log lines and the run result are made here once for both.

#include "JobRecord.h"
#include "RunFolder.h"
#include "RunFolderSteps.h"
#include "RunResult.h"
#include "SecondCopy.h"
#include "Translator.h"

#include <QList>
#include <QString>

namespace zb::backup {

enum class ServerBackupOutcome {
    Succeeded,       // the server made the backup without an error
    TargetExists,    // the run folder exists and overwriting is off: nothing done, nothing logged
    RunFolderFailed, // the run folder could not be created
    InvalidTarget,   // HEDEF_DIZIN is empty or relative: no folder made
    Failed,          // the server (or the connection to it) reported an error
    Cancelled,       // stopped on request (engines that can be cancelled)
};

struct ServerBackupResult {
    ServerBackupOutcome outcome = ServerBackupOutcome::Failed;
    QString database;   // the database: a path without the server part, or a name
    QString targetFile; // HedefDosya
    QString message;    // the failure's text (the server's or the driver's); empty on success
    // The statement that leads the message, untranslated (serverstatus, status::kIptal); empty
    // when the message is worded already.
    QString statement;
    SecondCopy secondCopy;

    // BackupComplete: a backup was made (the server's part succeeded), so the run is stamped in
    // the job and the next run comes at its normal time.
    bool ok() const { return outcome == ServerBackupOutcome::Succeeded; }
    // A whole backup: made and, when a second target is set, copied there. Only then do old
    // backups go; a partial one keeps them.
    bool whole() const { return ok() && (!secondCopy.attempted || secondCopy.ok); }
    // The backup log lines of the run, in order, untranslated: success and then the second copy's
    // line (failed with the copy's reason when it failed); one failure line (the statement, then
    // the message) when the run folder or the backup failed, the target was not usable ("Hedef
    // dizin geçersiz." and the base folder) or the run was cancelled; none when the run folder
    // existed.
    QList<RunLogEntry> logEntries() const;
};

// The run result of a server backup (Firebird, MS SQL): made and whole as the result says,
// "Yedekleme İşlemi Tamamlandı." after a whole backup, otherwise why not; its log lines
// (logEntries) and its target file.
RunResult serverRunResult(const ServerBackupResult &r);

// The step before the backup is written: the run's first run folder is opened
// (RunFolderSteps::open). One that names no folder here (made from an empty or relative base folder)
// gives InvalidTarget with the base folder as its message; one that exists while overwriting is off
// gives TargetExists; one that could not be made gives RunFolderFailed with the reason. False when
// the result is final.
bool prepareRunFolder(ServerBackupResult &result, RunFolderSteps &runFolders);

// The fields a server job (FirebirdBackupJob, MSSQLBackupJob) takes from its record for its run
// folders: this run's folders under runFolderName, and overwrite.
template <typename ServerJob>
void setServerJobFolders(ServerJob &job, const JobRecord &record, const QString &runFolderName) {
    const RunFolderTargets targets = runFolderTargets(record, runFolderName);
    job.hedefDizin = targets.runFolder;
    job.hedefDizin2 = targets.secondRunFolder;
    job.uzerineYaz = record.overwrite();
}

} // namespace zb::backup
