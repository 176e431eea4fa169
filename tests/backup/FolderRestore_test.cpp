/*
 * Restoring a copy job's backup folder is checked end to end: FolderRestorePlan::prepare lists the
 * files below the backup by one mask, and restoreFolder copies them to the target with their
 * relative paths and modification times. The result carries an outcome, a reason, per-file errors
 * and whether the run was logged. Each test builds its own BackupFolder in a fresh temporary
 * folder, so no test sees another's files. The last tests run the same restore on a WorkerRunner
 * thread and watch its signals, and call RestoreTarget::placeFile directly, which writes one file
 * through a writer callback below an opened root.
 */
#include "FileTreeHelpers.h"
#include "FolderRestore.h"
#include "QtPrinters.h"
#include "SmallFileSystem.h"
#include "SystemErrorText.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace zb::backup;
using namespace zbtest;

namespace {

// A backup folder as a copy job leaves it.
struct BackupFolder {
    // dir must stay declared before source, because source is built from dir's path in the
    // initializer list and members are initialised in declaration order.
    QTemporaryDir dir;
    QString source;
    // Four files are reachable and one sits in the dot folder .gizli; d.txt spans 3 MiB plus 17
    // bytes, and c.TXT gets a fixed time so the time check compares a set value, not just the
    // write time.
    BackupFolder() : source(dir.filePath("Yedek_20110312_1405")) {
        writeFile(source + "/a.txt", "alpha");
        writeFile(source + "/B.DOC", "beta");
        writeFile(source + "/Alt/c.TXT", "gamma");
        writeFile(source + "/Alt/Derin/d.txt", QByteArray(3 * 1024 * 1024 + 17, 'd'));
        writeFile(source + "/.gizli/e.txt", "hidden folder");
        setModified(source + "/Alt/c.TXT", QDateTime(QDate(2011, 3, 12), QTime(13, 58, 0)));
    }
    // Builds the plan from source, target, one mask, the sub-folder flag and the overwrite flag,
    // then restores on the calling thread.
    FileRestoreResult restore(const QString &target, const QString &mask, bool altDizin, bool overwrite) {
        return restoreFolder(FolderRestorePlan::prepare({source, target, mask, altDizin, overwrite}));
    }
};

} // namespace

