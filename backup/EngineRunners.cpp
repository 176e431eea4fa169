/*
 * Connects the three job kinds and the three restore kinds to WorkerRunner. Each run function
 * builds the engine's job from its input, calls the engine and turns the engine's outcome into a
 * RunResult. makeRunner picks, by the context's job kind, the run function, the user-facing text
 * for a failed start and a log category. For Firebird and MS SQL jobs it also sets the names every
 * log line carries. installRunners registers makeRunner with the run queue for each kind, and the
 * restore factories wrap a prepared plan or job in a lambda the same way.
 */
#include "EngineRunners.h"

#include "FirebirdBackup.h"
#include "FolderBackup.h"
#include "MSSQLBackup.h"
#include "RunQueue.h"

namespace zb::backup {

RunResult runFolderJob(const RunContext &context, const RunEnvironment &env) {
    // The walk of the source tree may take long; the engine starts with its listing.
    const FolderBackupPlan plan = FolderBackupPlan::prepare(context);
    // The target folder and the listing's folder, file and byte counts are reported before
    // backUpFolder starts copying.
    env.reportTarget(plan.HedefDizin);
    env.reportListed(plan.listing.klasorSayisi, plan.listing.dosyaSayisi, plan.listing.toplamBoyut);
    // Whether the job zips its backup goes along, so folderRunResult can read the engine's outcome
    // by the form of backup it made.
    return folderRunResult(backUpFolder(plan, env), plan.job.zipYedekle);
}

RunResult runFirebirdJob(const RunContext &context, const RunEnvironment &env) {
    return serverRunResult(backUpFirebird(FirebirdBackupJob::forRun(context), firebirdBackupTool(), env));
}

// The environment is not used: the MS SQL engine gets neither progress reporting nor anything else
// from it.
RunResult runMSSQLJob(const RunContext &context, const RunEnvironment &) {
    // The statement cannot be stopped once sent: the run ends when the server has answered.
    return serverRunResult(backUpMSSQL(MSSQLBackupJob::forRun(context)));
}

// Yields nullptr for a kind outside the three cases handled below, so the queue gets no runner for
// it.
std::unique_ptr<WorkerRunner> makeRunner(const RunContext &context) {
    // The runners' own failures are the user's to read, in the program's language.
    switch (context.kind()) {
    case JobKind::Folder:
        return std::make_unique<WorkerRunner>(context, runFolderJob,
                                              QStringLiteral("Klasör yedeklemesi başlatılamadı."),
                                              QStringLiteral("FolderBackup"));
    case JobKind::Firebird: {
        auto runner = std::make_unique<WorkerRunner>(context, runFirebirdJob,
                                                     QStringLiteral("Firebird yedeklemesi başlatılamadı."),
                                                     QStringLiteral("FirebirdBackup"));
        // Every line of the run names the database without its server and the backup file.
        const FirebirdBackupJob job = FirebirdBackupJob::fromJob(context.job, context.runFolderName());
        runner->setLogNames(splitFirebirdSource(job.kaynakDosya).database,
                            firebirdBackupTarget(job.hedefDizin, job.kaynakDosya));
        return runner;
    }
    case JobKind::MSSQL: {
        auto runner = std::make_unique<WorkerRunner>(context, runMSSQLJob,
                                                     QStringLiteral("MS SQL yedeklemesi başlatılamadı."),
                                                     QStringLiteral("MSSQLBackup"));
        const MSSQLBackupJob job = MSSQLBackupJob::fromJob(context.job, context.runFolderName());
        runner->setLogNames(job.database, mssqlBackupTarget(job.hedefDizin, job.database));
        return runner;
    }
    }
    return nullptr;
}

void installRunners(RunQueue &queue) {
    // Kinds other than these three get no factory here; the lambda converts the WorkerRunner
    // pointer to the BackupRunner pointer the queue takes.
    for (const JobKind kind : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL})
        queue.setRunnerFactory(
            kind, [](const RunContext &c) -> std::unique_ptr<BackupRunner> { return makeRunner(c); });
}

// ---------------------------------------------------------------------------------------------
// Restores

namespace {
// The restores' own failure, the user's to read in the program's language.
const QString kRestoreNotStarted = QStringLiteral("Geri yükleme başlatılamadı.");
} // namespace

RunResult runFolderRestore(const FolderRestorePlan &plan, const RunEnvironment &env) {
    return restoreRunResult(restoreFolder(plan, env));
}

RunResult runZipRestore(const ZipRestoreJob &job, const RunEnvironment &env) {
    return restoreRunResult(restoreZip(job, env));
}

RunResult runFirebirdRestore(const FirebirdRestoreJob &job, const RunEnvironment &env) {
    return restoreRunResult(restoreFirebird(job, env));
}

std::unique_ptr<WorkerRunner> makeRestoreRunner(std::shared_ptr<const FolderRestorePlan> plan,
                                                const RunContext &context) {
    // Source and target are read here because plan is moved into the lambda below and is empty
    // after that.
    const QString source = plan->job.kaynakDizin;
    const QString target = plan->hedefDizin;
    // The listing is shared with whoever made it (the popup shows its counts), never copied.
    auto runner = std::make_unique<WorkerRunner>(
        context,
        [plan = std::move(plan)](const RunContext &, const RunEnvironment &env) {
            return runFolderRestore(*plan, env);
        },
        kRestoreNotStarted, QStringLiteral("FolderRestore"));
    runner->setLogNames(source, target);
    return runner;
}

std::unique_ptr<WorkerRunner> makeRestoreRunner(const ZipRestoreJob &job, const RunContext &context) {
    // The job is captured by value, so the runner keeps its own copy for as long as it runs,
    // whatever becomes of the caller's.
    auto runner = std::make_unique<WorkerRunner>(
        context, [job](const RunContext &, const RunEnvironment &env) { return runZipRestore(job, env); },
        kRestoreNotStarted, QStringLiteral("ZipRestore"));
    // A zip restore logs the zip file as its source and the folder it extracts into as its target.
    runner->setLogNames(job.zipDosyasi, job.targetFolder());
    return runner;
}

std::unique_ptr<WorkerRunner> makeRestoreRunner(const FirebirdRestoreJob &job, const RunContext &context) {
    auto runner = std::make_unique<WorkerRunner>(
        context,
        [job](const RunContext &, const RunEnvironment &env) { return runFirebirdRestore(job, env); },
        kRestoreNotStarted, QStringLiteral("FirebirdRestore"));
    // A Firebird restore logs the backup file it reads and the database file it writes.
    runner->setLogNames(job.kaynakDosya, job.hedefDosya);
    return runner;
}

} // namespace zb::backup
