/*
 * Turns a server backup's result into its backup-log lines and its run result, and opens the first
 * run folder before the server writes. prepareRunFolder comes first and can end the run with a
 * final outcome; serverRunResult then reads that outcome, calling logEntries for the lines, so
 * both share one result.
 */
#include "ServerBackupSupport.h"

namespace zb::backup {

QList<RunLogEntry> ServerBackupResult::logEntries() const {
    QList<RunLogEntry> entries;
    switch (outcome) {
    case ServerBackupOutcome::TargetExists:
        break;
    case ServerBackupOutcome::Succeeded:
        entries << RunLogEntry{database, targetFile, true, {}, {}};
        // The second copy's line runs from the backup file to its copy; the copy's error is shown
        // only when it failed.
        if (secondCopy.attempted)
            entries << RunLogEntry{targetFile,
                                   secondCopy.target,
                                   secondCopy.ok,
                                   {},
                                   secondCopy.ok ? QString() : secondCopy.error};
        break;
    case ServerBackupOutcome::InvalidTarget:
        entries << RunLogEntry{database, targetFile, false, status::kHedefGecersiz, message};
        break;
    default:
        // Failed, RunFolderFailed and Cancelled land here: the statement, such as status::kIptal,
        // is the reason and the message its detail.
        entries << RunLogEntry{database, targetFile, false, statement, message};
        break;
    }
    return entries;
}

RunResult serverRunResult(const ServerBackupResult &r) {
    RunResult result;
    // A server backup whose second copy failed is Partial: still stamped, but its old backups
    // stay.
    result.outcome = runOutcome(r.ok(), r.whole());
    result.targetPath = r.targetFile;
    result.logEntries = r.logEntries();
    switch (r.outcome) {
    case ServerBackupOutcome::TargetExists:
        result.status = status::kHedefMevcut; // nothing done, nothing logged
        break;
    case ServerBackupOutcome::Succeeded:
        if (r.whole()) {
            result.status = status::kTamamlandi;
        } else {
            // Made but not whole: the popup says it failed, with the second copy's error below.
            result.status = status::kBasarisiz;
            result.reason.detail = r.secondCopy.error;
        }
        break;
    case ServerBackupOutcome::InvalidTarget:
        result.status = status::kBasarisiz;
        result.reason = {status::kHedefGecersiz, r.message};
        break;
    default:
        // A failure the server gave no words for has nothing to say in the popup either.
        if (!r.message.isEmpty() || !r.statement.isEmpty()) {
            result.status = status::kBasarisiz;
            result.reason = {r.statement, r.message};
        }
        break;
    }
    return result;
}

bool prepareRunFolder(ServerBackupResult &result, RunFolderSteps &runFolders) {
    QString error;
    switch (runFolders.open(&error)) {
    case RunFolderSteps::Opening::Ready:
        return true;
    case RunFolderSteps::Opening::InvalidTarget:
        result.outcome = ServerBackupOutcome::InvalidTarget;
        // The base folder becomes the message, so the log line names it after "Hedef dizin
        // geçersiz.".
        result.message = runFolders.targets().baseFolder;
        return false;
    case RunFolderSteps::Opening::Exists:
        result.outcome = ServerBackupOutcome::TargetExists;
        return false;
    case RunFolderSteps::Opening::Failed:
        // Failed leaves the switch and shares the RunFolderFailed end below.
        break;
    }
    result.outcome = ServerBackupOutcome::RunFolderFailed;
    result.message = error;
    return false;
}

} // namespace zb::backup
