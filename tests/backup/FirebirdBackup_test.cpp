#include "EngineRunners.h"
#include "FbServices.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "JobRecord.h"
#include "RunContexts.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// The run-folder stamp of the runs of these tests.
const QDateTime kStamp(QDate(2011, 3, 12), QTime(14, 5));

// The context of a run of a job "Muhasebe" backing up the database with the server's login (or the
// password given) into the base folder, as the run queue makes it: its run folder is
// "<base>/Muhasebe_20110312_1405/". Fields given in `more` are set too.
RunContext backupRun(const QString &database, const QString &baseFolder, const QString &password = {},
                     const QVariantMap &more = {}) {
    QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muhasebe")},
                       {QStringLiteral("KAYNAK_DOSYA"), database},
                       {QStringLiteral("USERNAME"), serverLogin().user},
                       {QStringLiteral("USERPWD"), password.isEmpty() ? serverLogin().password : password},
                       {QStringLiteral("HEDEF_DIZIN"), baseFolder}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        fields.insert(it.key(), it.value());
    return runContext(jobRecord(JobKind::Firebird, fields), kStamp);
}

// The job of such a run, as the run queue starts it.
FirebirdBackupJob backupJob(const QString &database, const QString &baseFolder, const QString &password = {},
                            const QVariantMap &more = {}) {
    return FirebirdBackupJob::forRun(backupRun(database, baseFolder, password, more));
}

// A run's backup on a worker thread of its own, as the job's runner makes it, with the backup
// program given (empty: the services stream alone). The runner's signals report it; the backup's
// own result is there once finished() has come.
struct BackupOnAWorker {
    explicit BackupOnAWorker(const RunContext &context, const QString &tool = firebirdBackupTool())
        : runner(
              context,
              [this, tool](const RunContext &c, const RunEnvironment &env) {
                  result = backUpFirebird(FirebirdBackupJob::forRun(c), tool, env);
                  return serverRunResult(result);
              },
              QStringLiteral("Firebird yedeklemesi başlatılamadı.")) {}

    FirebirdBackupResult result;
    WorkerRunner runner;
};

