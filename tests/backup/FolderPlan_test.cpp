// What a folder backup run is given: the job read from its record, and the plan made of it before
// the work starts, which never walks the backups' own targets.
#include "BackupStamp.h"
#include "DataSet.h"
#include "FileTreeHelpers.h"
#include "FolderBackupFixture.h"
#include "FolderPlan.h"
#include "JobRecord.h"
#include "JobTables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTime>

#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

// The target lies inside the source and each mode runs twice at different times, so the second run
// meets the first run's output in the source and must still hold only the tree's own files.
TEST(FolderBackupTargets, ATargetInsideTheSourceIsNeverBackedUpIntoItself) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        job.hedefDizin = tree.src + QStringLiteral("/Yedekler");
        // Two runs: the second must not take the first one (or itself) along.
        for (const QTime &t : {QTime(14, 5), QTime(15, 5)}) {
            const FolderBackupPlan plan = planFor(job, t);
            const FolderBackupResult r = backUpFolder(plan, {});
            ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
            QStringList got;
            if (zip) {
                got = readZip(plan.archivePath(), "Gizli123").keys();
                got.sort();
            } else {
                got = filesBelow(plan.HedefDizin);
            }
            // tree.expected gets zip as its third argument, giving that mode's list, compared with
            // the sorted archive names or the files below the run folder.
            EXPECT_EQ(got, tree.expected(true, anyName, zip));
        }
    }
}

// With the target equal to the source, the second run's folder must hold the tree's files only,
// not the first run's folder.
TEST(FolderBackupTargets, TargetEqualToTheSourceSkipsThisJobsRunFolders) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.hedefDizin = tree.src;
    const FolderBackupPlan first = planFor(job, QTime(14, 5));
    ASSERT_TRUE(backUpFolder(first, {}).BackupComplete);
    const FolderBackupPlan second = planFor(job, QTime(15, 5));
    ASSERT_TRUE(backUpFolder(second, {}).BackupComplete);
    EXPECT_EQ(filesBelow(second.HedefDizin), tree.expected(true, anyName));
}

// The source is named through a link while the target sits in the real folder, so the target must
// be excluded even though its path does not begin with the source path as given.
TEST(FolderBackupTargets, ASourceReachedThroughALinkStillExcludesTheTarget) {
    SourceTree tree;
    const QString viaLink = tree.path(QStringLiteral("VeriLink"));
    ASSERT_EQ(::symlink(QFile::encodeName(tree.src).constData(), QFile::encodeName(viaLink).constData()), 0);
    FolderJob job = makeJob(tree, false);
    job.kaynakDizin = viaLink;
    job.hedefDizin = tree.src + QStringLiteral("/Yedekler");
    for (const QTime &t : {QTime(14, 5), QTime(15, 5)}) {
        const FolderBackupPlan plan = planFor(job, t);
        ASSERT_TRUE(backUpFolder(plan, {}).BackupComplete);
        EXPECT_EQ(filesBelow(plan.HedefDizin), tree.expected(true, anyName));
    }
}

// A memory table with the folder job's fields gets one posted record, read as a JobRecord and made
// into a FolderJob; DOSYA_TURU2 is left unset, yet there are ten masks and the third holds
// "*.txt", so masks keep their field positions.
TEST(FolderBackupJob, ReadsTheRecord) {
    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    auto set = [&](const char *name, const QString &value) {
        table.fieldByName(QString::fromLatin1(name))->setAsString(value);
    };
    set("YEDEK_ADI", QStringLiteral("Belgeler.1"));
    set("KAYNAK_DIZIN", QStringLiteral("/home/u/Belgeler"));
    set("HEDEF_DIZIN", QStringLiteral("/home/u/ZB_YEDEK"));
    set("HEDEFDIZIN2", QStringLiteral("/mnt/yedek"));
    set("ZIP_PAROLA1", QStringLiteral("p1"));
    set("DOSYA_TURU1", QStringLiteral("*.*"));
    set("DOSYA_TURU3", QStringLiteral("*.txt"));
    set("YEDEKSIL", QStringLiteral("2"));
    table.fieldByName(QStringLiteral("SILGUN"))->setAsInteger(4);
    table.fieldByName(QStringLiteral("YEDEK_ZAMANI"))->setAsInteger(1);
    table.fieldByName(QStringLiteral("ZIP_YEDEKLE"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("ALT_DIZIN"))->setAsBoolean(true);
    table.post();

    const JobRecord record = JobRecord::fromCurrentRecord(JobKind::Folder, table);
    const FolderJob job = FolderJob::fromJob(record);
    EXPECT_EQ(job.yedekAdi, QStringLiteral("Belgeler.1"));
    EXPECT_EQ(job.kaynakDizin, QStringLiteral("/home/u/Belgeler"));
    EXPECT_EQ(job.hedefDizin2, QStringLiteral("/mnt/yedek"));
    EXPECT_TRUE(job.zipYedekle);
    EXPECT_TRUE(job.altDizin);
    // No field is set for it, so it stays false.
    EXPECT_FALSE(job.uzerineYaz);
    EXPECT_EQ(job.zipParola1, QStringLiteral("p1"));
    ASSERT_EQ(job.dosyaTurleri.size(), 10);
    EXPECT_EQ(job.dosyaTurleri[0], QStringLiteral("*.*"));
    EXPECT_EQ(job.dosyaTurleri[2], QStringLiteral("*.txt"));
    // The cleanup rule of the record, as the run queue applies it after a whole backup.
    const CleanupJob cleanup = record.cleanupJob();
    // SILGUN was set to 4 and YEDEKSIL to "2", and the record yields a cleanup rule with silGun 4.
    EXPECT_TRUE(cleanup.hasRule());
    EXPECT_EQ(cleanup.silGun, 4);
}
