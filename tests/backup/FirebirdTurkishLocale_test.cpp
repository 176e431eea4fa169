#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "JobRecord.h"
#include "RunContexts.h"
#include "TurkishLocaleChild.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <clocale>
#include <string>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

// The program started under the Turkish locale its users run: the application object gave the C
// library that locale before the program's own setting, and the Firebird client (in the process)
// and gbak (its child) read their configuration files after it. A backup by either way and its
// restore go through the program's own routines and bring back the same rows.
TEST(FirebirdTurkishLocale, BackupAndRestoreOfAProgramStartedTurkishSucceed) {
    RUN_UNDER_TURKISH_LOCALE_OR_CONTINUE();
    // This child was started under the Turkish locale, which the C library kept where the program
    // does not set its own.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    ASSERT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), kTurkishLocale);
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ASSERT_FALSE(database.isEmpty());

    for (const bool byTool : {true, false}) {
        SCOPED_TRACE(byTool ? "gbak" : "services stream");
        const QString tool = byTool ? firebirdBackupTool() : QString();
        if (byTool && tool.isEmpty()) {
            ADD_FAILURE() << "the Firebird utilities' gbak is not installed";
            continue;
        }
        ServerFolder backups;
        const QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muhasebe")},
                                 {QStringLiteral("KAYNAK_DOSYA"), database},
                                 {QStringLiteral("USERNAME"), serverLogin().user},
                                 {QStringLiteral("USERPWD"), serverLogin().password},
                                 {QStringLiteral("HEDEF_DIZIN"), backups.path()}};
        const RunContext run =
            runContext(jobRecord(JobKind::Firebird, fields), QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
        const FirebirdBackupResult made = backUpFirebird(FirebirdBackupJob::forRun(run), tool, {});
        ASSERT_TRUE(made.ok()) << made.message.toStdString();
        EXPECT_EQ(made.byTool, byTool) << made.message.toStdString();
        EXPECT_GT(made.bytes, 0);

        ServerFolder restored;
        FirebirdRestoreJob job;
        job.kaynakDosya = made.targetFile;
        job.hedefDosya = restored.path(QStringLiteral("Geri.fdb"));
        job.kullaniciAdi = serverLogin().user;
        job.kullaniciSifre = serverLogin().password;
        const FirebirdRestoreResult back = restoreFirebird(job);
        ASSERT_TRUE(back.ok()) << back.message.toStdString();
        QString error;
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    }
    EXPECT_EQ(dropDatabase(database), QString());
}
