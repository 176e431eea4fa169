// What the server backups (Firebird, MS SQL) share: the run folder opened before the backup, and the
// log lines and run result made of what a backup ended with.
#include "EngineTexts.h"
#include "JobRecord.h"
#include "RunFolderSteps.h"
#include "ServerBackupSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zb;
using namespace zb::backup;

namespace {

// Builds a result that every case shares, with a fixed database and target file, so that each
// expected log line can name the same source and target. Message and statement are empty unless
// given.
ServerBackupResult ended(ServerBackupOutcome outcome, const QString &message = {},
                         const QString &statement = {}) {
    ServerBackupResult r;
    r.outcome = outcome;
    r.database = QStringLiteral("/veri/MUHASEBE.FDB");
    r.targetFile = QStringLiteral("/yedek/Muh_20110312_1405/MUHASEBE.fbk");
    r.message = message;
    r.statement = statement;
    return r;
}

// Always marks the copy as attempted; the failure kind follows ok, so a copy that was not made
// reads as NotCopied. The target is the same run folder and file name under a second base folder.
SecondCopy secondCopy(bool ok, const QString &error = {}) {
    SecondCopy copy;
    copy.attempted = true;
    copy.ok = ok;
    copy.failure = ok ? SecondCopy::Failure::None : SecondCopy::Failure::NotCopied;
    copy.target = QStringLiteral("/ikinci/Muh_20110312_1405/MUHASEBE.fbk");
    copy.error = error;
    return copy;
}

} // namespace

// Every way a server backup ends, as its log lines, its popup and its outcome tell it.
TEST(ServerBackupSupport, TheLogLinesAndTheRunResultOfEveryEnd) {
    // These are the very strings that ended() and secondCopy() set, so the expected lines and the
    // run's targetPath compare against them.
    const QString file = QStringLiteral("/yedek/Muh_20110312_1405/MUHASEBE.fbk");
    const QString db = QStringLiteral("/veri/MUHASEBE.FDB");
    const QString copy = QStringLiteral("/ikinci/Muh_20110312_1405/MUHASEBE.fbk");
    ServerBackupResult copied = ended(ServerBackupOutcome::Succeeded);
    copied.secondCopy = secondCopy(true);
    ServerBackupResult notCopied = ended(ServerBackupOutcome::Succeeded);
    notCopied.secondCopy = secondCopy(false, QStringLiteral("/ikinci: yer yok"));
    // Each case holds the ended result, the run outcome, status and reason (text, detail) expected
    // from it, and its log lines as {source, target, success, reason, detail}. The backup line
    // comes first, then any second-copy line.
    const struct {
        const char *what;
        ServerBackupResult result;
        RunOutcome outcome;
        QString status;
        RunReason reason;
        QList<RunLogEntry> lines;
    } cases[] = {
        {"made",
         ended(ServerBackupOutcome::Succeeded),
         RunOutcome::Whole,
         status::kTamamlandi,
         {},
         {{db, file, true, {}, {}}}},
        {"made and copied",
         copied,
         RunOutcome::Whole,
         status::kTamamlandi,
         {},
         {{db, file, true, {}, {}}, {file, copy, true, {}, {}}}},
        {"made, not copied",
         notCopied,
         RunOutcome::Partial,
         status::kBasarisiz,
         {{}, QStringLiteral("/ikinci: yer yok")},
         {{db, file, true, {}, {}}, {file, copy, false, {}, QStringLiteral("/ikinci: yer yok")}}},
        {"run folder exists",
         ended(ServerBackupOutcome::TargetExists),
         RunOutcome::Nothing,
         status::kHedefMevcut,
         {},
         {}},
        {"target refused",
         ended(ServerBackupOutcome::InvalidTarget, QStringLiteral("D:\\Yedek")),
         RunOutcome::Nothing,
         status::kBasarisiz,
         {status::kHedefGecersiz, QStringLiteral("D:\\Yedek")},
         {{db, file, false, status::kHedefGecersiz, QStringLiteral("D:\\Yedek")}}},
        {"run folder not made",
         ended(ServerBackupOutcome::RunFolderFailed, QStringLiteral("/yedek: izin yok")),
         RunOutcome::Nothing,
         status::kBasarisiz,
         {{}, QStringLiteral("/yedek: izin yok")},
         {{db, file, false, {}, QStringLiteral("/yedek: izin yok")}}},
        {"server's failure",
         ended(ServerBackupOutcome::Failed, QStringLiteral("login failed"), serverstatus::kGirisHatali),
         RunOutcome::Nothing,
         status::kBasarisiz,
         {serverstatus::kGirisHatali, QStringLiteral("login failed")},
         {{db, file, false, serverstatus::kGirisHatali, QStringLiteral("login failed")}}},
        {"a failure without words",
         ended(ServerBackupOutcome::Failed),
         RunOutcome::Nothing,
         QString(),
         {},
         {{db, file, false, {}, {}}}},
        {"cancelled",
         ended(ServerBackupOutcome::Cancelled, {}, status::kIptal),
         RunOutcome::Nothing,
         status::kBasarisiz,
         {status::kIptal, {}},
         {{db, file, false, status::kIptal, {}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The entries must match in order as well as count, since the second-copy line is checked
        // against index 1.
        const QList<RunLogEntry> lines = c.result.logEntries();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].source, c.lines[i].source);
            EXPECT_EQ(lines[i].target, c.lines[i].target);
            EXPECT_EQ(lines[i].success, c.lines[i].success);
            EXPECT_EQ(lines[i].reason, c.lines[i].reason);
            EXPECT_EQ(lines[i].detail, c.lines[i].detail);
        }
        const RunResult run = serverRunResult(c.result);
        EXPECT_EQ(run.outcome, c.outcome);
        // ok() holds exactly when something was made, and whole() only when nothing failed. For
        // example, "made, not copied" is ok but not whole.
        EXPECT_EQ(c.result.ok(), c.outcome != RunOutcome::Nothing);
        EXPECT_EQ(c.result.whole(), c.outcome == RunOutcome::Whole);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.reason.text, c.reason.text);
        EXPECT_EQ(run.reason.detail, c.reason.detail);
        // The run names the backup file as its target even when the backup failed and no file was
        // made.
        EXPECT_EQ(run.targetPath, file);
        EXPECT_EQ(run.logEntries.size(), lines.size());
    }
}

