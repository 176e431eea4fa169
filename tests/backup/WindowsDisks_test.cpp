// Backups onto the disks users carry: exFAT and NTFS disk images on loop devices, mounted through
// FUSE (exfat-fuse, ntfs-3g) as a desktop mounts them. Neither has a rename that refuses to replace
// an existing name, neither keeps owners, exFAT keeps no modes and no links and refuses some names,
// and exFAT takes names that differ only in letter case for one. The runs go through the run queue
// with the real runners, as scheduled runs do.
#include "BackupStamp.h"
#include "DiskImage.h"
#include "EngineRunners.h"
#include "FailingDisk.h"
#include "FileTreeHelpers.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FolderBackup.h"
#include "FolderBackupFixture.h"
#include "FolderRestore.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunContexts.h"
#include "RunFolder.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunService.h"
#include "Schedule.h"
#include "SmallFileSystem.h"
#include "SyscallTrace.h"
#include "SystemErrorText.h"
#include "TargetNames.h"
#include "TempProgramDir.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
const QDate kDay(2011, 3, 20);
const QString kNameNotAllowed = QStringLiteral("hedef dosya sisteminde bu ad kullanılamaz");
const QString kSizeLimit = QStringLiteral("hedef dosya sisteminde dosya boyutu sınırı aşıldı");
const QString kCaseTwin = QStringLiteral("hedef dosya sisteminde harf büyüklüğü dışında aynı ada sahip bir");
const QString kCaseTwinFile = QStringLiteral(
    "hedef dosya sisteminde harf büyüklüğü dışında aynı ada sahip bir dosya var (File exists)");
const QString kCaseTwinFolder = QStringLiteral(
    "hedef dosya sisteminde harf büyüklüğü dışında aynı ada sahip bir klasör var (File exists)");

// The job tables of a program folder and the run queue with the real runners, no window: each run
// begins at once and closes when it has finished. The clock is the test's.
struct Service {
    TempProgramDir dir;
    QDateTime now{kDay, QTime(12, 0)};
    JobTableSet tables = emptyJobTables();
    RunLogBook book;
    RunQueue queue;

    Service() {
        wireRunQueue(queue, tables, book, [this] { return now; });
    }
    void load() { loadJobTables(tables); }
    // A tick of the scheduler at the time of kDay; every due job runs and closes.
    bool tickAt(const QTime &at) {
        now = QDateTime(kDay, at);
        queue.tick();
        return QTest::qWaitFor([this] { return queue.idle(); }, 120000);
    }
    QStringList statusesOf(const QString &job) const { return backupStatuses(book, job); }
    QString linesOf(const QString &job) const { return backupLinesOf(book, job); }
};

