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

// One folder backup at work: its plan, its environment, the run's result so far and the last
// percentage it reported. Its steps follow one another in run().
class FolderBackupWork {
public:
    FolderBackupWork(const FolderBackupPlan &plan, const RunEnvironment &env)
        : m_plan(plan), m_job(plan.job), m_kaynak(plan.job.kaynakDizin), m_runFolders(*plan.runFolders),
          m_env(env) {}
    FolderBackupResult run();

private:
    // 1.-4. Whether there is a backup to make: a source, a usable target, no run folder of this
    // minute that may not be overwritten, something listed. Otherwise the result says why.
    bool mayBegin();
    // 5. The run folder, under a temporary name until the run is done; false (logged) when it
    // cannot be made.
    bool makeRunFolder();
    // 6. The backup itself into the run folder; whether something exists there that the second
    // target may receive.
    bool backUp();
    // The first target's log line; false when the run made nothing (its line says why).
    bool logFirstTarget(bool made);
    // 7. The second target gets what the first one holds; false when the run was cancelled.
    bool copyToSecondTarget();
    // 8. The run is done: its folders take their run folders' names; false (logged) when the first
    // cannot.
    bool keepRunFolders();

    // The run made nothing: what it made goes, and the result says so.
    FolderBackupResult madeNothing(FolderBackupOutcome outcome);
    // A second run folder that cannot be kept after all: its line says why, not that it was made.
    void secondLost(const QString &reason);
    // Failures name their files below the folder the run wrote into; once it has the run folder's
    // name, they name them there, where the user finds what was and was not backed up.
    void nameFilesInRunFolder(const QString &written, const QString &named);

    void reportProgress(qint64 done, qint64 total);
    // Copies every file of `listing` below `targetRoot` (copyListing), counted in the result with
    // countInResult.
    bool copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                  QStringList &failures, bool countInResult);
    // Packs the plan's listing into `archive` (zipListing).
    bool zipList(const QString &archive, QStringList &failures);
    bool cancelled() const { return m_env.cancelled(); }

    const FolderBackupPlan &m_plan;
    const FolderJob &m_job;
    const QString m_kaynak;
    RunFolderSteps &m_runFolders;
    const RunEnvironment &m_env;
    FolderBackupResult m_result;
    QString m_work;         // where the run writes in the first target
    QString m_workArchive;  // the archive there (zip jobs)
    QStringList m_failures; // what the backup into the first target could not do
    bool m_allOk = true;
    bool m_secondMade = false;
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
                                bool overwrite, QStringList &failures, bool countInResult) {
    m_lastPercent = -1;
    ListingCopyCounts counts;
    if (!copyListing(
            listing, targetRoot, into, overwrite, m_env.cancelFlag,
            [this](qint64 done, qint64 total) { reportProgress(done, total); }, counts, failures))
        return false;
    if (countInResult) {
        m_result.filesDone += counts.copied;
        m_result.filesKept += counts.kept;
        m_result.bytesDone += counts.bytes;
    }
    return true;
}

bool FolderBackupWork::zipList(const QString &archive, QStringList &failures) {
    m_lastPercent = -1;
    ListingZip zipped;
    const bool ok = zipListing(
        m_plan.listing, archive, m_job.zipParola1, m_env.cancelFlag,
        [this](qint64 done, qint64 total) { reportProgress(done, total); }, zipped, failures);
    if (!zipped.targetPath.isEmpty())
        m_result.targetPath = zipped.targetPath;
    if (ok) {
        m_result.filesDone = int(zipped.entries);
        m_result.bytesDone = zipped.bytesIn;
    }
    return ok;
}

FolderBackupResult FolderBackupWork::madeNothing(FolderBackupOutcome outcome) {
    m_result.outcome = outcome;
    m_result.BackupComplete = false;
    m_result.targetPath.clear();
    m_result.secondTargetPath.clear();
    m_runFolders.discard();
    return m_result;
}

