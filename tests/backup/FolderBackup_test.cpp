// The folder backup's run: what a run of a plan does with its run folders, what it ends with, and
// that a failure is never reported as success.
#include "BackupRunner.h"
#include "BackupStamp.h"
#include "CLibraryLocale.h"
#include "EngineRunners.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h" // realPartsRequired
#include "FolderBackup.h"
#include "FolderBackupFixture.h"
#include "FolderRestore.h"
#include "RunFolder.h"
#include "WorkerRunner.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <clocale>
#include <memory>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

TEST(FolderBackupCopy, OverwriteRulesForAnExistingRunFolder) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        SourceTree tree;
        FolderJob job = makeJob(tree, false);
        job.uzerineYaz = overwrite;
        const FolderBackupPlan plan = planFor(job);
        const QString stale = plan.HedefDizin + QStringLiteral("/a.txt");
        writeFile(stale, "stale");
        ASSERT_EQ(::chmod(QFile::encodeName(stale).constData(), 0444), 0);

        const FolderBackupResult r = backUpFolder(plan, {});
        if (overwrite) {
            EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
            EXPECT_EQ(readFile(stale), tree.files.value("a.txt"));
            EXPECT_EQ(filesBelow(plan.HedefDizin), tree.expected(true, anyName));
        } else {
            // A run of the same minute: nothing is done or logged and the job stays due.
            EXPECT_EQ(r.outcome, FolderBackupOutcome::TargetExists);
            EXPECT_FALSE(r.BackupComplete);
            EXPECT_TRUE(r.logLines.isEmpty());
            EXPECT_TRUE(popupTextOf(r).isEmpty());
            EXPECT_EQ(readFile(stale), QByteArray("stale"));
            EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("a.txt")});
        }
    }
}

TEST(FolderBackupCopy, NoMatchingFileDoesNothing) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.dosyaTurleri = {QStringLiteral("*.xyz")};
    const FolderBackupPlan plan = planFor(job);
    const FolderBackupResult r = backUpFolder(plan, {});
    EXPECT_EQ(r.outcome, FolderBackupOutcome::NothingToBackUp);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_TRUE(r.logLines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
}

TEST(FolderBackupCopy, SecondTargetGetsTheRunFoldersTree) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.hedefDizin2 = tree.path(QStringLiteral("Hedef2/"));
    const FolderBackupPlan plan = planFor(job);
    EXPECT_EQ(plan.HedefDizin2,
              tree.path(QStringLiteral("Hedef2/")) + runFolderName(job.yedekAdi, kRunDate, kRunTime));
    const FolderBackupResult r = backUpFolder(plan, {});
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
    EXPECT_EQ(filesBelow(plan.HedefDizin2), tree.expected(true, anyName));
    EXPECT_EQ(QFileInfo(plan.HedefDizin2 + QStringLiteral("/a.txt")).lastModified(),
              QFileInfo(tree.src + QStringLiteral("/a.txt")).lastModified());
    ASSERT_EQ(r.logLines.size(), 2);
    EXPECT_EQ(r.logLines[1].source, plan.HedefDizin);
    EXPECT_EQ(r.logLines[1].target, plan.HedefDizin2);
    EXPECT_TRUE(r.logLines[1].success);
    EXPECT_EQ(r.secondTargetPath, plan.HedefDizin2);
}

TEST(FolderBackupFailure, MissingSource) {
    for (int variant = 0; variant < 4; ++variant) {
        const bool zip = variant % 2;
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        // A folder that is not there, and a Windows path from an old job file.
        job.kaynakDizin = variant < 2 ? tree.path(QStringLiteral("yok")) : QStringLiteral("C:\\VERI");
        SCOPED_TRACE(job.kaynakDizin.toStdString());
        const FolderBackupPlan plan = planFor(job);
        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::SourceMissing);
        EXPECT_FALSE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_EQ(r.logLines[0].source, job.kaynakDizin);
        EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
        EXPECT_EQ(r.logLines[0].statusText(), QStringLiteral("Başarısız.Kaynak dizin bulunamadı."));
        EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
        EXPECT_TRUE(plan.listing.kaynakListesi().isEmpty());
        EXPECT_FALSE(plan.listing.complete());
    }
}