QString identity(const QString &text) {
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Names and folders

TEST(FirebirdBackupNames, ServerSplitOfTheSource) {
    struct Case {
        QString kaynak;
        QString server;
        QString database;
    } const cases[] = {
        {QStringLiteral("10.0.0.5:D:\\Veri\\X.GDB"), QStringLiteral("10.0.0.5"),
         QStringLiteral("D:\\Veri\\X.GDB")},
        {QStringLiteral("C:\\Veri\\MUHASEBE.FDB"), kLocalFirebirdServer,
         QStringLiteral("C:\\Veri\\MUHASEBE.FDB")},
        {QStringLiteral("D:"), kLocalFirebirdServer, QStringLiteral("D:")},
        {QStringLiteral("/var/lib/firebird/data/x.fdb"), kLocalFirebirdServer,
         QStringLiteral("/var/lib/firebird/data/x.fdb")},
        {QStringLiteral("sunucu.firma.local:/data/x.fdb"), QStringLiteral("sunucu.firma.local"),
         QStringLiteral("/data/x.fdb")},
        {QStringLiteral("10.0.0.5/3051:D:\\X.GDB"), QStringLiteral("10.0.0.5/3051"),
         QStringLiteral("D:\\X.GDB")},
        // A server name without a dot stays in the path and goes to the local server.
        {QStringLiteral("SUNUCU:C:\\Veri\\X.GDB"), kLocalFirebirdServer,
         QStringLiteral("SUNUCU:C:\\Veri\\X.GDB")},
        // One character before the colon is a drive letter, even a dot.
        {QStringLiteral(".:x.fdb"), kLocalFirebirdServer, QStringLiteral(".:x.fdb")},
        {QStringLiteral("a.:x.fdb"), QStringLiteral("a."), QStringLiteral("x.fdb")},
        // Only the first colon splits.
        {QStringLiteral("10.0.0.5:C:\\a:b.fdb"), QStringLiteral("10.0.0.5"), QStringLiteral("C:\\a:b.fdb")},
        {QString(), kLocalFirebirdServer, QString()},
    };
    for (const Case &c : cases) {
        const FirebirdSource source = splitFirebirdSource(c.kaynak);
        EXPECT_EQ(source.server, c.server) << c.kaynak.toStdString();
        EXPECT_EQ(source.database, c.database) << c.kaynak.toStdString();
    }
}

TEST(FirebirdBackupNames, BackupFileInTheRunFolder) {
    struct Case {
        QString kaynak;
        QString fileName;
    } const cases[] = {
        {QStringLiteral("C:\\Veri\\MUHASEBE.FDB"), QStringLiteral("MUHASEBE.fbk")},
        {QStringLiteral("10.0.0.5:D:\\Veri\\X.GDB"), QStringLiteral("X.fbk")},
        {QStringLiteral("/srv/db/muhasebe.fdb"), QStringLiteral("muhasebe.fbk")},
        {QStringLiteral("10.0.0.5:X.GDB"), QStringLiteral("X.fbk")},
        {QStringLiteral("C:\\Veri\\yil.2011.fdb"), QStringLiteral("yil.2011.fbk")},
        // The folder's dot is not the file's extension; a name without one is taken unchanged.
        {QStringLiteral("C:\\Veri.2011\\DATA"), QStringLiteral("DATA")},
        {QStringLiteral("/srv/db.d/DATA"), QStringLiteral("DATA")},
        {QStringLiteral("10.0.0.5:muhasebe"), QStringLiteral("muhasebe")},
        // A source that names no file still gives a file inside the run folder.
        {QStringLiteral("/srv/db/"), QStringLiteral(".fbk")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(firebirdBackupFileName(c.kaynak), c.fileName) << c.kaynak.toStdString();
        EXPECT_EQ(firebirdBackupTarget(QStringLiteral("/yedek/Muhasebe_20110312_1405"), c.kaynak),
                  QStringLiteral("/yedek/Muhasebe_20110312_1405/") + c.fileName);
        EXPECT_EQ(firebirdBackupTarget(QStringLiteral("/yedek/Muhasebe_20110312_1405/"), c.kaynak),
                  QStringLiteral("/yedek/Muhasebe_20110312_1405/") + c.fileName);
    }
}

TEST(FirebirdBackupNames, JobFromTheJobFields) {
    const QVariantMap fields = {{QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("10.0.0.5:D:\\Veri\\X.GDB")},
                                {QStringLiteral("USERNAME"), QStringLiteral("SYSDBA")},
                                {QStringLiteral("USERPWD"), QStringLiteral("gizli")},
                                {QStringLiteral("HEDEF_DIZIN"), QStringLiteral("/yedek")},
                                {QStringLiteral("HEDEFDIZIN2"), QStringLiteral("/ikinci/")},
                                {QStringLiteral("UZERINE_YAZ"), true}};
    const FirebirdBackupJob job = FirebirdBackupJob::fromJob(JobRecord::fromFields(JobKind::Firebird, fields),
                                                             QStringLiteral("X_20110312_1405"));
    EXPECT_EQ(job.kaynakDosya, QStringLiteral("10.0.0.5:D:\\Veri\\X.GDB"));
    EXPECT_EQ(job.userName, QStringLiteral("SYSDBA"));
    EXPECT_EQ(job.password, QStringLiteral("gizli"));
    EXPECT_EQ(job.hedefDizin, QStringLiteral("/yedek/X_20110312_1405/"));
    EXPECT_EQ(job.hedefDizin2, QStringLiteral("/ikinci/X_20110312_1405/"));
    EXPECT_TRUE(job.uzerineYaz);

    QVariantMap noSecond = fields;
    noSecond[QStringLiteral("HEDEFDIZIN2")] = QString();
    noSecond[QStringLiteral("UZERINE_YAZ")] = false;
    const FirebirdBackupJob other = FirebirdBackupJob::fromJob(
        JobRecord::fromFields(JobKind::Firebird, noSecond), QStringLiteral("X_20110312_1405"));
    EXPECT_TRUE(other.hedefDizin2.isEmpty());
    EXPECT_FALSE(other.uzerineYaz);
}

TEST(FirebirdBackupNames, ServerFoldersTakeTheModeOfTheFolderTheyAreMadeIn) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const struct {
        QString name;
        QFileDevice::Permissions mode;
    } cases[] = {
        {QStringLiteral("open"), QFileDevice::Permissions(0x7777)},
        {QStringLiteral("group"), QFileDevice::Permissions(0x7750)},
        {QStringLiteral("private"), QFileDevice::Permissions(0x7700)},
    };
    constexpr QFileDevice::Permissions kModeBits(0x7077); // owner, group, other
    for (const auto &c : cases) {
        const QString base = temp.filePath(c.name);
        ASSERT_TRUE(QDir().mkdir(base));
        ASSERT_TRUE(QFile::setPermissions(base, c.mode));
        const QString deep = base + QStringLiteral("/a/b/Run_20110312_1405");
        QString error;
        ASSERT_TRUE(makeServerFolder(deep, &error)) << error.toStdString();
        for (const QString &level : {base + QStringLiteral("/a"), base + QStringLiteral("/a/b"), deep})
            EXPECT_EQ(QFileInfo(level).permissions() & kModeBits, c.mode & kModeBits) << level.toStdString();
        EXPECT_TRUE(makeServerFolder(deep, &error)) << "an existing folder is fine";
    }

    // A file where a level should be: no folder, and the reason names the place.
    const QString blocker = temp.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    EXPECT_FALSE(makeServerFolder(blocker + QStringLiteral("/run"), &error));
    EXPECT_TRUE(error.contains(blocker)) << error.toStdString();
    EXPECT_FALSE(makeServerFolder(QString(), &error));
}

// ---------------------------------------------------------------------------------------------
// Runs that stop before the server is asked (no server needed)

TEST(FirebirdBackupRun, ExistingRunFolderWithoutOverwriteDoesNothing) {
    QTemporaryDir temp;
    const QString runFolder = temp.filePath(QStringLiteral("Muhasebe_20110312_1405"));
    ASSERT_TRUE(QDir().mkdir(runFolder));
    // An unreachable server proves that nothing is contacted.
    const FirebirdBackupJob job =
        backupJob(QStringLiteral("127.0.0.1/1:/yok/MUHASEBE.FDB"), temp.path(), QStringLiteral("x"));
    const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::TargetExists);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.logEntries().isEmpty());
    EXPECT_EQ(serverRunResult(result).popupText(identity), fbstatus::kHedefMevcut);
    EXPECT_TRUE(QDir(runFolder).isEmpty());
}

TEST(FirebirdBackupRun, RunFolderThatCannotBeMadeIsAFailure) {
    QTemporaryDir temp;
    const QString blocker = temp.filePath(QStringLiteral("dosya"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const FirebirdBackupJob job = backupJob(QStringLiteral("127.0.0.1/1:/yok/MUHASEBE.FDB"),
                                            blocker + QStringLiteral("/Run"), QStringLiteral("x"));
    const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::RunFolderFailed);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message.contains(blocker)) << result.message.toStdString();
    const QList<RunLogEntry> entries = result.logEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].statusText(identity), fbstatus::kBasarisiz + result.message);
}

TEST(FirebirdBackupRun, UnreachableServerFailsWithTheClientText) {
    QTemporaryDir temp;
    const QString secret = QStringLiteral("Parola-Gizli-7781");
    // Port 1 of the loopback address: nothing listens there.
    FirebirdBackupJob job = backupJob(QStringLiteral("127.0.0.1/1:/yok/MUHASEBE.FDB"), temp.path(), secret);
    job.userName = QStringLiteral("Kullanici-Gizli-7781");
    const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Failed);
    EXPECT_EQ(result.server, QStringLiteral("127.0.0.1/1"));
    EXPECT_EQ(result.database, QStringLiteral("/yok/MUHASEBE.FDB"));
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_FALSE(result.message.contains(secret));
    EXPECT_FALSE(result.message.contains(job.userName));
    const QList<RunLogEntry> entries = result.logEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].source, QStringLiteral("/yok/MUHASEBE.FDB"));
    EXPECT_EQ(entries[0].target, temp.filePath(QStringLiteral("Muhasebe_20110312_1405/MUHASEBE.fbk")));
    // The Turkish statement first (told by the client's error code), then the client's text.
    EXPECT_EQ(result.statement, serverstatus::kSunucuYok);
    EXPECT_EQ(entries[0].statusText(identity),
              fbstatus::kBasarisiz + serverstatus::kSunucuYok + u' ' + result.message);
}