// An hourly folder job keeping the last run only (rule "1", one run).
QVariantMap hourlyJob(const QString &name, const QString &source, const QString &target,
                      const QVariantMap &extra = {}) {
    QVariantMap m{{"YEDEK_ADI", name},    {"AKTIF", true},          {"YEDEK_ZAMANI", SuHours},
                  {"PERYOT", 1},          {"KAYNAK_DIZIN", source}, {"HEDEF_DIZIN", target},
                  {"DOSYA_TURU1", "*.*"}, {"ALT_DIZIN", true},      {"ZIP_YEDEKLE", false},
                  {"UZERINE_YAZ", false}, {"YEDEKSIL", "1"},        {"SILGUN", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// A source tree with sub-folders, a file of a few hundred kilobytes and Turkish names.
struct Source {
    QTemporaryDir dir;
    QString root() const { return dir.filePath("Belgeler"); }
    Source() {
        writeFile(root() + "/rapor.txt", "rapor");
        writeFile(root() + "/Şube/müşteri listesi.csv", "ad;soyad\nAyşe;Çelik\n");
        QByteArray large;
        for (int i = 0; i < 40000; ++i)
            large += QByteArray::number(i * 7919) + ',';
        writeFile(root() + "/veri/büyük.dat", large);
        writeFile(root() + "/veri/boş.txt", "");
        ::chmod(QFile::encodeName(root() + "/rapor.txt").constData(), 0640);
        setModified(root() + "/rapor.txt", QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
    }
};

// A source whose names are one name where letter case is folded: files ("case.txt" and "CASE.txt";
// "Şube.txt" and "şube.txt", beside "ı.txt" and "i.txt", which exFAT keeps apart) and folders ("Docs"
// and "docs", whose files would join).
struct TwinSource {
    QTemporaryDir dir;
    QString root() const { return dir.filePath("Adlar"); }
    explicit TwinSource(bool folders = true) {
        writeFile(root() + "/case.txt", "c1");
        writeFile(root() + "/CASE.txt", "c2");
        writeFile(root() + "/Şube.txt", "a1");
        writeFile(root() + "/şube.txt", "a2");
        writeFile(root() + "/ı.txt", "noktasız");
        writeFile(root() + "/i.txt", "noktalı");
        if (!folders)
            return;
        writeFile(root() + "/Docs/rapor.txt", "büyük D");
        writeFile(root() + "/docs/not.txt", "küçük d");
        writeFile(root() + "/docs/alt/derin.txt", "derin");
    }
};

// The source's files a copy of it misses. Every file the copy holds (as its folder lists it) has
// the bytes of the source's file of that very name: none holds another's bytes, none is a file the
// source does not have.
QStringList missingFromCopy(const QString &source, const QString &copy) {
    const QMap<QByteArray, QByteArray> want = nativeFilesBelow(source);
    const QMap<QByteArray, QByteArray> have = nativeFilesBelow(copy);
    for (auto it = have.cbegin(); it != have.cend(); ++it)
        EXPECT_EQ(want.value(it.key(), "<not in the source>"), it.value()) << it.key().constData();
    QStringList missing;
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        if (!have.contains(it.key()))
            missing << QString::fromUtf8(it.key());
    return missing;
}

// Failures that name the missing files below `folder`, one each, each with the letter-case reason.
void expectNamedAsTwins(const QStringList &failures, const QString &folder, const QStringList &missing) {
    EXPECT_EQ(failures.size(), missing.size()) << failures.join(u'\n').toStdString();
    for (const QString &file : missing) {
        const QString named = folder + u'/' + file + QStringLiteral(": ");
        const auto it = std::find_if(failures.cbegin(), failures.cend(),
                                     [&](const QString &f) { return f.startsWith(named); });
        ASSERT_NE(it, failures.cend()) << named.toStdString() << "\n" << failures.join(u'\n').toStdString();
        EXPECT_TRUE(it->endsWith(kCaseTwinFile) || it->endsWith(kCaseTwinFolder)) << it->toStdString();
    }
}

// What a run left in a base folder that is no backup: unfinished run folders, deletions, claims and
// temporary files.
QStringList leftovers(const QString &base) {
    QStringList found;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(".zbpart") || path.contains(".zbdel") || path.contains(".zbtmp-") ||
            path.contains(".zbrestore-") || path.contains(".zbcase-") || path.contains(".zblock"))
            found << path;
    }
    return found;
}

// Whether two trees hold the same files with the same bytes (cmp -r).
void expectSameFiles(const QString &expected, const QString &actual) {
    const QStringList files = filesBelow(expected);
    ASSERT_EQ(filesBelow(actual), files) << actual.toStdString();
    for (const QString &file : files)
        EXPECT_EQ(readFile(actual + u'/' + file), readFile(expected + u'/' + file)) << file.toStdString();
}

} // namespace

class WindowsDisk : public DiskImageTest {};

INSTANTIATE_TEST_SUITE_P(Kinds, WindowsDisk, testing::Values(DiskImage::Kind::ExFat, DiskImage::Kind::Ntfs),
                         diskKindName);

// The no-replace rename on a file system without one: a file or a folder takes a free name, never
// one that exists, and what it leaves on a failure is what was there before.
TEST_P(WindowsDisk, ANameIsTakenOnlyWhereItIsFree) {
    REQUIRE_DISK_IMAGE(disk());
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const QString from = disk().path(folder ? "klasör.zbpart" : "dosya.zbtmp-abc123");
        const QString free = disk().path(folder ? "Klasör_yeni" : "dosya_yeni.txt");
        const QString taken = disk().path(folder ? "Klasör_var" : "dosya_var.txt");
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(from + "/alt"));
            writeFile(from + "/alt/x.txt", "yeni");
            writeFile(taken + "/eski.txt", "eski");
            ASSERT_TRUE(QDir().mkpath(disk().path("Klasör_boş")));
        } else {
            writeFile(from, "yeni");
            writeFile(taken, "eski");
        }
        errno = 0;
        EXPECT_EQ(renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                    QFile::encodeName(taken).constData()),
                  -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_TRUE(QFileInfo::exists(from));
        EXPECT_EQ(readFile(folder ? taken + "/eski.txt" : taken), "eski");
        if (folder) {
            // An empty folder of the name is someone's too.
            EXPECT_EQ(renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                        QFile::encodeName(disk().path("Klasör_boş")).constData()),
                      -1);
            EXPECT_TRUE(QFileInfo::exists(from + "/alt/x.txt"));
        }
        ASSERT_EQ(renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                    QFile::encodeName(free).constData()),
                  0)
            << std::strerror(errno);
        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(readFile(folder ? free + "/alt/x.txt" : free), "yeni");
    }
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A copy job and a zip job with a password, each into the disk: whole backups under their run
// folders' names, read back after the disk was mounted again; the next run at its time and the
// keep-the-last-1 cleanup remove the first.
TEST_P(WindowsDisk, CopyAndZipRunsAreWholeAndTheCleanupRemovesTheOlderRun) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    Service s;
    const QString copies = disk().path("Yedek");
    const QString zips = disk().path("Arşiv");
    writeJobs(JobKind::Folder, {hourlyJob("USBKopya", source.root(), copies),
                                hourlyJob("USBZip", source.root(), zips,
                                          {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "Gizli123"}})});
    s.load();

    ASSERT_TRUE(s.tickAt(QTime(14, 7, 30)));
    EXPECT_EQ(s.statusesOf("USBKopya"), QStringList{"Başarılı"}) << s.linesOf("USBKopya").toStdString();
    EXPECT_EQ(s.statusesOf("USBZip"), QStringList{"Başarılı"}) << s.linesOf("USBZip").toStdString();
    const QString firstCopy = copies + "/USBKopya_20110320_1407";
    const QString firstZip = zips + "/USBZip_20110320_1407";

    ASSERT_TRUE(disk().remount()) << disk().skipReason().toStdString();
    expectSameFiles(source.root(), firstCopy);
    // Times to the file system's precision (exFAT keeps whole seconds through FUSE here).
    EXPECT_EQ(QFileInfo(firstCopy + "/rapor.txt").lastModified().toSecsSinceEpoch(),
              QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)).toSecsSinceEpoch());
    const QString archive = firstZip + "/Belgeler.Zip";
    QString why;
    EXPECT_TRUE(zipArchiveIsWhole(archive, 4, &why)) << why.toStdString();
    const QMap<QString, ZipEntry> entries = readZip(archive, "Gizli123");
    EXPECT_EQ(entries.value("Şube/müşteri listesi.csv").data,
              readFile(source.root() + "/Şube/müşteri listesi.csv"));
    EXPECT_TRUE(entries.value("rapor.txt").encrypted);
    if (haveUnzip()) {
        EXPECT_EQ(runUnzip({"-tqq", "-P", "Gizli123", archive}), 0);
    }
    EXPECT_EQ(leftovers(disk().path()), QStringList());

    // The next run at its time: a whole backup, and the first goes.
    writeFile(source.root() + "/yeni.txt", "ikinci çalışma");
    ASSERT_TRUE(s.tickAt(QTime(15, 7, 30)));
    EXPECT_EQ(s.statusesOf("USBKopya"), (QStringList{"Başarılı", "Başarılı"}))
        << s.linesOf("USBKopya").toStdString();
    EXPECT_EQ(s.statusesOf("USBZip"), (QStringList{"Başarılı", "Başarılı"}))
        << s.linesOf("USBZip").toStdString();
    EXPECT_EQ(YedekListesiOlustur(copies, "USBKopya"), QStringList{"20110320_1507"});
    EXPECT_EQ(YedekListesiOlustur(zips, "USBZip"), QStringList{"20110320_1507"});
    EXPECT_FALSE(QFileInfo::exists(firstCopy));
    EXPECT_FALSE(QFileInfo::exists(firstZip));
    expectSameFiles(source.root(), copies + "/USBKopya_20110320_1507");
    EXPECT_TRUE(zipArchiveIsWhole(zips + "/USBZip_20110320_1507/Belgeler.Zip", 5, &why)) << why.toStdString();
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A zip job whose second target is the disk: the archive in both run folders, both named.
TEST_P(WindowsDisk, ASecondTargetOnTheDiskTakesTheArchive) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    QTemporaryDir first;
    Service s;
    writeJobs(JobKind::Folder, {hourlyJob("Muhasebe.2", source.root(), first.path(),
                                          {{"ZIP_YEDEKLE", true},
                                           {"ZIP_PAROLA1", "Gizli123"},
                                           {"HEDEFDIZIN2", disk().path("İkinci")}})});
    s.load();
    ASSERT_TRUE(s.tickAt(QTime(9, 1, 30)));
    const QStringList statuses = s.statusesOf("Muhasebe.2");
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.count("Başarılı"), statuses.size()) << s.linesOf("Muhasebe.2").toStdString();
    const QString archive = "/Muhasebe_2_20110320_0901/Belgeler.Zip";
    ASSERT_TRUE(disk().remount()) << disk().skipReason().toStdString();
    EXPECT_EQ(readFile(disk().path("İkinci") + archive), readFile(first.path() + archive));
    QString why;
    EXPECT_TRUE(zipArchiveIsWhole(disk().path("İkinci") + archive, 4, &why)) << why.toStdString();
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A folder restore and a zip restore from backups on the disk.
TEST_P(WindowsDisk, FolderAndZipBackupsOnTheDiskAreRestored) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    Service s;
    writeJobs(JobKind::Folder, {hourlyJob("Kopya", source.root(), disk().path()),
                                hourlyJob("Zipli", source.root(), disk().path(),
                                          {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}})});
    s.load();
    ASSERT_TRUE(s.tickAt(QTime(10, 0, 30)));
    ASSERT_EQ(s.statusesOf("Kopya"), QStringList{"Başarılı"}) << s.linesOf("Kopya").toStdString();
    ASSERT_EQ(s.statusesOf("Zipli"), QStringList{"Başarılı"}) << s.linesOf("Zipli").toStdString();
    ASSERT_TRUE(disk().remount()) << disk().skipReason().toStdString();

    QTemporaryDir restored;
    FolderRestoreJob folderJob;
    folderJob.kaynakDizin = disk().path("Kopya_20110320_1000");
    folderJob.hedefDizin = restored.filePath("klasör");
    folderJob.maske = "*.*";
    const FileRestoreResult folder = restoreFolder(FolderRestorePlan::prepare(folderJob));
    EXPECT_TRUE(folder.ok()) << folder.statusText().toStdString();
    expectSameFiles(source.root(), restored.filePath("klasör"));

    ZipRestoreJob zipJob;
    zipJob.zipDosyasi = disk().path("Zipli_20110320_1000/Belgeler.Zip");
    zipJob.hedefDizin = restored.filePath("zip");
    zipJob.zipSifre = "p";
    const FileRestoreResult zip = restoreZip(zipJob);
    EXPECT_TRUE(zip.ok()) << zip.statusText().toStdString();
    expectSameFiles(source.root(), restored.filePath("zip"));
}