TEST(FolderBackupFailure, AFileThatCannotBeBackedUp) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        const FolderJob job = makeJob(tree, zip);
        const FolderBackupPlan plan = planFor(job);
        // The file goes away between the listing and the work.
        const QString gone = tree.src + QStringLiteral("/sub/d.txt");
        ASSERT_TRUE(QFile::remove(gone));

        const FolderBackupResult r = backUpFolder(plan, {});
        // A backup was made, not a whole one: stamped, logged as a failure.
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete);
        EXPECT_FALSE(r.whole());
        ASSERT_EQ(r.logLines.size(), 1);
        const QString text = r.logLines[0].statusText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi. ") + gone))
            << text.toStdString();
        // What could be backed up is there.
        QStringList expected = tree.expected(true, anyName, zip);
        expected.removeOne(QStringLiteral("sub/d.txt"));
        if (zip) {
            QStringList names = readZip(plan.archivePath(), "Gizli123").keys();
            names.sort();
            EXPECT_EQ(names, expected);
        } else {
            EXPECT_EQ(filesBelow(plan.HedefDizin), expected);
        }
    }
}

TEST(FolderBackupFailure, ATargetFileThatCannotBeWritten) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.uzerineYaz = true;
    const FolderBackupPlan plan = planFor(job);
    // A file stands where the run folder needs the folder "sub".
    writeFile(plan.HedefDizin + QStringLiteral("/sub"), "in the way");
    const FolderBackupResult r = backUpFolder(plan, {});
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
    EXPECT_TRUE(r.BackupComplete);
    ASSERT_FALSE(r.logLines.isEmpty());
    EXPECT_TRUE(
        r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi. ") +
                                              plan.HedefDizin + QStringLiteral("/sub/")));
    // Every file below "sub" failed, the others were copied.
    const QStringList all = tree.expected(true, anyName);
    const auto belowSub =
        std::count_if(all.begin(), all.end(), [](const QString &f) { return f.startsWith("sub/"); });
    EXPECT_EQ(r.errors.size(), belowSub);
    EXPECT_TRUE(QFileInfo::exists(plan.HedefDizin + QStringLiteral("/a.txt")));
}

TEST(FolderBackupFailure, AnArchiveThatCannotBeWritten) {
    SourceTree tree;
    FolderJob job = makeJob(tree, true);
    job.uzerineYaz = true;
    const FolderBackupPlan plan = planFor(job);
    // A folder stands where the archive goes.
    ASSERT_TRUE(QDir().mkpath(plan.archivePath() + QStringLiteral("/x")));
    const FolderBackupResult r = backUpFolder(plan, {});
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_TRUE(r.targetPath.isEmpty());
    ASSERT_EQ(r.logLines.size(), 1);
    EXPECT_TRUE(r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Arşiv oluşturulamadı. ") +
                                                      plan.archivePath()))
        << r.logLines[0].statusText().toStdString();
}

TEST(FolderBackupFailure, SecondTargetThatCannotBeMade) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        job.hedefDizin2 = tree.path(QStringLiteral("Hedef2"));
        writeFile(job.hedefDizin2, "a file, not a folder");
        const QString older = job.hedefDizin + u'/' + runFolderName(job.yedekAdi, kRunDate, QTime(13, 0));
        ASSERT_TRUE(QDir().mkpath(older));

        const FolderBackupPlan plan = planFor(job);
        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete) << "the first target holds a backup: the run is stamped";
        ASSERT_EQ(r.logLines.size(), 2);
        EXPECT_TRUE(r.logLines[0].success);
        EXPECT_FALSE(r.logLines[1].success);
        EXPECT_EQ(r.logLines[1].source, plan.HedefDizin);
        EXPECT_EQ(r.logLines[1].target, plan.HedefDizin2);
        EXPECT_TRUE(
            r.logLines[1].statusText().startsWith(QStringLiteral("Başarısız.İkinci hedefe kopyalanamadı.")));
        EXPECT_EQ(popupTextOf(r), QStringLiteral("Başarısız.\n") + r.logLines[1].why().translatedText());
        // The engine deletes no old backup (the run queue's cleanup comes after a whole one only).
        EXPECT_TRUE(QFileInfo::exists(older));
    }
}

