/*
 * Implements the three engine runners that the scheduler builds for each job kind. Each start
 * reads its job, creates an engine parented to the runner, relays the engine's figures as label
 * texts or progress, and on the engine's finish writes its log lines and calls completeRun.
 * completeRun, shared by all three, deletes old backups by the job's rule or logs that the folder
 * is shared, hands the backup to the chat program when asked, then emits finished. A start that
 * cannot begin throws and leaves reporting to its caller; installRunners registers one factory per
 * kind.
 */
#include "Runners.h"

#include "BackupStamp.h"
#include "ChatHandOver.h"
#include "FirebirdBackup.h"
#include "FolderBackup.h"
#include "JobTables.h"
#include "MSSQLBackup.h"
#include "Scheduler.h"

#include "PopupFrame.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace zb::backup {

// Builds the old-backup deletion rule from the job record's fields and the context's sharedBy.
CleanupJob EngineRunner::cleanupJob() const {
    const RunContext &c = context();
    CleanupJob job;
    job.yedekAdi = c.field(QStringLiteral("YEDEK_ADI"));
    job.hedefDizin = c.field(QStringLiteral("HEDEF_DIZIN"));
    job.yedekSil = c.field(QStringLiteral("YEDEKSIL"));
    bool ok = false;
    const int x = c.field(QStringLiteral("SILGUN")).trimmed().toInt(&ok);
    // A SILGUN that is empty or not a number counts as 1; e.g. " 7 " gives 7 after trimming, "abc"
    // gives 1.
    job.silGun = ok ? x : 1;
    // A YEDEK_ZAMANI that is not a number gives 0, as QString::toInt does on failure.
    job.yedekZamani = c.field(QStringLiteral("YEDEK_ZAMANI")).toInt();
    job.sharedBy = c.sharedBy;
    return job;
}

HandOverArgs EngineRunner::handOverArgs(const QString &backupFile) const {
    const RunContext &c = context();
    HandOverArgs a;
    a.Dosya = backupFile;
    a.YedekAdi = c.field(QStringLiteral("YEDEK_ADI"));
    a.Nick = c.field(QStringLiteral("MSN_NICKNAME"));
    a.IP = c.field(QStringLiteral("MSN_IP"));
    // A missing field gives an invalid QVariant, whose type is not Bool, so it takes the text path
    // with empty text.
    const QVariant del = c.job.value(QStringLiteral("MSN_FILEDELETE"));
    // The MS SQL table keeps this flag as text; the other kinds as a Boolean.
    a.Sil = del.typeId() == QMetaType::Bool ? del.toBool() : textFlagIsTrue(del.toString());
    a.Sifre = c.field(QStringLiteral("PLKMSIFRE"));
    return a;
}

// The folder name comes from the job name and the run's stamp split into date and time; the
// Firebird and MS SQL jobs are built with it.
QString EngineRunner::runFolderName() const {
    const RunContext &c = context();
    return zb::backup::runFolderName(c.jobName, c.stamp.date(), c.stamp.time());
}

// When made is false neither cleanup nor hand-over runs; only finished is emitted.
void EngineRunner::completeRun(bool made, bool whole, const QString &statusText, const QString &targetPath,
                               bool cleanUp, bool handOver) {
    if (made) {
        const CleanupJob cleanup = cleanupJob();
        // Old backups are deleted only after a whole backup, when the caller allows it and the job
        // has a rule; a partial backup keeps them.
        if (whole && cleanUp && cleanup.hasRule()) {
            // With sharedBy set, nothing is deleted; a log line with the shared text is written in
            // its place.
            if (cleanup.sharedBy.isEmpty())
                EskiYedekleriSil(cleanup);
            else
                context().log(context().modulText(), cleanup.hedefDizin, targetPath,
                              cleanup.sharedText(context().tr));
        }
        // Hand-over needs both the caller's flag and the job's PLKMYEDEK; a failed hand-over is
        // only written to the debug output and leaves the result as it was.
        if (handOver && context().job.value(QStringLiteral("PLKMYEDEK")).toBool()) {
            QString reason;
            if (!MesajciyaGonder(handOverArgs(targetPath), &reason))
                qInfo().noquote() << "Hand-over to the chat program did not happen:" << reason;
        }
    }
    // Emitted in every case, after any cleanup and hand-over have run.
    emit finished(made, statusText, targetPath);
}

namespace {
// Megabytes as the popup shows them: thousands grouped, at most two decimals.
QString megabytes(double bytes) {
    // Same format as the popup's figure; e.g. 1073741824 bytes give "1.024,00", trimmed to "1.024
    // MB".
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text = turkish.toString(bytes / 1024.0 / 1024.0, 'f', 2);
    const QChar point = turkish.decimalPoint().at(0);
    while (text.endsWith(u'0') && text.contains(point))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(1);
    return text + QStringLiteral(" MB");
}
} // namespace