// The disk as a source: a copy and a zip of what is on it, into a folder of this computer.
TEST_P(WindowsDisk, WhatIsOnTheDiskIsBackedUpWhole) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    const QString onDisk = disk().path("Belgeler");
    for (const QString &file : filesBelow(source.root()))
        writeFile(onDisk + u'/' + file, readFile(source.root() + u'/' + file));
    QTemporaryDir target;
    Service s;
    writeJobs(JobKind::Folder,
              {hourlyJob("DiskKopya", onDisk, target.path()),
               hourlyJob("DiskZip", onDisk, target.path(), {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}})});
    s.load();
    ASSERT_TRUE(disk().remount()) << disk().skipReason().toStdString();
    ASSERT_TRUE(s.tickAt(QTime(8, 0, 30)));
    EXPECT_EQ(s.statusesOf("DiskKopya"), QStringList{"Başarılı"}) << s.linesOf("DiskKopya").toStdString();
    EXPECT_EQ(s.statusesOf("DiskZip"), QStringList{"Başarılı"}) << s.linesOf("DiskZip").toStdString();
    expectSameFiles(source.root(), target.filePath("DiskKopya_20110320_0800"));
    const QMap<QString, ZipEntry> entries =
        readZip(target.filePath("DiskZip_20110320_0800/Belgeler.Zip"), "p");
    EXPECT_EQ(entries.size(), filesBelow(source.root()).size());
    for (const QString &file : filesBelow(source.root()))
        EXPECT_EQ(entries.value(file).data, readFile(source.root() + u'/' + file)) << file.toStdString();
}