// A second run folder of this minute that is there when the run makes its own, though the run found
// no first run folder, is another run's (another program's run into the same second target): with
// overwrite off it is not worked in, and what it holds is not taken for this run's copy.
TEST(FolderBackupFailure, ASecondRunFolderAnotherRunMadeIsNotWorkedIn) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        job.uzerineYaz = false;
        job.hedefDizin2 = tree.path(QStringLiteral("Hedef2"));
        const FolderBackupPlan plan = planFor(job);
        // What the other run made there: its own files, and an archive of the name this run makes.
        const QString others = plan.HedefDizin2;
        writeFile(others + QStringLiteral("/a.txt"), "the other program's a.txt");
        writeFile(plan.archivePath2(), "the other program's archive");
        const QMap<QByteArray, QByteArray> before = nativeFilesBelow(others);

        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        ASSERT_EQ(r.logLines.size(), 2);
        EXPECT_TRUE(r.logLines[0].success);
        EXPECT_FALSE(r.logLines[1].success);
        EXPECT_TRUE(r.logLines[1].statusText().contains(kRunFolderOfAnotherJob))
            << r.logLines[1].statusText().toStdString();
        EXPECT_TRUE(r.secondTargetPath.isEmpty());
        EXPECT_EQ(nativeFilesBelow(others), before);
    }
}

TEST(FolderBackupFailure, AFolderTheWalkCannotRead) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        const FolderJob job = makeJob(tree, zip);
        const QString locked = tree.src + QStringLiteral("/sub/deep");
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        FolderBackupResult r;
        FolderBackupPlan plan;
        bool unreadable = false;
        {
            PermissionsEnforced guard;
            unreadable = folderIsUnreadable(locked);
            plan = planFor(job);
            r = backUpFolder(plan, {});
        }
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        if (!unreadable)
            GTEST_SKIP() << "this process reads folders regardless of their permissions";
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_TRUE(r.logLines[0].statusText().startsWith(
            QStringLiteral("Başarısız.Bazı klasörler okunamadı. ") + locked + QStringLiteral(": ")))
            << r.logLines[0].statusText().toStdString();
        // The readable rest was backed up.
        if (!zip)
            EXPECT_TRUE(QFileInfo::exists(plan.HedefDizin + QStringLiteral("/sub/d.txt")));
        else
            EXPECT_TRUE(readZip(plan.archivePath(), "Gizli123").contains(QStringLiteral("sub/d.txt")));
    }
}

TEST(FolderBackupFailure, CancelStopsAndIsNotASuccess) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, false);
    const FolderBackupPlan plan = planFor(job);
    RunWatch watch;
    watch.onProgress = [&watch](int percent) {
        if (percent > 0)
            watch.cancel = true;
    };
    const FolderBackupResult r = backUpFolder(plan, watch.environment());
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Cancelled);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_EQ(popupTextOf(r), QStringLiteral("Başarısız.\nİptal edildi."));
    EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin)) << "a cancelled run leaves no run folder behind";
}

