// A target on a disk that is not there: a disk listed in the fstab, or a removable disk's folder
// (/media/<user>/<disk>), that is unmounted (unplugged, `umount`, `umount -l` while a file on it is
// open). Its mount folder is then an empty folder of the system disk: a run makes nothing there,
// says that the disk is not there, and the job stays due. The disk is a real exFAT image on a loop
// device; the fstab and the removable disks' folder are the test's own (MountTables), the mount
// table the system's.
#include "DiskImage.h"
#include "FileTreeHelpers.h"
#include "JobFiles.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunService.h"
#include "Schedule.h"
#include "TargetDisk.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// The disk, an fstab that lists its mount point and a folder of the name users' disks get that
// was never mounted, and a removable disks' folder with one user's empty disk folder.
struct Disks {
    DiskImage disk{DiskImage::Kind::ExFat};
    QTemporaryDir dir;
    MountTables tables;

    QString neverMounted() const { return dir.filePath(QStringLiteral("mnt/usb disk")); }
    QString mediaDisk() const { return dir.filePath(QStringLiteral("media/ali/USB BELLEK")); }

    Disks() {
        tables.fstab = dir.filePath(QStringLiteral("fstab"));
        tables.mediaRoots = {dir.filePath(QStringLiteral("media"))};
        EXPECT_TRUE(QDir().mkpath(neverMounted()));
        EXPECT_TRUE(QDir().mkpath(mediaDisk()));
        QByteArray fstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                           "UUID=1234 / ext4 errors=remount-ro 0 1\n"
                           "/dev/sdb2 none swap sw 0 0\n";
        // Blanks in a path are written as "\040".
        fstab += "LABEL=USBYEDEK " + QFile::encodeName(disk.path()).replace(" ", "\\040") +
                 " exfat noauto,user 0 0\n";
        fstab +=
            "/dev/sdc1\t" + QFile::encodeName(neverMounted()).replace(" ", "\\040") + "\tntfs defaults 0 0\n";
        writeFile(tables.fstab, fstab);
    }
    // Unmounts the disk: at once, or lazily while a file on it stays open (`umount -l` of a busy
    // disk), which takes it out of the mount table while its file system still runs.
    bool unmount(bool lazily, int *openFile) {
        if (lazily) {
            *openFile = ::open(QFile::encodeName(disk.path(QStringLiteral("acik.txt"))).constData(),
                               O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (*openFile < 0)
                return false;
        }
        return ::umount2(QFile::encodeName(disk.path()).constData(), lazily ? MNT_DETACH : 0) == 0;
    }
};

QStringList entriesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Which mount point a folder's missing disk has: only a listed or removable disk's folder that is
// not mounted, whatever leads to it; a mounted disk, a folder of a disk mounted at the user's own
// level (/media/usb0) and any other folder have none.
TEST(TargetDisk, AFolderOnADiskThatIsNotMountedNamesTheDisk) {
    Disks d;
    REQUIRE_DISK_IMAGE(d.disk);
    ASSERT_TRUE(QFile::link(d.neverMounted(), d.dir.filePath(QStringLiteral("kisayol"))));
    MountTables userLevel = d.tables;
    userLevel.mediaRoots = {QFileInfo(d.disk.path()).path()}; // the disk is <root>/disk
    const struct {
        const char *what;
        QString folder;
        QString absent;
        const MountTables &tables;
    } cases[] = {
        {"on the mounted disk", d.disk.path(QStringLiteral("Yedek/Muhasebe")), {}, d.tables},
        {"the mounted disk itself", d.disk.path(), {}, d.tables},
        {"on a disk mounted at the user's level",
         d.disk.path(QStringLiteral("Yedek/Muhasebe")),
         {},
         userLevel},
        {"listed, never mounted", d.neverMounted() + QStringLiteral("/Yedek"), d.neverMounted(), d.tables},
        {"listed, its mount folder itself", d.neverMounted(), d.neverMounted(), d.tables},
        {"through a link", d.dir.filePath(QStringLiteral("kisayol/Yedek")), d.neverMounted(), d.tables},
        {"a removable disk's folder", d.mediaDisk() + QStringLiteral("/Yedek/Gunluk"), d.mediaDisk(),
         d.tables},
        {"a user's folder of removable disks", d.dir.filePath(QStringLiteral("media/ali")), {}, d.tables},
        {"elsewhere", d.dir.filePath(QStringLiteral("yerel/Yedek")), {}, d.tables},
        {"relative", QStringLiteral("Yedek"), {}, d.tables},
    };
    for (const auto &c : cases)
        EXPECT_EQ(absentDiskOf(c.folder, c.tables), c.absent) << c.what;

    for (const bool lazily : {false, true}) {
        SCOPED_TRACE(lazily ? "umount -l while a file is open" : "umount");
        int openFile = -1;
        ASSERT_TRUE(d.unmount(lazily, &openFile)) << std::strerror(errno);
        EXPECT_EQ(absentDiskOf(d.disk.path(QStringLiteral("Yedek")), d.tables), d.disk.path());
        if (openFile >= 0)
            ::close(openFile);
        ASSERT_TRUE(d.disk.remount()) << d.disk.skipReason().toStdString();
        EXPECT_EQ(absentDiskOf(d.disk.path(QStringLiteral("Yedek")), d.tables), QString());
    }
}

namespace {

// An fstab that lists a disk's mount point below a folder reached through a link (<dir>/lnk is a
// link to <dir>/real, the fstab names <dir>/lnk/disk), the disk never mounted; a link elsewhere
// whose target lies on that disk and is not there without it.
struct LinkedDisk {
    QTemporaryDir dir;
    MountTables tables;