// A restore onto the disk of files whose names it refuses: each fails by its name with the name's
// reason, every other file is restored, nothing unfinished is left.
TEST_P(WindowsDisk, ARestoreOntoTheDiskNamesTheFilesWhoseNamesItRefuses) {
    REQUIRE_DISK_IMAGE(disk());
    QTemporaryDir backup;
    writeFile(backup.filePath("Yedek/soru?işareti.txt"), "soru");
    writeFile(backup.filePath("Yedek/düz.txt"), "düz");
    writeFile(backup.filePath("Yedek/alt/iki:nokta.txt"), "iki nokta");
    FolderRestoreJob job;
    job.kaynakDizin = backup.filePath("Yedek");
    job.hedefDizin = disk().path("Geri");
    job.maske = "*.*";
    const FileRestoreResult r = restoreFolder(FolderRestorePlan::prepare(job));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 2) << r.errors.join('\n').toStdString();
    for (const QString &error : r.errors)
        EXPECT_TRUE(error.contains(kNameNotAllowed)) << error.toStdString();
    EXPECT_TRUE(r.errors.join('\n').contains("soru?işareti.txt"));
    EXPECT_TRUE(r.errors.join('\n').contains("iki:nokta.txt"));
    EXPECT_EQ(readFile(disk().path("Geri/düz.txt")), "düz");
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A source with a file and a folder whose names the disk does not allow: both are named in the
// failure with the name's reason, every other file is in the named run folder, and nothing
// unfinished is left.
TEST_P(WindowsDisk, ANameTheDiskRefusesFailsByNameAndTheRestIsBackedUp) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    writeFile(source.root() + "/soru?işareti.txt", "soru");
    writeFile(source.root() + "/rapor:2011/ocak.txt", "ocak");
    Service s;
    // A job whose own name the disk refuses in a run folder's name, and a zip job whose archive
    // takes the name of a source folder the disk refuses.
    writeFile(source.dir.filePath("Rapor|2011/a.txt"), "a");
    writeJobs(JobKind::Folder, {hourlyJob("USBKopya", source.root(), disk().path()),
                                hourlyJob("Muh:2011", source.root(), disk().path()),
                                hourlyJob("Arşiv", source.dir.filePath("Rapor|2011"), disk().path(),
                                          {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}})});
    s.load();
    ASSERT_TRUE(s.tickAt(QTime(14, 7, 30)));
    for (const QString &job : {QStringLiteral("Muh:2011"), QStringLiteral("Arşiv")}) {
        const QString jobLines = s.linesOf(job);
        EXPECT_TRUE(jobLines.contains("Başarısız.")) << jobLines.toStdString();
        EXPECT_TRUE(jobLines.contains(kNameNotAllowed)) << jobLines.toStdString();
        EXPECT_FALSE(jobLines.contains("Başarılı")) << jobLines.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(disk().path("Arşiv_20110320_1407")));
    const QStringList statuses = s.statusesOf("USBKopya");
    ASSERT_EQ(statuses.size(), 1) << s.linesOf("USBKopya").toStdString();
    EXPECT_TRUE(statuses[0].startsWith("Başarısız.")) << statuses[0].toStdString();
    const QString lines = s.linesOf("USBKopya");
    EXPECT_TRUE(lines.contains("soru?işareti.txt")) << lines.toStdString();
    EXPECT_TRUE(lines.contains(kNameNotAllowed)) << lines.toStdString();
    EXPECT_FALSE(lines.contains("Dosya ya da klasör bulunamadı")) << lines.toStdString();

    const QString runFolder = disk().path("USBKopya_20110320_1407");
    ASSERT_TRUE(QFileInfo(runFolder).isDir());
    // The file is named where the user looks for it: in the run folder, not in the unfinished one.
    EXPECT_TRUE(lines.contains(runFolder + "/soru?işareti.txt")) << lines.toStdString();
    EXPECT_FALSE(lines.contains(kPartialRunSuffix)) << lines.toStdString();
    QStringList expected = filesBelow(source.root());
    expected.removeAll("soru?işareti.txt");
    expected.removeAll("rapor:2011/ocak.txt");
    EXPECT_EQ(filesBelow(runFolder), expected);
    for (const QString &file : expected)
        EXPECT_EQ(readFile(runFolder + u'/' + file), readFile(source.root() + u'/' + file));
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// The run folder's name is taken where the no-replace rename is refused, still only once what the
// run wrote is on the disk, and put on the disk after it.
TEST_P(WindowsDisk, TheRunFolderTakesItsNameAfterTheFlushAndOnlyWhereItIsFree) {
    REQUIRE_DISK_IMAGE(disk());
    Source source;
    FolderJob job;
    job.yedekAdi = "USBKopya";
    job.kaynakDizin = source.root();
    job.hedefDizin = disk().path();
    job.altDizin = true;
    job.dosyaTurleri = QStringList{"*.*"};
    const FolderBackupPlan plan = folderPlan(job, QDateTime(kDay, QTime(14, 7)));

    SyscallTrace trace;
    START_SYSCALL_TRACE(trace, (QStringList{"fsync", "fdatasync", "syncfs", "rename", "renameat", "renameat2",
                                            "mkdir", "mkdirat"}));
    const FolderBackupResult result = backUpFolder(plan, {});
    const QList<TracedCall> calls = trace.stop();

    ASSERT_EQ(result.outcome, FolderBackupOutcome::Success) << result.errors.join(u'\n').toStdString();
    const QString fault = namedRunFolderFlushFault(calls, plan.HedefDizin);
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    // The name was claimed where the file system has no no-replace rename, or taken by it.
    bool claimed = false, renamedNoReplace = false;
    for (const TracedCall &c : calls) {
        if (c.name.startsWith("mkdir") && c.ok && c.paths.value(0) == plan.HedefDizin)
            claimed = true;
        if (c.name == "renameat2" && c.ok && c.paths.value(1) == plan.HedefDizin)
            renamedNoReplace = true;
    }
    EXPECT_TRUE(claimed || renamedNoReplace);
    expectSameFiles(source.root(), plan.HedefDizin);
}

