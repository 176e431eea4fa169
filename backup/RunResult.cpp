#include "RunResult.h"

#include "EngineSupport.h"
#include "FolderBackup.h"
#include "SystemErrorText.h"

namespace zb::backup {

QString RunReason::translatedText(const Translator &tr) const {
    QString out = text.isEmpty() ? QString() : translated(tr, text);
    if (!detail.isEmpty()) {
        if (!out.isEmpty() && !text.endsWith(u' '))
            out += u' ';
        out += translateSystemStatements(detail, tr);
    }
    return out;
}

QString RunLogEntry::statusText(const Translator &tr) const {
    if (success)
        return translated(tr, status::kBasarili);
    return translated(tr, status::kBasarisiz) + why().translatedText(tr);
}

QString RunResult::popupText(const Translator &tr) const {
    if (status.isEmpty())
        return {};
    const QString why = reason.translatedText(tr).trimmed();
    const QString head = translated(tr, status);
    return why.isEmpty() ? head : head + u'\n' + why;
}

namespace {
RunOutcome outcomeOf(bool made, bool whole) {
    return whole ? RunOutcome::Whole : made ? RunOutcome::Partial : RunOutcome::Nothing;
}
} // namespace

RunResult folderRunResult(const FolderBackupResult &r, bool zip) {
    RunResult result;
    result.outcome = outcomeOf(r.ok(), r.whole());
    result.targetPath = r.targetPath;
    result.logEntries = r.logLines;
    result.handOver = zip;
    // Nothing was attempted (the run folder exists, no file matched): there is nothing to say.
    if (r.outcome == FolderBackupOutcome::TargetExists || r.outcome == FolderBackupOutcome::NothingToBackUp)
        return result;
    for (const RunLogEntry &line : r.logLines)
        if (!line.success) {
            result.status = status::kBasarisiz;
            result.reason = line.why();
            return result;
        }
    if (!r.BackupComplete) {
        result.status = status::kBasarisiz;
        if (!r.errors.isEmpty())
            result.reason.detail = r.errors.first();
        return result;
    }
    result.status = status::kBasarili;
    return result;
}

RunResult serverRunResult(const ServerBackupResult &r) {
    RunResult result;
    result.outcome = outcomeOf(r.ok(), r.whole());
    result.targetPath = r.targetFile;
    switch (r.outcome) {
    case ServerBackupOutcome::TargetExists:
        result.status = status::kHedefMevcut; // nothing done, nothing logged
        break;
    case ServerBackupOutcome::Succeeded:
        result.logEntries << RunLogEntry{r.database, r.targetFile, true, {}, {}};
        if (r.secondCopy.attempted)
            result.logEntries << RunLogEntry{r.targetFile,
                                             r.secondCopy.target,
                                             r.secondCopy.ok,
                                             {},
                                             r.secondCopy.ok ? QString() : r.secondCopy.error};
        if (r.whole()) {
            result.status = status::kTamamlandi;
        } else {
            result.status = status::kBasarisiz;
            result.reason.detail = r.secondCopy.error;
        }
        break;
    case ServerBackupOutcome::InvalidTarget:
        result.logEntries << RunLogEntry{r.database, r.targetFile, false, status::kHedefGecersiz, r.message};
        result.status = status::kBasarisiz;
        result.reason = {status::kHedefGecersiz, r.message};
        break;
    default:
        result.logEntries << RunLogEntry{r.database, r.targetFile, false, {}, r.message};
        // A failure the server gave no words for has nothing to say in the popup either.
        if (!r.message.isEmpty()) {
            result.status = status::kBasarisiz;
            result.reason.detail = r.message;
        }
        break;
    }
    return result;
}

} // namespace zb::backup
