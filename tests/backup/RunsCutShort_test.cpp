// Runs cut short and runs that share names: nothing that looks like a backup is anything less,
// and no job's cleanup takes another job's backups.
#include "BackupStamp.h"
#include "FolderBackup.h"
#include "FolderBackupFixture.h" // zipArchiveIsWhole
#include "KillClaim.h"
#include "RunFolder.h"
#include "RunFolderSteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb::backup;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

unsigned modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

QByteArray hashOf(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

FolderJob copyJob(const QString &source, const QString &target, const QString &name) {
    FolderJob job;
    job.yedekAdi = name;
    job.kaynakDizin = source;
    job.hedefDizin = target;
    job.altDizin = true;
    job.dosyaTurleri = QStringList{QStringLiteral("*.*")};
    return job;
}

// Every file below the folder whose name contains a temporary file's mark.
QStringList temporaries(const QString &folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.contains(QStringLiteral(".zbtmp-")) || p.contains(kPartialRunSuffix) ||
            p.contains(kDeletingSuffix))
            found << p;
    }
    return found;
}

} // namespace

// Five runs killed at random moments, copy and zip: every folder that carries a run folder's name
// holds exactly the source's files (or an archive that passes its check); what the kills left has a
// temporary name and goes at the next run.
TEST(RunsCutShort, KilledRunsLeaveNothingThatLooksFinished) {
    QTemporaryDir source, target;
    const QByteArray big = randomBytes(24 << 20);
    writeFile(source.filePath("big.bin"), big);
    writeFile(source.filePath("alt/orta.bin"), randomBytes(6 << 20));
    for (int i = 0; i < 20; ++i)
        writeFile(source.filePath(QStringLiteral("alt/k%1.txt").arg(i)), QByteArray(1000 + i, 'k'));
    QMap<QString, QByteArray> sourceHashes;
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString p = files.next();
        sourceHashes.insert(p.mid(source.path().size() + 1), hashOf(p));
    }

    QRandomGenerator random(22);
    for (int run = 0; run < 5; ++run) {
        const bool zip = run % 2 == 1;
        QProcess child;
        child.start(QStringLiteral(ZB_FOLDER_BACKUP_CHILD),
                    {source.path(), target.path(), QStringLiteral("Muh.2011"), zip ? "1" : "0",
                     QStringLiteral("14:0%1").arg(run)});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(10000));
        QThread::msleep(random.bounded(5, 250));
        child.kill();
        child.waitForFinished(10000);
    }

    const QString prefix = runFolderPrefix(QStringLiteral("Muh.2011"));
    int finished = 0;
    for (const QString &entry : QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString stamp = entry.mid(prefix.size());
        if (!isRunFolderStamp(stamp)) {
            EXPECT_TRUE(entry.endsWith(kPartialRunSuffix)) << entry.toStdString();
            continue;
        }
        ++finished;
        const QString folder = target.filePath(entry);
        if (!QFileInfo::exists(folder + QStringLiteral("/big.bin"))) {
            // A zip run: one archive that passes its check.
            EXPECT_TRUE(zbtest::zipArchiveIsWhole(
                folder + QStringLiteral("/") + QFileInfo(source.path()).fileName() + QStringLiteral(".Zip"),
                sourceHashes.size()))
                << entry.toStdString();
            continue;
        }
        for (auto it = sourceHashes.cbegin(); it != sourceHashes.cend(); ++it)
            EXPECT_EQ(hashOf(folder + u'/' + it.key()), it.value())
                << entry.toStdString() << " " << it.key().toStdString();
        EXPECT_TRUE(temporaries(folder).isEmpty()) << entry.toStdString();
    }

    // The next run removes what the kills left and completes.
    const FolderBackupResult result = backUpFolder(
        zbtest::planFor(copyJob(source.path(), target.path(), QStringLiteral("Muh.2011")), QTime(15, 0)), {});
    EXPECT_TRUE(result.whole());
    EXPECT_TRUE(temporaries(target.path()).isEmpty()) << temporaries(target.path()).join(' ').toStdString();
    EXPECT_EQ(hashOf(target.filePath(prefix + "20110312_1500/big.bin")), hashOf(source.filePath("big.bin")));
    std::printf("runs completed before their kill: %d of 5\n", finished);
}

