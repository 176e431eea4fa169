#include "FolderBackup.h"

#include "FileIO.h"
#include "RunFolder.h"
#include "SecondCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>

namespace zb::backup {
namespace {

// Whether a folder holds no entry at all, whatever its entries' names (Qt's listing passes over
// names that are not UTF-8).
bool folderIsEmpty(const QString &folder) {
    DIR *dir = ::opendir(nativeFileName(folder).constData());
    if (!dir)
        return !QFileInfo::exists(folder);
    bool empty = true;
    while (const dirent *de = ::readdir(dir)) {
        const char *n = de->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// A short form of a list of failures for the log line: the first one and how many more.
QString firstOf(const QStringList &failures) {
    if (failures.isEmpty())
        return {};
    QString text = failures.first();
    if (failures.size() > 1)
        text += QStringLiteral(" (+%1)").arg(failures.size() - 1);
    return text;
}

RunLogEntry okLine(const QString &source, const QString &target) {
    return {source, target, true, {}, {}};
}
RunLogEntry failLine(const QString &source, const QString &target, const QString &reason,
                     const QString &detail = {}) {
    return {source, target, false, reason, detail};
}

} // namespace

// -------------------------------------------------------------------------------------------------

RunResult folderRunResult(const FolderBackupResult &r, bool zip) {
    RunResult result;
    result.outcome = runOutcome(r.ok(), r.whole());
    result.targetPath = r.targetPath;
    result.logEntries = r.logLines;
    result.handOver = zip;
    // Nothing was attempted (the run folder exists, no file matched): there is nothing to say.
    if (r.outcome == FolderBackupOutcome::TargetExists || r.outcome == FolderBackupOutcome::NothingToBackUp)
        return result;
    for (const RunLogEntry &line : r.logLines)
        if (!line.success) {
            result.status = status::kBasarisiz;
            result.reason = line.why();
            return result;
        }
    if (!r.BackupComplete) {
        result.status = status::kBasarisiz;
        if (!r.errors.isEmpty())
            result.reason.detail = r.errors.first();
        return result;
    }
    result.status = status::kBasarili;
    return result;
}

namespace {

QString archiveFileName(const FolderBackupPlan &plan) {
    return plan.archiveBaseName + QStringLiteral(".Zip");
}

// One folder backup at work: its environment and the last percentage it reported.
class FolderBackupWork {
public:
    explicit FolderBackupWork(const RunEnvironment &env) : m_env(env) {}
    FolderBackupResult run(const FolderBackupPlan &plan);

private:
    void reportProgress(qint64 done, qint64 total);
    // Copies every file of `listing` below `targetRoot` (copyListing), counted in the result with
    // countInResult.
    bool copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                  FolderBackupResult &result, QStringList &failures, bool countInResult);
    // Packs the plan's listing into `archive` (zipListing).
    bool zipList(const FolderBackupPlan &plan, const QString &archive, FolderBackupResult &result,
                 QStringList &failures);
    bool cancelled() const { return m_env.cancelled(); }

    const RunEnvironment &m_env;
    int m_lastPercent = -1;
};

void FolderBackupWork::reportProgress(qint64 done, qint64 total) {
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 100;
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_env.reportProgress(percent, 100);
}

bool FolderBackupWork::copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into,
                                bool overwrite, FolderBackupResult &result, QStringList &failures,
                                bool countInResult) {
    m_lastPercent = -1;
    ListingCopyCounts counts;
    if (!copyListing(
            listing, targetRoot, into, overwrite, m_env.cancelFlag,
            [this](qint64 done, qint64 total) { reportProgress(done, total); }, counts, failures))
        return false;
    if (countInResult) {
        result.filesDone += counts.copied;
        result.filesKept += counts.kept;
        result.bytesDone += counts.bytes;
    }
    return true;
}

bool FolderBackupWork::zipList(const FolderBackupPlan &plan, const QString &archive,
                               FolderBackupResult &result, QStringList &failures) {
    m_lastPercent = -1;
    ListingZip zipped;
    const bool ok = zipListing(
        plan.listing, archive, plan.job.zipParola1, m_env.cancelFlag,
        [this](qint64 done, qint64 total) { reportProgress(done, total); }, zipped, failures);
    if (!zipped.targetPath.isEmpty())
        result.targetPath = zipped.targetPath;
    if (ok) {
        result.filesDone = int(zipped.entries);
        result.bytesDone = zipped.bytesIn;
    }
    return ok;
}

FolderBackupResult FolderBackupWork::run(const FolderBackupPlan &plan) {
    FolderBackupResult result;
    const FolderJob &job = plan.job;
    const QString kaynak = job.kaynakDizin;

    // 1. The source must be there.
    if (plan.kaynakDizin.isEmpty() || !QDir::isAbsolutePath(plan.kaynakDizin) ||
        !QFileInfo(plan.kaynakDizin).isDir()) {
        result.outcome = FolderBackupOutcome::SourceMissing;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kKaynakYok);
        result.errors << kaynak + QStringLiteral(": ") + status::kKaynakYok;
        return result;
    }
    // 2. A target that is not an absolute folder would land somewhere below the working folder.
    const std::shared_ptr<RunFolderSteps> &runFolders = plan.runFolders;
    switch (runFolders->check()) {
    case RunFolderSteps::Opening::InvalidTarget:
        result.outcome = FolderBackupOutcome::Failed;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefGecersiz, job.hedefDizin);
        result.errors << status::kHedefGecersiz + u' ' + job.hedefDizin;
        return result;
    // 3. A run of the same minute exists and may not be overwritten: nothing to do.
    case RunFolderSteps::Opening::Exists:
        result.outcome = FolderBackupOutcome::TargetExists;
        return result;
    default:
        break;
    }
    // 4. Nothing matched and nothing failed: no run folder, no line; the job stays due.
    if (plan.listing.isEmpty() && plan.listing.complete()) {
        result.outcome = FolderBackupOutcome::NothingToBackUp;
        return result;
    }
    // What killed runs of this job left (folders of runs that did not end, deletions that did not
    // end, what copies cut short left in a run folder of this minute that is worked in again as it
    // stands) goes first; not where another job's run folders carry the same names.
    runFolders->removeLeftovers();