bool FolderBackupWork::mayBegin() {
    // 1. The source must be there.
    if (m_plan.kaynakDizin.isEmpty() || !QDir::isAbsolutePath(m_plan.kaynakDizin) ||
        !QFileInfo(m_plan.kaynakDizin).isDir()) {
        m_result.outcome = FolderBackupOutcome::SourceMissing;
        m_result.logLines << failLine(m_kaynak, m_plan.HedefDizin, status::kKaynakYok);
        m_result.errors << m_kaynak + QStringLiteral(": ") + status::kKaynakYok;
        return false;
    }
    // 2. A target that is not an absolute folder would land somewhere below the working folder.
    switch (m_runFolders.check()) {
    case RunFolderSteps::Opening::InvalidTarget:
        m_result.outcome = FolderBackupOutcome::Failed;
        m_result.logLines << failLine(m_kaynak, m_plan.HedefDizin, status::kHedefGecersiz, m_job.hedefDizin);
        m_result.errors << status::kHedefGecersiz + u' ' + m_job.hedefDizin;
        return false;
    // 3. A run of the same minute exists and may not be overwritten: nothing to do.
    case RunFolderSteps::Opening::Exists:
        m_result.outcome = FolderBackupOutcome::TargetExists;
        return false;
    default:
        break;
    }
    // 4. Nothing matched and nothing failed: no run folder, no line; the job stays due.
    if (m_plan.listing.isEmpty() && m_plan.listing.complete()) {
        m_result.outcome = FolderBackupOutcome::NothingToBackUp;
        return false;
    }
    return true;
}

bool FolderBackupWork::makeRunFolder() {
    // What killed runs of this job left (folders of runs that did not end, deletions that did not
    // end, what copies cut short left in a run folder of this minute that is worked in again as it
    // stands) goes first; not where another job's run folders carry the same names.
    m_runFolders.removeLeftovers();
    // A run that makes nothing removes it again when it made it. One that another run made since
    // the look above is that run's: the make fails.
    QString folderError;
    if (m_runFolders.make(&folderError) != RunFolderSteps::Opening::Ready) {
        m_result.logLines << failLine(m_kaynak, m_plan.HedefDizin, status::kHedefOlusturulamadi, folderError);
        m_result.errors << m_plan.HedefDizin + QStringLiteral(": ") + status::kHedefOlusturulamadi;
        return false;
    }
    m_work = withoutTrailingSlash(m_runFolders.first().workPath());
    m_workArchive = joinPath(m_work, archiveFileName(m_plan));
    return true;
}

bool FolderBackupWork::backUp() {
    QStringList failures;
    bool made = false;
    if (m_job.zipYedekle) {
        made = zipList(m_workArchive, failures); // an archive that fails the check is never copied on
    } else {
        copyList(m_plan.listing, m_work,
                 m_runFolders.first().existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                 m_job.uzerineYaz, failures, true);
        m_result.targetPath = m_plan.HedefDizin;
        // A run folder into which no file could be copied holds no backup.
        made = !cancelled() && (m_result.filesDone > 0 || m_result.filesKept > 0);
    }
    m_result.errors << m_plan.listing.errors << failures;
    m_failures = failures;
    return made;
}

bool FolderBackupWork::logFirstTarget(bool made) {
    const QString &target = m_plan.HedefDizin;
    if (!m_plan.listing.complete()) {
        m_allOk = false;
        m_result.logLines << failLine(m_kaynak, target, status::kKlasorOkunamadi,
                                      firstOf(m_plan.listing.errors));
    } else if (m_job.zipYedekle && !made) {
        m_allOk = false;
        const bool unreadable = !m_result.targetPath.isEmpty();
        m_result.logLines << failLine(m_kaynak, target,
                                      unreadable ? status::kArsivOkunamiyor : status::kArsivOlusturulamadi,
                                      firstOf(m_failures));
    } else if (!m_failures.isEmpty()) {
        m_allOk = false;
        m_result.logLines << failLine(m_kaynak, target, status::kDosyaKopyalanamadi, firstOf(m_failures));
    } else {
        m_result.logLines << okLine(m_kaynak, target);
    }
    if (made)
        return true;
    if (m_allOk) // nothing listed could be read, yet nothing said so
        m_result.logLines << failLine(m_kaynak, target, status::kDosyaKopyalanamadi, firstOf(m_failures));
    return false;
}

