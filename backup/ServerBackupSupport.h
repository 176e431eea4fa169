#pragma once

// What the server backups (Firebird, MS SQL) share: the database server writes the backup file into
// the run folder, the engine copies it into the second run folder; the result, its log lines and
// the run result are made here once for both.

#include "JobRecord.h"
#include "RunFolder.h"
#include "RunFolderSteps.h"
#include "RunResult.h"
#include "Translator.h"

#include <QList>
#include <QString>

#include <memory>

namespace zb::backup {

// The copy of the backup file into the second run folder.
struct SecondCopy {
    bool attempted = false; // a second target was set and the backup succeeded
    bool ok = false;
    QString target; // the copied file's path
    QString error;  // why it failed: a path and the system's message
};

// Copies the backup file into the second run folder (the run's own, RunFolderSteps::second()),
// keeping its modification time; an existing copy is replaced only with overwrite. The folder is
// made under its unfinished name and the copy put on the disk; nameSecondFolder() gives the folder
// its own name once the first run folder has taken its own. Nothing is attempted when the run has
// no second run folder; a relative one is refused ("Hedef dizin geçersiz."). A second run folder
// this call created is removed again when the copy failed.
SecondCopy copyToSecondFolder(const QString &file, RunFolder &secondFolder, bool overwrite);
// The second run folder of a copy that succeeded takes its own name; when it cannot, the copy
// failed after all and the folder goes again.
void nameSecondFolder(SecondCopy &copy, RunFolder &secondFolder);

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
// folders: the base folders, this run's folders under runFolderName, overwrite and the job's name.
template <typename ServerJob>
void setServerJobFolders(ServerJob &job, const JobRecord &record, const QString &runFolderName) {
    job.hedefTaban = record.targetFolder();
    const RunFolderTargets targets = runFolderTargets(record, runFolderName);
    job.hedefDizin = targets.runFolder;
    job.hedefDizin2 = targets.secondRunFolder;
    job.hedefTaban2 = targets.secondBaseFolder;
    job.uzerineYaz = record.overwrite();
    job.yedekAdi = record.name();
}

// The run folders of a server job (FirebirdBackupJob, MSSQLBackupJob): the ones the run queue
// handed it, otherwise ones made from the job's own fields (an engine run without the queue).
template <typename ServerJob>
std::shared_ptr<RunFolderSteps> serverRunFolderSteps(const ServerJob &job, RunFolderWriter writer) {
    if (job.runFolders)
        return job.runFolders;
    RunFolderTargets targets;
    targets.jobName = job.yedekAdi;
    targets.baseFolder = job.hedefTaban;
    targets.secondBaseFolder = job.hedefTaban2;
    targets.runFolder = job.hedefDizin;
    targets.secondRunFolder = job.hedefDizin2;
    targets.overwrite = job.uzerineYaz;
    targets.sharedBy = job.sharedBy;
    targets.writer = writer;
    return std::make_shared<RunFolderSteps>(std::move(targets));
}

} // namespace zb::backup