// A Firebird backup streamed onto the disk, with its second copy there as well: both run folders
// take their names.
TEST_P(WindowsDisk, AFirebirdBackupTakesItsRunFoldersOnTheDisk) {
    REQUIRE_DISK_IMAGE(disk());
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    const FirebirdBackupJob job = FirebirdBackupJob::forRun(
        runContext(jobRecord(JobKind::Firebird, {{"YEDEK_ADI", "Muhasebe"},
                                                 {"KAYNAK_DOSYA", database},
                                                 {"USERNAME", serverLogin().user},
                                                 {"USERPWD", serverLogin().password},
                                                 {"HEDEF_DIZIN", disk().path("Birinci")},
                                                 {"HEDEFDIZIN2", disk().path("İkinci")}}),
                   QDateTime(kDay, QTime(14, 7))));
    const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
    ASSERT_EQ(result.outcome, FirebirdBackupOutcome::Succeeded) << result.message.toStdString();
    EXPECT_TRUE(result.secondCopy.ok) << result.secondCopy.error.toStdString();
    ASSERT_TRUE(disk().remount()) << disk().skipReason().toStdString();
    const QByteArray backup = readFile(disk().path("Birinci/Muhasebe_20110320_1407/Muhasebe.fbk"));
    EXPECT_GT(backup.size(), 1000);
    EXPECT_EQ(readFile(disk().path("İkinci/Muhasebe_20110320_1407/Muhasebe.fbk")), backup);
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A run killed between claiming its run folder's name and taking it left an empty folder of that
// name beside its unfinished one: the job's next run removes both, and an empty folder only.
TEST(RunFolderClaim, WhatAKilledRunLeftIsRemovedByTheJobsNextRun) {
    QTemporaryDir base;
    ASSERT_TRUE(QDir().mkpath(base.filePath("USBKopya_20110320_1407.zbpart/alt")));
    ASSERT_TRUE(QDir().mkpath(base.filePath("USBKopya_20110320_1407")));
    ASSERT_TRUE(QDir().mkpath(base.filePath("USBKopya_20110320_1408.zbpart")));
    writeFile(base.filePath("USBKopya_20110320_1408/a.txt"), "a whole backup");
    ASSERT_TRUE(QDir().mkpath(base.filePath("USBKopya_20110320_1300")));
    const QStringList removed = removeLeftRunFolders(base.path(), "USBKopya");
    EXPECT_TRUE(removed.contains(base.filePath("USBKopya_20110320_1407")));
    EXPECT_EQ(entriesBelow(base.path()), (QStringList{"USBKopya_20110320_1300", "USBKopya_20110320_1408",
                                                      "USBKopya_20110320_1408/a.txt"}));
}

// "Zip.1" and "Zip_1" due in the same minute into one exFAT folder: two whole archives in two run
// folders, or one whole archive and a failure line, never one archive under two "Başarılı".
// "Şube" and "şube" meet on exFAT, which folds letter case; on NTFS (through ntfs-3g, which tells
// the cases apart) each has a run folder of its own.
TEST_P(WindowsDisk, JobsWhoseRunFoldersMeetOnTheDiskNeverShareOne) {
    REQUIRE_DISK_IMAGE(disk());
    const bool foldsCase = disk().kind() == DiskImage::Kind::ExFat;
    EXPECT_EQ(foldsLetterCase(disk().path()), foldsCase);
    QTemporaryDir plain;
    EXPECT_FALSE(foldsLetterCase(plain.path()));
    EXPECT_EQ(leftovers(disk().path()), QStringList());

    for (const bool overwrite : {true, false}) {
        for (const auto &[one, other] : {std::pair<QString, QString>{"Zip.1", "Zip_1"}, {"Şube", "şube"}}) {
            SCOPED_TRACE((one + " / " + other + (overwrite ? " overwrite" : "")).toStdString());
            Source a, b;
            writeFile(a.root() + "/kimin.txt", one.toUtf8());
            writeFile(b.root() + "/kimin.txt", other.toUtf8());
            const QString target =
                disk().path(overwrite ? "Üzerine" : "Korunan") + "_" + QString::number(qHash(one));
            Service s;
            writeJobs(JobKind::Folder,
                      {hourlyJob(one, a.root(), target,
                                 {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}, {"UZERINE_YAZ", overwrite}}),
                       hourlyJob(other, b.root(), target,
                                 {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}, {"UZERINE_YAZ", overwrite}})});
            s.load();
            ASSERT_TRUE(s.tickAt(QTime(14, 0, 30)));
            const bool meet = one == "Zip.1" || foldsCase;
            // Each "Başarılı" is an archive of its own job's files in a run folder of its own.
            QSet<QString> archives;
            for (const QString &job : {one, other}) {
                const QStringList statuses = s.statusesOf(job);
                if (statuses.count("Başarılı") == 0)
                    continue;
                // The run's line, and the cleanup's that it deleted nothing where names are shared.
                EXPECT_EQ(statuses.first(), "Başarılı") << s.linesOf(job).toStdString();
                EXPECT_EQ(statuses.count("Başarılı"), 1) << s.linesOf(job).toStdString();
                const QString archive =
                    target + u'/' + runFolderName(job, kDay, QTime(14, 0)) + "/Belgeler.Zip";
                QString why;
                EXPECT_TRUE(zipArchiveIsWhole(archive, -1, &why)) << why.toStdString();
                EXPECT_EQ(readZip(archive, "p").value("kimin.txt").data, job.toUtf8());
                // Where letter case is folded, two spellings are one archive.
                archives.insert(foldsCase ? archive.toCaseFolded() : archive);
            }
            const int succeeded =
                int(s.statusesOf(one).count("Başarılı") + s.statusesOf(other).count("Başarılı"));
            EXPECT_EQ(archives.size(), succeeded);
            EXPECT_GE(succeeded, 1);
            if (!meet) {
                EXPECT_EQ(succeeded, 2) << s.linesOf(other).toStdString();
            } else if (overwrite) {
                // The later job says why it wrote nothing.
                EXPECT_EQ(succeeded, 1);
                EXPECT_TRUE(s.linesOf(other).contains(kRunFolderOfAnotherJob) ||
                            s.linesOf(one).contains(kRunFolderOfAnotherJob))
                    << s.linesOf(other).toStdString();
            }
            EXPECT_EQ(leftovers(disk().path()), QStringList());
        }
    }
}

