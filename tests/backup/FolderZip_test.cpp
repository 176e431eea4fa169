// The folder backup's zip archives: one password-protected archive of the listing that every unzip
// program reads, and the passwords of archives.
#include "FileTreeHelpers.h"
#include "FolderBackupFixture.h"
#include "FolderZip.h"
#include "ParallelZipWriter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

TEST(FolderBackupZip, OneEncryptedArchiveNamedAfterTheSource) {
    SourceTree tree;
    FolderJob job = makeJob(tree, true);
    job.hedefDizin2 = tree.path(QStringLiteral("Hedef2"));
    // Both the bare source path and the same path with a trailing slash must give the same archive
    // name and contents, so a trailing separator never changes the result.
    for (const QString &source : {tree.src, tree.src + u'/'}) {
        SCOPED_TRACE(source.toStdString());
        job.kaynakDizin = source;
        // The second pass writes into the target the first pass already filled, so overwriting
        // must be allowed or that run would not reach Success.
        job.uzerineYaz = true;
        const FolderBackupPlan plan = planFor(job);
        // The archive lies directly in the target folder under a fixed name, not under the
        // source's name.
        EXPECT_EQ(plan.archivePath(), plan.HedefDizin + QStringLiteral("/Veri.Zip"));

        RunWatch watch;
        const FolderBackupResult r = backUpFolder(plan, watch.environment());
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
        EXPECT_EQ(r.targetPath, plan.archivePath());
        EXPECT_EQ(r.secondTargetPath, plan.archivePath2());
        // Only the archive lands in the target, with no loose copies of the source files beside
        // it.
        EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("Veri.Zip")});
        // The second target gets a byte-for-byte copy of the same archive rather than a second
        // compression.
        EXPECT_EQ(readFile(plan.archivePath2()), readFile(plan.archivePath()));
        // One log line per target, so two targets give exactly two lines, the first for the main
        // target.
        ASSERT_EQ(r.logLines.size(), 2);
        EXPECT_TRUE(r.logLines[0].success && r.logLines[1].success);
        EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
        ASSERT_FALSE(watch.percents.isEmpty());
        // Progress must finish at 100, even though the steps before it are not checked.
        EXPECT_EQ(watch.percents.last(), 100);

        const QMap<QString, ZipEntry> entries = readZip(plan.archivePath(), "Gizli123");
        QStringList names = entries.keys();
        names.sort();
        EXPECT_EQ(names, tree.expected(true, anyName, true));
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            EXPECT_TRUE(it->encrypted) << it.key().toStdString();
            EXPECT_TRUE(it->readOk) << it.key().toStdString();
            // Each entry must be encrypted, must read back with the password, and must equal the
            // source file's bytes.
            EXPECT_EQ(it->data, tree.files.value(it.key())) << it.key().toStdString();
        }
        // Without the password the data cannot be read.
        const QMap<QString, ZipEntry> wrong = readZip(plan.archivePath(), "yanlis");
        // An entry may read as ok under the wrong password only if it yields no data, so the
        // contents never come back without the right password.
        for (const ZipEntry &e : wrong)
            EXPECT_FALSE(e.readOk && !e.data.isEmpty());
    }
}

TEST(FolderBackupZip, InfoZipOpensTheArchiveWithThePasswordOnly) {
    // Without the external unzip program installed, this test is skipped rather than failed.
    if (!haveUnzip())
        GTEST_SKIP() << "Info-ZIP unzip is not installed";
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const FolderBackupPlan plan = planFor(job);
    // An empty environment is enough for the run; progress is not watched here.
    ASSERT_TRUE(backUpFolder(plan, {}).BackupComplete);

    const QString out = tree.path(QStringLiteral("unzipped"));
    EXPECT_EQ(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Gizli123"),
                        plan.archivePath(), QStringLiteral("-d"), out}),
              0);
    const QStringList expected = tree.expected(true, anyName, true);
    EXPECT_EQ(filesBelow(out), expected);
    for (const QString &rel : expected)
        EXPECT_EQ(readFile(out + u'/' + rel), tree.files.value(rel)) << rel.toStdString();
    // Unzip restores the stored modification date, so the archive must keep the source file's
    // date.
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/a.txt")).lastModified().date(), QDate(2009, 6, 1));

    const QString wrongOut = tree.path(QStringLiteral("wrong"));
    EXPECT_NE(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("yanlis"),
                        plan.archivePath(), QStringLiteral("-d"), wrongOut}),
              0);
    // Testing the archive with no password must fail too, so no entry is stored unencrypted.
    EXPECT_NE(runUnzip({QStringLiteral("-tq"), plan.archivePath()}), 0);
}

