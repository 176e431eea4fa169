// A folder or zip restore onto an exFAT disk killed between the claim of a file's name and its
// rename: exFAT has no links and no rename that refuses to replace a name, so each restored file
// first claims its name with an empty file that its hidden temporary file then replaces. What a kill
// at that moment leaves is removed by the next start and by the next restore, and an empty claim is
// never taken for a restored file.
#include "DiskImage.h"
#include "FileRestoreRecord.h"
#include "FolderRestore.h"
#include "HeldChild.h"
#include "RestoreRun.h"
#include "RunLogBook.h"
#include "RunResult.h"
#include "SyscallTrace.h"
#include "TempProgramDir.h"
#include "ZipRestore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace zb::backup;
using namespace zbtest;

namespace {

constexpr int kHeldGuardMs = 60000; // only for a child that never gets to its claim
const QString kName = QStringLiteral("Türkçe ğüşİı.txt");
const QString kSecond = QStringLiteral("alt/İkinci dosya.txt");
const QString kEmpty = QStringLiteral("0 boş.txt"); // restored first: a file empty in the backup

QByteArray content(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Every file below the folder with its size ("alt/x.txt 12"), hidden ones included, sorted.
QStringList filesWithSizes(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        out << QDir(folder).relativeFilePath(info.filePath()) + u' ' + QString::number(info.size());
    }
    out.sort();
    return out;
}

QStringList hiddenTemporaries(const QString &folder) {
    QStringList out;
    for (const QString &file : filesWithSizes(folder))
        if (QFileInfo(file.section(u' ', 0, 0)).fileName().startsWith(QStringLiteral(".zbrestore-")))
            out << file;
    return out;
}

bool makeArchive(const QString &path, const QList<std::pair<QString, QByteArray>> &files) {
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const auto &[name, bytes] : files) {
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// A restore in a child process, held by the restore between the claim of its first name and the
// rename: the test reads the claimed name from the FIFO the restore writes it into.
class HeldRestore {
public:
    HeldRestore(const QStringList &arguments, const QString &fifo) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZB_TEST_HOLD_RESTORE_CLAIM"), fifo);
        m_child.setProcessEnvironment(env);
        m_child.setStandardInputFile(QProcess::nullDevice());
        m_child.setProcessChannelMode(QProcess::MergedChannels);
        m_child.start(QStringLiteral(ZB_FILE_RESTORE_CHILD), arguments);
        m_fifo = QFile::encodeName(fifo);
    }
    ~HeldRestore() {
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished(kHeldGuardMs);
        }
    }
    // The name the restore claimed (levels joined by "/"), once it is held; empty when it ended
    // without a claim.
    QString claimed() { return zbtest::heldChildSays(m_fifo, m_child, kHeldGuardMs); }
    // Lets the restore go on from its claim.
    bool release() { return zbtest::letHeldChildGo(m_fifo, m_child, kHeldGuardMs); }
    // kill -9 while it is held.
    void kill() {
        m_child.kill();
        m_child.waitForFinished(kHeldGuardMs);
    }
    QString output() { return QString::fromUtf8(m_child.readAll()); }

private:
    QProcess m_child;
    QByteArray m_fifo;
};

QStringList recordsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("FileRestore-*")}, QDir::Files | QDir::Hidden);
}

// A restore onto an exFAT disk killed (kill -9) while it is held between the claim of its first
// name and the rename, with what the kill left: the claimed name and the restore's source.
struct KilledRestore {
    DiskImage disk{DiskImage::Kind::ExFat};
    TempProgramDir program;
    QTemporaryDir work;
    const QByteArray first = content(200000, 'a');
    const QByteArray second = content(3000, 'k');
    QString backup, archive, target, claimed;
    // The restore goes into the disk's mount point itself (with overwrite: the folder exists), not
    // into a folder on it.
    bool intoMountPoint = false;