// The backup program that ends before the backup is whole, killed or with its own error lines,
// after some of the file arrived: told in Turkish first, then the system's name of the signal or
// the program's own text; no run folder is left.
TEST(FirebirdBackupRun, ABackupProgramThatEndsMidStreamIsToldInTurkish) {
    QTemporaryDir temp;
    const struct {
        const char *what;
        QByteArray script;
        QString detail; // after the program's path and ": " for a signal, else alone
        bool signal;
    } cases[] = {
        {"killed", "printf 'yarim yedek'\nkill -9 $$\n", QString::fromLocal8Bit(::strsignal(SIGKILL)), true},
        {"own error",
         "printf 'yarim yedek'\necho 'gbak: ERROR:connection lost to database' >&2\n"
         "echo 'gbak:Exiting before completion due to errors' >&2\nexit 1\n",
         QStringLiteral("connection lost to database"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tool =
            temp.filePath(QString::fromLatin1(c.what).replace(u' ', u'_') + QStringLiteral(".sh"));
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + c.script);
        script.close();
        ASSERT_TRUE(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const FirebirdBackupJob job = backupJob(QStringLiteral("127.0.0.1/1:/yok/MUHASEBE.FDB"), temp.path());
        const QString runFolder = job.hedefDizin;
        const FirebirdBackupResult result = backUpFirebird(job, tool, {});
        EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Failed);
        EXPECT_EQ(result.statement, serverstatus::kYedekProgramiBitti);
        EXPECT_EQ(result.message, c.signal ? tool + QStringLiteral(": ") + c.detail : c.detail);
        const QList<RunLogEntry> entries = result.logEntries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].statusText(identity),
                  fbstatus::kBasarisiz + serverstatus::kYedekProgramiBitti + u' ' + result.message);
        EXPECT_FALSE(QFileInfo::exists(runFolder)) << "a run that made nothing leaves nothing behind";
    }
}

TEST(FbServicesClient, CallsWithoutAnAttachFail) {
    FbServices services;
    EXPECT_FALSE(services.isAttached());
    EXPECT_FALSE(services.backup(QStringLiteral("/a.fdb"), QStringLiteral("/a.fbk")));
    EXPECT_EQ(services.errorText(), FbServices::messageForCode(isc_bad_svc_handle));
    QString text;
    EXPECT_FALSE(services.serverVersion(&text));
    EXPECT_TRUE(text.isEmpty());
    services.detach(); // harmless
}

// ---------------------------------------------------------------------------------------------
// Against the real server

// Both ways the backup comes: from the Firebird utilities' backup program (where it is installed;
// under CI it must be) and from the services stream alone.
class FirebirdBackupWays : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Server, FirebirdBackupWays, ::testing::Values(true, false),
                         [](const auto &way) { return way.param ? "BackupProgram" : "ServicesStream"; });

TEST_P(FirebirdBackupWays, BackupOnAWorkerThreadRestoresToTheSameRows) {
    SKIP_WITHOUT_FIREBIRD();
    const bool byTool = GetParam();
    if (byTool && firebirdBackupTool().isEmpty()) {
        if (realPartsRequired())
            FAIL() << "CI needs the Firebird utilities' gbak";
        GTEST_SKIP() << "gbak is not installed";
    }
    ServerFolder data;
    const QString database = sampleDatabase(data);
    // A folder of this program's user alone: the server (user "firebird") cannot even enter it, so
    // the file there can only have come through the stream.
    QTemporaryDir target;
    ASSERT_TRUE(QFile::setPermissions(target.path(), QFileDevice::Permissions(0x7700)));
    const QString runFolder = target.filePath(QStringLiteral("Muhasebe_20110312_1405"));

    BackupOnAWorker engine(backupRun(database, target.path()), byTool ? firebirdBackupTool() : QString());
    QSignalSpy received(&engine.runner, &BackupRunner::received);
    QSignalSpy finished(&engine.runner, &BackupRunner::finished);
    engine.runner.start();
    EXPECT_THROW(engine.runner.start(), std::runtime_error) << "one backup at a time";
    ASSERT_TRUE(finished.wait(kGuardMs));
    ASSERT_EQ(finished.size(), 1);

    const FirebirdBackupResult &result = engine.result;
    const QString expectedTarget = runFolder + QStringLiteral("/Muhasebe.fbk");
    const RunResult reported = finished[0][0].value<RunResult>();
    EXPECT_TRUE(reported.made()) << result.message.toStdString();
    // A whole backup says so, with no reason.
    EXPECT_EQ(reported.status, status::kTamamlandi);
    EXPECT_TRUE(reported.reason.isEmpty());
    EXPECT_EQ(reported.targetPath, expectedTarget);
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Succeeded);
    EXPECT_EQ(result.byTool, byTool);
    EXPECT_EQ(result.server, kLocalFirebirdServer);
    EXPECT_EQ(result.database, database);
    EXPECT_GT(result.bytes, 0);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last()[0].toLongLong(), result.bytes) << "the popup's capacity ends at the whole file";
    const QFileInfo made(expectedTarget);
    EXPECT_EQ(made.size(), result.bytes);
    EXPECT_EQ(made.ownerId(), ::geteuid()) << "written by this program, not by the server";
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_EQ(QDir(runFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Muhasebe.fbk")})
        << "no temporary file is left";
    EXPECT_FALSE(result.secondCopy.attempted);

    const QList<RunLogEntry> entries = result.logEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].source, database);
    EXPECT_EQ(entries[0].target, expectedTarget);
    EXPECT_EQ(entries[0].statusText(identity), fbstatus::kBasarili);

    // The file is a real backup: the restore engine sends it from the private folder to the
    // server, which restores it into a new database.
    ServerFolder restored;
    FirebirdRestoreJob job;
    job.kaynakDosya = expectedTarget;
    job.hedefDosya = restored.path(QStringLiteral("Geri.fdb"));
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    job.replace = false;
    const FirebirdRestoreResult back = restoreFirebird(job);
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(back.bytes, result.bytes);
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
}