// A run that made nothing removes the run folders it made, with what is in them, and keeps the job
// due; a run folder it did not make is never touched.
TEST(FolderBackupFailure, ARunThatMadeNothingLeavesNothingBehind) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing run folder" : "fresh run folder");
        SourceTree tree;
        FolderJob job = makeJob(tree, false);
        job.uzerineYaz = existing;
        job.hedefDizin = tree.path(QStringLiteral("Yeni/Hedef")); // its parent is made too
        const FolderBackupPlan plan = planFor(job);
        if (existing)
            writeFile(plan.HedefDizin + QStringLiteral("/eski.txt"), "kept");
        // Every listed file is gone before the work.
        for (const QString &file : plan.listing.kaynakListesi())
            ASSERT_TRUE(QFile::remove(file));
        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
        EXPECT_FALSE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_TRUE(
            r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi.")));
        if (existing) {
            EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("eski.txt")});
        } else {
            EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
            EXPECT_FALSE(QFileInfo::exists(tree.path(QStringLiteral("Yeni"))))
                << "nor the parent made for it";
        }
    }
}

// "*" and "?" are ordinary characters of a Linux file name: such files are backed up like any
// other, in copies and archives, with "*.*" as with "*".
TEST(FolderBackupNames, StarsAndQuestionMarksInNamesAreBackedUp) {
    const QMap<QByteArray, QByteArray> files = {
        {"*star.txt", "star"}, {"**", "two stars"},      {"*.txt", "star dot"},    {"?q.txt", "question"},
        {"plain", "plain"},    {"*sub/inner.txt", "in"}, {"*sub/**", "sub stars"}, {"a?c/*", "one star"},
    };
    for (const char *mask : {"*.*", "*"}) {
        for (bool zip : {false, true}) {
            SCOPED_TRACE(std::string(mask) + (zip ? " zip" : " copy"));
            NativeTempDir tmp;
            const QString src = tmp.path() + QStringLiteral("/Veri");
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                writeNativeFile(src, it.key(), it.value());

            const FolderBackupPlan plan = planFor(
                namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip, {QString::fromLatin1(mask)}));
            EXPECT_EQ(plan.listing.dosyaSayisi, double(files.size()));
            const FolderBackupResult r = backUpFolder(plan, {});
            EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
            EXPECT_EQ(popupTextOf(r), QStringLiteral("Başarılı"));
            if (zip)
                EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), files);
            else
                EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), files);
        }
    }
}

// A name that is not UTF-8 (a Latin-1 "café.txt" on a UTF-8 system) is backed up and restored
// under the very bytes the file system gave: copied, zipped (the entry's name those bytes, without
// the UTF-8 flag), restored from the copy and from the archive. Masks match its lossless reading.
TEST(FolderBackupNames, NamesThatAreNotUtf8KeepTheirBytes) {
    const QMap<QByteArray, QByteArray> files = {
        {"caf\xE9.txt", "Latin-1"},
        {"d\xF6k\xFCman/\xFC"
         "ber.txt",
         "in a Latin-1 folder"},
        {"\xC5\x9F"
         "irket.txt",
         "UTF-8"},
        {"\xFE\xE7", "no UTF-8 at all"},
    };
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        NativeTempDir tmp;
        const QString src = tmp.path() + QStringLiteral("/Veri");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeNativeFile(src, it.key(), it.value());

        // "caf?.txt" takes the Latin-1 "é" as one character; every file is listed once.
        const FolderBackupPlan plan = planFor(namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip,
                                                       {QStringLiteral("caf?.txt"), QStringLiteral("*.*")}));
        ASSERT_EQ(plan.listing.size(), files.size());
        EXPECT_EQ(plan.listing.files.bytesAt(0), QByteArrayView("caf\xE9.txt"));

        const FolderBackupResult r = backUpFolder(plan, {});
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
        EXPECT_EQ(r.filesDone, files.size());

        const QString restored = tmp.path() + QStringLiteral("/Geri");
        FileRestoreResult back;
        if (zip) {
            EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), files);
            const QMap<QByteArray, quint16> flags = zipEntryFlags(plan.archivePath());
            ASSERT_EQ(flags.keys(), files.keys());
            EXPECT_EQ(flags.value("caf\xE9.txt") & 0x0800, 0);
            EXPECT_EQ(flags.value("\xFE\xE7") & 0x0800, 0);
            EXPECT_EQ(flags.value("\xC5\x9F"
                                  "irket.txt") &
                          0x0800,
                      0x0800);
            back = restoreZip({plan.archivePath(), restored, QStringLiteral("Gizli123"), false});
        } else {
            EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), files);
            back = restoreFolder(
                FolderRestorePlan::prepare({plan.HedefDizin, restored, QStringLiteral("*.*"), true, false}));
        }
        EXPECT_EQ(back.outcome, FileRestoreOutcome::Success) << back.statusText().toStdString();
        EXPECT_EQ(back.filesDone, files.size());
        EXPECT_EQ(nativeFilesBelow(restored), files);

        if (zip && haveUnzip()) {
            // Info-ZIP takes the unflagged names of a Unix archive as bytes too.
            const QString out = tmp.path() + QStringLiteral("/unzipped");
            EXPECT_EQ(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Gizli123"),
                                plan.archivePath(), QStringLiteral("-d"), out}),
                      0);
            EXPECT_EQ(nativeFilesBelow(out), files);
        }
    }
}