// A file, or an archive, that grows past what the file system allows in one file fails by its name
// with that reason (the kernel's EFBIG, here from the process's file size limit, as the FAT driver
// gives it at 4 GB); the other files are backed up.
TEST(FileSystemSizeLimit, AFileOrArchivePastTheLimitFailsWithThatReason) {
    QTemporaryDir source, target;
    writeFile(source.filePath("Büyük/film.mkv"), QByteArray(3 << 20, 'f'));
    writeFile(source.filePath("Büyük/not.txt"), "küçük");
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        FolderJob job;
        job.yedekAdi = zip ? "Zipli" : "Kopya";
        job.kaynakDizin = source.filePath("Büyük");
        job.hedefDizin = target.path();
        job.altDizin = true;
        job.zipYedekle = zip;
        job.zipParola1 = "p";
        job.dosyaTurleri = QStringList{"*.*"};
        const FolderBackupPlan plan = folderPlan(job, QDateTime(kDay, QTime(14, 7)));

        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = 1 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const FolderBackupResult result = backUpFolder(plan, {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        const QString errors = result.errors.join(u'\n');
        EXPECT_NE(result.outcome, FolderBackupOutcome::Success);
        EXPECT_TRUE(errors.contains(kSizeLimit)) << errors.toStdString();
        if (zip) {
            EXPECT_TRUE(errors.contains("Belgeler") || errors.contains(".Zip")) << errors.toStdString();
        } else {
            EXPECT_TRUE(errors.contains("film.mkv")) << errors.toStdString();
            EXPECT_EQ(readFile(plan.HedefDizin + "/not.txt"), "küçük");
        }
        EXPECT_EQ(leftovers(target.path()), QStringList());
    }
}

// The file system itself tells which names are one: on exFAT letter case, also of "Ş" and "ş", but
// not "ı" and "i"; on NTFS (through ntfs-3g) no two names. Nothing of the asking is left.
TEST_P(WindowsDisk, TheFileSystemTellsWhichNamesAreOne) {
    REQUIRE_DISK_IMAGE(disk());
    const bool foldsCase = disk().kind() == DiskImage::Kind::ExFat;
    ASSERT_TRUE(QDir().mkpath(disk().path("Sorgu")));
    const FileDescriptor folder(
        ::open(QFile::encodeName(disk().path("Sorgu")).constData(), O_PATH | O_DIRECTORY));
    ASSERT_TRUE(folder.valid());
    struct Case {
        const char *name;
        const char *other;
        bool one;
    };
    for (const Case &c : {Case{"case.txt", "CASE.txt", foldsCase}, Case{"Şube.txt", "şube.txt", foldsCase},
                          Case{"Docs", "dOCS", foldsCase}, Case{"ı.txt", "i.txt", false},
                          Case{"rapor.txt", "rapor.txt.bak", false}}) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.other);
        bool failed = true;
        const QByteArray found =
            nameTakenFor(folder.get(), c.other, {QByteArray(c.name), "başka.txt"}, &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(found, c.one ? QByteArray(c.name) : QByteArray());
    }
    EXPECT_EQ(entriesBelow(disk().path("Sorgu")), QStringList());
}

// A copy job whose source holds names that are one on the disk, with and without overwriting: each
// file is in the run folder with its own bytes, or named among the run's failures with the reason
// (a folder's files with the folder's); no run that misses a file is "Başarılı". A zip job keeps
// every file in its archive, and a second target on the disk fails like the first. On NTFS every
// file is backed up.
TEST_P(WindowsDisk, NamesThatAreOneOnTheDiskAreEachBackedUpOrNamed) {
    REQUIRE_DISK_IMAGE(disk());
    const bool foldsCase = disk().kind() == DiskImage::Kind::ExFat;
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "no overwrite");
        TwinSource source;
        QTemporaryDir first;
        const QString base = disk().path(overwrite ? "Üzerine" : "Korunan");
        Service s;
        const QVariantMap options{{"UZERINE_YAZ", overwrite}};
        writeJobs(JobKind::Folder,
                  {hourlyJob("Adlar", source.root(), base, options),
                   hourlyJob("Zipli", source.root(), base,
                             {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}, {"UZERINE_YAZ", overwrite}}),
                   hourlyJob("İkili", source.root(), first.path(),
                             {{"HEDEFDIZIN2", base + "/İkinci"}, {"UZERINE_YAZ", overwrite}})});
        s.load();
        ASSERT_TRUE(s.tickAt(QTime(14, 5, 30)));

        const QString runFolder = base + "/Adlar_20110320_1405";
        const QStringList missing = missingFromCopy(source.root(), runFolder);
        const QString lines = s.linesOf("Adlar");
        ASSERT_EQ(s.statusesOf("Adlar").size(), 1) << lines.toStdString();
        if (!foldsCase) {
            EXPECT_EQ(missing, QStringList());
            EXPECT_EQ(s.statusesOf("Adlar"), QStringList{"Başarılı"}) << lines.toStdString();
        } else {
            // One of each pair of files, and the files of one of the two folders.
            EXPECT_GE(missing.size(), 3) << missing.join(", ").toStdString();
            EXPECT_TRUE(missing.contains("case.txt") != missing.contains("CASE.txt"));
            EXPECT_TRUE(missing.contains("Şube.txt") != missing.contains("şube.txt"));
            EXPECT_TRUE(missing.contains("Docs/rapor.txt") != missing.contains("docs/not.txt"));
            EXPECT_FALSE(missing.contains("ı.txt") || missing.contains("i.txt"));
            EXPECT_TRUE(s.statusesOf("Adlar").first().startsWith("Başarısız.")) << lines.toStdString();
            EXPECT_FALSE(lines.contains("Başarılı")) << lines.toStdString();
            EXPECT_TRUE(lines.contains(kCaseTwin)) << lines.toStdString();
            EXPECT_TRUE(lines.contains(runFolder + u'/')) << lines.toStdString();
            // Each missing file counts as a failure: the first named, the others counted.
            EXPECT_TRUE(lines.contains(QStringLiteral("(+%1)").arg(missing.size() - 1)))
                << lines.toStdString();
        }

        // The archive holds both names of each pair.
        EXPECT_EQ(s.statusesOf("Zipli"), QStringList{"Başarılı"}) << s.linesOf("Zipli").toStdString();
        const QMap<QString, ZipEntry> entries = readZip(base + "/Zipli_20110320_1405/Adlar.Zip", "p");
        EXPECT_EQ(entries.size(), filesBelow(source.root()).size());
        for (const QString &file : filesBelow(source.root()))
            EXPECT_EQ(entries.value(file).data, readFile(source.root() + u'/' + file)) << file.toStdString();

        // The second target gets what the first holds, or names what it could not take.
        const QString second = base + "/İkinci/İkili_20110320_1405";
        expectSameFiles(source.root(), first.filePath("İkili_20110320_1405"));
        const QStringList missing2 = missingFromCopy(source.root(), second);
        const QString lines2 = s.linesOf("İkili");
        EXPECT_EQ(lines2.contains(kCaseTwin), foldsCase) << lines2.toStdString();
        EXPECT_EQ(lines2.contains("Başarısız."), foldsCase) << lines2.toStdString();
        if (foldsCase) {
            EXPECT_GE(missing2.size(), 3) << lines2.toStdString();
        } else {
            EXPECT_EQ(missing2, QStringList());
        }

        // The same run made again by its engine names every file it missed.
        const FolderBackupPlan plan =
            folderPlan(FolderJob::fromJob(
                           jobRecord(JobKind::Folder, hourlyJob("Yeniden", source.root(), base, options))),
                       QDateTime(kDay, QTime(14, 6)));
        const FolderBackupResult result = backUpFolder(plan, {});
        const QStringList missingAgain = missingFromCopy(source.root(), plan.HedefDizin);
        EXPECT_EQ(result.outcome, foldsCase ? FolderBackupOutcome::Partial : FolderBackupOutcome::Success);
        expectNamedAsTwins(result.errors, plan.HedefDizin, missingAgain);
        EXPECT_EQ(leftovers(disk().path()), QStringList());
    }
}

