#include "FolderPlan.h"

#include "JobRecord.h"

#include "BackupStamp.h"
#include "EngineTexts.h"
#include "FileIO.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace zb::backup {

FolderJob FolderJob::fromJob(const JobRecord &record) {
    FolderJob job;
    job.yedekAdi = record.name();
    job.kaynakDizin = record.source();
    job.hedefDizin = record.targetFolder();
    job.hedefDizin2 = record.secondTargetFolder();
    job.uzerineYaz = record.overwrite();
    job.altDizin = record.subFolders();
    job.zipYedekle = record.zip();
    job.zipParola1 = record.zipPassword();
    job.dosyaTurleri = record.fileMasks();
    return job;
}

FolderBackupPlan FolderBackupPlan::prepare(const RunContext &context) {
    FolderBackupPlan plan;
    plan.job = FolderJob::fromJob(context.job);
    const FolderJob &job = plan.job;
    // Every run's context carries its run folders (the run queue makes them; RunContext::runFolders).
    Q_ASSERT_X(context.runFolders, "FolderBackupPlan::prepare", "a run's context without its run folders");
    plan.runFolders = context.runFolders;
    plan.kaynakDizin = cleanFolder(job.kaynakDizin);
    plan.HedefDizin = plan.runFolders->targets().runFolder;
    plan.HedefDizin2 = plan.runFolders->targets().secondRunFolder;

    plan.archiveBaseName = QFileInfo(plan.kaynakDizin).fileName();
    if (plan.archiveBaseName.isEmpty()) // the source is the root folder
        plan.archiveBaseName = runFolderPrefix(job.yedekAdi).chopped(1);
    if (plan.archiveBaseName.isEmpty())
        plan.archiveBaseName = QStringLiteral("Yedek");

    // Targets inside the source are never walked: the run folders themselves, a base folder
    // below the source (earlier runs would be backed up again and again), and, when a base folder
    // is the source itself, the run folders of its job in it. The same for every other job's
    // base folders: jobs that back up one tree into folders inside it leave each other's
    // backups out.
    if (!plan.kaynakDizin.isEmpty() && QDir::isAbsolutePath(plan.kaynakDizin)) {
        const QString source = resolvedPath(plan.kaynakDizin);
        for (const QString &runFolder : {plan.HedefDizin, plan.HedefDizin2})
            if (!runFolder.isEmpty() && isInside(resolvedPath(runFolder), source))
                plan.excludedFolders << resolvedPath(runFolder);
        const auto excludeBase = [&](const QString &base, const QString &jobName) {
            if (base.trimmed().isEmpty() || !QDir::isAbsolutePath(base))
                return;
            const QString resolvedBase = resolvedPath(base);
            if (isInside(resolvedBase, source)) {
                plan.excludedFolders << resolvedBase;
            } else if (resolvedBase == source) {
                for (const QString &stamp : YedekListesiOlustur(base, jobName))
                    plan.excludedFolders << joinPath(resolvedBase, runFolderPrefix(jobName) + stamp);
            }
        };
        for (const QString &base : {job.hedefDizin, job.hedefDizin2})
            excludeBase(base, job.yedekAdi);
        for (const JobTarget &other : context.otherTargets)
            excludeBase(other.folder, other.jobName);
        plan.excludedFolders.removeDuplicates();
    }
    if (plan.kaynakDizin.isEmpty() || !QDir::isAbsolutePath(plan.kaynakDizin)) {
        // A relative path (such as a Windows path from an old job file) would be walked below
        // whatever the working folder is; it names no folder here.
        plan.listing.root = plan.kaynakDizin;
        plan.listing.klasorSayisi = job.altDizin ? 0 : 1;
        plan.listing.errors << plan.kaynakDizin + QStringLiteral(": ") + systemMessage(ENOENT);
        return plan;
    }
    // A zip archive takes the sub-folders whose name begins with "." too (what an archiver given
    // the folder with recursion and hidden files packs); copies skip them.
    plan.listing = DosyaListesiOlustur(job.altDizin, plan.kaynakDizin, plan.HedefDizin, job.dosyaTurleri,
                                       plan.excludedFolders, job.zipYedekle);
    return plan;
}

QString FolderBackupPlan::archivePath() const {
    return HedefDizin.isEmpty() ? QString() : joinPath(HedefDizin, archiveBaseName + QStringLiteral(".Zip"));
}

QString FolderBackupPlan::archivePath2() const {
    return HedefDizin2.isEmpty() ? QString()
                                 : joinPath(HedefDizin2, archiveBaseName + QStringLiteral(".Zip"));
}

} // namespace zb::backup
