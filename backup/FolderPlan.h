#pragma once

// What a folder backup run is given: the job's fields, and the plan made of them before the work
// starts (the run folders' names and the listing).

#include "BackupRunner.h"
#include "FolderListing.h"
#include "RunFolderSteps.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

namespace zb::backup {
class JobRecord;
}

namespace zb::backup {

// The fields of a folder job the runner reads.
struct FolderJob {
    QString yedekAdi;    // YEDEK_ADI
    QString kaynakDizin; // KAYNAK_DIZIN
    QString hedefDizin;  // HEDEF_DIZIN
    QString hedefDizin2; // HEDEFDIZIN2 (empty: no second target)
    bool uzerineYaz = false;
    bool altDizin = false;
    bool zipYedekle = false;
    QString zipParola1;
    QStringList dosyaTurleri; // DOSYA_TURU1 ... DOSYA_TURU10
    // Other jobs whose run folders carry this job's names (CleanupJob): what their runs left is
    // not removed.
    QStringList sharedBy;
    // The target base folders of the other jobs (RunContext::otherTargets): those inside the
    // source, and those other jobs' run folders where a base folder is the source itself, are
    // never walked.
    QList<JobTarget> otherTargets;
    // The run's folders as the run queue made them for the run: the plan takes its run folders'
    // paths from them. Without them the engine makes its own of the fields above.
    std::shared_ptr<RunFolderSteps> runFolders;

    // The fields of a folder job's record.
    static FolderJob fromJob(const JobRecord &record);
};

// Everything a run needs, made before the work starts: the popup shows the counters of the
// listing while the work runs.
struct FolderBackupPlan {
    FolderJob job;
    QString runFolderName;       // <job with "." as "_">_yyyyMMdd_HHmm
    QString kaynakDizin;         // the source without a trailing "/"
    QString HedefDizin;          // the run folder, no trailing "/"; empty when HEDEF_DIZIN is empty
    QString HedefDizin2;         // the second run folder; empty when there is no second target
    QString archiveBaseName;     // zip mode: the archive's name without ".Zip"
    QStringList excludedFolders; // targets inside the source that the walk skips
    FileListing listing;

    // Lists the files and names the run folders for the given date and stamp time.
    static FolderBackupPlan prepare(const FolderJob &job, const QDate &date, const QTime &time);
    QString archivePath() const;  // HedefDizin + "/" + archiveBaseName + ".Zip"
    QString archivePath2() const; // the same in the second run folder; empty without one
    // The run's folders: the run queue's when the job carries them, else new ones of the plan.
    std::shared_ptr<RunFolderSteps> runFolderSteps() const;
};

} // namespace zb::backup