// A run of the same minute made again with overwriting, into the run folder the first left: a
// file the first wrote may be overwritten, one of the run's own never is.
TEST_P(WindowsDisk, ARunMadeAgainIntoItsRunFolderNeverOverwritesItsOwnFiles) {
    REQUIRE_DISK_IMAGE(disk());
    const bool foldsCase = disk().kind() == DiskImage::Kind::ExFat;
    TwinSource source(false);
    FolderJob job;
    job.yedekAdi = "Adlar";
    job.kaynakDizin = source.root();
    job.hedefDizin = disk().path("Yedek");
    job.altDizin = true;
    job.uzerineYaz = true;
    job.dosyaTurleri = QStringList{"*.*"};
    const FolderBackupPlan plan = folderPlan(job, QDateTime(kDay, QTime(14, 7)));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "again");
        const FolderBackupResult result = backUpFolder(plan, {});
        const QStringList missing = missingFromCopy(source.root(), plan.HedefDizin);
        EXPECT_EQ(missing.size(), foldsCase ? 2 : 0) << missing.join(", ").toStdString();
        EXPECT_EQ(result.outcome, foldsCase ? FolderBackupOutcome::Partial : FolderBackupOutcome::Success);
        expectNamedAsTwins(result.errors, plan.HedefDizin, missing);
    }
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A folder restore and a zip restore onto the disk of a backup whose names are one there: each file
// is restored with its own bytes or named with the reason. Into a folder that holds a file of
// another spelling already, overwriting replaces that one, but a restored file never replaces
// another restored file.
TEST_P(WindowsDisk, ARestoreOfNamesThatAreOneOnTheDiskRestoresOrNamesEach) {
    REQUIRE_DISK_IMAGE(disk());
    const bool foldsCase = disk().kind() == DiskImage::Kind::ExFat;
    TwinSource backup;
    QTemporaryDir archives;
    ListingZip zipped;
    QStringList zipFailures;
    const QString archive = archives.filePath("Adlar.Zip");
    ASSERT_TRUE(zipListing(
        DosyaListesiOlustur(true, backup.root(), archives.path(), {"*.*"}), archive, "p", nullptr,
        [](qint64, qint64) {}, zipped, zipFailures))
        << zipFailures.join(u'\n').toStdString();
    for (const bool zip : {false, true}) {
        for (const bool userFile : {false, true}) {
            SCOPED_TRACE(std::string(zip ? "zip" : "folder") +
                         (userFile ? ", over a file of the user's" : ""));
            const QString target =
                disk().path(QStringLiteral("Geri_%1_%2").arg(zip ? "zip" : "klasör").arg(userFile ? 1 : 0));
            if (userFile)
                writeFile(target + "/Case.txt", "kullanıcının");
            FileRestoreResult r;
            if (zip) {
                ZipRestoreJob job;
                job.zipDosyasi = archive;
                job.hedefDizin = target;
                job.zipSifre = "p";
                job.uzerineYaz = userFile;
                r = restoreZip(job);
            } else {
                FolderRestoreJob job;
                job.kaynakDizin = backup.root();
                job.hedefDizin = target;
                job.maske = "*.*";
                job.uzerineYaz = userFile;
                r = restoreFolder(FolderRestorePlan::prepare(job));
            }
            if (userFile) {
                // Replaced by a restored file where the names are one; kept beside them elsewhere.
                EXPECT_EQ(readFile(target + "/Case.txt") == "kullanıcının", !foldsCase);
                if (!foldsCase) {
                    ASSERT_TRUE(QFile::remove(target + "/Case.txt"));
                }
            }
            const QStringList missing = missingFromCopy(backup.root(), target);
            EXPECT_EQ(r.ok(), !foldsCase) << r.statusText().toStdString();
            if (foldsCase) {
                EXPECT_GE(missing.size(), 3) << missing.join(", ").toStdString();
                EXPECT_TRUE(missing.contains("case.txt") != missing.contains("CASE.txt"));
                EXPECT_TRUE(missing.contains("Şube.txt") != missing.contains("şube.txt"));
                EXPECT_FALSE(missing.contains("ı.txt") || missing.contains("i.txt"));
                EXPECT_EQ(r.reason, restorestatus::kDosyaGeriYuklenemedi);
            }
            // A file in a folder that was not entered is named by that folder.
            QStringList named = missing;
            for (QString &file : named)
                if (file.contains(u'/'))
                    file = file.section(u'/', 0, 0);
            named.removeDuplicates();
            QStringList errors = r.errors;
            errors.removeDuplicates();
            expectNamedAsTwins(errors, withoutTrailingSlash(target), named);
            EXPECT_EQ(r.filesDone, filesBelow(backup.root()).size() - missing.size());
        }
    }
    EXPECT_EQ(leftovers(disk().path()), QStringList());
}