TEST(RunsCutShort, BackupsKeepAccessAsNarrowAsTheirSource) {
    QTemporaryDir source, target;
    writeFile(source.filePath("ozel/gizli.txt"), "gizli");
    writeFile(source.filePath("ortak/acik.txt"), "acik");
    ASSERT_EQ(::chmod(QFile::encodeName(source.filePath("ozel")).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source.filePath("ortak")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source.filePath("ozel/gizli.txt")).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source.filePath("ortak/acik.txt")).constData(), 0644), 0);

    FolderJob job = copyJob(source.path(), target.path(), QStringLiteral("Ozel"));
    FolderBackupResult r = backUpFolder(zbtest::planFor(job, QTime(14, 0)), {});
    ASSERT_TRUE(r.whole());
    const QString run = target.filePath("Ozel_20110312_1400");
    EXPECT_EQ(modeOf(run), 0700u); // the run folder: the user's alone
    EXPECT_EQ(modeOf(run + "/ozel"), 0700u);
    EXPECT_EQ(modeOf(run + "/ortak"), 0755u);
    EXPECT_EQ(modeOf(run + "/ozel/gizli.txt"), 0600u);
    EXPECT_EQ(modeOf(run + "/ortak/acik.txt"), 0644u);

    job.zipYedekle = true;
    job.zipParola1 = QStringLiteral("p");
    r = backUpFolder(zbtest::planFor(job, QTime(14, 1)), {});
    ASSERT_TRUE(r.whole());
    EXPECT_EQ(modeOf(target.filePath("Ozel_20110312_1401")), 0700u);
    EXPECT_EQ(modeOf(r.targetPath), 0600u);
    EXPECT_TRUE(r.targetPath.startsWith(target.filePath("Ozel_20110312_1401/")));
}

TEST(RunsCutShort, OnlyTheJobsOwnLeftFoldersGoAndTheyNeverCount) {
    QTemporaryDir base;
    const QStringList made{"Yedek_20110101_1000.zbpart",
                           "Yedek_20110101_1100.zbdel",
                           "Yedek_20110101_1200",
                           "Yedek_1_20110101_1000.zbpart",
                           "Yedek_x.zbpart",
                           "Baska_20110101_1000.zbpart"};
    for (const QString &m : made)
        writeFile(base.filePath(m + "/f"), "f");
    EXPECT_EQ(YedekListesiOlustur(base.path(), QStringLiteral("Yedek")), QStringList{"20110101_1200"});
    const QStringList removed = removeLeftRunFolders(base.path(), QStringLiteral("Yedek"));
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Baska_20110101_1000.zbpart", "Yedek_1_20110101_1000.zbpart",
                           "Yedek_20110101_1200", "Yedek_x.zbpart"}));
    // The cleanup renames a folder before it deletes it: a cut deletion leaves a ".zbdel" name.
    writeFile(base.filePath("Yedek_20110102_1200/f"), "f");
    EXPECT_EQ(SonXHaricSil(base.path(), YedekListesiOlustur(base.path(), "Yedek"), "Yedek", 1).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(base.filePath("Yedek_20110101_1200")));
    EXPECT_FALSE(QFileInfo::exists(base.filePath("Yedek_20110101_1200.zbdel")));
}

