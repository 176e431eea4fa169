#include "FirebirdRestoreInFolder.h"

#include "FileIO.h"
#include "RunFolder.h"
#include "SystemErrorText.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zb::backup::fbrestore {
namespace {
// Drops the old database at the target through the server once the new one is whole; one in use
// stays (the server says so) after some tries.
bool dropOldDatabase(RestoreWork &work) {
    FbServices dropper;
    QDeadlineTimer deadline(3000);
    while (!dropper.dropDatabase(work.job.server, work.job.hedefDosya, work.job.kullaniciAdi,
                                 work.job.kullaniciSifre)) {
        if (!dropper.openedByAnotherEngine() || deadline.hasExpired()) {
            work.fail(dropper);
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// The server may refuse the database it is making as opened by another engine instance: it opens
// the new database again during the restore, and the handle of its previous open may still be
// being let go (the moment a backup meets just after a database's last attachment). Such a
// restore is made again from the start under a new temporary name, a few times.
constexpr int kEngineAttempts = 3;
constexpr int kEnginePauseMs = 300;

// Streams the backup into a new temporary database beside the target, with the record naming it;
// false, with the failure in the result and nothing of the restore left, when it is not whole.
bool restoreIntoTemporary(RestoreWork &work, RestoreRecord &record, QString &temp) {
    const FirebirdRestoreJob &job = work.job;
    for (int attempt = 1;; ++attempt) {
        temp = temporaryDatabaseName(job.hedefDosya);
        RestorePlan plan = work.plan(FirebirdRestoreWay::InFolder, RecordState::Restoring);
        plan.temp = temp;
        record.create(job.recordFolder, plan);
        const FirebirdRestoreTestHooks &hooks = firebirdRestoreTestHooks();
        if (hooks.refuseAttempt && hooks.refuseAttempt(attempt))
            work.services.takeFailure(FbServices::anotherEngineCode());
        else if (work.stream(temp, FbServices::RestoreMode::CreateOnly, {}))
            return true;
        const bool again = attempt < kEngineAttempts && !work.services.isCancelled() &&
                           work.services.openedByAnotherEngine() && work.backup.seek(0);
        if (!again)
            work.fail(work.services);
        // Restoring: the temporary database goes; the old database was never touched.
        dropHalfMadeDatabase(job, temp, FileIdentity{true, false});
        record.remove();
        if (!again)
            return false;
        if (!work.env.waitUnlessCancelled(kEnginePauseMs)) {
            work.result.outcome = FirebirdRestoreOutcome::Cancelled;
            work.result.statement = status::kIptal;
            return false;
        }
        work.result.bytes = 0;
        work.result.lineCount = 0;
    }
}

} // namespace

// The way InFolder: the server restores under a temporary name beside the target, which only a
// whole database leaves for the target's name. The old database is never touched before then.
void restoreInFolder(RestoreWork &work) {
    const FirebirdRestoreJob &job = work.job;
    QString temp;
    RestoreRecord record;
    const bool hadOld = work.old.exists && job.replace;
    if (!restoreIntoTemporary(work, record, temp)) {
        work.removeMade();
        work.result.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        return;
    }
    record.enter(RecordState::Whole);
    // The old database goes only now that the new one is whole. A database that appeared meanwhile
    // at a target that was not to be replaced stays: the naming below refuses it.
    if (job.replace && fileIdentity(job.hedefDosya).exists && !dropOldDatabase(work)) {
        // Back to restoring: the whole temporary database goes, the old one stays.
        record.enter(RecordState::Restoring);
        dropHalfMadeDatabase(job, temp, FileIdentity{true, false});
        record.remove();
        work.result.old = OldDatabaseFate::Kept;
        return;
    }
    if (renameNoReplaceAt(AT_FDCWD, QFile::encodeName(temp).constData(), AT_FDCWD,
                          QFile::encodeName(job.hedefDosya).constData()) != 0) {
        // Whole, and keeping its temporary name: the line names it.
        work.result.message = job.hedefDosya + QStringLiteral(": ") + systemMessage(errno) + u'\n' + temp;
        record.remove();
        return;
    }
    syncFolderOf(job.hedefDosya);
    record.enter(RecordState::Named);
    record.remove();
    work.result.outcome = FirebirdRestoreOutcome::Succeeded;
}

void settleLeftInFolder(LeftRecord &record, LeftRestore &restore) {
    const RestorePlan &plan = record.plan;
    const QByteArray tempPath = QFile::encodeName(plan.temp);
    const bool tempThere = !plan.temp.isEmpty() && fileIdentity(plan.temp).exists;
    if (plan.state == RecordState::Named || (plan.state == RecordState::Whole && !tempThere)) {
        restore.whole = true;
    } else if (plan.state == RecordState::Whole && !fileIdentity(plan.target).exists &&
               renameNoReplaceAt(AT_FDCWD, tempPath.constData(), AT_FDCWD,
                                 QFile::encodeName(plan.target).constData()) == 0) {
        // Killed between the old database's drop and the new one's naming.
        syncFolderOf(plan.target);
        restore.whole = true;
    } else {
        if (tempThere)
            ::unlink(tempPath.constData());
        restore.old =
            plan.replace && fileIdentity(plan.target).exists ? OldDatabaseFate::Kept : OldDatabaseFate::None;
    }
    record.remove();
}

} // namespace zb::backup::fbrestore