// A source file the disk cannot read (EIO, as a bad sector gives it) fails by its own path in copy
// and zip mode, as a folder restore names the backup's file it could not read: the user is sent to
// the disk that failed, not to the backup. The other files are backed up.
TEST(FailingSourceDisk, AFileThatCannotBeReadIsNamedByItsSourcePath) {
    QTemporaryDir folder, target;
    writeFile(folder.filePath("Adlar/BADSRC.txt"), "okunamaz");
    writeFile(folder.filePath("Adlar/iyi.txt"), "iyi");
    FailingDisk disk(folder.path(), {"Adlar/BADSRC.txt"});
    REQUIRE_FAILING_DISK(disk);
    ASSERT_EQ(readFile(disk.path("Adlar/iyi.txt")), "iyi");
    const QString source = disk.path("Adlar");
    const QString unreadable =
        source + "/BADSRC.txt: Disk okunurken ya da yazılırken hata oluştu (Input/output error)";

    Service s;
    const QString hedef = target.filePath("hedef");
    writeJobs(JobKind::Folder,
              {hourlyJob("Adlar", source, hedef),
               hourlyJob("AdlarZip", source, hedef, {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}})});
    s.load();
    ASSERT_TRUE(s.tickAt(QTime(14, 5, 30)));
    for (const QString &job : {QStringLiteral("Adlar"), QStringLiteral("AdlarZip")}) {
        SCOPED_TRACE(job.toStdString());
        const QString lines = s.linesOf(job);
        ASSERT_EQ(s.statusesOf(job).size(), 1) << lines.toStdString();
        EXPECT_TRUE(s.statusesOf(job).first().startsWith("Başarısız.")) << lines.toStdString();
        EXPECT_TRUE(lines.contains(unreadable)) << lines.toStdString();
        EXPECT_FALSE(lines.contains(hedef + "/" + job + "_20110320_1405/BADSRC")) << lines.toStdString();
    }
    EXPECT_EQ(filesBelow(hedef + "/Adlar_20110320_1405"), QStringList{"iyi.txt"});
    EXPECT_EQ(readFile(hedef + "/Adlar_20110320_1405/iyi.txt"), "iyi");
    const QMap<QString, ZipEntry> entries = readZip(hedef + "/AdlarZip_20110320_1405/Adlar.Zip", "p");
    EXPECT_EQ(entries.keys(), QStringList{"iyi.txt"});

    FolderRestoreJob restore;
    restore.kaynakDizin = source;
    restore.hedefDizin = target.filePath("geri");
    restore.maske = "*.*";
    const FileRestoreResult r = restoreFolder(FolderRestorePlan::prepare(restore));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1) << r.errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.errors.first().contains(unreadable)) << r.errors.first().toStdString();
    EXPECT_EQ(readFile(target.filePath("geri/iyi.txt")), "iyi");
    EXPECT_GT(disk.failedReads(), 0);
}

// The other side: a copy or zip run into a disk that is full names the file of the backup it could
// not write (the archive in zip mode), never the source's file it read.
TEST(FailingSourceDisk, AFileThatCannotBeWrittenIsNamedByItsPathInTheBackup) {
    QTemporaryDir folder;
    // Bytes that do not compress, so the archive meets the full disk as the copy does.
    QByteArray big(256 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    writeFile(folder.filePath("Adlar/büyük.txt"), big);
    SmallFileSystem disk(128);
    REQUIRE_SMALL_FILE_SYSTEM(disk);
    // Room for the run's folder and its claim, not for the file.
    disk.fill(16 * 1024);
    Service s;
    writeJobs(JobKind::Folder, {hourlyJob("Adlar", folder.filePath("Adlar"), disk.path()),
                                hourlyJob("AdlarZip", folder.filePath("Adlar"), disk.path(),
                                          {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}})});
    s.load();
    ASSERT_TRUE(s.tickAt(QTime(14, 5, 30)));
    const QString full = QStringLiteral(": Diskte yer kalmadı (No space left on device)");
    for (const auto &[job, file] :
         {std::pair<QString, QString>{"Adlar", "/büyük.txt"}, {"AdlarZip", "/Adlar.Zip"}}) {
        SCOPED_TRACE(job.toStdString());
        const QString lines = s.linesOf(job);
        ASSERT_EQ(s.statusesOf(job).size(), 1) << lines.toStdString();
        EXPECT_TRUE(s.statusesOf(job).first().startsWith("Başarısız.")) << lines.toStdString();
        // The run folder it worked in, which it removed again as it made nothing.
        const QString written = disk.path(job + "_20110320_1405" + kPartialRunSuffix + file);
        EXPECT_TRUE(lines.contains(written + full)) << lines.toStdString();
        EXPECT_FALSE(lines.contains(folder.filePath("Adlar/"))) << lines.toStdString();
    }
    disk.drain();
}