// A run of the same minute that may overwrite works in the finished run folder as it stands: what
// copies cut short left there goes first (only names a temporary copy gets). Where another job's
// run folders share the name, the folder may be that job's backup or its work in progress: the run
// neither works in it nor removes anything, and fails.
TEST(RunsCutShort, ARunInTheSameMinutesFolderRemovesWhatCutCopiesLeft) {
    const QStringList left{"a.txt.zbtmp-Ab12Cd", "sub/b.dat.zbtmp-XYZ789", "sub/deep/.gizli.zbtmp-000000"};
    const QStringList kept{"c.zbtmp-12345", "d.zbtmp-1234567", "e.zbtmp-ab_cde", "sub/f.zbtmp"};
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "name shared with another job" : "own name");
        QTemporaryDir tmp;
        writeFile(tmp.filePath("Veri/a.txt"), "a");
        writeFile(tmp.filePath("Veri/sub/b.dat"), "b");
        FolderJob job = copyJob(tmp.filePath("Veri"), tmp.filePath("Hedef"), QStringLiteral("Yedek"));
        job.uzerineYaz = true;
        const QStringList sharedBy = shared ? QStringList{QStringLiteral("Diger")} : QStringList();
        const FolderBackupPlan plan = zbtest::planFor(job, QTime(14, 5), sharedBy);
        for (const QString &name : left + kept)
            writeFile(plan.HedefDizin + u'/' + name, "yarim");
        const FolderBackupResult r = backUpFolder(plan, {});
        for (const QString &name : left)
            EXPECT_EQ(QFileInfo::exists(plan.HedefDizin + u'/' + name), shared) << name.toStdString();
        for (const QString &name : kept)
            EXPECT_TRUE(QFileInfo::exists(plan.HedefDizin + u'/' + name)) << name.toStdString();
        if (shared) {
            EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
            EXPECT_FALSE(r.BackupComplete);
            ASSERT_EQ(r.logLines.size(), 1);
            EXPECT_TRUE(r.logLines[0].statusText().contains(kRunFolderOfAnotherJob))
                << r.logLines[0].statusText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin + QStringLiteral("/sub/b.dat")));
            continue;
        }
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << zbtest::popupTextOf(r).toStdString();
        QFile copied(plan.HedefDizin + QStringLiteral("/sub/b.dat"));
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), QByteArray("b"));
    }
    // Without sub-folders (a server's run folder) only the folder's own files.
    QTemporaryDir tmp;
    for (const QString &name : left)
        writeFile(tmp.filePath(name), "yarim");
    EXPECT_EQ(removeLeftTemporaries(tmp.path(), false), QStringList{tmp.filePath(left.first())});
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(left.last())));
    EXPECT_TRUE(removeLeftTemporaries(QStringLiteral("relative/path"), true).isEmpty());

    // Names that are not UTF-8 (a Latin-1 "café.txt" and its folder) are found and removed by their
    // own bytes; Qt's decoded names could not open them again.
    namespace fs = std::filesystem;
    QTemporaryDir bytes;
    const fs::path root(QFile::encodeName(bytes.path()).toStdString());
    fs::create_directories(root / "d\xe9ja");
    const std::vector<fs::path> cut{root / "caf\xe9.txt.zbtmp-Ab12Cd",
                                    root / "d\xe9ja" / "\xfc.zbtmp-000000"};
    const fs::path keep = root / "caf\xe9.txt.zbtmp-12345";
    for (const fs::path &p : cut)
        std::ofstream(p) << "yarim";
    std::ofstream(keep) << "yarim";
    const QStringList gone = removeLeftTemporaries(bytes.path(), true);
    EXPECT_EQ(gone.size(), 2);
    for (const fs::path &p : cut)
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(keep));
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Another job whose run folders carry the same names (the same run-folder key and a target in
// common) may have made this minute's run folder, or be making it right now under its unfinished
// name: a run never works in either, removes it, or takes its name, for the program's folders and a
// server's alike, first or second target. Without such a job, a folder of the name is this job's:
// one left unfinished goes, a finished one is worked in as it stands (overwrite).
TEST(RunsCutShort, ARunNeverWorksInARunFolderThatAJobSharingItsNamesMadeOrIsMaking) {
    const struct {
        const char *what;
        const char *suffix; // what exists: the run folder, or its unfinished name
        RunFolderWriter writer;
    } states[] = {{"made", "", RunFolderWriter::Program},
                  {"being made", ".zbpart", RunFolderWriter::Program},
                  {"made, for a server", "", RunFolderWriter::Server}};
    for (const auto &state : states) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::string(state.what) + (shared ? ", name shared" : ", own name"));
            QTemporaryDir tmp;
            RunFolderTargets targets;
            targets.jobName = QStringLiteral("Zip_1");
            targets.baseFolder = tmp.filePath("T");
            targets.secondBaseFolder = tmp.filePath("T2");
            // A server's run folder is written with a trailing slash, as its engine names it.
            const QString end = state.writer == RunFolderWriter::Server ? QStringLiteral("/") : QString();
            targets.runFolder = tmp.filePath("T/Zip_1_20110312_1400") + end;
            targets.secondRunFolder = tmp.filePath("T2/Zip_1_20110312_1400") + end;
            targets.overwrite = true;
            targets.writer = state.writer;
            if (shared)
                targets.sharedBy << QStringLiteral("Zip.1");
            const QString suffix = QString::fromLatin1(state.suffix);
            const QString theirs =
                tmp.filePath("T/Zip_1_20110312_1400") + suffix + QStringLiteral("/src.Zip");
            const QString theirs2 =
                tmp.filePath("T2/Zip_1_20110312_1400") + suffix + QStringLiteral("/src.Zip");
            writeFile(theirs, "Zip.1'in arsivi");
            writeFile(theirs2, "Zip.1'in ikinci arsivi");

            RunFolderSteps steps(targets);
            steps.removeLeftovers();
            QString error;
            const RunFolderSteps::Opening opened = steps.open(&error);
            QString error2;
            const bool secondMade = steps.second().make(false, &error2);
            if (shared) {
                EXPECT_EQ(opened, RunFolderSteps::Opening::Failed);
                EXPECT_TRUE(error.contains(kRunFolderOfAnotherJob)) << error.toStdString();
                EXPECT_FALSE(secondMade);
                EXPECT_TRUE(error2.contains(kRunFolderOfAnotherJob)) << error2.toStdString();
                // What the run leaves behind as it ends with nothing made is not the other job's.
                steps.settle(false);
                QFile file(theirs), file2(theirs2);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("Zip.1'in arsivi"));
                ASSERT_TRUE(file2.open(QIODevice::ReadOnly));
                EXPECT_EQ(file2.readAll(), QByteArray("Zip.1'in ikinci arsivi"));
                const auto entries = [](const QString &folder) {
                    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                };
                EXPECT_EQ(entries(targets.baseFolder), QStringList{QFileInfo(theirs).dir().dirName()});
                EXPECT_EQ(entries(targets.secondBaseFolder), QStringList{QFileInfo(theirs2).dir().dirName()});
                continue;
            }
            ASSERT_EQ(opened, RunFolderSteps::Opening::Ready) << error.toStdString();
            ASSERT_TRUE(secondMade) << error2.toStdString();
            if (suffix.isEmpty()) {
                EXPECT_TRUE(steps.first().existed());
                EXPECT_EQ(QDir::cleanPath(steps.first().workPath()), QFileInfo(theirs).path());
                EXPECT_TRUE(QFileInfo::exists(theirs));
            } else {
                // Left by a killed run of this job: gone, and the run works in a fresh folder.
                EXPECT_FALSE(QFileInfo::exists(theirs));
                EXPECT_FALSE(QFileInfo::exists(theirs2));
                EXPECT_TRUE(QDir(steps.first().workPath()).isEmpty());
            }
            steps.settle(false);
        }
    }

    // Nothing of the name there yet: a job whose names are shared makes its folders and gives them
    // their names like any other.
    for (const RunFolderWriter writer : {RunFolderWriter::Program, RunFolderWriter::Server}) {
        SCOPED_TRACE(writer == RunFolderWriter::Server ? "fresh, for a server" : "fresh");
        QTemporaryDir tmp;
        const QString end = writer == RunFolderWriter::Server ? QStringLiteral("/") : QString();
        RunFolderTargets targets;
        targets.jobName = QStringLiteral("Zip_1");
        targets.baseFolder = tmp.filePath("T");
        targets.secondBaseFolder = tmp.filePath("T2");
        targets.runFolder = tmp.filePath("T/Zip_1_20110312_1400") + end;
        targets.secondRunFolder = tmp.filePath("T2/Zip_1_20110312_1400") + end;
        targets.overwrite = true;
        targets.writer = writer;
        targets.sharedBy << QStringLiteral("Zip.1");
        RunFolderSteps steps(targets);
        QString error;
        ASSERT_EQ(steps.open(&error), RunFolderSteps::Opening::Ready) << error.toStdString();
        ASSERT_TRUE(steps.second().make(false, &error)) << error.toStdString();
        ASSERT_TRUE(steps.keep(&error)) << error.toStdString();
        ASSERT_TRUE(steps.second().commit(&error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(tmp.filePath("T/Zip_1_20110312_1400")).isDir());
        EXPECT_TRUE(QFileInfo(tmp.filePath("T2/Zip_1_20110312_1400")).isDir());
    }
}