    QString listed() const { return dir.filePath(QStringLiteral("lnk/disk")); }
    QString mountFolder() const { return dir.filePath(QStringLiteral("real/disk")); }
    QString linkIntoDisk() const { return dir.filePath(QStringLiteral("yedek kisayolu")); }

    LinkedDisk() {
        tables.fstab = dir.filePath(QStringLiteral("fstab"));
        tables.mediaRoots = {dir.filePath(QStringLiteral("media"))};
        EXPECT_TRUE(QDir().mkpath(mountFolder()));
        EXPECT_TRUE(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("lnk"))));
        EXPECT_TRUE(QFile::link(listed() + QStringLiteral("/Yedek"), linkIntoDisk()));
        writeFile(tables.fstab, "UUID=1234 / ext4 errors=remount-ro 0 1\n"
                                "LABEL=ARSIV " +
                                    QFile::encodeName(listed()).replace(" ", "\\040") +
                                    " ext4 defaults,nofail 0 2\n");
    }
};

} // namespace

// A listed disk whose mount point lies below a link: the target, the listed mount point and a link
// into the disk are each judged resolved through their links.
TEST(TargetDisk, ADiskListedBelowALinkIsJudgedThroughTheLink) {
    LinkedDisk d;
    const struct {
        const char *what;
        QString folder;
    } cases[] = {
        {"the mount folder reached without the link", d.mountFolder() + QStringLiteral("/Yedek")},
        {"the mount folder through the listed link", d.listed() + QStringLiteral("/Yedek/Gunluk")},
        {"a link whose target on the disk is not there", d.linkIntoDisk()},
        {"below such a link", d.linkIntoDisk() + QStringLiteral("/Gunluk")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(absentDiskOf(c.folder, d.tables), d.listed()) << c.what;
    EXPECT_EQ(absentDiskOf(d.dir.filePath(QStringLiteral("real/yerel")), d.tables), QString());
}

// A scheduled copy or zip run into the mount folder of a listed disk below a link, or through a
// link into that disk, while the disk is not there: the run fails saying the disk is not there,
// nothing is made in the bare mount folder on the system disk, and the job stays due.
TEST(TargetDisk, ARunIntoADiskListedBelowALinkMakesNothingWhileTheDiskIsAway) {
    LinkedDisk d;
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("Belgeler/rapor.txt")), "rapor");
    for (const bool zip : {false, true}) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(zip ? "zip" : "copy") +
                         (throughLink ? ", a target that links into the disk" : ", the mount folder"));
            TempProgramDir program;
            const QString target =
                throughLink ? d.linkIntoDisk() : d.mountFolder() + QStringLiteral("/yedek");
            writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Arsiv"},
                                         {"AKTIF", true},
                                         {"YEDEK_ZAMANI", SuHours},
                                         {"PERYOT", 1},
                                         {"KAYNAK_DIZIN", local.filePath(QStringLiteral("Belgeler"))},
                                         {"HEDEF_DIZIN", target},
                                         {"DOSYA_TURU1", "*.*"},
                                         {"ALT_DIZIN", true},
                                         {"ZIP_YEDEKLE", zip},
                                         {"ZIP_PAROLA1", "parola"}}});
            JobTableSet tables = emptyJobTables();
            loadJobTables(tables);
            RunLogBook book;
            RunQueue queue;
            wireRunQueue(queue, tables, book, [] { return QDateTime(QDate(2026, 6, 2), QTime(10, 9)); });
            queue.mounts = d.tables;

            queue.tick();
            ASSERT_TRUE(QTest::qWaitFor([&] { return queue.idle(); }, 120000));
            EXPECT_EQ(backupStatuses(book, QStringLiteral("Arsiv")),
                      QStringList{QStringLiteral("Başarısız.Hedef disk bağlı değil: ") + d.listed()})
                << backupLinesOf(book, QStringLiteral("Arsiv")).toStdString();
            EXPECT_EQ(entriesIn(d.mountFolder()), QStringList()) << "nothing on the system disk";
            EXPECT_FALSE(lastRunInFile(JobKind::Folder, QStringLiteral("Arsiv")).isValid()) << "still due";
        }
    }
}