    // False (with a failure) when the restore could not be held and killed so.
    bool run(bool zip) {
        backup = work.filePath("Yedek");
        writeFile(backup + u'/' + kName, first);
        writeFile(backup + u'/' + kSecond, second);
        writeFile(backup + u'/' + kEmpty, {});
        archive = work.filePath("Yedek.zip");
        EXPECT_TRUE(makeArchive(archive, {{kEmpty, {}}, {kName, first}, {kSecond, second}}));
        target = intoMountPoint ? disk.path() : disk.path(QStringLiteral("Geri Yüklenen"));
        const QString fifo = work.filePath("tut");
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QStringList arguments{zip ? QStringLiteral("zip") : QStringLiteral("folder"), source(zip), target,
                              program.path(), intoMountPoint ? QStringLiteral("1") : QStringLiteral("0")};
        if (zip)
            arguments << QString();
        HeldRestore restore(arguments, fifo);
        // The empty file is restored whole (its claim replaced by its empty temporary file).
        const QString firstClaim = restore.claimed();
        EXPECT_EQ(firstClaim, kEmpty);
        if (firstClaim.isEmpty() || !restore.release()) {
            ADD_FAILURE() << "the restore was not held at its first claim: "
                          << restore.output().toStdString();
            return false;
        }
        claimed = restore.claimed();
        if (claimed.isEmpty()) {
            ADD_FAILURE() << "the restore was not held at a claim: " << restore.output().toStdString();
            return false;
        }
        // Held between claim and rename: the claim is there and empty. A restore that overwrites
        // claims no name: it is held before the rename that replaces it.
        EXPECT_EQ(QFileInfo::exists(claimedPath()), !intoMountPoint);
        EXPECT_EQ(QFileInfo(claimedPath()).size(), 0);
        restore.kill();
        return true;
    }
    QString source(bool zip) const { return zip ? archive : backup; }
    QString claimedPath() const { return target + u'/' + claimed; }
};

} // namespace

// kill -9 between claim and rename on exFAT, for a folder and a zip restore: the empty claim and the
// hidden temporary are what the kill leaves. Then the next start (or, without one, the next
// restore) removes both, leaves alone a file empty in the backup that was restored before the kill,
// the user's own empty file and a temporary of another restore, and logs the restore as cut short; the next
// restore with overwrite restores the file whole and leaves no hidden temporary.
TEST(RestoreLeftovers, ARestoreKilledBetweenClaimAndRenameOnExFatLeavesNothingAfterTheNextStartOrRestore) {
    const struct {
        const char *what;
        bool zip;
        bool nextStart; // the program starts again before the next restore
    } cases[] = {
        {"folder restore, next start", false, true},
        {"folder restore, next restore alone", false, false},
        {"zip restore, next start", true, true},
        {"zip restore, next restore alone", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KilledRestore k;
        REQUIRE_DISK_IMAGE(k.disk);
        if (!k.run(c.zip))
            continue;
        const QString target = k.target;
        // The first file in the order of the restore.
        ASSERT_EQ(k.claimed, kName);
        const QStringList left = hiddenTemporaries(target);
        ASSERT_EQ(left.size(), 1) << filesWithSizes(target).join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo(left.first().section(u' ', 0, 0)).path(), QFileInfo(k.claimed).path());
        EXPECT_TRUE(left.first().endsWith(u' ' + QString::number(k.first.size())));
        EXPECT_EQ(QFileInfo(k.claimedPath()).size(), 0);
        // The restore's record, in the program folder and the user's alone.
        const QStringList records = recordsIn(k.program.path());
        ASSERT_EQ(records.size(), 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(k.program.file(records.first())).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // What is the user's, or another restore's, stays: a genuinely empty file and a temporary
        // name of no restore this program recorded.
        writeFile(target + QStringLiteral("/boş.txt"), {});
        writeFile(target + QStringLiteral("/.zbrestore-baskasi"), {});

        if (c.nextStart) {
            RunLogBook book;
            EXPECT_EQ(settleLeftFileRestores(&book, RunContext{}, k.program.path()), 1);
            ASSERT_EQ(book.restoreLines().size(), 1);
            const QString line = book.restoreLines().first();
            EXPECT_TRUE(line.contains(k.source(c.zip))) << line.toStdString();
            EXPECT_TRUE(line.contains(status::kBasarisiz + kFileRestoreCutShort)) << line.toStdString();
            EXPECT_FALSE(QFileInfo::exists(k.claimedPath())) << "an empty claim is left under the name";
            EXPECT_EQ(hiddenTemporaries(target), QStringList{".zbrestore-baskasi 0"});
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/boş.txt")));
            EXPECT_TRUE(QFileInfo::exists(target + u'/' + kEmpty))
                << "a restored empty file was taken for a claim";
            EXPECT_EQ(recordsIn(k.program.path()), QStringList());
            EXPECT_EQ(settleLeftFileRestores(&book, RunContext{}, k.program.path()), 0);
        }

        // Without overwrite the target folder is refused as it exists (nothing done); with it, the
        // files are restored whole.
        FileRestoreResult result;
        if (c.zip) {
            result = restoreZip(ZipRestoreJob{k.archive, target, {}, false});
            EXPECT_EQ(result.outcome, FileRestoreOutcome::TargetExists);
            result = restoreZip(ZipRestoreJob{k.archive, target, {}, true});
        } else {
            FolderRestoreJob job;
            job.kaynakDizin = k.backup;
            job.hedefDizin = target;
            job.maske = QStringLiteral("*.*");
            EXPECT_EQ(restoreFolder(FolderRestorePlan::prepare(job)).outcome,
                      FileRestoreOutcome::TargetExists);
            job.uzerineYaz = true;
            result = restoreFolder(FolderRestorePlan::prepare(job));
        }
        EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
        ASSERT_TRUE(k.disk.remount()) << k.disk.skipReason().toStdString();
        EXPECT_EQ(readFile(target + u'/' + kName), k.first);
        EXPECT_EQ(readFile(target + u'/' + kSecond), k.second);
        EXPECT_EQ(readFile(target + u'/' + kEmpty), QByteArray());
        EXPECT_EQ(hiddenTemporaries(target), QStringList{".zbrestore-baskasi 0"});
        EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/boş.txt")));
        EXPECT_EQ(recordsIn(k.program.path()), QStringList());
    }
}

// A restore into a disk's mount point (overwriting: the folder exists) killed with a restored file
// whole under its temporary name, the disk unplugged, the program started: the record stays, as its
// target folder opens but is not the disk (a mount point the fstab lists). With the disk back, the
// next start removes the temporary, and then the record.
TEST(RestoreLeftovers, ARestoreKilledOntoADiskThatIsAwayAtTheNextStartIsPutRightWhenTheDiskIsBack) {
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip restore" : "folder restore");
        KilledRestore k;
        k.intoMountPoint = true;
        REQUIRE_DISK_IMAGE(k.disk);
        if (!k.run(zip))
            continue;
        ASSERT_EQ(hiddenTemporaries(k.target).size(), 1)
            << filesWithSizes(k.target).join(u'\n').toStdString();
        // The system lists the disk's mount point (blanks written as the fstab writes them).
        QTemporaryDir tables;
        MountTables mounts;
        mounts.fstab = tables.filePath(QStringLiteral("fstab"));
        writeFile(mounts.fstab, "UUID=1234-ABCD " + QFile::encodeName(k.disk.path()).replace(" ", "\\040") +
                                    " exfat defaults,nofail 0 0\n");

        k.disk.unmount();
        const QList<LeftFileRestore> whileAway = settleCutShortFileRestores(k.program.path(), mounts);
        ASSERT_EQ(whileAway.size(), 1);
        EXPECT_EQ(QDir::cleanPath(whileAway.first().target), QDir::cleanPath(k.target));
        EXPECT_EQ(recordsIn(k.program.path()).size(), 1) << "the record went while its disk was away";

        ASSERT_TRUE(k.disk.mount()) << k.disk.skipReason().toStdString();
        EXPECT_EQ(settleCutShortFileRestores(k.program.path(), mounts).size(), 0); // given once
        EXPECT_EQ(recordsIn(k.program.path()), QStringList());
        EXPECT_FALSE(QFileInfo::exists(k.claimedPath())) << "an empty claim is left under the name";
        EXPECT_EQ(hiddenTemporaries(k.target), QStringList());
        EXPECT_TRUE(QFileInfo::exists(k.target + u'/' + kEmpty)) << "a restored file was removed";
    }
}