// The run folder is opened before the server is asked: refused when it names no folder here,
// nothing done when it exists and overwriting is off, the reason when it cannot be made.
TEST(ServerBackupSupport, TheRunFolderIsOpenedBeforeTheBackup) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("Dosya"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Var/Muh_20110312_1405"))));
    const struct {
        const char *what;
        QString base;
        ServerBackupOutcome outcome; // Succeeded: opened
        QString message;
    } cases[] = {
        {"fresh", dir.filePath(QStringLiteral("Yeni")), ServerBackupOutcome::Succeeded, {}},
        {"empty base", QString(), ServerBackupOutcome::InvalidTarget, QString()},
        {"relative base", QStringLiteral("D:\\Yedek"), ServerBackupOutcome::InvalidTarget,
         QStringLiteral("D:\\Yedek")},
        {"existing run folder", dir.filePath(QStringLiteral("Var")), ServerBackupOutcome::TargetExists, {}},
        {"a file in the way", blocker, ServerBackupOutcome::RunFolderFailed, blocker},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The job gives only the backup name and the target base. The base comes from the case, so
        // an empty or relative base reaches the run folder steps unchanged.
        const JobRecord job =
            JobRecord::fromFields(JobKind::Firebird, {{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muh")},
                                                      {QStringLiteral("HEDEF_DIZIN"), c.base}});
        const auto steps = RunFolderSteps::forRun(job, QStringLiteral("Muh_20110312_1405"), {});
        ServerBackupResult result;
        // Returns whether the run folder was opened. When it was not, the outcome and message are
        // written into result, and the steps are not settled.
        const bool opened = prepareRunFolder(result, *steps);
        EXPECT_EQ(opened, c.outcome == ServerBackupOutcome::Succeeded);
        if (opened) {
            EXPECT_TRUE(QFileInfo(steps->first().workPath()).isDir());
            // Settling a run that made nothing removes what opening created, including the fresh
            // base folder "Yeni", as the next check requires.
            steps->settle(false);
            EXPECT_FALSE(QFileInfo::exists(c.base)) << "a run that made nothing leaves nothing behind";
            continue;
        }
        EXPECT_EQ(result.outcome, c.outcome);
        // When a file is in the way, the message also carries the system's reason, so only the
        // blocker's path is required in it. The other refusals must match exactly: empty for an
        // empty base or an existing run folder, and the base itself for a relative one.
        if (c.outcome == ServerBackupOutcome::RunFolderFailed)
            EXPECT_TRUE(result.message.contains(c.message)) << result.message.toStdString();
        else
            EXPECT_EQ(result.message, c.message);
    }
}