// The record is looked up again by job name, so the plan is built from the table as it is now; a
// job removed meanwhile throws.
void FolderRunner::start() {
    TMemTable *table = context().table;
    if (!table || !table->locate(QStringLiteral("YEDEK_ADI"), context().jobName))
        throw std::runtime_error("the job is no longer in its table");
    FolderJob job = FolderJob::fromRecord(*table);
    job.sharedBy = context().sharedBy;
    const FolderBackupPlan plan =
        FolderBackupPlan::prepare(job, context().stamp.date(), context().stamp.time());
    // These labels go out before the copy starts, so the popup shows the plan's target and counts
    // from the outset.
    emit labelText(QStringLiteral("LabelHDDIZIN"), plan.HedefDizin);
    emit labelText(QStringLiteral("LabelKLASOR"), QString::number(qint64(plan.listing.klasorSayisi)));
    emit labelText(QStringLiteral("LabelDOSYA"), QString::number(qint64(plan.listing.dosyaSayisi)));
    emit labelText(QStringLiteral("LabelKAPASITE"), megabytes(plan.listing.toplamBoyut));

    auto *engine = new FolderBackupEngine(this);
    // The engine reports a percentage, passed on as a value out of 100.
    connect(engine, &FolderBackupEngine::progressChanged, this,
            [this](int percent) { emit progress(percent, 100); });
    // zip is captured by value because job is local to start and gone by the time finished
    // arrives.
    const bool zip = job.zipYedekle;
    // Folder runs pass false for cleanUp, so completeRun never deletes old folder backups;
    // hand-over is asked for only in zip mode.
    connect(engine, &FolderBackupEngine::finished, this, [this, zip](const FolderBackupResult &result) {
        for (const BackupLogEntry &e : result.logLines)
            context().log(context().modulText(zip), e.source, e.target, e.statusText(context().tr));
        // Only an archive is handed to the chat program; a copied folder is not one file.
        completeRun(result.ok(), result.whole(), result.statusText(context().tr), result.targetPath, false,
                    zip);
    });
    // The engine is a child of the runner and is deleted with it, whether or not it started.
    if (!engine->start(plan))
        throw std::runtime_error("folder backup could not start");
}

void FirebirdRunner::start() {
    FirebirdBackupJob job = FirebirdBackupJob::fromFields(context().job, runFolderName());
    job.sharedBy = context().sharedBy;
    auto *engine = new FirebirdBackup(job, this);
    engine->setTranslator(context().tr);
    // "Kapasite" shows what has arrived of the backup file so far; its last figure is the file's size.
    connect(engine, &FirebirdBackup::received, this, [this](qint64 bytes) {
        emit labelText(QStringLiteral("LabelKAPASITE"), KapasiteMetni(double(bytes)));
    });
    // The raw engine pointer is safe to use here: the engine is the runner's child and the
    // connection's context is the runner.
    connect(engine, &FirebirdBackup::finished, this,
            [this, engine](bool ok, const QString &statusText, const QString &targetFile) {
                for (const FirebirdLogEntry &e : engine->result().logEntries(context().tr))
                    context().log(context().modulText(), e.kaynak, e.hedef, e.durum);
                // cleanUp and handOver are left at completeRun's defaults.
                completeRun(ok, engine->result().whole(), statusText, targetFile);
            });
    if (!engine->start())
        throw std::runtime_error("Firebird backup could not start");
}

void MSSQLRunner::start() {
    const MSSQLBackupJob job = MSSQLBackupJob::fromFields(context().job, runFolderName());
    auto *engine = new MSSQLBackup(job, this);
    engine->setTranslator(context().tr);
    connect(engine, &MSSQLBackup::finished, this,
            [this, engine](bool ok, const QString &statusText, const QString &targetFile) {
                for (const MSSQLLogEntry &e : engine->result().logEntries(context().tr))
                    context().log(context().modulText(), e.kaynak, e.hedef, e.durum);
                completeRun(ok, engine->result().whole(), statusText, targetFile);
            });
    if (!engine->start())
        throw std::runtime_error("MS SQL backup could not start");
}

// Each factory builds a fresh runner for every run context and hands ownership to its caller
// through the unique_ptr.
void installRunners(Scheduler &scheduler) {
    scheduler.setRunnerFactory(JobKind::Folder, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<FolderRunner>(c);
    });
    scheduler.setRunnerFactory(JobKind::Firebird, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<FirebirdRunner>(c);
    });
    scheduler.setRunnerFactory(JobKind::MSSQL, [](const RunContext &c) -> std::unique_ptr<BackupRunner> {
        return std::make_unique<MSSQLRunner>(c);
    });
}

} // namespace zb::backup
