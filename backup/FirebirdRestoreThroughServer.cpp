#include "FirebirdRestoreThroughServer.h"

#include "FirebirdOldDatabase.h"
#include "FirebirdRestoreWindow.h"
#include "SystemErrorText.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace zb::backup::fbrestore {
namespace {
// How a restore through the server (SaveOldFirst) that did not end whole was put right.
enum class ServerRepair {
    Untouched,   // the old database, if any, was never touched
    Whole,       // the database under the target's name is whole
    OldStayed,   // the old database is at the target as it was
    BroughtBack, // the half database went and the old one was restored back from its backup
    NothingLeft, // a new database: the half one went
    LeftAlone,   // the database at the target is not this restore's (or cannot be shown to be): it stays
    OldNotBack,  // the half database went, but the old one could not be restored back
    NotReached,  // the server could not be reached, or still held the database: tried again later
};

// Whether a restore through the server may have left something other than the old database at the
// target: it had asked the server to replace it, or the server had begun to make a database there.
// Saving: the old database was being backed up, untouched. Starting a new database: the server
// had not yet been given a byte. Whole: what is at the target is whole.
bool touchedTheTarget(const RestorePlan &plan) {
    switch (plan.state) {
    case RecordState::Saving:
    case RecordState::Whole:
    case RecordState::Named:
        return false;
    case RecordState::Starting:
        return plan.replace;
    case RecordState::Restoring:
    case RecordState::Unknown:
        break;
    }
    return true;
}

// What a database the server told of at the target is, by its creation time: the old database,
// one that is not this restore's (it stays), or (nothing) the one this restore made, to be dropped.
std::optional<ServerRepair> judgeFound(const RestorePlan &plan, const FbServices::DatabaseTimes &times) {
    if (!plan.oldCreated.isEmpty() && QString::number(times.created) == plan.oldCreated)
        return ServerRepair::OldStayed;
    switch (madeWhen(times.created, plan.serverBegan, plan.serverMadeBy)) {
    case MadeWhen::Before:
        // Older than the restore: the old database itself, where the server did not tell its
        // creation time when it was saved; another one stays too.
        return plan.oldCreated.isEmpty() && plan.replace ? ServerRepair::OldStayed : ServerRepair::LeftAlone;
    case MadeWhen::Unknown:
    case MadeWhen::After:
        return ServerRepair::LeftAlone;
    case MadeWhen::During:
        break;
    }
    return std::nullopt;
}

// With nothing of the restore's left at the target: the old database is restored back from its
// saved backup, where there was one.
ServerRepair bringOldBack(RestorePlan &plan, const FirebirdRestoreJob &login,
                          const std::function<void()> &save, QString *error) {
    if (plan.saved.isEmpty())
        return ServerRepair::NothingLeft;
    if (!QFileInfo::exists(plan.saved)) {
        *error = plan.saved + QStringLiteral(": ") + systemMessage(ENOENT);
        return ServerRepair::OldNotBack;
    }
    *error = restoreSavedOld(login, plan, save);
    return error->isEmpty() ? ServerRepair::BroughtBack : ServerRepair::OldNotBack;
}

// Puts right what a restore through the server left, by what its record says and what the server
// tells of the database at the target: only a database the server made within the record's window
// is dropped, on the attachment it was looked at on; the old database is known by its creation
// time. `save` writes the record again when the plan changes (the restore back writes its own
// window: a kill there leaves a record for it).
ServerRepair putRightThroughServer(RestorePlan &plan, const FirebirdRestoreJob &login,
                                   const std::function<void()> &save, QString *error) {
    if (!touchedTheTarget(plan))
        return plan.state == RecordState::Whole || plan.state == RecordState::Named ? ServerRepair::Whole
                                                                                    : ServerRepair::Untouched;
    std::optional<ServerRepair> judged;
    const TargetLook look = lookAtTarget(login, [&](const FbServices::DatabaseTimes &times) {
        judged = judgeFound(plan, times);
        return !judged.has_value();
    });
    switch (look.kind) {
    case TargetLook::NotReached:
    case TargetLook::Busy:
        return ServerRepair::NotReached;
    case TargetLook::Unreadable:
        return ServerRepair::LeftAlone;
    case TargetLook::Found:
        if (judged)
            return *judged;
        if (!look.dropped)
            return ServerRepair::NotReached;
        break;
    case TargetLook::Absent:
        break;
    }
    return bringOldBack(plan, login, save, error);
}

// Saving: backs the old database up into the record folder and keeps its creation time, and the
// server's clock it was told with (*clock); false (the restore over, everything of it gone) when it
// cannot be kept.
bool saveOld(RestoreWork &work, RestoreRecord &record, QFile &savedFile, ServerClock *clock) {
    RestorePlan &plan = record.plan();
    bool there = true;
    if (!saveOldDatabase(work.job, savedFile, work.old, &there, work.result)) {
        QFile::remove(plan.saved);
        record.remove();
        work.removeMade();
        return false;
    }
    if (!there) {
        QFile::remove(plan.saved);
        plan.saved.clear();
        return true;
    }
    // What tells the old database from any made later at its name; when the server does not tell,
    // a failed replace brings the old database back from its backup.
    FbServices::DatabaseTimes times;
    if (FbServices().databaseTimes(work.job.server, work.job.hedefDosya, work.job.kullaniciAdi,
                                   work.job.kullaniciSifre, &times)) {
        plan.oldCreated = QString::number(times.created);
        *clock = ServerClock(times.serverNow);
    }
    return true;
}

// The server's clock the restore's window is written in, where saving the old database did not
// tell it; false (the restore over, everything of it gone) when the server cannot tell it.
bool knowServerClock(RestoreWork &work, RestoreRecord &record, ServerClock *clock) {
    if (clock->known())
        return true;
    QString error;
    *clock = askServerClock(
        work.job, record.plan(), [&record] { record.save(); }, &error);
    if (clock->known())
        return true;
    work.result.message = error;
    if (!record.plan().saved.isEmpty())
        QFile::remove(record.plan().saved);
    // A database made for the question that the server would not drop stays named in the record,
    // for the next start (or the next restore) to drop; nothing else of the restore is left.
    if (record.plan().clock.isEmpty()) {
        record.remove();
    } else {
        record.plan().saved.clear();
        record.save();
    }
    work.removeMade();
    return false;
}

// A failed restore through the server: the old database is kept, brought back or named; the
// record and the saved backup stay only while something is left to put right.
void settleFailedThroughServer(RestoreWork &work, RestoreRecord &record) {
    RestorePlan &plan = record.plan();
    FirebirdRestoreResult &result = work.result;
    const bool hadOld = !plan.saved.isEmpty();
    QString error;
    ServerRepair repair = ServerRepair::Untouched;
    // Refused before it began (the database in use, one not to be replaced): nothing was touched.
    if (work.services.serviceStarted() && !work.services.databaseBusy() &&
        !work.services.refusedExistingDatabase())
        repair = putRightThroughServer(
            plan, plan.login(&work.job), [&record] { record.save(); }, &error);
    switch (repair) {
    case ServerRepair::Untouched:
    case ServerRepair::OldStayed:
    case ServerRepair::Whole:
        result.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        break;
    case ServerRepair::BroughtBack:
        result.old = OldDatabaseFate::BroughtBack;
        break;
    case ServerRepair::NothingLeft:
        break;
    case ServerRepair::LeftAlone:
        // Not this restore's: it stays, the saved backup stays and the line names it.
        result.old = hadOld ? OldDatabaseFate::LeftAlone : OldDatabaseFate::None;
        if (hadOld) {
            result.statement = fbrestorestatus::kEskiGeriYuklenemedi;
            result.message = plan.saved + u'\n' + result.message;
            result.savedOld = plan.saved;
        }
        record.remove();
        return;
    case ServerRepair::OldNotBack:
    case ServerRepair::NotReached:
        // Its backup is all that is left of the old database: it stays with the record (for the
        // next start and restore), and the line says where.
        result.old = hadOld ? OldDatabaseFate::SavedOnly : OldDatabaseFate::None;
        result.tryAgain = repair == ServerRepair::NotReached;
        result.savedOld = plan.saved;
        if (hadOld) {
            result.statement = fbrestorestatus::kEskiGeriYuklenemedi;
            result.message =
                plan.saved + u'\n' + result.message + (error.isEmpty() ? QString() : u'\n' + error);
        }
        return;
    }
    if (hadOld)
        QFile::remove(plan.saved);
    record.remove();
    work.removeMade();
}

// A database a kill left that the server made only to tell its clock goes. False while the server
// cannot be reached to drop it.
bool dropLeftClockDatabase(RestorePlan &plan, const FirebirdRestoreJob *fallback,
                           const std::function<void()> &save) {
    if (plan.clock.isEmpty())
        return true;
    FirebirdRestoreJob login = plan.login(fallback);
    login.hedefDosya = plan.clock;
    if (!dropThroughServer(login))
        return false;
    plan.clock.clear();
    save();
    return true;
}
} // namespace