namespace {

// Files whose names begin with Turkish letters, and the masks that must name them.
const QStringList kTurkishNames = {"Şekil.txt", "şema.txt", "istanbul.txt", "IRMAK.txt",
                                   "ılık.txt",  "ÇĞÖÜ.txt", "çğöü.TXT",     "Ärger.dat"};
struct TurkishMaskCase {
    const char *mask;
    QStringList files;
};
const TurkishMaskCase kTurkishMasks[] = {
    {"ş*.*", {"Şekil.txt", "şema.txt"}},
    {"Ş*.*", {"Şekil.txt", "şema.txt"}},
    // The four I letters are one: no spelling of the mask leaves a file out.
    {"İ*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
    {"i*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
    {"ı*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
    {"I*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
    {"*LIK.*", {"ılık.txt"}},
    {"çğöü.txt", {"ÇĞÖÜ.txt", "çğöü.TXT"}},
    {"ä*", {"Ärger.dat"}},
};

QMap<QByteArray, QByteArray> turkishFiles(const QStringList &names) {
    QMap<QByteArray, QByteArray> files;
    for (const QString &name : names)
        files.insert(name.toUtf8(), "içerik: " + name.toUtf8());
    return files;
}

} // namespace

// Masks match case-blind for every letter, the Turkish ones too, in a copy, an archive and a
// folder restore alike, and whatever the C library's locale.
TEST(FolderBackupNames, MasksTakeTurkishLettersInEitherCase) {
    const QMap<QByteArray, QByteArray> all = turkishFiles(kTurkishNames);
    for (const char *locale : {"C.UTF-8", "tr_TR.UTF-8"}) {
        zbtest::CLibraryLocale switched(LC_ALL, locale);
        if (!switched.set()) {
            if (realPartsRequired())
                ADD_FAILURE() << "CI needs the locale " << locale;
            continue;
        }
        for (const TurkishMaskCase &c : kTurkishMasks) {
            const QString mask = QString::fromUtf8(c.mask);
            const QMap<QByteArray, QByteArray> expected = turkishFiles(c.files);
            for (bool zip : {false, true}) {
                SCOPED_TRACE(std::string(locale) + " " + c.mask + (zip ? " zip" : " copy"));
                NativeTempDir tmp;
                const QString src = tmp.path() + QStringLiteral("/Veri");
                for (auto it = all.cbegin(); it != all.cend(); ++it)
                    writeNativeFile(src, it.key(), it.value());
                const FolderBackupPlan plan =
                    planFor(namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip, {mask}));
                const FolderBackupResult r = backUpFolder(plan, {});
                EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
                EXPECT_EQ(r.filesDone, expected.size());
                if (zip)
                    EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), expected);
                else
                    EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), expected);
            }
        }

