#include "FbServices.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "RestoreRun.h"
#include "RunContexts.h"
#include "RunLogBook.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

class FirebirdRestoreRetry : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_FIREBIRD();
        const QString database = sampleDatabase(data);
        const QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muhasebe")},
                                 {QStringLiteral("KAYNAK_DOSYA"), database},
                                 {QStringLiteral("USERNAME"), serverLogin().user},
                                 {QStringLiteral("USERPWD"), serverLogin().password},
                                 {QStringLiteral("HEDEF_DIZIN"), backups.path(QStringLiteral("Run"))}};
        const RunContext run =
            runContext(jobRecord(JobKind::Firebird, fields), QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
        const FirebirdBackupResult made =
            backUpFirebird(FirebirdBackupJob::forRun(run), firebirdBackupTool(), {});
        ASSERT_TRUE(made.ok()) << made.message.toStdString();
        backup = made.targetFile;
    }
    void TearDown() override { firebirdRestoreTestHooks() = {}; }

    ServerFolder data;
    ServerFolder backups;
    QString backup;
};

} // namespace

// A restore the server refuses as opened by another engine instance is made again from the start
// on an attachment of its own: refused once, it ends whole; refused at every attempt, its line
// carries the server's own text, and nothing of it is left either way.
TEST_F(FirebirdRestoreRetry, ARestoreRefusedByAnotherEngineIsMadeAgain) {
    struct Case {
        const char *what;
        int refusedAttempts; // the first this many attempts are refused
        bool whole;
    } const cases[] = {
        {"refused once", 1, true}, {"refused twice", 2, true}, {"refused every time", 99, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir program;
        ServerFolder target;
        FirebirdRestoreJob job;
        job.kaynakDosya = backup;
        job.hedefDosya = target.path(QStringLiteral("Geri.fdb"));
        job.kullaniciAdi = serverLogin().user;
        job.kullaniciSifre = serverLogin().password;
        job.way = FirebirdRestoreWay::InFolder;
        job.recordFolder = program.path();
        QList<int> attempts;
        firebirdRestoreTestHooks().refuseAttempt = [&](int attempt) {
            attempts << attempt;
            return attempt <= c.refusedAttempts;
        };
        const FirebirdRestoreResult result = restoreFirebird(job);
        firebirdRestoreTestHooks() = {};
        if (c.whole) {
            ASSERT_TRUE(result.ok()) << result.message.toStdString();
            EXPECT_EQ(attempts.size(), c.refusedAttempts + 1);
            QString error;
            EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("Geri.fdb")});
            EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
        } else {
            EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
            EXPECT_EQ(attempts, (QList<int>{1, 2, 3}));
            EXPECT_EQ(result.message, FbServices::messageForCode(FbServices::anotherEngineCode()));
            EXPECT_TRUE(result.logEntry().statusText().contains(result.message))
                << result.logEntry().statusText().toStdString();
            EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList());
        }
        EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("*.zbrestore")}, QDir::Files),
                  QStringList());
    }
}

// A new database has none at its target to tell the server's clock: the server makes one for the
// question. One the server then refuses to drop fails the restore with the server's text, before
// anything is made at the target, and stays named in the restore's record: the next start drops it,
// and nothing of the restore is left.
TEST_F(FirebirdRestoreRetry, AClockDatabaseTheServerWouldNotDropGoesAtTheNextStart) {
    TempProgramDir program;
    ServerFolder target;
    FirebirdRestoreJob job;
    job.kaynakDosya = backup;
    job.hedefDosya = target.path(QStringLiteral("Yeni.fdb"));
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    job.way = FirebirdRestoreWay::SaveOldFirst;
    job.recordFolder = program.path();
    int asked = 0;
    firebirdRestoreTestHooks().refuseClockDrop = [&asked] {
        ++asked;
        return true;
    };
    const FirebirdRestoreResult result = restoreFirebird(job);
    firebirdRestoreTestHooks() = {};
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message.contains(QStringLiteral("engine instance"))) << result.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(job.hedefDosya));
    const QStringList left = QDir(target.path()).entryList({QStringLiteral("*.zbclock")}, QDir::Files);
    EXPECT_EQ(left.size(), 1) << "the database made for the clock is not there to be dropped later";

    // The next start.
    RunLogBook book;
    settleLeftRestores(&book, RunContext{}, program.path());
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("*.zbrestore")}, QDir::Files | QDir::Hidden),
              QStringList());
}