TEST(FirebirdBackupRun, EmptyOrRelativeTargetIsRefusedAndMakesNoFolder) {
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    for (const QString &base : {QString(), QStringLiteral("D:\\Yedek"), QStringLiteral("Yedek")}) {
        SCOPED_TRACE(base.toStdString());
        QVariantMap fields;
        fields[QStringLiteral("YEDEK_ADI")] = QStringLiteral("Muhasebe");
        fields[QStringLiteral("KAYNAK_DOSYA")] = QStringLiteral("127.0.0.1/1:/yok/MUHASEBE.FDB");
        fields[QStringLiteral("HEDEF_DIZIN")] = base;
        const FirebirdBackupJob job =
            FirebirdBackupJob::forRun(runContext(jobRecord(JobKind::Firebird, fields), kStamp));
        const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
        EXPECT_EQ(result.outcome, FirebirdBackupOutcome::InvalidTarget);
        EXPECT_FALSE(result.ok());
        const QList<RunLogEntry> entries = result.logEntries();
        ASSERT_EQ(entries.size(), 1);
        // An empty base folder leaves no blank at the end of the line.
        EXPECT_EQ(entries[0].statusText(identity),
                  fbstatus::kBasarisiz + status::kHedefGecersiz + (base.isEmpty() ? QString() : u' ' + base));
        EXPECT_TRUE(QDir(work.path()).isEmpty()) << "nothing made below the working folder";
    }
    QDir::setCurrent(before);
}

TEST(FirebirdBackupServer, WrongPasswordFailsWithTheServersMessage) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    const QString secret = QStringLiteral("Yanlis-Parola-4711");
    BackupOnAWorker engine(backupRun(database, target.path(QStringLiteral("Run")), secret));
    QSignalSpy finished(&engine.runner, &BackupRunner::finished);
    engine.runner.start();
    ASSERT_TRUE(finished.wait(kGuardMs));

    const FirebirdBackupResult &result = engine.result;
    EXPECT_FALSE(finished[0][0].value<RunResult>().made());
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Failed);
    EXPECT_TRUE(result.message.contains(FbServices::messageForCode(isc_login)))
        << result.message.toStdString();
    EXPECT_EQ(finished[0][0].value<RunResult>().reason.detail, result.message);
    EXPECT_EQ(finished[0][0].value<RunResult>().reason.text, serverstatus::kGirisHatali);
    EXPECT_FALSE(result.message.contains(secret));
    EXPECT_FALSE(QFileInfo::exists(result.targetFile));

    const QList<RunLogEntry> entries = result.logEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].statusText(identity),
              fbstatus::kBasarisiz + serverstatus::kGirisHatali + u' ' + result.message);
    for (const RunLogEntry &entry : entries)
        EXPECT_FALSE((entry.source + entry.target + entry.statusText(identity)).contains(secret));
}

TEST(FirebirdBackupServer, MissingDatabaseFailsWithTheServersMessage) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder target;
    const QString missing = target.path(QStringLiteral("Yok.fdb"));
    const FirebirdBackupResult result =
        backUpFirebird(backupJob(missing, target.path(QStringLiteral("Run"))), firebirdBackupTool(), {});
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Failed);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message.contains(missing)) << result.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(result.targetFile));
    ASSERT_EQ(result.logEntries().size(), 1);
    EXPECT_EQ(result.logEntries()[0].statusText(identity),
              fbstatus::kBasarisiz + serverstatus::kVeritabaniYok + u' ' + result.message);
}

TEST(FirebirdBackupServer, SecondTargetCopiesOrReportsWhyNot) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    const QByteArray oldCopy("eski yedek");

    enum class Second { Fresh, Blocked, ExistingKept, ExistingReplaced };
    for (const Second kind :
         {Second::Fresh, Second::Blocked, Second::ExistingKept, Second::ExistingReplaced}) {
        SCOPED_TRACE(int(kind));
        ServerFolder target;
        QTemporaryDir second;
        const FirebirdBackupJob job =
            backupJob(database, target.path(), {},
                      {{QStringLiteral("HEDEFDIZIN2"), second.path()},
                       {QStringLiteral("UZERINE_YAZ"), kind == Second::ExistingReplaced}});
        const QString secondRun = second.filePath(QStringLiteral("Muhasebe_20110312_1405"));
        ASSERT_EQ(job.hedefDizin2, secondRun + u'/');
        const QString secondFile = secondRun + QStringLiteral("/Muhasebe.fbk");
        if (kind == Second::Blocked) {
            QFile blocker(secondRun);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else if (kind == Second::ExistingKept || kind == Second::ExistingReplaced) {
            ASSERT_TRUE(QDir().mkdir(secondRun));
            QFile existing(secondFile);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(oldCopy);
        }

        const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
        ASSERT_EQ(result.outcome, FirebirdBackupOutcome::Succeeded) << result.message.toStdString();
        EXPECT_TRUE(result.ok()) << "the backup itself was made: the run is stamped";
        EXPECT_TRUE(result.secondCopy.attempted);
        EXPECT_EQ(result.secondCopy.target, secondFile);
        const QList<RunLogEntry> entries = result.logEntries();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[1].source, result.targetFile);
        EXPECT_EQ(entries[1].target, secondFile);

        QFile made(result.targetFile);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        const QByteArray backupBytes = made.readAll();
        const bool copied = kind == Second::Fresh || kind == Second::ExistingReplaced;
        EXPECT_EQ(result.secondCopy.ok, copied) << result.secondCopy.error.toStdString();
        if (copied) {
            EXPECT_EQ(entries[1].statusText(identity), fbstatus::kBasarili);
            QFile copy(secondFile);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), backupBytes);
            EXPECT_EQ(QFileInfo(secondFile).lastModified(), QFileInfo(result.targetFile).lastModified());
            EXPECT_TRUE(result.whole());
            // Nothing to say beyond the popup's own completion text.
            const RunResult run = serverRunResult(result);
            EXPECT_EQ(run.status, status::kTamamlandi);
            EXPECT_TRUE(run.reason.isEmpty());
        } else {
            EXPECT_FALSE(result.secondCopy.error.isEmpty());
            EXPECT_EQ(entries[1].statusText(identity), fbstatus::kBasarisiz + result.secondCopy.error);
            EXPECT_FALSE(result.whole()) << "a partial backup: no cleanup";
            const RunResult run = serverRunResult(result);
            EXPECT_EQ(run.status, fbstatus::kBasarisiz);
            EXPECT_EQ(run.reason.translatedText(identity), result.secondCopy.error);
        }
        if (kind == Second::ExistingKept) {
            QFile kept(secondFile);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), oldCopy);
        }
        // No temporary copy is left beside the target.
        if (kind != Second::Blocked) {
            EXPECT_EQ(QDir(secondRun).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("Muhasebe.fbk")});
        }
    }
}

