// A run folder takes its name only once what the run wrote into it is on the disk, and its name is
// on the disk before the run ends (and so before its job is stamped and old backups are cleaned
// up): after a power cut a folder that carries a run folder's name never holds empty or short
// files. The engines run for real, watched by strace.
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FolderBackup.h"
#include "RunContexts.h"
#include "SyscallTrace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zb::backup;
using namespace zbtest;

namespace {

const QStringList kTracedCalls{QStringLiteral("fsync"),    QStringLiteral("fdatasync"),
                               QStringLiteral("syncfs"),   QStringLiteral("rename"),
                               QStringLiteral("renameat"), QStringLiteral("renameat2")};

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// A copy and a zip run, each into a first and a second target.
TEST(RunFolderFlush, FolderRunsAreOnTheDiskBeforeTheirFoldersTakeTheirNames) {
    QTemporaryDir source, target, second;
    for (int i = 0; i < 12; ++i)
        writeFile(source.filePath(QStringLiteral("alt%1/dosya%2.txt").arg(i % 3).arg(i)),
                  QByteArray(1000 + 300 * i, char('a' + i)));
    writeFile(source.filePath(QStringLiteral("kok.txt")), "kok");

    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        FolderJob job;
        job.yedekAdi = QStringLiteral("Muhasebe");
        job.kaynakDizin = source.path();
        job.hedefDizin = target.path();
        job.hedefDizin2 = second.path();
        job.altDizin = true;
        job.zipYedekle = zip;
        job.zipParola1 = QStringLiteral("parola");
        job.dosyaTurleri = QStringList{QStringLiteral("*.*")};
        const FolderBackupPlan plan = folderPlan(job, QDateTime(QDate(2011, 3, 12), QTime(14, zip ? 6 : 5)));

        SyscallTrace trace;
        START_SYSCALL_TRACE(trace, kTracedCalls);
        const FolderBackupResult result = backUpFolder(plan, {});
        const QList<TracedCall> calls = trace.stop();

        ASSERT_EQ(result.outcome, FolderBackupOutcome::Success) << result.errors.join(u'\n').toStdString();
        for (const QString &runFolder : {plan.HedefDizin, plan.HedefDizin2}) {
            ASSERT_TRUE(QFileInfo(runFolder).isDir()) << runFolder.toStdString();
            const QString fault = namedRunFolderFlushFault(calls, runFolder);
            EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        }
    }
}

// A Firebird backup, also into a second target.
TEST(RunFolderFlush, FirebirdRunsAreOnTheDiskBeforeTheirFoldersTakeTheirNames) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    QTemporaryDir second;
    const FirebirdBackupJob job = FirebirdBackupJob::forRun(
        runContext(jobRecord(JobKind::Firebird, {{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muhasebe")},
                                                 {QStringLiteral("KAYNAK_DOSYA"), database},
                                                 {QStringLiteral("USERNAME"), serverLogin().user},
                                                 {QStringLiteral("USERPWD"), serverLogin().password},
                                                 {QStringLiteral("HEDEF_DIZIN"), target.path()},
                                                 {QStringLiteral("HEDEFDIZIN2"), second.path()}}),
                   QDateTime(QDate(2011, 3, 12), QTime(14, 5))));
    ASSERT_EQ(job.hedefDizin, target.path(QStringLiteral("Muhasebe_20110312_1405/")));
    ASSERT_EQ(job.hedefDizin2, second.filePath(QStringLiteral("Muhasebe_20110312_1405/")));

    SyscallTrace trace;
    START_SYSCALL_TRACE(trace, kTracedCalls);
    const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
    const QList<TracedCall> calls = trace.stop();

    ASSERT_EQ(result.outcome, FirebirdBackupOutcome::Succeeded) << result.message.toStdString();
    ASSERT_TRUE(result.secondCopy.ok) << result.secondCopy.error.toStdString();
    for (const QString &runFolder : {job.hedefDizin, job.hedefDizin2}) {
        const QString fault = namedRunFolderFlushFault(calls, runFolder);
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
}
