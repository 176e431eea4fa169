// The folder backup's copies: one file kept whole or not at all, and a listing copied into a run
// folder by a pool of threads.
#include "BackupStamp.h"
#include "FileTreeHelpers.h"
#include "FolderBackupFixture.h"
#include "FolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

#include <sys/stat.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

TEST(FolderBackupCopy, CopiesTheMatchingTreeKeepingTimes) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, false);
    const FolderBackupPlan plan = planFor(job);
    EXPECT_EQ(plan.HedefDizin, job.hedefDizin + u'/' + runFolderName(job.yedekAdi, kRunDate, kRunTime));
    EXPECT_TRUE(plan.HedefDizin.endsWith(QStringLiteral("/Muhasebe_2_20110312_1405")));

    const FolderBackupResult r = backUpFolder(plan, {});
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
    EXPECT_TRUE(r.BackupComplete);
    EXPECT_EQ(r.targetPath, plan.HedefDizin);
    const QStringList expected = tree.expected(true, anyName);
    EXPECT_EQ(filesBelow(plan.HedefDizin), expected);
    EXPECT_EQ(r.filesDone, expected.size());
    for (const QString &rel : expected) {
        EXPECT_EQ(readFile(plan.HedefDizin + u'/' + rel), tree.files.value(rel)) << rel.toStdString();
        EXPECT_EQ(QFileInfo(plan.HedefDizin + u'/' + rel).lastModified(),
                  QFileInfo(tree.src + u'/' + rel).lastModified())
            << rel.toStdString();
    }
    ASSERT_EQ(r.logLines.size(), 1);
    EXPECT_EQ(r.logLines[0].source, job.kaynakDizin);
    EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
    EXPECT_EQ(r.logLines[0].statusText(), QStringLiteral("Başarılı"));
    EXPECT_EQ(popupTextOf(r), QStringLiteral("Başarılı"));
}