bool FolderBackupWork::copyToSecondTarget() {
    RunFolder &runFolder2 = m_runFolders.second();
    QStringList failures2;
    QString second;
    QString error2;
    if (!QDir::isAbsolutePath(m_plan.HedefDizin2)) {
        failures2 << status::kHedefGecersiz + u' ' + m_job.hedefDizin2;
    } else if (m_job.zipYedekle) {
        second = m_plan.archivePath2();
        m_lastPercent = -1;
        const SecondCopy copy =
            copyToSecondFolder(m_workArchive, runFolder2, m_job.uzerineYaz, m_env.cancelFlag,
                               [this](qint64 done, qint64 total) { reportProgress(done, total); });
        // An archive of the name that is kept there (overwriting is off) stands for the copy.
        if (copy.failure == SecondCopy::Failure::FolderNotMade)
            failures2 << status::kHedefOlusturulamadi + u' ' + copy.error;
        else if (!copy.ok && copy.failure != SecondCopy::Failure::Kept)
            failures2 << copy.error;
    } else if (!runFolder2.make(false, &error2)) {
        failures2 << status::kHedefOlusturulamadi + u' ' + error2;
    } else {
        second = m_plan.HedefDizin2;
        const QString work2 = withoutTrailingSlash(runFolder2.workPath());
        // The fresh run folder is the source, so the second target holds what the first got.
        const FileListing again =
            DosyaListesiOlustur(m_job.altDizin, m_work, work2, m_job.dosyaTurleri, {work2});
        failures2 << again.errors;
        copyList(again, work2, runFolder2.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                 m_job.uzerineYaz, failures2, false);
    }
    if (cancelled()) {
        m_result.logLines << failLine(m_plan.HedefDizin, m_plan.HedefDizin2, status::kIptal);
        return false;
    }
    m_result.errors << failures2;
    if (failures2.isEmpty()) {
        m_secondMade = true;
        m_result.secondTargetPath = second;
        m_result.logLines << okLine(m_plan.HedefDizin, m_plan.HedefDizin2);
        return true;
    }
    m_allOk = false;
    // A second run folder made for a copy that brought nothing into it goes again.
    if (folderIsEmpty(runFolder2.workPath()))
        runFolder2.discard();
    else
        m_secondMade = true;
    m_result.logLines << failLine(m_plan.HedefDizin, m_plan.HedefDizin2, status::kIkinciHedef,
                                  firstOf(failures2));
    return true;
}

void FolderBackupWork::secondLost(const QString &reason) {
    m_allOk = false;
    m_secondMade = false;
    m_result.secondTargetPath.clear();
    m_result.errors << reason;
    const QString &first = m_plan.HedefDizin;
    const QString &second = m_plan.HedefDizin2;
    m_result.logLines.removeIf([&first, &second](const RunLogEntry &line) {
        return line.success && line.source == first && line.target == second;
    });
    m_result.logLines << failLine(first, second, status::kIkinciHedef, reason);
    m_runFolders.second().discard();
}

void FolderBackupWork::nameFilesInRunFolder(const QString &written, const QString &named) {
    if (written == named)
        return;
    const QString from = written + u'/';
    const QString to = named + u'/';
    for (RunLogEntry &line : m_result.logLines)
        line.detail.replace(from, to);
    for (QString &error : m_result.errors)
        error.replace(from, to);
}

bool FolderBackupWork::keepRunFolders() {
    // Everything is on the disk before the first takes its name, so that the run's end comes at
    // once after it.
    RunFolder &runFolder = m_runFolders.first();
    RunFolder &runFolder2 = m_runFolders.second();
    QString commitError;
    if (m_secondMade && !runFolder2.flush(&commitError))
        secondLost(commitError);
    const QString writtenIn = runFolder.workPath();
    const QString writtenIn2 = runFolder2.workPath();
    if (!m_runFolders.keep(&commitError)) {
        m_result.logLines.clear();
        m_result.logLines << failLine(m_kaynak, m_plan.HedefDizin, status::kHedefOlusturulamadi, commitError);
        m_result.errors << commitError;
        return false;
    }
    if (m_job.zipYedekle)
        m_result.targetPath = m_plan.archivePath();
    nameFilesInRunFolder(writtenIn, runFolder.path());
    if (m_secondMade && !runFolder2.commit(&commitError))
        secondLost(commitError);
    else if (m_secondMade)
        nameFilesInRunFolder(writtenIn2, runFolder2.path());
    return true;
}

FolderBackupResult FolderBackupWork::run() {
    if (!mayBegin())
        return m_result;
    if (!makeRunFolder())
        return madeNothing(FolderBackupOutcome::Failed);
    const bool made = backUp();
    if (cancelled()) {
        m_result.logLines << failLine(m_kaynak, m_plan.HedefDizin, status::kIptal);
        return madeNothing(FolderBackupOutcome::Cancelled);
    }
    if (!logFirstTarget(made))
        return madeNothing(FolderBackupOutcome::Failed);
    if (!m_plan.HedefDizin2.isEmpty() && !copyToSecondTarget())
        return madeNothing(FolderBackupOutcome::Cancelled);
    if (!keepRunFolders())
        return madeNothing(FolderBackupOutcome::Failed);
    // A backup was made: the run is stamped, whole or not. The run queue cleans up old backups after
    // a whole one when the run closes, as it does for every kind.
    m_result.outcome = m_allOk ? FolderBackupOutcome::Success : FolderBackupOutcome::Partial;
    m_result.BackupComplete = true;
    return m_result;
}

} // namespace

FolderBackupResult backUpFolder(const FolderBackupPlan &plan, const RunEnvironment &env) {
    return FolderBackupWork(plan, env).run();
}

} // namespace zb::backup
