#include "FirebirdRestore.h"

#include "FbServices.h"
#include "FirebirdRestoreFiles.h"
#include "FirebirdRestoreInFolder.h"
#include "FirebirdRestoreThroughServer.h"
#include "FirebirdRestoreWork.h"
#include "RunFolder.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace zb::backup {

using namespace fbrestore;

FirebirdRestoreResult restoreFirebird(const FirebirdRestoreJob &given, const RunEnvironment &env) {
    // A server named by no address would be the client library's embedded engine, which opens the
    // database file in this process: never beside the server that restores it.
    FirebirdRestoreJob job = given;
    if (job.server.isEmpty())
        job.server = kLocalFirebirdServer;
    FirebirdRestoreResult result;
    result.backupFile = job.kaynakDosya;
    result.database = job.hedefDosya;

    QFile backup(job.kaynakDosya);
    if (!QFileInfo(job.kaynakDosya).isFile() || !backup.open(QIODevice::ReadOnly)) {
        const int err = QFileInfo::exists(job.kaynakDosya) ? EACCES : ENOENT;
        result.outcome = FirebirdRestoreOutcome::Failed;
        result.message =
            job.kaynakDosya + QStringLiteral(": ") +
            (backup.error() == QFileDevice::NoError ? systemMessage(err) : fileErrorText(backup));
        return result;
    }

    FbServices services;
    services.setCancelFlag(env.cancelFlag);
    RestoreWork work{job, env, result, backup, services, QFileInfo(job.hedefDosya).path(), {}, {}};
    if (!services.attach(job.server, job.kullaniciAdi, job.kullaniciSifre)) {
        work.fail(services);
        return result;
    }
    // The folder is made once the server has let this user in, so that levels made in the
    // server's own folders take its group (makeServerFolder). The server reports a folder it
    // cannot write into; that text says more than ours would.
    repairLeftThroughServer(job);
    makeServerFolder(work.folder, nullptr, &work.made, attachedServerAccount(services, job.server));

    result.way = job.way;
    if (result.way == FirebirdRestoreWay::Auto)
        result.way = canRenameIn(job.server, work.folder) ? FirebirdRestoreWay::InFolder
                                                          : FirebirdRestoreWay::SaveOldFirst;
    // A database that is there and may not be replaced is left to the server to refuse under the
    // target's own name, which it does without touching it, saying why.
    work.old = fileIdentity(job.hedefDosya);
    if (result.way == FirebirdRestoreWay::InFolder && work.old.exists && !job.replace)
        result.way = FirebirdRestoreWay::SaveOldFirst;
    if (result.way == FirebirdRestoreWay::InFolder)
        restoreInFolder(work);
    else
        restoreThroughServer(work);
    return result;
}

} // namespace zb::backup