    // 5. The run folder, under a temporary name until the run is done; a run that makes nothing
    // removes it again when it made it.
    RunFolder &runFolder = runFolders->first();
    RunFolder &runFolder2 = runFolders->second();
    const auto madeNothing = [&](FolderBackupOutcome outcome) {
        result.outcome = outcome;
        result.BackupComplete = false;
        result.targetPath.clear();
        result.secondTargetPath.clear();
        runFolders->discard();
        return result;
    };
    QString folderError;
    if (runFolders->make(&folderError) != RunFolderSteps::Opening::Ready) {
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefOlusturulamadi, folderError);
        result.errors << plan.HedefDizin + QStringLiteral(": ") + status::kHedefOlusturulamadi;
        return madeNothing(FolderBackupOutcome::Failed);
    }
    const QString work = withoutTrailingSlash(runFolder.workPath());
    const QString workArchive = joinPath(work, archiveFileName(plan));

    // 6. The backup itself.
    QStringList failures;
    bool made = false; // something exists in the first target that the second may receive
    if (job.zipYedekle) {
        made = zipList(plan, workArchive, result,
                       failures); // an archive that fails the check is never copied on
    } else {
        copyList(plan.listing, work, runFolder.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                 job.uzerineYaz, result, failures, true);
        result.targetPath = plan.HedefDizin;
        // A run folder into which no file could be copied holds no backup.
        made = !cancelled() && (result.filesDone > 0 || result.filesKept > 0);
    }
    result.errors << plan.listing.errors << failures;

    if (cancelled()) {
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kIptal);
        return madeNothing(FolderBackupOutcome::Cancelled);
    }
    bool allOk = true;
    if (!plan.listing.complete()) {
        allOk = false;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kKlasorOkunamadi,
                                    firstOf(plan.listing.errors));
    } else if (job.zipYedekle && !made) {
        allOk = false;
        const bool unreadable = !result.targetPath.isEmpty();
        result.logLines << failLine(kaynak, plan.HedefDizin,
                                    unreadable ? status::kArsivOkunamiyor : status::kArsivOlusturulamadi,
                                    firstOf(failures));
    } else if (!failures.isEmpty()) {
        allOk = false;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kDosyaKopyalanamadi, firstOf(failures));
    } else {
        result.logLines << okLine(kaynak, plan.HedefDizin);
    }
    if (!made) {
        if (allOk) // nothing listed could be read, yet nothing said so
            result.logLines << failLine(kaynak, plan.HedefDizin, status::kDosyaKopyalanamadi,
                                        firstOf(failures));
        return madeNothing(FolderBackupOutcome::Failed);
    }

    // 7. The second target gets what the first one holds.
    bool secondMade = false;
    if (made && !plan.HedefDizin2.isEmpty()) {
        QStringList failures2;
        QString second;
        QString error2;
        if (!QDir::isAbsolutePath(plan.HedefDizin2)) {
            failures2 << status::kHedefGecersiz + u' ' + job.hedefDizin2;
        } else if (job.zipYedekle) {
            second = plan.archivePath2();
            m_lastPercent = -1;
            const SecondCopy copy =
                copyToSecondFolder(workArchive, runFolder2, job.uzerineYaz, m_env.cancelFlag,
                                   [this](qint64 done, qint64 total) { reportProgress(done, total); });
            // An archive of the name that is kept there (overwriting is off) stands for the copy.
            if (copy.failure == SecondCopy::Failure::FolderNotMade)
                failures2 << status::kHedefOlusturulamadi + u' ' + copy.error;
            else if (!copy.ok && copy.failure != SecondCopy::Failure::Kept)
                failures2 << copy.error;
        } else if (!runFolder2.make(false, &error2)) {
            failures2 << status::kHedefOlusturulamadi + u' ' + error2;
        } else {
            second = plan.HedefDizin2;
            const QString work2 = withoutTrailingSlash(runFolder2.workPath());
            // The fresh run folder is the source, so the second target holds what the first got.
            const FileListing again =
                DosyaListesiOlustur(job.altDizin, work, work2, job.dosyaTurleri, {work2});
            failures2 << again.errors;
            copyList(again, work2, runFolder2.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                     job.uzerineYaz, result, failures2, false);
        }
        if (cancelled()) {
            result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIptal);
            return madeNothing(FolderBackupOutcome::Cancelled);
        }
        result.errors << failures2;
        if (failures2.isEmpty()) {
            secondMade = true;
            result.secondTargetPath = second;
            result.logLines << okLine(plan.HedefDizin, plan.HedefDizin2);
        } else {
            allOk = false;
            // A second run folder made for a copy that brought nothing into it goes again.
            if (folderIsEmpty(runFolder2.workPath()))
                runFolder2.discard();
            else
                secondMade = true;
            result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIkinciHedef,
                                        firstOf(failures2));
        }
    }

    // 8. The run is done: its folders take their run folders' names, and only now count as backups.
    // Everything is on the disk before the first takes its name, so that the run's end comes at
    // once after it.
    QString commitError;
    // A second run folder that cannot be kept after all: its line says why, not that it was made.
    const auto secondLost = [&](const QString &reason) {
        allOk = false;
        secondMade = false;
        result.secondTargetPath.clear();
        result.errors << reason;
        result.logLines.removeIf([&plan](const RunLogEntry &line) {
            return line.success && line.source == plan.HedefDizin && line.target == plan.HedefDizin2;
        });
        result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIkinciHedef, reason);
        runFolder2.discard();
    };
    if (secondMade && !runFolder2.flush(&commitError))
        secondLost(commitError);
    // Failures name their files below the folder the run wrote into; once it has the run folder's
    // name, they name them there, where the user finds what was and was not backed up.
    const auto nameFilesInRunFolder = [&result](const QString &written, const QString &named) {
        if (written == named)
            return;
        const QString from = written + u'/';
        const QString to = named + u'/';
        for (RunLogEntry &line : result.logLines)
            line.detail.replace(from, to);
        for (QString &error : result.errors)
            error.replace(from, to);
    };
    const QString writtenIn = runFolder.workPath();
    const QString writtenIn2 = runFolder2.workPath();
    if (!runFolders->keep(&commitError)) {
        result.logLines.clear();
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefOlusturulamadi, commitError);
        result.errors << commitError;
        return madeNothing(FolderBackupOutcome::Failed);
    }
    if (job.zipYedekle)
        result.targetPath = plan.archivePath();
    nameFilesInRunFolder(writtenIn, runFolder.path());
    if (secondMade && !runFolder2.commit(&commitError))
        secondLost(commitError);
    else if (secondMade)
        nameFilesInRunFolder(writtenIn2, runFolder2.path());

    // A backup was made: the run is stamped, whole or not. The run queue cleans up old backups after
    // a whole one when the run closes, as it does for every kind.
    result.outcome = allOk ? FolderBackupOutcome::Success : FolderBackupOutcome::Partial;
    result.BackupComplete = true;
    return result;
}

} // namespace

FolderBackupResult backUpFolder(const FolderBackupPlan &plan, const RunEnvironment &env) {
    return FolderBackupWork(env).run(plan);
}

} // namespace zb::backup