namespace {
QByteArray procText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The 22nd field of a process's stat: when it started.
QByteArray startOf(qint64 pid) {
    const QByteArray stat = procText(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
}
} // namespace

// What a run left of its run folder's name (its unfinished folder, the empty folder it claimed the
// name with, its claim) goes only once the run is known to be gone: killed (its process no longer
// runs, or the computer has started again since), or killed before it wrote its claim. A claim
// whose run lives (its lock held, or its process still running), one being made, and one of
// another computer (whose own program cleans up) stay with everything of the name.
TEST(RunsCutShort, WhatARunLeftOfItsNameGoesOnlyWhenTheRunIsGone) {
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(30000));
    const QByteArray deadPid = QByteArray::number(ended.processId());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QByteArray computer(host);
    const QByteArray boot = procText(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QByteArray ownPid = QByteArray::number(qint64(::getpid()));
    const QByteArray ownStart = startOf(::getpid());
    const auto owner = [](const QByteArray &c, const QByteArray &b, const QByteArray &p,
                          const QByteArray &s) {
        return "computer=" + c + "\nboot=" + b + "\npid=" + p + "\nstart=" + s + "\n";
    };
    const struct {
        const char *what;
        QByteArray claim; // what the claim says; none: no claim
        bool locked;      // its lock is held
        bool gone;
    } cases[] = {
        {"killed", owner(computer, boot, deadPid, "1"), false, true},
        {"from before the computer started again", owner(computer, "eski-acilis", ownPid, ownStart), false,
         true},
        {"killed before its claim was written", "", false, true},
        {"running, its lock held", owner(computer, boot, ownPid, ownStart), true, false},
        {"running, its lock not reaching the name", owner(computer, boot, ownPid, ownStart), false, false},
        {"being made", "", true, false},
        {"of another computer", owner("baska-bilgisayar", boot, deadPid, "1"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString runFolder = base.filePath(QStringLiteral("Yedek_20110101_1000"));
        writeFile(runFolder + kPartialRunSuffix + QStringLiteral("/f"), "yarim");
        ASSERT_TRUE(QDir().mkdir(runFolder)); // the empty folder the name was claimed with
        writeFile(runFolder + kRunClaimSuffix, c.claim);
        const int held =
            ::open(QFile::encodeName(runFolder + kRunClaimSuffix).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        if (c.locked) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        const QStringList removed = removeLeftRunFolders(base.path(), QStringLiteral("Yedek"));
        ::close(held);
        const QStringList left =
            QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        if (c.gone) {
            EXPECT_EQ(removed, (QStringList{runFolder + kPartialRunSuffix, runFolder}));
            EXPECT_EQ(left, QStringList());
        } else {
            EXPECT_EQ(removed, QStringList());
            EXPECT_EQ(left, (QStringList{"Yedek_20110101_1000", "Yedek_20110101_1000.zblock",
                                         "Yedek_20110101_1000.zbpart"}));
        }
    }

    // A run of this program that works under its unfinished name: nothing of it goes, nor is its
    // name taken by a second run; once it has ended, its name is free and nothing is left.
    QTemporaryDir base;
    RunFolder working(base.filePath(QStringLiteral("Yedek_20110101_1100")));
    QString error;
    ASSERT_TRUE(working.make(false, &error)) << error.toStdString();
    writeFile(working.workPath() + QStringLiteral("/f"), "yarim");
    EXPECT_EQ(removeLeftRunFolders(base.path(), QStringLiteral("Yedek")), QStringList());
    RunFolder second(base.filePath(QStringLiteral("Yedek_20110101_1100")));
    EXPECT_FALSE(second.make(false, &error));
    EXPECT_TRUE(error.contains(kRunFolderOfAnotherJob)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(working.workPath() + QStringLiteral("/f")));
    ASSERT_TRUE(working.commit(&error)) << error.toStdString();
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Yedek_20110101_1100"});
}

// Computers installed from one image share a host name: a computer is told by its machine id. A
// live run of another computer of this host name, writing to the same share (whose locks do not
// reach from one computer to the other), keeps its claim and its unfinished folder, and its name is
// not taken here; a run this computer left under the host name it had before is its own and goes.
TEST(RunsCutShort, AClaimBelongsToTheComputerOfItsMachineIdNotOfItsHostName) {
    QTemporaryDir ids;
    const QString machineIdFile = ids.filePath(QStringLiteral("machine-id"));
    const QByteArray thisMachine = "5e1f0c2a9b8d4e7f8a6b5c4d3e2f1a0b";
    writeFile(machineIdFile, thisMachine + "\n");
    zb::setMachineIdFile(machineIdFile);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QByteArray hostName(host);
    const auto claimOf = [](const QByteArray &computer, const QByteArray &machine) {
        return "computer=" + computer + "\nmachine=" + machine +
               "\nboot=another-boot\npid=" + QByteArray::number(qint64(::getpid())) + "\nstart=1\n";
    };
    const struct {
        const char *what;
        QByteArray claim;
        bool ours;
    } cases[] = {
        {"another computer of this host name", claimOf(hostName, "0a1b2c3d4e5f60718293a4b5c6d7e8f9"), false},
        {"this computer under its former host name", claimOf("former-name", thisMachine), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString runFolder = base.filePath(QStringLiteral("Ortak_20260602_1005"));
        writeFile(runFolder + kPartialRunSuffix + QStringLiteral("/f"), "yarim");
        writeFile(runFolder + kRunClaimSuffix, c.claim);
        const QStringList removed = removeLeftRunFolders(base.path(), QStringLiteral("Ortak"));
        RunFolder run(runFolder);
        QString error;
        const bool made = run.make(false, &error);
        if (c.ours) {
            EXPECT_EQ(removed, QStringList{runFolder + kPartialRunSuffix});
            EXPECT_TRUE(made) << error.toStdString();
            run.discard();
            EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList());
        } else {
            EXPECT_EQ(removed, QStringList());
            EXPECT_FALSE(made);
            EXPECT_TRUE(error.contains(kRunFolderOfAnotherJob)) << error.toStdString();
            EXPECT_EQ(readFile(runFolder + kPartialRunSuffix + QStringLiteral("/f")), "yarim");
            EXPECT_EQ(readFile(runFolder + kRunClaimSuffix), c.claim);
        }
    }
    zb::setMachineIdFile(QStringLiteral("/etc/machine-id"));
}

// A folder that takes the run folder's name while the run works under its unfinished name is
// another run's: the run does not take its place, and says so as it says it of one found earlier.
TEST(RunsCutShort, ANameTakenWhileTheRunWorkedIsAnotherRunsFolder) {
    QTemporaryDir base;
    const QString runFolder = base.filePath(QStringLiteral("Yedek_20110101_1100"));
    RunFolder working(runFolder);
    QString error;
    ASSERT_TRUE(working.make(false, &error)) << error.toStdString();
    writeFile(working.workPath() + QStringLiteral("/f"), "bu calisma");
    writeFile(runFolder + QStringLiteral("/g"), "baska bir calisma");
    EXPECT_FALSE(working.commit(&error));
    EXPECT_TRUE(error.contains(kRunFolderOfAnotherJob)) << error.toStdString();
    working.discard();
    EXPECT_EQ(readFile(runFolder + QStringLiteral("/g")), "baska bir calisma");
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Yedek_20110101_1100"});
}