TEST(FolderRestore, CopiesTheFilesMatchingTheMaskWithTheirPathsAndTimes) {
    struct Case {
        const char *mask;
        bool altDizin;
        QStringList files;
    };
    // Masks match regardless of case, so "*.txt" takes c.TXT and "?.doc" takes B.DOC; without
    // sub-folders only the root's files qualify, and the expected lists are sorted as filesBelow
    // returns them.
    const Case cases[] = {
        {"*.*", true, {"Alt/Derin/d.txt", "Alt/c.TXT", "B.DOC", "a.txt"}},
        {"*.txt", true, {"Alt/Derin/d.txt", "Alt/c.TXT", "a.txt"}},
        {"*.txt", false, {"a.txt"}},
        {"?.doc", false, {"B.DOC"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        BackupFolder b;
        const QString target = b.dir.filePath("Geri/Hedef");
        const FileRestoreResult result = b.restore(target, QString::fromUtf8(c.mask), c.altDizin, false);
        EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
        EXPECT_TRUE(result.logged());
        EXPECT_EQ(result.filesDone, c.files.size());
        // The result reports the target with one separator appended.
        EXPECT_EQ(result.target, target + "/");
        EXPECT_EQ(filesBelow(target), c.files);
        for (const QString &f : c.files) {
            EXPECT_EQ(readFile(target + "/" + f), readFile(b.source + "/" + f)) << f.toStdString();
            EXPECT_EQ(QFileInfo(target + "/" + f).lastModified(),
                      QFileInfo(b.source + "/" + f).lastModified());
        }
    }
}

TEST(FolderRestore, PlanCountsWhatThePopupShows) {
    BackupFolder b;
    const FolderRestorePlan plan =
        FolderRestorePlan::prepare({b.source, b.dir.filePath("H/"), "*.*", true, false});
    EXPECT_EQ(plan.hedefDizin, b.dir.filePath("H/"));
    EXPECT_EQ(plan.listing.dosyaSayisi, 4);
    EXPECT_EQ(plan.listing.klasorSayisi, 2); // Alt and Alt/Derin; the dot folder is not entered
    EXPECT_EQ(plan.listing.toplamBoyut, 5 + 4 + 5 + 3 * 1024 * 1024 + 17);
    EXPECT_EQ(plan.listing.hedefListesi().size(), plan.listing.kaynakListesi().size());
    EXPECT_EQ(restoreMegabytes(plan.listing.toplamBoyut), QStringLiteral("3 MB"));
    EXPECT_EQ(restoreMegabytes(0), QStringLiteral("0 MB"));
    // restoreMegabytes counts in units of 1048576 bytes: 2415919104 bytes is 2304, written with a
    // dot between the thousands, 1310720 bytes is 1.25, written with a decimal comma, and the
    // 3145745 bytes above come to 3 with the fraction dropped.
    EXPECT_EQ(restoreMegabytes(1536.0 * 1024 * 1024 * 1.5), QStringLiteral("2.304 MB"));
    EXPECT_EQ(restoreMegabytes(1024 * 1024 * 1.25), QStringLiteral("1,25 MB"));
}

// Without overwrite an existing target stops the run as TargetExists, and nothing is copied or
// logged.
TEST(FolderRestore, AnExistingTargetIsOnlyWrittenWithOverwrite) {
    BackupFolder b;
    const QString target = b.dir.filePath("Hedef");
    writeFile(target + "/a.txt", "old");
    writeFile(target + "/benim.txt", "mine");

    FileRestoreResult result = b.restore(target, "*.*", true, false);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::TargetExists);
    EXPECT_FALSE(result.logged());
    EXPECT_EQ(filesBelow(target), (QStringList{"a.txt", "benim.txt"}));
    EXPECT_EQ(readFile(target + "/a.txt"), QByteArray("old"));

    // With overwrite, a.txt is replaced, benim.txt, which the backup does not hold, is kept, and
    // all four files count as done.
    result = b.restore(target, "*.*", true, true);
    EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
    EXPECT_EQ(readFile(target + "/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(readFile(target + "/benim.txt"), QByteArray("mine"));
    EXPECT_EQ(result.filesDone, 4);
}

// NothingToRestore is not logged, and no file is written below the target.
TEST(FolderRestore, AMaskMatchingNothingCopiesAndLogsNothing) {
    BackupFolder b;
    const QString target = b.dir.filePath("Hedef");
    const FileRestoreResult result = b.restore(target, "*.xls", true, false);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::NothingToRestore);
    EXPECT_FALSE(result.logged());
    EXPECT_TRUE(filesBelow(target).isEmpty());
}

// Three obstacles are set up: a folder named a.txt, Alt as a link out of the target, and later a
// target below a plain file.
TEST(FolderRestore, FailuresAreReportedWithTheirReasonNeverAsSuccess) {
    BackupFolder b;
    // A folder where a restored file has to go, a link where a folder has to go, and a target
    // below a plain file.
    const QString target = b.dir.filePath("Hedef");
    const QString outside = b.dir.filePath("Dis");
    QDir().mkpath(target + "/a.txt");
    QDir().mkpath(outside);
    // Files meant for Alt must fail rather than land in Dis through the link; the check on outside
    // below proves nothing was written there.
    ASSERT_TRUE(QFile::link(outside, target + "/Alt"));

    FileRestoreResult result = b.restore(target, "*.*", true, true);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, restorestatus::kDosyaGeriYuklenemedi);
    EXPECT_TRUE(result.logged());
    // One failure for the folder in a.txt's place and one for each file below the linked Alt; the
    // remaining files are still restored.
    EXPECT_EQ(result.errors.size(), 3); // a.txt, Alt/c.TXT, Alt/Derin/d.txt
    EXPECT_TRUE(result.statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar geri yüklenemedi. ") +
                                               target + QStringLiteral("/")))
        << result.statusText().toStdString();
    EXPECT_EQ(result.shortStatusText(), QStringLiteral("Başarısız.Bazı dosyalar geri yüklenemedi."));
    EXPECT_EQ(readFile(target + "/B.DOC"), QByteArray("beta")); // the rest is restored
    EXPECT_TRUE(filesBelow(outside).isEmpty());

    // The plain file dosya makes dosya/Hedef impossible to create, so the run fails with
    // kHedefOlusturulamadi and is still logged.
    writeFile(b.dir.filePath("dosya"), "x");
    result = b.restore(b.dir.filePath("dosya/Hedef"), "*.*", true, false);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, status::kHedefOlusturulamadi);
    EXPECT_TRUE(result.logged());

    // A missing backup folder fails with kKaynakYok.
    result = restoreFolder(FolderRestorePlan::prepare({b.dir.filePath("Yok"), target, "*.*", true, true}));
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, status::kKaynakYok);
}

// A restore onto a full disk names each file that could not be written by where it was to go, with
// the disk's reason: the backup's own file was read, its path is no part of the failure.
TEST(FolderRestore, AFullTargetNamesTheRestoredFileNotTheBackupsFile) {
    // The small file system is filled before the restore, so writes run out of space; each error
    // must start with the target path, hold no part of the backup's path, and end with the ENOSPC
    // text.
    BackupFolder b;
    SmallFileSystem disk(512);
    REQUIRE_SMALL_FILE_SYSTEM(disk);
    disk.fill();
    const QString target = disk.path(QStringLiteral("Hedef"));
    ASSERT_TRUE(QDir().mkpath(target));
    const FileRestoreResult result = b.restore(target, "*.*", true, true);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    ASSERT_FALSE(result.errors.isEmpty());
    const QString full = zb::systemErrorText(ENOSPC);
    for (const QString &error : result.errors) {
        EXPECT_TRUE(error.startsWith(target + u'/')) << error.toStdString();
        EXPECT_FALSE(error.contains(b.source)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(full)) << error.toStdString();
    }
}