// Archives are written with the password's UTF-8 bytes, what the user's own tools send; a restore
// also tries the previous version's Windows-1254 bytes.
TEST(FolderBackupZip, PasswordBytes) {
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("abc123")), QByteArray("abc123"));
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("şifre")), QByteArray("\xc5\x9fifre"));
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("密码")), QStringLiteral("密码").toUtf8());
    // The legacy form has no byte for a character outside Windows-1254, so it comes out empty.
    EXPECT_EQ(legacyZipPasswordBytes(QStringLiteral("şifre")), QByteArray("\xfeifre"));
    EXPECT_EQ(legacyZipPasswordBytes(QStringLiteral("密码")), QByteArray());
    // When the UTF-8 and legacy bytes are the same, only one form is listed.
    EXPECT_EQ(zipPasswordForms(QStringLiteral("abc123")), QList<QByteArray>{"abc123"});
    // The UTF-8 form comes first and the legacy form is tried second.
    EXPECT_EQ(zipPasswordForms(QStringLiteral("şifre")), (QList<QByteArray>{"\xc5\x9fifre", "\xfeifre"}));
    EXPECT_EQ(zipPasswordForms(QStringLiteral("密码")), QList<QByteArray>{QStringLiteral("密码").toUtf8()});
    // An empty password still gives one form, the empty byte string, so a restore always has
    // something to try.
    EXPECT_EQ(zipPasswordForms(QString()), QList<QByteArray>{QByteArray()});
}

TEST(FolderBackupZip, EveryEntryEncryptedWithWhateverThePasswordHolds) {
    // An empty password must still encrypt every entry, and the archive then reads with the empty
    // byte form.
    for (const QString &password : {QStringLiteral("Şifre"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        SourceTree tree;
        FolderJob job = makeJob(tree, true);
        job.zipParola1 = password;
        const FolderBackupPlan plan = planFor(job);
        ASSERT_TRUE(backUpFolder(plan, {}).BackupComplete);
        const QMap<QString, ZipEntry> entries = readZip(plan.archivePath(), zipPasswordBytes(password));
        EXPECT_EQ(entries.size(), tree.expected(true, anyName, true).size());
        for (const ZipEntry &e : entries)
            EXPECT_TRUE(e.encrypted && e.readOk);
    }
}

// The archive a run made passes the check every archive gets before it counts.
TEST(FolderBackupZip, ArchiveCheck) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const FolderBackupPlan plan = planFor(job);
    const FolderBackupResult r = backUpFolder(plan, {});
    ASSERT_TRUE(r.BackupComplete);
    QString why;
    // The check takes the number of entries the run wrote, so a count one too high must fail.
    EXPECT_TRUE(checkZipArchive(plan.archivePath(), r.filesDone, &why));
    EXPECT_FALSE(checkZipArchive(plan.archivePath(), r.filesDone + 1, &why));
    EXPECT_FALSE(checkZipArchive(tree.path(QStringLiteral("none.Zip")), -1, &why));
    // For a missing archive, the reason given begins with the archive's path.
    EXPECT_TRUE(why.startsWith(tree.path(QStringLiteral("none.Zip"))));
    const QString cut = tree.path(QStringLiteral("cut.Zip"));
    // An archive cut to its first 200 bytes must fail the check even with no count to compare.
    writeFile(cut, readFile(plan.archivePath()).left(200));
    EXPECT_FALSE(checkZipArchive(cut, -1, &why));
}