// The way SaveOldFirst: a replace first saves the old database through the server; the server
// restores under the target's name itself.
void restoreThroughServer(RestoreWork &work) {
    const FirebirdRestoreJob &job = work.job;
    QFile savedFile;
    RestorePlan plan = work.plan(FirebirdRestoreWay::SaveOldFirst,
                                 job.replace ? RecordState::Saving : RecordState::Starting);
    plan.user = job.kullaniciAdi;
    plan.password = job.kullaniciSifre;
    if (job.replace) {
        plan.saved = savedOldPath(job.recordFolder, savedFile);
        if (plan.saved.isEmpty()) {
            work.result.message =
                recordFolderOf(job.recordFolder) + QStringLiteral(": ") + fileErrorText(savedFile);
            work.removeMade();
            return;
        }
    }
    // The record is there before the old database is saved, so that a saved file a kill leaves
    // half-written is found and removed again.
    RestoreRecord record;
    record.create(job.recordFolder, plan);
    ServerClock clock;
    if ((job.replace && !saveOld(work, record, savedFile, &clock)) || !knowServerClock(work, record, &clock))
        return;
    // Starting: from here on the server may make a database at the target.
    record.plan().state = RecordState::Starting;
    WindowKeeper window(record.plan(), clock, [&record] { record.save(); });
    window.open();
    const auto mode = job.replace ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    const auto beforeRead = [&](qint64 sent) {
        record.plan().state = RecordState::Restoring;
        window.beforeRead(sent);
    };
    if (!work.stream(job.hedefDosya, mode, beforeRead)) {
        work.fail(work.services);
        settleFailedThroughServer(work, record);
        return;
    }
    // Whole, before the old database's backup goes: a kill from here on leaves a whole restore.
    record.enter(RecordState::Whole);
    if (!record.plan().saved.isEmpty())
        QFile::remove(record.plan().saved);
    record.remove();
    work.result.outcome = FirebirdRestoreOutcome::Succeeded;
}