// Each line a restore adds to its record (a folder it makes temporary files in, a name it claims)
// is on the disk before the step it describes: after a power cut the record names everything the
// restore left on the target. Watched by strace, for a folder and a zip restore onto exFAT, where
// names are claimed too.
TEST(RestoreLeftovers, EveryLineOfTheRecordIsOnTheDiskBeforeItsStep) {
    DiskImage disk(DiskImage::Kind::ExFat);
    REQUIRE_DISK_IMAGE(disk);
    TempProgramDir program;
    QTemporaryDir work;
    const QString backup = work.filePath("Yedek");
    writeFile(backup + u'/' + kName, content(5000, 'a'));
    writeFile(backup + u'/' + kSecond, content(3000, 'k'));
    const QString archive = work.filePath("Yedek.zip");
    ASSERT_TRUE(makeArchive(archive, {{kName, content(5000, 'a')}, {kSecond, content(3000, 'k')}}));
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip restore" : "folder restore");
        const QString target =
            disk.path(zip ? QStringLiteral("Zipten")
                          : QStringLiteral("Klasorden")); // strace writes other letters escaped
        SyscallTrace trace;
        START_SYSCALL_TRACE(
            trace, (QStringList{QStringLiteral("write"), QStringLiteral("fdatasync"), QStringLiteral("fsync"),
                                QStringLiteral("openat"), QStringLiteral("mkdir"), QStringLiteral("mkdirat"),
                                QStringLiteral("rename"), QStringLiteral("renameat"),
                                QStringLiteral("renameat2"), QStringLiteral("linkat")}));
        FileRestoreResult result;
        if (zip) {
            result = restoreZip(ZipRestoreJob{archive, target, {}, false});
        } else {
            FolderRestoreJob job;
            job.kaynakDizin = backup;
            job.hedefDizin = target;
            job.maske = QStringLiteral("*.*");
            result = restoreFolder(FolderRestorePlan::prepare(job));
        }
        const QList<TracedCall> calls = trace.stop();
        ASSERT_TRUE(result.ok()) << result.statusText().toStdString();
        int recordWrites = 0;
        qsizetype unsynced = -1; // the record's last write not yet on the disk
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const TracedCall &call = calls.at(i);
            const bool onRecord = std::any_of(call.paths.begin(), call.paths.end(), [&](const QString &path) {
                return path.startsWith(program.path() + QStringLiteral("FileRestore-"));
            });
            const bool onTarget = std::any_of(call.paths.begin(), call.paths.end(),
                                              [&](const QString &path) { return path.startsWith(target); });
            if (onRecord && call.name == QStringLiteral("write") && call.ok) {
                ++recordWrites;
                unsynced = i;
            } else if (onRecord && call.ok &&
                       (call.name == QStringLiteral("fdatasync") || call.name == QStringLiteral("fsync"))) {
                unsynced = -1;
            } else if (onTarget && unsynced >= 0) {
                ADD_FAILURE() << "a line of the record was not on the disk before " << call.name.toStdString()
                              << " " << call.paths.join(u' ').toStdString();
                break;
            }
        }
        EXPECT_GE(recordWrites, 3); // its head, a folder and a claim at least
    }
}

