#include "FirebirdRestore.h"

#include "FirebirdRestoreInFolder.h"
#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreThroughServer.h"

namespace zb::backup {

using namespace fbrestore;

QList<LeftRestore> settleCutShortFirebirdRestores(const QString &recordFolder) {
    QList<LeftRestore> left;
    const QString folder = recordFolderOf(recordFolder);
    removeLeftMakings(folder);
    forEachLeftRecord(folder, [&left](LeftRecord &record) {
        RestorePlan &plan = record.plan;
        LeftRestore restore;
        restore.backupFile = plan.backup;
        restore.database = plan.target;
        if (plan.way == FirebirdRestoreWay::Auto || plan.target.isEmpty()) {
            // Nothing a restore could be put right by (a record a kill left unreadable).
            record.remove();
            return;
        }
        if (plan.way == FirebirdRestoreWay::InFolder) {
            settleLeftInFolder(record, restore);
            left << restore;
            return;
        }
        const bool loggedBefore = plan.logged;
        if (!settleLeftThroughServer(record, restore, nullptr)) {
            // Kept for the next start and restore; told once.
            plan.logged = true;
            record.rewrite();
        }
        // Told once; told again when a record told before is settled and something is to be said
        // of the old database.
        if (!loggedBefore || (restore.old != OldDatabaseFate::None && !restore.tryAgain))
            left << restore;
    });
    return left;
}

} // namespace zb::backup
