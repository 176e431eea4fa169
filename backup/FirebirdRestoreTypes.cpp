/*
 * Turns a Firebird restore's result, and a restore a killed program left, into the run's log line
 * and the run's result. A failure's note tells whether the restore is tried again or what became
 * of the old database. The test hooks live in one shared instance.
 */
#include "FirebirdRestoreTypes.h"

namespace zb::backup {

namespace {
// What the note of a line says of the old database.
QString fateNote(OldDatabaseFate fate) {
    // Only Kept, BroughtBack and LeftAlone have a note; None and SavedOnly give an empty one.
    switch (fate) {
    case OldDatabaseFate::Kept:
        return fbrestorestatus::kEskiKorundu;
    case OldDatabaseFate::BroughtBack:
        return fbrestorestatus::kEskiGeriYuklendi;
    case OldDatabaseFate::LeftAlone:
        return fbrestorestatus::kBaskaVeritabani;
    case OldDatabaseFate::None:
    case OldDatabaseFate::SavedOnly:
        break;
    }
    return {};
}
} // namespace

RunLogEntry FirebirdRestoreResult::logEntry() const {
    if (ok())
        return {backupFile, database, true, {}, {}};
    // A pending retry outranks the old database's fate in the note, so the two never appear
    // together.
    return {backupFile, database, false,
            statement,  message,  tryAgain ? fbrestorestatus::kYenidenDenenecek : fateNote(old)};
}

RunResult restoreRunResult(const FirebirdRestoreResult &result) {
    RunResult run;
    run.targetPath = result.database;
    run.handOver = false; // a restore hands nothing over
    if (result.ok()) {
        run.outcome = RunOutcome::Whole;
        run.status = fbrestorestatus::kTamamlandi;
    } else {
        run.status = status::kBasarisiz;
        run.reason = result.logEntry().why();
    }
    run.logEntries << result.logEntry();
    return run;
}
RunLogEntry LeftRestore::logEntry() const {
    if (whole)
        return {backupFile, database, true, {}, {}};
    const QString note = tryAgain ? fbrestorestatus::kYenidenDenenecek : fateNote(old);
    // When a backup of the old database is kept, the half-restore statement names its path as the
    // entry's message.
    if (!savedOld.isEmpty())
        return {backupFile, database, false, fbrestorestatus::kYarimEskiYedekte, savedOld, note};
    return {backupFile, database, false, fbrestorestatus::kYarimKaldi, {}, note};
}

FirebirdRestoreTestHooks &firebirdRestoreTestHooks() {
    // A function-local static: one instance for the whole program, built on first use.
    static FirebirdRestoreTestHooks hooks;
    return hooks;
}

} // namespace zb::backup