// A scheduled copy or zip run whose target is on the unmounted disk makes nothing under the empty
// mount folder, logs that the disk is not there and stays due; a second target on a removable
// disk that is not there gets nothing either, while the first target gets its backup. Once the disk
// is back, the run makes its backup there.
TEST(TargetDisk, ARunMakesNothingOnADiskThatIsNotThereAndTheJobStaysDue) {
    Disks d;
    REQUIRE_DISK_IMAGE(d.disk);
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("Belgeler/rapor.txt")), "rapor");
    writeFile(local.filePath(QStringLiteral("Belgeler/Şube/liste.csv")), "ad;soyad\n");
    for (const bool zip : {false, true}) {
        for (const bool lazily : {false, true}) {
            SCOPED_TRACE(std::string(zip ? "zip" : "copy") + (lazily ? ", umount -l" : ", umount"));
            TempProgramDir program;
            writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "USB"},
                                         {"AKTIF", true},
                                         {"YEDEK_ZAMANI", SuHours},
                                         {"PERYOT", 1},
                                         {"KAYNAK_DIZIN", local.filePath(QStringLiteral("Belgeler"))},
                                         {"HEDEF_DIZIN", d.disk.path(QStringLiteral("Yedek"))},
                                         {"DOSYA_TURU1", "*.*"},
                                         {"ALT_DIZIN", true},
                                         {"ZIP_YEDEKLE", zip},
                                         {"ZIP_PAROLA1", "parola"}},
                                        {{"YEDEK_ADI", "Yerel"},
                                         {"AKTIF", true},
                                         {"YEDEK_ZAMANI", SuHours},
                                         {"PERYOT", 1},
                                         {"KAYNAK_DIZIN", local.filePath(QStringLiteral("Belgeler"))},
                                         {"HEDEF_DIZIN", local.filePath(QStringLiteral("Yedek"))},
                                         {"HEDEFDIZIN2", d.mediaDisk() + QStringLiteral("/Yedek2")},
                                         {"DOSYA_TURU1", "*.*"},
                                         {"ALT_DIZIN", true},
                                         {"ZIP_YEDEKLE", zip},
                                         {"ZIP_PAROLA1", "parola"}}});
            JobTableSet tables = emptyJobTables();
            loadJobTables(tables);
            RunLogBook book;
            RunQueue queue;
            QDateTime now(QDate(2026, 6, 2), QTime(10, 9));
            wireRunQueue(queue, tables, book, [&now] { return now; });
            queue.mounts = d.tables;
            int openFile = -1;
            ASSERT_TRUE(d.unmount(lazily, &openFile)) << std::strerror(errno);

            queue.tick();
            ASSERT_TRUE(QTest::qWaitFor([&] { return queue.idle(); }, 120000));
            EXPECT_EQ(backupStatuses(book, QStringLiteral("USB")),
                      QStringList{QStringLiteral("Başarısız.Hedef disk bağlı değil: ") + d.disk.path()});
            EXPECT_EQ(entriesIn(d.disk.path()), QStringList()) << "nothing on the system disk";
            EXPECT_FALSE(lastRunInFile(JobKind::Folder, QStringLiteral("USB")).isValid()) << "still due";
            // The second target on the removable disk that is not there: the first has its backup.
            const QStringList local2 = backupStatuses(book, QStringLiteral("Yerel"));
            ASSERT_EQ(local2.size(), 2) << backupLinesOf(book, QStringLiteral("Yerel")).toStdString();
            EXPECT_EQ(local2.at(0), QStringLiteral("Başarılı"));
            EXPECT_TRUE(local2.at(1).contains(QStringLiteral("Hedef disk bağlı değil: ") + d.mediaDisk()))
                << local2.at(1).toStdString();
            EXPECT_EQ(entriesIn(d.mediaDisk()), QStringList()) << "nothing on the system disk";
            EXPECT_EQ(entriesIn(local.filePath(QStringLiteral("Yedek"))),
                      QStringList{QStringLiteral("Yerel_20260602_1008")});

            // The disk is back: the job, still due, makes its backup on it.
            if (openFile >= 0)
                ::close(openFile);
            ASSERT_TRUE(d.disk.remount()) << d.disk.skipReason().toStdString();
            now = now.addSecs(60);
            queue.tick();
            ASSERT_TRUE(QTest::qWaitFor([&] { return queue.idle(); }, 120000));
            EXPECT_EQ(backupStatuses(book, QStringLiteral("USB")).value(1), QStringLiteral("Başarılı"));
            EXPECT_EQ(entriesIn(d.disk.path(QStringLiteral("Yedek"))),
                      QStringList{QStringLiteral("USB_20260602_1009")});
            QDir(d.disk.path(QStringLiteral("Yedek"))).removeRecursively();
            QDir(local.filePath(QStringLiteral("Yedek"))).removeRecursively();
        }
    }
}