// The target lies inside the backup folder and already holds onceki.txt; the listing must leave
// Geri out, so the earlier restore is not copied into itself and onceki.txt is left as it was.
TEST(FolderRestore, ATargetInsideTheBackupFolderIsNotCopiedIntoItself) {
    BackupFolder b;
    const QString target = b.source + "/Geri";
    writeFile(target + "/onceki.txt", "earlier restore");
    const FileRestoreResult result = b.restore(target, "*.*", true, true);
    EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
    EXPECT_EQ(filesBelow(target),
              (QStringList{"Alt/Derin/d.txt", "Alt/c.TXT", "B.DOC", "a.txt", "onceki.txt"}));
}

// The plan is shared through a pointer the lambda copies, so it lives as long as the worker;
// result is written on the worker thread and read here only after finished has arrived.
TEST(FolderRestore, TheRestoreRunsOnItsOwnThreadAndReportsEachFile) {
    BackupFolder b;
    const auto plan = std::make_shared<const FolderRestorePlan>(
        FolderRestorePlan::prepare({b.source, b.dir.filePath("Hedef"), "*.*", true, false}));
    // The program's runner of a folder restore, with the restore's own result kept aside.
    FileRestoreResult result;
    WorkerRunner runner(
        RunContext{},
        [plan, &result](const RunContext &, const RunEnvironment &env) {
            result = restoreFolder(*plan, env);
            return restoreRunResult(result);
        },
        QStringLiteral("Geri yükleme başlatılamadı."));
    QSignalSpy progress(&runner, &BackupRunner::progress);
    QSignalSpy finished(&runner, &BackupRunner::finished);
    ASSERT_NO_THROW(runner.start());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(0).value<RunResult>().whole());
    QList<int> done;
    // Each progress signal carries the files done first and the total, 4, second; the done values
    // must run 0 through 4 in order, a starting signal and one per file.
    for (const QList<QVariant> &args : progress) {
        EXPECT_EQ(args.at(1).toInt(), 4);
        done << args.at(0).toInt();
    }
    EXPECT_EQ(done, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(result.filesDone, 4);
}

// placeFile gets the path parts below the root, a writer given the open descriptor, the overwrite
// flag and a mode, and returns Written, Kept or Failed.
TEST(RestoreTarget, PlacesFilesWithoutFollowingLinksAndLeavesNoPartialFile) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Kok");
    QDir().mkpath(root);
    RestoreTarget target(root);
    ASSERT_TRUE(target.isOpen());
    QString error;
    const auto data = [](const QByteArray &bytes) {
        return [bytes](int fd, QString *) {
            return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        };
    };
    // Mode 0640 gives owner read and write and group read; the second call, without overwrite,
    // returns Kept and leaves "one" in place.
    EXPECT_EQ(target.placeFile({"a", "b.txt"}, data("one"), false, 0640, nullptr, &error),
              RestoreTarget::Placed::Written);
    EXPECT_EQ(QFileInfo(root + "/a/b.txt").permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                              QFileDevice::ReadGroup);
    EXPECT_EQ(target.placeFile({"a", "b.txt"}, data("two"), false, -1, nullptr, &error),
              RestoreTarget::Placed::Kept);
    EXPECT_EQ(readFile(root + "/a/b.txt"), QByteArray("one"));

    // A writer that gives up leaves the older file as it was and no temporary file behind.
    const auto failing = [](int fd, QString *why) {
        (void)::write(fd, "partial", 7);
        *why = QStringLiteral("stopped");
        return false;
    };
    // With overwrite, a writer returning false yields Failed and an error of the target path, ": "
    // and the writer's reason, while the older content stays and no temporary file is left.
    EXPECT_EQ(target.placeFile({"a", "b.txt"}, failing, true, -1, nullptr, &error),
              RestoreTarget::Placed::Failed);
    EXPECT_EQ(error, root + QStringLiteral("/a/b.txt: stopped"));
    EXPECT_EQ(readFile(root + "/a/b.txt"), QByteArray("one"));
    EXPECT_EQ(filesBelow(root), QStringList{"a/b.txt"});

    // A ".." part, an empty part, a lone "." and an empty list are each refused as Failed, and the
    // final check shows nothing was written anywhere in dir, inside the root or out of it.
    for (const QStringList &bad :
         {QStringList{"..", "x"}, QStringList{"a", ""}, QStringList{"."}, QStringList{}})
        EXPECT_EQ(target.placeFile(bad, data("x"), true, -1, nullptr, &error), RestoreTarget::Placed::Failed)
            << bad.join('/').toStdString();
    EXPECT_EQ(filesBelow(dir.path()), QStringList{"Kok/a/b.txt"});
}
