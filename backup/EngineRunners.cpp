#include "EngineRunners.h"

#include "FirebirdBackup.h"
#include "FolderBackup.h"
#include "MSSQLBackup.h"
#include "RunQueue.h"

namespace zb::backup {

namespace {
// The runners' own failures are the user's to read, in the program's language.
const QString kFolderNotStarted = QStringLiteral("Klasör yedeklemesi başlatılamadı.");
} // namespace

FolderRunner::FolderRunner(RunContext context, QObject *parent) : BackupRunner(std::move(context), parent) {}

FolderRunner::~FolderRunner() {
    m_walker.stopAndWait();
}

void FolderRunner::start() {
    FolderJob job = FolderJob::fromJob(context().job);
    job.sharedBy = context().sharedBy;
    job.otherTargets = context().otherTargets;
    job.runFolders = context().runFolders;
    const QDate date = context().stamp.date();
    const QTime time = context().stamp.time();
    // The walk of the source tree may take long: it runs on a worker thread, and the engine starts
    // with its listing.
    const bool walking = m_walker.start(
        [job, date, time] { return FolderBackupPlan::prepare(job, date, time); },
        [this](const FolderBackupPlan &plan) {
            emit targetChanged(plan.HedefDizin);
            emit listed(plan.listing.klasorSayisi, plan.listing.dosyaSayisi, plan.listing.toplamBoyut);
            auto *engine = new FolderBackupEngine(this);
            connect(engine, &FolderBackupEngine::progressChanged, this,
                    [this](int percent) { emit progress(percent, 100); });
            connect(engine, &FolderBackupEngine::finished, this, &BackupRunner::finished);
            if (!engine->start(plan)) {
                RunResult failed;
                failed.status = status::kBasarisiz;
                failed.reason.text = kFolderNotStarted;
                emit finished(failed);
            }
        },
        QStringLiteral("FolderWalk"));
    if (!walking)
        throw std::runtime_error(translated(context().tr, kFolderNotStarted).toStdString());
}

void FirebirdRunner::start() {
    FirebirdBackupJob job = FirebirdBackupJob::fromJob(context().job, context().runFolderName());
    job.sharedBy = context().sharedBy;
    job.runFolders = context().runFolders;
    auto *engine = new FirebirdBackup(job, this);
    connect(engine, &FirebirdBackup::received, this, &BackupRunner::received);
    connect(engine, &FirebirdBackup::finished, this, &BackupRunner::finished);
    if (!engine->start())
        throw std::runtime_error(
            translated(context().tr, QStringLiteral("Firebird yedeklemesi başlatılamadı.")).toStdString());
}

void MSSQLRunner::start() {
    MSSQLBackupJob job = MSSQLBackupJob::fromJob(context().job, context().runFolderName());
    job.sharedBy = context().sharedBy;
    job.runFolders = context().runFolders;
    auto *engine = new MSSQLBackup(job, this);
    connect(engine, &MSSQLBackup::finished, this, &BackupRunner::finished);
    if (!engine->start())
        throw std::runtime_error(
            translated(context().tr, QStringLiteral("MS SQL yedeklemesi başlatılamadı.")).toStdString());
}

void installRunners(RunQueue &queue) {
    queue.setRunnerFactory(JobKind::Folder, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<FolderRunner>(c);
    });
    queue.setRunnerFactory(JobKind::Firebird, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<FirebirdRunner>(c);
    });
    queue.setRunnerFactory(JobKind::MSSQL, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<MSSQLRunner>(c);
    });
}

} // namespace zb::backup