TEST(FirebirdBackupServer, ExistingRunFolderIsReusedWithOverwrite) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    const QString runFolder = target.path(QStringLiteral("Muhasebe_20110312_1405"));
    ASSERT_TRUE(QDir().mkdir(runFolder));
    QFile::setPermissions(runFolder, QFileDevice::Permissions(0x7777));
    const RunContext run = backupRun(database, target.path(), {}, {{QStringLiteral("UZERINE_YAZ"), true}});
    const FirebirdBackupResult firstResult =
        backUpFirebird(FirebirdBackupJob::forRun(run), firebirdBackupTool(), {});
    ASSERT_TRUE(firstResult.ok());
    // What a second run of this minute left when it was killed goes with the next one.
    const QString left = firstResult.targetFile + QStringLiteral(".zbtmp-Qw12Er");
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yarim");
    }
    // The next run of this minute, with run folders of its own as the run queue makes them.
    const FirebirdBackupResult result =
        backUpFirebird(FirebirdBackupJob::forRun(
                           backupRun(database, target.path(), {}, {{QStringLiteral("UZERINE_YAZ"), true}})),
                       firebirdBackupTool(), {});
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_GT(QFileInfo(result.targetFile).size(), 0);
    EXPECT_EQ(QDir(runFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(result.targetFile).fileName()});
}

TEST(FbServicesServer, CancelEndsTheWaitAndNeverReportsSuccess) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    FbServices services;
    ASSERT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password));
    int seen = 0;
    const bool ok = services.backup(database, target.path(QStringLiteral("x.fbk")), [&](const QString &) {
        if (++seen == 1)
            services.cancel();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(services.isCancelled());
    EXPECT_EQ(services.errorText(), FbServices::messageForCode(isc_cancelled));
    EXPECT_FALSE(services.isAttached());

    // A flag of the caller's does the same, before any output.
    std::atomic_bool flag{true};
    ASSERT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password));
    services.setCancelFlag(&flag);
    EXPECT_FALSE(services.backup(database, target.path(QStringLiteral("y.fbk"))));
    EXPECT_EQ(services.errorText(), FbServices::messageForCode(isc_cancelled));
}

TEST(FirebirdBackupServer, CancelledRunIsLoggedAsAFailure) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    QTemporaryDir target;
    const RunContext run = backupRun(database, target.path());
    const QString runFolder = run.runFolders->targets().runFolder;
    BackupOnAWorker engine(run);
    QSignalSpy finished(&engine.runner, &BackupRunner::finished);
    engine.runner.start();
    engine.runner.cancel(); // the worker is still attaching: the service never runs to its end
    ASSERT_TRUE(finished.wait(kGuardMs));
    const FirebirdBackupResult &result = engine.result;
    EXPECT_FALSE(finished[0][0].value<RunResult>().made());
    EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(runFolder)) << "a run that made nothing leaves nothing behind";
    const QList<RunLogEntry> entries = result.logEntries();
    ASSERT_EQ(entries.size(), 1);
    // As a cancelled folder run says it: "Başarısız.İptal edildi."
    EXPECT_EQ(entries[0].statusText(identity), fbstatus::kBasarisiz + status::kIptal);
}

TEST(FbServicesServer, ServerFolderAndVersion) {
    SKIP_WITHOUT_FIREBIRD();
    FbServices services;
    ASSERT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password));
    QString folder;
    ASSERT_TRUE(services.serverRootFolder(&folder)) << services.errorText().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    QString version;
    ASSERT_TRUE(services.serverVersion(&version)) << services.errorText().toStdString();
    EXPECT_TRUE(version.contains(QStringLiteral("Firebird"))) << version.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Restore engine

TEST(FirebirdRestoreServer, RestoresCreatesAndReplaces) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder backups;
    const FirebirdBackupResult made =
        backUpFirebird(backupJob(database, backups.path(QStringLiteral("Run"))), firebirdBackupTool(), {});
    ASSERT_TRUE(made.ok()) << made.message.toStdString();

    ServerFolder target;
    FirebirdRestoreJob job;
    job.kaynakDosya = made.targetFile;
    job.hedefDosya = target.path(QStringLiteral("alt/klasor/Geri.FDB")); // folders made on the way
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;

    // As the program runs it: its run function on a worker thread.
    const std::unique_ptr<WorkerRunner> restore = makeRestoreRunner(job, RunContext{});
    QSignalSpy finished(restore.get(), &BackupRunner::finished);
    ASSERT_NO_THROW(restore->start());
    ASSERT_TRUE(finished.wait(kGuardMs));
    const auto restoredRun = finished[0][0].value<RunResult>();
    EXPECT_TRUE(restoredRun.whole()) << restoredRun.popupText().toStdString();
    EXPECT_TRUE(restoredRun.reason.isEmpty());
    EXPECT_EQ(restoredRun.targetPath, job.hedefDosya);
    ASSERT_EQ(restoredRun.logEntries.size(), 1);
    const RunLogEntry entry = restoredRun.logEntries.first();
    EXPECT_EQ(entry.source, job.kaynakDosya);
    EXPECT_EQ(entry.target, job.hedefDosya);
    EXPECT_EQ(entry.statusText(identity), fbstatus::kBasarili);
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();

    // A row added afterwards disappears when the backup replaces the database.
    {
        Connection connection(job.hedefDosya);
        ASSERT_TRUE(connection.error().isEmpty()) << connection.error().toStdString();
        QSqlQuery query(connection.db());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (99, 'sonradan')")));
        connection.db().commit();
    }
    EXPECT_EQ(readRows(job.hedefDosya, &error).size(), sampleRows().size() + 1);

    // Without replace an existing database is refused, with the server's message.
    FirebirdRestoreJob createOnly = job;
    createOnly.replace = false;
    const FirebirdRestoreResult refused = restoreFirebird(createOnly);
    EXPECT_EQ(refused.outcome, FirebirdRestoreOutcome::Failed);
    EXPECT_TRUE(refused.message.contains(job.hedefDosya)) << refused.message.toStdString();
    EXPECT_EQ(refused.logEntry().statusText(identity),
              fbstatus::kBasarisiz + serverstatus::kSunucuHatasi + u' ' + refused.message);
    EXPECT_EQ(readRows(job.hedefDosya, &error).size(), sampleRows().size() + 1);

    FirebirdRestoreJob verbose = job;
    verbose.verbose = true;
    QList<int> lines; // each output line is reported
    RunEnvironment reports;
    reports.progress = [&lines](int done, int) { lines << done; };
    const FirebirdRestoreResult replaced = restoreFirebird(verbose, reports);
    EXPECT_TRUE(replaced.ok()) << replaced.message.toStdString();
    EXPECT_GT(replaced.lineCount, 0);
    EXPECT_EQ(lines.size(), replaced.lineCount);
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
}

