#include "ServerBackupSupport.h"

#include "EngineTexts.h" // systemMessage
#include "FolderCopy.h"  // copyFileKeepingTime
#include "ProgramFolders.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace zb::backup {

SecondCopy copyToSecondFolder(const QString &file, RunFolder &folder, bool overwrite) {
    SecondCopy copy;
    const QString &secondFolder = folder.path();
    if (secondFolder.isEmpty())
        return copy;
    copy.attempted = true;
    copy.target = withSlash(secondFolder) + QFileInfo(file).fileName();
    if (!QDir::isAbsolutePath(secondFolder)) {
        copy.error = status::kHedefGecersiz + u' ' + secondFolder;
        return copy;
    }
    // A server on another computer writes the file there; there is then nothing here to copy.
    if (!QFileInfo(file).isFile()) {
        copy.error = file + QStringLiteral(": ") + systemMessage(ENOENT);
        return copy;
    }
    QString error;
    if (!folder.make(false, &error)) {
        copy.error = error;
        folder.discard();
        return copy;
    }
    const QString working = withSlash(folder.workPath()) + QFileInfo(file).fileName();
    switch (copyFileKeepingTime(file, working, overwrite, &error)) {
    case CopyOutcome::Copied:
        copy.ok = folder.flush(&error);
        if (!copy.ok) {
            copy.error = error;
            folder.discard();
        }
        break;
    case CopyOutcome::Kept:
        copy.error = copy.target + QStringLiteral(": ") + systemMessage(EEXIST);
        break;
    case CopyOutcome::Failed:
        copy.error = error;
        folder.discard(); // a copy that failed leaves nothing in a folder made for it
        break;
    }
    return copy;
}

void nameSecondFolder(SecondCopy &copy, RunFolder &folder) {
    if (!copy.ok)
        return;
    QString error;
    if (folder.commit(&error))
        return;
    copy.ok = false;
    copy.error = error;
    folder.discard();
}

QList<RunLogEntry> ServerBackupResult::logEntries() const {
    QList<RunLogEntry> entries;
    switch (outcome) {
    case ServerBackupOutcome::TargetExists:
        break;
    case ServerBackupOutcome::Succeeded:
        entries << RunLogEntry{database, targetFile, true, {}, {}};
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
        entries << RunLogEntry{database, targetFile, false, statement, message};
        break;
    }
    return entries;
}

RunResult serverRunResult(const ServerBackupResult &r) {
    RunResult result;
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
        result.message = runFolders.targets().baseFolder;
        return false;
    case RunFolderSteps::Opening::Exists:
        result.outcome = ServerBackupOutcome::TargetExists;
        return false;
    case RunFolderSteps::Opening::Failed:
        break;
    }
    result.outcome = ServerBackupOutcome::RunFolderFailed;
    result.message = error;
    return false;
}

} // namespace zb::backup
