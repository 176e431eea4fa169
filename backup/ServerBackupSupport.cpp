#include "ServerBackupSupport.h"

#include "FolderCopy.h" // copyFileKeepingTime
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
        copy.ok = folder.commit(&error);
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

QString ServerBackupResult::statusText(const Translator &tr) const {
    switch (outcome) {
    case ServerBackupOutcome::Succeeded:
        return whole() ? QString()
                       : translated(tr, status::kBasarisiz) + translateSystemStatements(secondCopy.error, tr);
    case ServerBackupOutcome::TargetExists:
        return translated(tr, status::kHedefMevcut);
    case ServerBackupOutcome::InvalidTarget:
        return translated(tr, status::kBasarisiz) + translated(tr, status::kHedefGecersiz) + u' ' + message;
    default:
        return translateSystemStatements(message, tr);
    }
}

QList<LogEntry> ServerBackupResult::logEntries(const Translator &tr) const {
    QList<LogEntry> entries;
    switch (outcome) {
    case ServerBackupOutcome::TargetExists:
        break;
    case ServerBackupOutcome::Succeeded:
        entries.append(statusLogEntry(database, targetFile, true, {}, tr));
        if (secondCopy.attempted)
            entries.append(
                statusLogEntry(targetFile, secondCopy.target, secondCopy.ok, secondCopy.error, tr));
        break;
    case ServerBackupOutcome::InvalidTarget:
        entries.append(statusLogEntry(database, targetFile, false,
                                      translated(tr, status::kHedefGecersiz) + u' ' + message, tr));
        break;
    default:
        entries.append(statusLogEntry(database, targetFile, false, message, tr));
        break;
    }
    return entries;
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
