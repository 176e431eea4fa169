#include "FolderPlan.h"

#include "JobRecord.h"

#include "BackupStamp.h"
#include "EngineTexts.h"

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

FolderBackupPlan FolderBackupPlan::prepare(const FolderJob &job, const QDate &date, const QTime &time) {
    FolderBackupPlan plan;
    plan.job = job;
    plan.runFolderName = zb::backup::runFolderName(job.yedekAdi, date, time);
    plan.kaynakDizin = cleanFolder(job.kaynakDizin);
    if (job.runFolders) {
        plan.HedefDizin = job.runFolders->targets().runFolder;
        plan.HedefDizin2 = job.runFolders->targets().secondRunFolder;
    } else {
        plan.HedefDizin = runFolderIn(JobKind::Folder, job.hedefDizin, plan.runFolderName);
        if (!job.hedefDizin2.isEmpty())
            plan.HedefDizin2 = runFolderIn(JobKind::Folder, job.hedefDizin2, plan.runFolderName);
    }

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
        for (const JobTarget &other : job.otherTargets)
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

std::shared_ptr<RunFolderSteps> FolderBackupPlan::runFolderSteps() const {
    if (job.runFolders)
        return job.runFolders;
    RunFolderTargets targets;
    targets.jobName = job.yedekAdi;
    targets.baseFolder = job.hedefDizin;
    targets.secondBaseFolder = job.hedefDizin2;
    targets.runFolder = HedefDizin;
    targets.secondRunFolder = HedefDizin2;
    targets.overwrite = job.uzerineYaz;
    targets.sharedBy = job.sharedBy;
    targets.wholeTree = true;
    return std::make_shared<RunFolderSteps>(std::move(targets));
}

QString FolderBackupPlan::archivePath2() const {
    return HedefDizin2.isEmpty() ? QString()
                                 : joinPath(HedefDizin2, archiveBaseName + QStringLiteral(".Zip"));
}

} // namespace zb::backup