bool settleLeftThroughServer(LeftRecord &record, LeftRestore &restore, const FirebirdRestoreJob *fallback) {
    RestorePlan &plan = record.plan;
    if (touchedTheTarget(plan) && plan.user.isEmpty() && !fallback) {
        restore.tryAgain = true;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        return false;
    }
    if (!dropLeftClockDatabase(plan, fallback, [&record] { record.rewrite(); })) {
        restore.tryAgain = true;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        return false;
    }
    const bool hadOld = plan.replace && !plan.saved.isEmpty();
    QString error;
    const ServerRepair repair = putRightThroughServer(
        plan, plan.login(fallback), [&record] { record.rewrite(); }, &error);
    switch (repair) {
    case ServerRepair::Whole:
        restore.whole = true;
        break;
    case ServerRepair::Untouched:
    case ServerRepair::OldStayed:
        restore.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        break;
    case ServerRepair::BroughtBack:
        restore.old = OldDatabaseFate::BroughtBack;
        break;
    case ServerRepair::NothingLeft:
        break;
    case ServerRepair::LeftAlone:
        // Not shown to be this restore's: the database stays, and so does the old one's backup.
        restore.old = OldDatabaseFate::LeftAlone;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        qWarning().noquote() << "The database" << plan.target
                             << "is not shown to be the one a cut-short restore made; it is left as it is.";
        record.remove();
        return true;
    case ServerRepair::OldNotBack:
        restore.old = OldDatabaseFate::SavedOnly;
        if (!QFileInfo::exists(plan.saved)) {
            // Its backup is gone (cleared, or taken by the user after the line named it): nothing
            // is left to bring back, and nothing to try again.
            record.remove();
            return true;
        }
        restore.savedOld = plan.saved;
        return false;
    case ServerRepair::NotReached:
        restore.tryAgain = true;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        return false;
    }
    if (!plan.saved.isEmpty())
        QFile::remove(plan.saved);
    record.remove();
    return true;
}

void repairLeftThroughServer(const FirebirdRestoreJob &job) {
    forEachLeftRecord(recordFolderOf(job.recordFolder), [&job](LeftRecord &record) {
        if (record.plan.way != FirebirdRestoreWay::SaveOldFirst || record.plan.server != job.server ||
            !record.plan.logged || record.plan.target.isEmpty())
            return;
        LeftRestore ignored;
        settleLeftThroughServer(record, ignored, &job);
    });
}
} // namespace zb::backup::fbrestore