TEST(FirebirdRestoreServer, FailuresAreNeverSuccess) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder target;
    const QString secret = QStringLiteral("Yanlis-Parola-0815");
    // A wrong password, a missing backup file, a file that is not a backup.
    const QString notABackup = target.path(QStringLiteral("bozuk.fbk"));
    {
        QFile file(notABackup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    QFile::setPermissions(notABackup, QFileDevice::Permissions(0x6666));

    const QString missing = target.path(QStringLiteral("yok.fbk"));
    struct Case {
        QString password;
        QString backupFile;
        QString mustContain; // besides being a message at all
        QString statement;   // the Turkish statement before it; none where the text is the program's
    } const cases[] = {
        {secret, notABackup, FbServices::messageForCode(isc_login), serverstatus::kGirisHatali},
        {serverLogin().password, missing, missing, QString()},
        {serverLogin().password, notABackup, QString(), serverstatus::kSunucuHatasi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.backupFile.toStdString());
        FirebirdRestoreJob job;
        job.kaynakDosya = c.backupFile;
        job.hedefDosya = target.path(QStringLiteral("Geri.fdb"));
        job.kullaniciAdi = serverLogin().user;
        job.kullaniciSifre = c.password;
        const FirebirdRestoreResult result = restoreFirebird(job);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_TRUE(result.message.contains(c.mustContain)) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(secret));
        EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "no half-made database is left";
        const QString why = (c.statement.isEmpty() ? QString() : c.statement + u' ') + result.message;
        EXPECT_EQ(result.statusText(), why);
        EXPECT_EQ(result.logEntry().statusText(identity), fbstatus::kBasarisiz + why);
    }
}

// The server refuses a database file that another engine instance holds, and says the same for a
// moment while it still releases a database whose last attachment has just gone (a backup right
// after another backup of it). The engine tries again for some seconds: a file that becomes free
// meanwhile is backed up; one held all along fails with the server's text and leaves nothing.
TEST(FirebirdBackupServer, ADatabaseHeldByAnotherEngineIsTriedAgainThenReported) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    // This test holds the file as another engine instance would: with an exclusive lock on it.
    const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (realPartsRequired())
            FAIL() << "the test cannot open the server's database file: " << std::strerror(errno);
        GTEST_SKIP() << "the server's database file cannot be opened by this user";
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    const auto lock = [fd] {
        // The server may still be closing the file after the database was filled.
        QDeadlineTimer deadline(kGuardMs);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !deadline.hasExpired())
            QThread::msleep(20);
        return !deadline.hasExpired();
    };

    for (const bool freedMeanwhile : {false, true}) {
        SCOPED_TRACE(freedMeanwhile ? "freed after the server was refused twice" : "held all along");
        ASSERT_TRUE(lock());
        std::thread release;
        int refusals = 0;
        if (freedMeanwhile) {
            // The file is freed once the server has tried it twice and been refused (each try opens
            // it and closes it again at once): the backup program's try and the services manager's
            // first where the program is installed, the services manager's first two where not. So
            // the engine's next try is one after a refusal, whenever this machine gets to it.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0) << std::strerror(errno);
            ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(database).constData(), IN_CLOSE), 0)
                << std::strerror(errno);
            release = std::thread([fd, watch, &refusals] {
                QDeadlineTimer deadline(kGuardMs); // a server that never tries fails the test below
                alignas(inotify_event) char events[4096];
                while (refusals < 2 && !deadline.hasExpired()) {
                    pollfd ready{watch, POLLIN, 0};
                    if (::poll(&ready, 1, int(std::min<qint64>(deadline.remainingTime(), 1000))) <= 0)
                        continue;
                    const ssize_t got = ::read(watch, events, sizeof events);
                    for (ssize_t at = 0; at < got;) {
                        const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                        if (event->mask & IN_CLOSE)
                            ++refusals;
                        at += ssize_t(sizeof(inotify_event) + event->len);
                    }
                }
                ::flock(fd, LOCK_UN);
                ::close(watch);
            });
        }
        ServerFolder target;
        const FirebirdBackupJob job = backupJob(database, target.path(QStringLiteral("Run")));
        const QString runFolder = job.hedefDizin;
        const FirebirdBackupResult result = backUpFirebird(job, firebirdBackupTool(), {});
        if (release.joinable())
            release.join();
        ::flock(fd, LOCK_UN);
        if (freedMeanwhile) {
            EXPECT_GE(refusals, 2) << "the server was not refused before the file was freed";
            EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Succeeded) << result.message.toStdString();
            EXPECT_GT(QFileInfo(result.targetFile).size(), 0);
        } else {
            EXPECT_EQ(result.outcome, FirebirdBackupOutcome::Failed);
            EXPECT_TRUE(result.message.contains(FbServices::messageForCode(isc_already_opened)))
                << result.message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(runFolder)) << "a run that made nothing leaves no run folder";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Restore targets: the server writes the restored database as its own user