// The record an earlier version of the program left (no maker lines, nobody holds it) is settled
// as before: the restore's temporary files go, the user's files stay, and the restore is logged
// once. One whose restore still works (locked) is left alone.
TEST(RestoreLeftovers, ARecordOfAnEarlierVersionIsSettled) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "its restore works" : "its program was killed");
        TempProgramDir program;
        QTemporaryDir target;
        writeFile(target.filePath(".zbrestore-eski1-abc123"), "yarim");
        writeFile(target.filePath("kullanici.txt"), "kullanıcının");
        const QString record = program.file(QStringLiteral("FileRestore-4194303-eski1.zbfilerestore"));
        writeFile(record, "kind=folder\nsource=%2Fyedek\ntarget=" +
                              QFile::encodeName(target.path()).toPercentEncoding() +
                              "\ntoken=eski1\nfolder=\n");
        const int holder = ::open(QFile::encodeName(record).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (held) {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        const QList<LeftFileRestore> left = settleCutShortFileRestores(program.path());
        ::close(holder);
        EXPECT_EQ(left.size(), held ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(record), held);
        EXPECT_EQ(QFileInfo::exists(target.filePath(".zbrestore-eski1-abc123")), held);
        EXPECT_TRUE(QFileInfo::exists(target.filePath("kullanici.txt")));
    }
}

#ifdef ZB_PROGRAM_EXE
// The program itself, started after the kill, removes the claim and the temporary and logs the
// restore as cut short before anything else happens.
TEST(RestoreLeftovers, TheProgramsNextStartRemovesWhatAKilledRestoreLeft) {
    KilledRestore k;
    REQUIRE_DISK_IMAGE(k.disk);
    ASSERT_TRUE(k.run(false));
    ASSERT_EQ(hiddenTemporaries(k.target).size(), 1);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZB_PROGRAM_DIR"), k.program.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(ZB_PROGRAM_EXE), {});
    ASSERT_TRUE(program.waitForStarted(kHeldGuardMs));
    // The record goes once the start has put right what it names.
    QElapsedTimer guard;
    guard.start();
    while (!recordsIn(k.program.path()).isEmpty() && guard.elapsed() < kHeldGuardMs &&
           program.state() == QProcess::Running)
        program.waitForFinished(100);
    EXPECT_EQ(recordsIn(k.program.path()), QStringList()) << program.readAll().toStdString();
    program.terminate();
    if (!program.waitForFinished(kHeldGuardMs))
        program.kill();

    EXPECT_FALSE(QFileInfo::exists(k.claimedPath())) << "an empty claim is left under the name";
    EXPECT_EQ(hiddenTemporaries(k.target), QStringList());
    EXPECT_TRUE(QFileInfo::exists(k.target + u'/' + kEmpty)) << "a restored empty file was taken for a claim";
    EXPECT_FALSE(readFile(k.program.file(QStringLiteral("restore2.ask"))).isEmpty());
}
#endif