        // A folder restore of a backup holding all of them takes by the same masks.
        NativeTempDir tmp;
        const QString backup = tmp.path() + QStringLiteral("/Yedek_20110312_1405");
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            writeNativeFile(backup, it.key(), it.value());
        int n = 0;
        for (const TurkishMaskCase &c : kTurkishMasks) {
            SCOPED_TRACE(std::string(locale) + " restore " + c.mask);
            const QString target = tmp.path() + QStringLiteral("/Geri%1").arg(++n);
            const FileRestoreResult back = restoreFolder(
                FolderRestorePlan::prepare({backup, target, QString::fromUtf8(c.mask), true, false}));
            EXPECT_EQ(back.outcome, FileRestoreOutcome::Success) << back.statusText().toStdString();
            EXPECT_EQ(nativeFilesBelow(target), turkishFiles(c.files));
        }
    }
}

// A run that ends without a backup removes its unfinished run folder with everything copied into
// it, also files whose names are not UTF-8.
TEST(FolderBackupNames, ARunThatMadeNothingRemovesWhatItCopiedWhateverTheNames) {
    NativeTempDir tmp;
    const QString src = tmp.path() + QStringLiteral("/Veri");
    writeNativeFile(src, "caf\xE9.txt", "Latin-1");
    writeNativeFile(src, "d\xF6k/a.txt", "in a Latin-1 folder");
    const FolderBackupPlan plan =
        planFor(namesJob(src, tmp.path() + QStringLiteral("/Hedef"), false, {QStringLiteral("*.*")}));
    // Once the files are copied, a folder of the run folder's name appears: the run cannot take
    // that name and has made nothing.
    RunWatch watch;
    watch.onProgress = [&](int percent) {
        if (percent == 100)
            QDir().mkpath(plan.HedefDizin);
    };
    const FolderBackupResult r = backUpFolder(plan, watch.environment());
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
    EXPECT_FALSE(r.BackupComplete);
    struct stat st {};
    EXPECT_NE(::lstat(QFile::encodeName(plan.HedefDizin + kPartialRunSuffix).constData(), &st), 0)
        << "the unfinished run folder is left behind";
    EXPECT_TRUE(nativeFilesBelow(plan.HedefDizin).isEmpty()); // the folder that appeared is not touched
}

// The program's run of a folder job (its runner's run function) works on a worker thread and
// reports on the thread the runner lives on.
TEST(FolderBackupWorker, RunsOnAWorkerThreadAndReportsOnTheCallersThread) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const RunContext ctx = runContext(folderJobRecord(job), QDateTime(kRunDate, kRunTime));
    const QString archive = ctx.runFolders->targets().runFolder + QStringLiteral("/Veri.Zip");
    const std::unique_ptr<WorkerRunner> runner = makeRunner(ctx);
    ASSERT_TRUE(runner);
    QSignalSpy done(runner.get(), &BackupRunner::finished);
    QSignalSpy progress(runner.get(), &BackupRunner::progress);
    QThread *reportedOn = nullptr;
    QObject::connect(runner.get(), &BackupRunner::finished, runner.get(),
                     [&reportedOn] { reportedOn = QThread::currentThread(); });

    runner->start();
    EXPECT_THROW(runner->start(), std::runtime_error); // one run at a time
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(reportedOn, QThread::currentThread());
    // The signal speaks the one run result every engine ends with: a whole archive, handed over.
    const auto reported = done.first().first().value<RunResult>();
    EXPECT_TRUE(reported.made());
    EXPECT_TRUE(reported.whole());
    EXPECT_TRUE(reported.handOver);
    EXPECT_EQ(reported.targetPath, archive);
    EXPECT_EQ(reported.popupText(), QStringLiteral("Başarılı"));
    EXPECT_EQ(reported.logEntries.size(), 1);
    QList<int> percents;
    for (const QList<QVariant> &args : progress)
        percents << args.first().toInt();
    expectProgressRisesTo100(percents);
}
