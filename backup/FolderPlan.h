#pragma once

// What a folder backup run is given: the job's fields, and the plan made of them before the work
// starts (the run folders' names and the listing).

#include "BackupRunner.h"
#include "FolderListing.h"
#include "RunFolderSteps.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    // The fields of a folder job's record.
    static FolderJob fromJob(const JobRecord &record);
};

// Everything a run needs, made before the work starts: the popup shows the counters of the
// listing while the work runs.
struct FolderBackupPlan {
    FolderJob job;
    // The run's folders as the run queue made them for the run: the plan takes its run folders'
    // paths from them.
    std::shared_ptr<RunFolderSteps> runFolders;
    QString kaynakDizin;         // the source without a trailing "/"
    QString HedefDizin;          // the run folder, no trailing "/"; empty when HEDEF_DIZIN is empty
    QString HedefDizin2;         // the second run folder; empty when there is no second target
    QString archiveBaseName;     // zip mode: the archive's name without ".Zip"
    QStringList excludedFolders; // targets inside the source that the walk skips
    FileListing listing;

    // Lists the files of the run's job and takes the run's folders from its context, made as the
    // run queue makes it (with its run folders). The target base folders of the other jobs
    // (RunContext::otherTargets) that lie inside the source, and those other jobs' run folders where a base
    // folder is the source itself, are never walked.
    static FolderBackupPlan prepare(const RunContext &context);
    QString archivePath() const;  // HedefDizin + "/" + archiveBaseName + ".Zip"
    QString archivePath2() const; // the same in the second run folder; empty without one
};

} // namespace zb::backup