// Whether a server user may write into a folder, judged from the permission bits on the way and,
// for a folder still to be made, from the bits it would get from the folder it is made in.
TEST(FirebirdRestoreTarget, TheServerUsersAccessIsJudgedOnTheWholeWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the folders of this test are given to another owner, which needs root";
    QTemporaryDir tmp;
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ServerAccount server;
    server.known = true;
    server.uid = 54321;
    server.gid = 54321;
    server.groups = {54321, 54322};
    const auto folder = [&](const char *name, unsigned mode, unsigned uid = 0, unsigned gid = 0) {
        const QString path = tmp.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    const QString kullanici = folder("kullanici", 0755);
    const QString herkes = folder("herkes", 0777);
    const QString grup = folder("grup", 0770, 0, 54322);
    const QString sunucunun = folder("sunucunun", 0700, 54321, 54321);
    const QString kapali = folder("kapali", 0700);
    folder("kapali/acik", 0777);
    const struct {
        QString path;
        ServerAccess access;
    } cases[] = {
        {kullanici, ServerAccess::No},
        {kullanici + QStringLiteral("/yeni/alt"), ServerAccess::No}, // made with the user's 0755
        {herkes, ServerAccess::Yes},
        {herkes + QStringLiteral("/yeni/alt"), ServerAccess::Yes},
        {grup, ServerAccess::Yes},
        {sunucunun, ServerAccess::Yes},
        // Made in the server's own folder: its group, with group access.
        {sunucunun + QStringLiteral("/yeni/alt"), ServerAccess::Yes},
        {kapali + QStringLiteral("/acik"), ServerAccess::No}, // the way in is closed
        {tmp.filePath(QStringLiteral("herkes/dosya")), ServerAccess::Yes},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverCanWrite(c.path, server), c.access) << c.path.toStdString();
    QFile file(tmp.filePath(QStringLiteral("herkes/dosya")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(serverCanWrite(file.fileName(), server), ServerAccess::No); // a file, not a folder
    EXPECT_EQ(serverCanWrite(herkes, ServerAccount{}), ServerAccess::Unknown);

    // Folders made for the server in its own folder take that folder's group with group access,
    // as a set-group-id folder would give them; others get nothing more than before.
    const QString yeni = sunucunun + QStringLiteral("/yeni");
    QString error;
    ASSERT_TRUE(makeServerFolder(yeni + QStringLiteral("/alt"), &error, nullptr, server))
        << error.toStdString();
    for (const QString &level : {yeni, yeni + QStringLiteral("/alt")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(level).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid()) << level.toStdString();
        EXPECT_EQ(st.st_gid, 54321u) << level.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0770u) << level.toStdString();
    }
    EXPECT_EQ(serverCanWrite(yeni + QStringLiteral("/alt"), server), ServerAccess::Yes);
    // In a folder of another owner the rule does not apply: the parent's bits, this user's group.
    ASSERT_TRUE(makeServerFolder(kullanici + QStringLiteral("/yeni"), &error, nullptr, server));
    EXPECT_EQ(QFileInfo(kullanici + QStringLiteral("/yeni")).groupId(), ::getegid());
    EXPECT_EQ(serverCanWrite(kullanici + QStringLiteral("/yeni"), server), ServerAccess::No);

    EXPECT_EQ(serverDataFolder(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb")),
              QStringLiteral("/var/lib/firebird/3.0/data"));
    EXPECT_EQ(serverDataFolder(QStringLiteral("/opt/firebird/security3.fdb")),
              QStringLiteral("/opt/firebird"));
    EXPECT_EQ(serverDataFolder(QString()), QString());
}

// The local server is asked where its databases live and who it runs as: a folder of this user's
// own is one it cannot write into (said before any restore starts), its own data folder is one it
// can, and a restore there gives the database with its rows.
TEST(FirebirdRestoreServer, TheServersOwnFolderIsTheTargetItCanWrite) {
    SKIP_WITHOUT_FIREBIRD();
    QTemporaryDir own; // the user's alone
    ASSERT_EQ(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
    const ServerTargetCheck refused = checkServerTarget(kLocalFirebirdServer, serverLogin().user,
                                                        serverLogin().password, own.filePath("Yeni"));
    EXPECT_FALSE(refused.dataFolder.isEmpty());
    EXPECT_FALSE(refused.accountName.isEmpty());
    EXPECT_EQ(refused.access, ServerAccess::No);

    const ServerTargetCheck own2 = checkServerTarget(kLocalFirebirdServer, serverLogin().user,
                                                     serverLogin().password, refused.dataFolder);
    EXPECT_NE(own2.access, ServerAccess::No);
    // A wrong login tells nothing; the restore then says why it fails.
    EXPECT_EQ(checkServerTarget(kLocalFirebirdServer, serverLogin().user, QStringLiteral("Yanlis-Parola"),
                                own.path())
                  .access,
              ServerAccess::Unknown);

    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder backups;
    const FirebirdBackupResult made =
        backUpFirebird(backupJob(database, backups.path(QStringLiteral("Run"))), firebirdBackupTool(), {});
    ASSERT_TRUE(made.ok()) << made.message.toStdString();
    FirebirdRestoreJob job;
    job.kaynakDosya = made.targetFile;
    job.hedefDosya =
        refused.dataFolder + u'/' + uniqueName(QStringLiteral("ZbGeriYukleme_")) + QStringLiteral(".FDB");
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    job.replace = false;
    const FirebirdRestoreResult restored = restoreFirebird(job);
    ASSERT_TRUE(restored.ok()) << restored.message.toStdString();
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
}

// A new folder below the server's data folder (the server's own, which this program's user may
// make folders in): the check finds it writable and leaves nothing, and a restore there gives the
// database with its rows.
TEST(FirebirdRestoreServer, ANewFolderBelowTheServersDataFolderTakesTheRestore) {
    SKIP_WITHOUT_FIREBIRD();
    const QString dataFolder = localServerDataFolder();
    if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isWritable()) {
        if (realPartsRequired())
            FAIL() << "CI needs the server's database folder, writable by this user: "
                   << dataFolder.toStdString();
        GTEST_SKIP() << "no server database folder of the Debian layout this user may write into";
    }
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder backups;
    const FirebirdBackupResult made =
        backUpFirebird(backupJob(database, backups.path(QStringLiteral("Run"))), firebirdBackupTool(), {});
    ASSERT_TRUE(made.ok()) << made.message.toStdString();

    const QString fresh = dataFolder + u'/' + uniqueName(QStringLiteral("ZbYeni_"));
    const QString folder = fresh + QStringLiteral("/alt");
    ASSERT_FALSE(QFileInfo::exists(fresh));
    FirebirdRestoreJob job;
    job.kaynakDosya = made.targetFile;
    job.hedefDosya = folder + QStringLiteral("/Geri.FDB");
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    const auto cleanUp = qScopeGuard([&] {
        if (QFileInfo::exists(job.hedefDosya))
            dropDatabase(job.hedefDosya);
        QDir(fresh).removeRecursively();
    });

    const ServerTargetCheck check =
        checkServerTarget(kLocalFirebirdServer, serverLogin().user, serverLogin().password, folder);
    EXPECT_EQ(check.access, ServerAccess::Yes) << check.makeError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh)) << "the check leaves nothing behind";

    const FirebirdRestoreResult restored = restoreFirebird(job);
    ASSERT_TRUE(restored.ok()) << restored.logEntry().why().translatedText().toStdString();
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
    // Nothing opened to other users.
    EXPECT_EQ(QFile::permissions(fresh) & (QFileDevice::WriteOther | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::WriteOther | QFileDevice::ReadOther), 0);
}

// A restore that fails removes the folders it made for the database, with what the server left in
// them; a folder that was there before stays.
TEST(FirebirdRestoreServer, AFailedRestoreRemovesTheFoldersItMade) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder backups;
    const FirebirdBackupResult made =
        backUpFirebird(backupJob(database, backups.path(QStringLiteral("Run"))), firebirdBackupTool(), {});
    ASSERT_TRUE(made.ok()) << made.message.toStdString();

    QTemporaryDir own; // the user's alone: the server cannot write below it
    ASSERT_EQ(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
    ServerFolder open; // anyone may write, but the password is wrong
    const struct {
        const char *what;
        QString folder;
        QString password;
    } cases[] = {
        {"a folder the server cannot write", own.path(), serverLogin().password},
        {"a wrong password", open.path(), QStringLiteral("Yanlis-Parola")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FirebirdRestoreJob job;
        job.kaynakDosya = made.targetFile;
        job.hedefDosya = c.folder + QStringLiteral("/yeni/alt/Geri.FDB");
        job.kullaniciAdi = serverLogin().user;
        job.kullaniciSifre = c.password;
        const FirebirdRestoreResult result = restoreFirebird(job);
        EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_TRUE(QDir(c.folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
    }
}

// However small the blocks of a backup or restore come, the amount is reported at most ten times a
// second (and once more at the end), so the popup is not repainted for every block.
TEST(FirebirdBackupServer, TheAmountReceivedIsReportedAtMostTenTimesASecond) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = data.path(QStringLiteral("Orta.fdb"));
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillLargeTable(database, 60000), QString()); // some 20 MB
    for (const bool byTool : {true, false}) {
        if (byTool && firebirdBackupTool().isEmpty())
            continue;
        SCOPED_TRACE(byTool ? "backup program" : "services stream");
        QTemporaryDir target;
        QList<qint64> reports;
        RunEnvironment env;
        env.received = [&reports](qint64 bytes) { reports << bytes; };
        QElapsedTimer clock;
        clock.start();
        const FirebirdBackupResult result =
            backUpFirebird(backupJob(database, target.filePath(QStringLiteral("Run"))),
                           byTool ? firebirdBackupTool() : QString(), env);
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), result.bytes);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_LE(reports.size(), elapsed / 100 + 2) << reports.size() << " reports in " << elapsed << " ms";

        // The restore that sends the file back, in the portions the server asks for.
        ServerFolder restored;
        FirebirdRestoreJob job;
        job.kaynakDosya = result.targetFile;
        job.hedefDosya = restored.path(QStringLiteral("Geri.fdb"));
        job.kullaniciAdi = serverLogin().user;
        job.kullaniciSifre = serverLogin().password;
        QList<qint64> sent;
        RunEnvironment sending;
        sending.received = [&sent](qint64 bytes) { sent << bytes; };
        clock.restart();
        const FirebirdRestoreResult back = restoreFirebird(job, sending);
        const qint64 restoreElapsed = clock.elapsed();
        ASSERT_TRUE(back.ok()) << back.message.toStdString();
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last(), result.bytes);
        EXPECT_LE(sent.size(), restoreElapsed / 100 + 2)
            << sent.size() << " reports in " << restoreElapsed << " ms";
    }
}