TEST(FolderBackupCopy, AFailedOverwriteKeepsTheEarlierCopy) {
    QTemporaryDir dir;
    const QString source = dir.filePath("yeni.dat");
    const QString target = dir.filePath("hedef.dat");
    for (const auto &[path, bytes] :
         {std::pair{source, QByteArray("yeni icerik")}, {target, QByteArray("eski")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile::setPermissions(target, QFile::ReadOwner); // an earlier read-only copy
    const std::atomic_bool cancelled{true};
    QString error;
    EXPECT_EQ(copyFileKeepingTime(source, target, true, &error, &cancelled), CopyOutcome::Failed);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("eski"));
    old.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left

    EXPECT_EQ(copyFileKeepingTime(source, target, true, &error), CopyOutcome::Copied) << error.toStdString();
    QFile fresh(target);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), QByteArray("yeni icerik"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(copyFileKeepingTime(source, target, false, &error), CopyOutcome::Kept);
}

// Into a run folder of the run's own the copy takes its name at once; a name that is taken still
// follows the rules for existing targets, and a failed copy leaves nothing under the name.
TEST(FolderBackupCopy, IntoTheRunsOwnFolder) {
    struct Case {
        const char *what;
        QByteArray existing; // empty: no file under the target's name
        bool overwrite;
        bool cancel;
        CopyOutcome outcome;
        QByteArray after; // the target's content afterwards; empty: no target
    };
    const QByteArray data = QByteArray("yeni icerik ").repeated(10000);
    const Case cases[] = {
        {"fresh name", {}, false, false, CopyOutcome::Copied, data},
        {"taken name kept", "eski", false, false, CopyOutcome::Kept, "eski"},
        {"taken name overwritten", "eski", true, false, CopyOutcome::Copied, data},
        {"cancelled fresh copy", {}, true, true, CopyOutcome::Failed, {}},
        {"cancelled overwrite", "eski", true, true, CopyOutcome::Failed, "eski"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString source = dir.filePath("kaynak.dat");
        const QString target = dir.filePath("hedef/kaynak.dat");
        writeFile(source, data);
        ::chmod(QFile::encodeName(source).constData(), 0640);
        const QDateTime old(QDate(2010, 2, 3), QTime(4, 5, 6));
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ASSERT_TRUE(QDir().mkpath(dir.filePath("hedef")));
        if (!c.existing.isEmpty())
            writeFile(target, c.existing);
        const std::atomic_bool cancel{c.cancel};
        QString error;
        qint64 bytes = 0;
        EXPECT_EQ(
            copyFileKeepingTime(source, target, c.overwrite, &error, &cancel, &bytes, CopyTarget::RunOwned),
            c.outcome)
            << error.toStdString();
        EXPECT_EQ(filesBelow(dir.filePath("hedef")),
                  c.after.isEmpty() ? QStringList() : QStringList{QStringLiteral("kaynak.dat")});
        if (c.after.isEmpty())
            continue;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
        if (c.outcome == CopyOutcome::Copied) {
            EXPECT_EQ(bytes, data.size());
            EXPECT_EQ(QFileInfo(target).lastModified(), old);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
    // A folder that is not there: the reason names the target.
    QTemporaryDir dir;
    writeFile(dir.filePath("a"), "a");
    QString error;
    EXPECT_EQ(copyFileKeepingTime(dir.filePath("a"), dir.filePath("yok/a"), false, &error, nullptr, nullptr,
                                  CopyTarget::RunOwned),
              CopyOutcome::Failed);
    EXPECT_TRUE(error.startsWith(dir.filePath("yok/a") + QStringLiteral(": "))) << error.toStdString();
}

// Files are copied several at a time; what the run reports does not depend on which ends first:
// every failure once, in the listing's order, and the counts of what was copied.
TEST(FolderBackupCopy, ManyFilesWithFailuresScatteredThroughTheListing) {
    for (const bool existingRunFolder : {false, true}) {
        SCOPED_TRACE(existingRunFolder ? "existing run folder" : "fresh run folder");
        QTemporaryDir tmp;
        FolderJob job;
        job.yedekAdi = QStringLiteral("Cok");
        job.kaynakDizin = tmp.filePath("Veri");
        job.hedefDizin = tmp.filePath("Hedef");
        job.altDizin = true;
        job.uzerineYaz = existingRunFolder;
        job.dosyaTurleri = {QStringLiteral("*.*")};
        for (int i = 0; i < 600; ++i)
            writeFile(job.kaynakDizin + QStringLiteral("/k%1/dosya%2.txt").arg(i % 7).arg(i),
                      QByteArray::number(i).repeated(i % 50 + 1));
        const FolderBackupPlan plan = planFor(job);
        if (existingRunFolder) {
            ASSERT_TRUE(QDir().mkpath(plan.HedefDizin));
        }
        ASSERT_EQ(plan.listing.size(), 600);
        // Every 37th listed file goes away between the listing and the work.
        QStringList expectedErrors, expectedFiles;
        for (qsizetype i = 0; i < plan.listing.size(); ++i) {
            if (i % 37 == 5) {
                ASSERT_TRUE(QFile::remove(plan.listing.sourcePath(i)));
                expectedErrors << plan.listing.sourcePath(i) + QStringLiteral(": ");
            } else {
                expectedFiles << plan.listing.relativePath(i);
            }
        }
        expectedFiles.sort();

        RunWatch watch;
        const FolderBackupResult r = backUpFolder(plan, watch.environment());
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_EQ(r.filesDone, 600 - expectedErrors.size());
        ASSERT_EQ(r.errors.size(), expectedErrors.size());
        for (qsizetype i = 0; i < r.errors.size(); ++i)
            EXPECT_TRUE(r.errors[i].startsWith(expectedErrors[i])) << r.errors[i].toStdString();
        EXPECT_EQ(filesBelow(plan.HedefDizin), expectedFiles);
        // Contents arrive whole.
        for (qsizetype i = 0; i < plan.listing.size(); i += 41) {
            if (i % 37 == 5)
                continue;
            QFile a(plan.listing.sourcePath(i)), b(plan.listing.targetPath(i, plan.HedefDizin));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll());
        }
        expectProgressRisesTo100(watch.percents);
    }
}

// A file read past the size it had when it was opened (the kernel's own files report 0 bytes and
// read on, some without end) gives no more than that size.
TEST(FolderBackupCopy, NoMoreThanTheSizeTheFileHadWhenOpened) {
    const QString source = QStringLiteral("/proc/self/status");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &st), 0);
    ASSERT_EQ(st.st_size, 0);
    ASSERT_FALSE(readFile(source).isEmpty()); // reads on past its size

    NativeTempDir tmp;
    for (CopyTarget into : {CopyTarget::Anywhere, CopyTarget::RunOwned}) {
        const QString target = tmp.path() + (into == CopyTarget::RunOwned ? QStringLiteral("/run-owned")
                                                                          : QStringLiteral("/anywhere"));
        QString error;
        qint64 bytes = -1;
        EXPECT_EQ(copyFileKeepingTime(source, target, false, &error, nullptr, &bytes, into),
                  CopyOutcome::Copied)
            << error.toStdString();
        EXPECT_EQ(bytes, 0);
        EXPECT_EQ(QFileInfo(target).size(), 0);
    }
}
