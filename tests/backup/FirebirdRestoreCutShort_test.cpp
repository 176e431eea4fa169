#include "EngineRunners.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "RestoreRun.h"
#include "RunContexts.h"
#include "RunLogBook.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// A real backup of a database with the sample rows and `largeRows` rows more (none: small),
// written into `folder`; its path, or empty with the reason in *error.
QString makeBackup(const ServerFolder &data, const QString &folder, int largeRows, QString *error) {
    const QString database = sampleDatabase(data);
    if (largeRows > 0) {
        *error = fillLargeTable(database, largeRows);
        if (!error->isEmpty())
            return {};
    }
    const QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muhasebe")},
                             {QStringLiteral("KAYNAK_DOSYA"), database},
                             {QStringLiteral("USERNAME"), serverLogin().user},
                             {QStringLiteral("USERPWD"), serverLogin().password},
                             {QStringLiteral("HEDEF_DIZIN"), folder}};
    const RunContext run =
        runContext(jobRecord(JobKind::Firebird, fields), QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
    const FirebirdBackupResult made =
        backUpFirebird(FirebirdBackupJob::forRun(run), firebirdBackupTool(), {});
    *error = made.message;
    return made.ok() ? made.targetFile : QString();
}

// The first half of `backup`, as a backup file damaged in transfer would be.
QString truncatedCopy(const QString &backup, const QString &path) {
    QFile in(backup);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    out.write(in.read(in.size() / 2));
    return path;
}

FirebirdRestoreJob restoreJob(const QString &backup, const QString &database) {
    FirebirdRestoreJob job;
    job.kaynakDosya = backup;
    job.hedefDosya = database;
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    return job;
}

QString entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ');
}

class FirebirdRestoreCutShort : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_FIREBIRD();
        // Large enough that the restore is still streaming when it is cancelled.
        QString error;
        backup = makeBackup(data, backups.path(QStringLiteral("Run")), 150000, &error);
        ASSERT_FALSE(backup.isEmpty()) << error.toStdString();
        damaged = truncatedCopy(backup, backups.path(QStringLiteral("Yarim.fbk")));
        ASSERT_FALSE(damaged.isEmpty());
    }

    ServerFolder data;
    ServerFolder backups;
    QString backup;
    QString damaged;
};

} // namespace

// A restore that does not end whole (a backup file cut in the middle, a cancel while the file is
// still being sent) leaves no database file that could be taken for the restored one, and is
// never logged as a success.
TEST_F(FirebirdRestoreCutShort, LeavesNoDatabaseFileBehind) {
    ServerFolder target;
    struct Case {
        const char *what;
        bool cancel;
        FirebirdRestoreOutcome outcome;
    } const cases[] = {
        {"a backup file cut in the middle", false, FirebirdRestoreOutcome::Failed},
        {"a cancel while the file is sent", true, FirebirdRestoreOutcome::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FirebirdRestoreJob job =
            restoreJob(c.cancel ? backup : damaged, target.path(QStringLiteral("Geri.fdb")));
        std::atomic_bool cancel{false};
        RunEnvironment env;
        env.cancelFlag = &cancel;
        const qint64 size = QFileInfo(job.kaynakDosya).size();
        if (c.cancel)
            env.received = [&cancel, size](qint64 bytes) {
                if (bytes > size / 4)
                    cancel.store(true);
            };
        const FirebirdRestoreResult result = restoreFirebird(job, env);
        EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
        if (c.cancel) {
            EXPECT_LT(result.bytes, size) << "the restore ended before it could be cancelled";
        }
        const RunResult run = restoreRunResult(result);
        EXPECT_FALSE(run.whole());
        ASSERT_EQ(run.logEntries.size(), 1);
        EXPECT_TRUE(run.logEntries.first().statusText().startsWith(status::kBasarisiz));
        EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half-made database is left";
        EXPECT_EQ(entries(target.path()), QString());
        // The same target takes a whole restore afterwards.
        const FirebirdRestoreResult again = restoreFirebird(restoreJob(backup, job.hedefDosya));
        ASSERT_TRUE(again.ok()) << again.message.toStdString();
        QString error;
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    }
}

// A restore cut short because its window closes while it works (the program is ending) leaves no
// database file either; the restore log says it brought no result.
TEST_F(FirebirdRestoreCutShort, AClosedWindowLeavesNoDatabaseFileBehind) {
    TempProgramDir program;
    RunLogBook book;
    ServerFolder target;
    const FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
    {
        RestoreRun run(RestoreKind::Firebird, makeRestoreRunner(job, RunContext{}), &book);
        QSignalSpy received(&run, &RestoreRun::received);
        run.begin();
        const qint64 size = QFileInfo(job.kaynakDosya).size();
        while (received.wait(kGuardMs) && received.last().at(0).toLongLong() < size / 4) {
        }
        ASSERT_FALSE(run.ended()) << "the restore ended before it could be cut short";
        run.acknowledgeClose();
    } // the run goes with its window, and waits for its work
    EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half-made database is left";
    EXPECT_EQ(entries(target.path()), QString());
    ASSERT_EQ(book.restoreLines().size(), 1);
    EXPECT_FALSE(book.restoreLines().first().contains(status::kBasarili));
    EXPECT_TRUE(book.restoreLines().first().contains(status::kBasarisiz));
}

// A replace whose old database the server has already dropped leaves no half-made file in its
// place; an old database the server could not drop (it is in use) stays as it was.
TEST_F(FirebirdRestoreCutShort, AFailedReplaceKeepsWhatTheServerKept) {
    ServerFolder target;
    for (const bool inUse : {false, true}) {
        SCOPED_TRACE(inUse ? "the old database is in use" : "the old database is free");
        const FirebirdRestoreJob job = restoreJob(damaged, target.path(QStringLiteral("Eski.fdb")));
        ASSERT_TRUE(restoreFirebird(restoreJob(backup, job.hedefDosya)).ok());
        std::unique_ptr<Connection> user;
        if (inUse) {
            user = std::make_unique<Connection>(job.hedefDosya);
            ASSERT_TRUE(user->error().isEmpty()) << user->error().toStdString();
        }
        const FirebirdRestoreResult result = restoreFirebird(job);
        EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
        EXPECT_FALSE(restoreRunResult(result).whole());
        user.reset();
        if (inUse) {
            QString error;
            EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
        } else {
            EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half-made database is left";
        }
        EXPECT_EQ(entries(target.path()), QString());
    }
}