// The backup program gets the login through its environment: its command line, which any user of
// the computer may read in /proc, holds no password.
TEST(FirebirdBackupServer, TheBackupProgramsCommandLineHoldsNoPassword) {
    SKIP_WITHOUT_FIREBIRD();
    if (firebirdBackupTool().isEmpty()) {
        if (realPartsRequired())
            FAIL() << "CI needs the Firebird utilities' gbak";
        GTEST_SKIP() << "gbak is not installed";
    }
    ServerFolder data;
    const QString database = data.path(QStringLiteral("Orta.fdb"));
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillLargeTable(database, 60000), QString());
    QTemporaryDir target;
    BackupOnAWorker engine(backupRun(database, target.filePath(QStringLiteral("Run"))));
    QSignalSpy finished(&engine.runner, &BackupRunner::finished);
    engine.runner.start();
    // The child's command line, read while it runs.
    QByteArray commandLine;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QDeadlineTimer deadline(kGuardMs);
    while (commandLine.isEmpty() && finished.isEmpty() && !deadline.hasExpired()) {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll(); // "pid (comm) state ppid ..."
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (!text.contains("(gbak)") || fields.size() < 2 || fields.at(1) != self)
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                commandLine = cmdline.readAll();
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(kGuardMs));
    EXPECT_TRUE(engine.result.ok()) << engine.result.message.toStdString();
    EXPECT_TRUE(engine.result.byTool);
    ASSERT_FALSE(commandLine.isEmpty()) << "the backup program was not seen running";
    EXPECT_TRUE(commandLine.contains("stdout")) << commandLine.toStdString();
    EXPECT_FALSE(commandLine.contains(serverLogin().password.toUtf8()))
        << "the password is on the command line";
}
