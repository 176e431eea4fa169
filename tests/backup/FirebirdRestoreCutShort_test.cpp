#include "DiskImage.h"
#include "EngineRunners.h"
#include "EngineTexts.h"
#include "FbServices.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "ProgramFolders.h"
#include "RestoreRun.h"
#include "RunContexts.h"
#include "RunLogBook.h"
#include "SmallFileSystem.h"
#include "TempProgramDir.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ');
}

// The rows of table BUYUK of a database; -1 when it has no such table or cannot be opened.
int largeRows(const QString &database) {
    Connection connection(database);
    if (!connection.error().isEmpty())
        return -1;
    QSqlQuery query(connection.db());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM BUYUK")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The old databases' backups a replace keeps in the record folder (the program folder unless the
// job names another).
QStringList savedOldBackups(const QString &folder = programFolder()) {
    return QDir(folder).entryList({QStringLiteral("zb-eski-veritabani-*")}, QDir::Files);
}

QStringList restoreRecordsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.zbrestore")}, QDir::Files);
}

const char *wayName(FirebirdRestoreWay way) {
    return way == FirebirdRestoreWay::InFolder ? "infolder" : "saveold";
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
        // Cancelled as a portion goes once a quarter of the file went: no further portion is sent.
        if (c.cancel)
            env.sending = [&cancel, size](qint64 bytes) {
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
    const qint64 size = QFileInfo(job.kaynakDosya).size();
    // The restore as its window's runner runs it, held once a quarter of the file went to the
    // server until the window has closed.
    QSemaphore held;
    QSemaphore goOn;
    auto runner = std::make_unique<WorkerRunner>(
        RunContext{},
        [&](const RunContext &, const RunEnvironment &env) {
            RunEnvironment holding = env;
            bool once = false;
            holding.sending = [&](qint64 bytes) {
                if (once || bytes <= size / 4)
                    return;
                once = true;
                held.release();
                goOn.acquire();
            };
            return runFirebirdRestore(job, holding);
        },
        QStringLiteral("not started"));
    runner->setLogNames(job.kaynakDosya, job.hedefDosya);
    {
        RestoreRun run(RestoreKind::Firebird, std::move(runner), &book);
        // Let go once the window has closed (before the run waits for its work), also on failure.
        const auto letGo = qScopeGuard([&goOn] { goOn.release(); });
        run.begin();
        ASSERT_TRUE(held.tryAcquire(1, kGuardMs)) << "the restore was not held";
        EXPECT_FALSE(run.ended());
        run.acknowledgeClose();
    } // the run goes with its window, and waits for its work
    EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half-made database is left";
    EXPECT_EQ(entries(target.path()), QString());
    ASSERT_EQ(book.restoreLines().size(), 1);
    EXPECT_FALSE(book.restoreLines().first().contains(status::kBasarili));
    EXPECT_TRUE(book.restoreLines().first().contains(status::kBasarisiz));
}

// A failed replace leaves no half-made file in the old database's place: the old database stays as
// it was, in use or not.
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
        const RunResult run = restoreRunResult(result);
        EXPECT_FALSE(run.whole());
        // The popup and the line say that the old database was kept.
        EXPECT_EQ(result.old, OldDatabaseFate::Kept);
        EXPECT_TRUE(run.popupText().endsWith(u'\n' + fbrestorestatus::kEskiKorundu))
            << run.popupText().toStdString();
        EXPECT_TRUE(result.logEntry().statusText().contains(fbrestorestatus::kEskiKorundu));
        user.reset();
        QString error;
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
        EXPECT_EQ(entries(target.path()), QString());
    }
}

// A replace from a backup file cut in the middle keeps the old database, whichever way the target
// is reached, and the restore log says it failed; no temporary database or saved backup is left.
TEST_F(FirebirdRestoreCutShort, AFailedReplaceKeepsTheOldDatabaseEitherWay) {
    for (const FirebirdRestoreWay way : {FirebirdRestoreWay::InFolder, FirebirdRestoreWay::SaveOldFirst}) {
        SCOPED_TRACE(wayName(way));
        TempProgramDir program;
        RunLogBook book;
        ServerFolder target;
        const QStringList savedBefore = savedOldBackups();
        FirebirdRestoreJob job = restoreJob(damaged, target.path(QStringLiteral("Eski.fdb")));
        job.way = way;
        const QString fate = way == FirebirdRestoreWay::InFolder ? fbrestorestatus::kEskiKorundu
                                                                 : fbrestorestatus::kEskiGeriYuklendi;
        const FirebirdRestoreResult first = restoreFirebird(restoreJob(backup, job.hedefDosya));
        ASSERT_TRUE(first.ok()) << first.message.toStdString();
        {
            RestoreRun run(RestoreKind::Firebird, makeRestoreRunner(job, RunContext{}), &book);
            QSignalSpy finished(&run, &RestoreRun::finished);
            run.begin();
            ASSERT_TRUE(finished.wait(kGuardMs));
            EXPECT_FALSE(run.result().whole());
            // The popup says what became of the old database: kept as it was beside the
            // temporary database; dropped by the server's replace and brought back through it.
            EXPECT_TRUE(run.result().popupText().contains(fate)) << run.result().popupText().toStdString();
        }
        ASSERT_EQ(book.restoreLines().size(), 1);
        EXPECT_TRUE(book.restoreLines().first().contains(status::kBasarisiz))
            << book.restoreLines().first().toStdString();
        EXPECT_TRUE(book.restoreLines().first().contains(fate)) << book.restoreLines().first().toStdString();
        QString error;
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(largeRows(job.hedefDosya), 150000);
        EXPECT_EQ(entries(target.path()), QStringLiteral("Eski.fdb"));
        EXPECT_EQ(savedOldBackups(), savedBefore);
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    }
}

// On a file system that keeps no birth time (ext4 with 128-byte inodes) the server gives the new
// database of a replace the inode of the old one it dropped: a failed replace through the server
// still tells the half database from the old one, and the old database afterwards holds all its
// rows, brought back from its saved backup.
TEST_F(FirebirdRestoreCutShort, AFailedReplaceOnADiskWithoutBirthTimesBringsTheOldDatabaseBack) {
    DiskImage disk(DiskImage::Kind::Ext4SmallInodes, 128);
    REQUIRE_DISK_IMAGE(disk);
    // The server writes as its own user.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(disk.path()).path()).constData(), 0755), 0);
    const QString folder = disk.path(QStringLiteral("Veri"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    TempProgramDir program;
    FirebirdRestoreJob job = restoreJob(damaged, folder + QStringLiteral("/eski.fdb"));
    job.way = FirebirdRestoreWay::SaveOldFirst;
    ASSERT_EQ(createDatabase(job.hedefDosya), QString());
    ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
    const FirebirdRestoreResult result = restoreFirebird(job);
    EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
    EXPECT_EQ(result.old, OldDatabaseFate::BroughtBack) << result.message.toStdString();
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(largeRows(job.hedefDosya), -1) << "the half database is at the target";
    EXPECT_EQ(entries(folder), QStringLiteral("eski.fdb"));
    EXPECT_EQ(savedOldBackups(), QStringList());
    EXPECT_EQ(restoreRecordsIn(program.path()), QStringList());
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
}

// A whole replace gives the new database the target's name, either way; nothing else is left.
TEST_F(FirebirdRestoreCutShort, AWholeReplaceTakesTheTargetsName) {
    ServerFolder small;
    QString error;
    const QString smallBackup = makeBackup(small, small.path(QStringLiteral("Run")), 0, &error);
    ASSERT_FALSE(smallBackup.isEmpty()) << error.toStdString();
    for (const FirebirdRestoreWay way : {FirebirdRestoreWay::InFolder, FirebirdRestoreWay::SaveOldFirst}) {
        SCOPED_TRACE(wayName(way));
        ServerFolder target;
        const TempProgramDir savedIn;
        const QStringList savedBefore = savedOldBackups();
        FirebirdRestoreJob job = restoreJob(smallBackup, target.path(QStringLiteral("Eski.fdb")));
        job.way = way;
        ASSERT_TRUE(restoreFirebird(restoreJob(backup, job.hedefDosya)).ok());
        ASSERT_EQ(largeRows(job.hedefDosya), 150000);
        const FirebirdRestoreResult result = restoreFirebird(job);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(result.way, way);
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(largeRows(job.hedefDosya), -1) << "the old database is still there";
        EXPECT_EQ(entries(target.path()), QStringLiteral("Eski.fdb"));
        EXPECT_EQ(savedOldBackups(), savedBefore);
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    }
}

// A restore the program cannot name in its folder takes the way through the server: a server
// given by address is not this computer's file system.
TEST_F(FirebirdRestoreCutShort, TheWayFollowsTheTarget) {
    ServerFolder target;
    FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Yeni.fdb")));
    const FirebirdRestoreResult local = restoreFirebird(job);
    ASSERT_TRUE(local.ok()) << local.message.toStdString();
    EXPECT_EQ(local.way, FirebirdRestoreWay::InFolder);
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    // The same server by this computer's name: a name the program does not take for the local server.
    job.server = QSysInfo::machineHostName();
    const FirebirdRestoreResult remote = restoreFirebird(job);
    ASSERT_TRUE(remote.ok()) << remote.message.toStdString();
    EXPECT_EQ(remote.way, FirebirdRestoreWay::SaveOldFirst);
    EXPECT_EQ(largeRows(job.hedefDosya), 150000);
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
}

namespace {
// The user a desktop runs the program as, for the tests that run it without root's rights.
struct RegularUser {
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
};
RegularUser regularUser() {
    RegularUser user;
    if (const passwd *entry = ::getpwnam("nobody")) {
        user.known = true;
        user.uid = entry->pw_uid;
        user.gid = entry->pw_gid;
    }
    return user;
}

// A folder of the Firebird server's own, as its data folder is (the server's user and group, group
// access only), and the backup file copied where the regular user may read it.
struct ServersOwnFolder {
    QTemporaryDir base;
    QString data;
    QString backup;
    // Why it could not be made; empty when it was.
    QString make(const QString &backupFile) {
        const passwd *server = ::getpwnam("firebird");
        if (!server)
            return QStringLiteral("no user firebird");
        data = base.filePath(QStringLiteral("data"));
        backup = base.filePath(QStringLiteral("Muhasebe.fbk"));
        if (!base.isValid() || ::chmod(QFile::encodeName(base.path()).constData(), 0755) != 0 ||
            !QDir().mkdir(data) ||
            ::chown(QFile::encodeName(data).constData(), server->pw_uid, server->pw_gid) != 0 ||
            ::chmod(QFile::encodeName(data).constData(), 0770) != 0 || !QFile::copy(backupFile, backup) ||
            ::chmod(QFile::encodeName(backup).constData(), 0644) != 0)
            return QStringLiteral("the server's folder could not be made");
        return {};
    }
};

// The program folder of the regular user's own.
struct UsersProgramFolder {
    QTemporaryDir dir;
    bool owned = false;
    explicit UsersProgramFolder(const RegularUser &user) {
        owned = dir.isValid() && ::chown(QFile::encodeName(dir.path()).constData(), user.uid, user.gid) == 0;
    }
    bool made() const { return owned; }
    QString path() const { return dir.path() + u'/'; }
};

// Starts the restore child, as root like the test or (asUser) as the regular user.
void startChild(QProcess &child, QStringList args, const RegularUser *asUser, const QString &home) {
    child.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    child.setProcessEnvironment(environment);
    QString program = QStringLiteral(ZB_FIREBIRD_RESTORE_CHILD);
    if (asUser) {
        args.prepend(program);
        args = QStringList{QStringLiteral("--reuid=%1").arg(asUser->uid),
                           QStringLiteral("--regid=%1").arg(asUser->gid), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               args;
        program = QStringLiteral("/usr/bin/setpriv");
    }
    child.start(program, args);
}

const char *childWay(FirebirdRestoreWay way) {
    return way == FirebirdRestoreWay::Auto ? "auto" : wayName(way);
}

// Runs a restore in a child process whose stream to the server stops once `fraction` of the backup
// file has been sent: the child waits there, holding the restore at that moment, and is killed
// (SIGKILL). True when the child was killed while it held the restore. The server may not ask for
// anything after the file's last byte, so the latest moment is before the last portion (a
// fraction below 1; a portion is at most 32 KiB of a file of several megabytes).
bool killRestoreAt(const FirebirdRestoreJob &job, double fraction, const QString &recordFolder,
                   QString *output, const RegularUser *asUser = nullptr, const QStringList &first = {}) {
    const qint64 at = qint64(double(QFileInfo(job.kaynakDosya).size()) * fraction);
    QProcess child;
    startChild(child,
               first + QStringList{job.kaynakDosya, job.hedefDosya, job.kullaniciAdi, job.kullaniciSifre,
                                   recordFolder, QString::fromLatin1(childWay(job.way)), QString::number(at),
                                   job.replace ? QStringLiteral("1") : QStringLiteral("0")},
               asUser, recordFolder);
    if (!child.waitForStarted(kGuardMs))
        return false;
    bool held = false;
    QElapsedTimer guard;
    guard.start();
    while (!held && guard.elapsed() < kGuardMs && child.state() != QProcess::NotRunning) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000))
            continue;
        while (!held && child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            *output += QString::fromUtf8(line) + u'\n';
            held = line.startsWith("held ");
        }
    }
    child.kill();
    child.waitForFinished(kGuardMs);
    *output += QString::fromUtf8(child.readAll()) + QString::fromUtf8(child.readAllStandardError());
    return held && !output->contains(QStringLiteral("ended"));
}

// The next start of the program, in a process of its own (as the regular user when given): the
// statuses of the restore log lines it writes.
QStringList startProgram(const QString &recordFolder, const RegularUser *asUser, QString *output,
                         const QStringList &first = {}) {
    QProcess child;
    startChild(child, first + QStringList{QStringLiteral("settle"), recordFolder}, asUser, recordFolder);
    if (!child.waitForFinished(kGuardMs))
        child.kill();
    *output =
        QString::fromUtf8(child.readAllStandardOutput()) + QString::fromUtf8(child.readAllStandardError());
    QStringList lines;
    for (const QString &line : output->split(u'\n'))
        if (line.startsWith(QStringLiteral("line ")))
            lines << line.mid(5);
    return lines;
}
} // namespace

// kill -9 of the program at several moments of a restore (a new database, and a replace), the
// restore held at each moment, then the next start: no database under the target's name that
// opens with part of the rows, the old database of a replace as it was, nothing else left in the
// folder, and a restore log line for the cut-short restore.
TEST_F(FirebirdRestoreCutShort, AKilledRestoreLeavesNoHalfDatabase) {
    struct Moment {
        double fraction;
        bool replace;
    } const moments[] = {{0.05, false}, {0.4, false}, {0.7, false}, {0.99, false},
                         {0.2, true},   {0.6, true},  {0.99, true}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(testing::Message() << (m.replace ? "replace" : "new") << " killed at " << m.fraction);
        TempProgramDir program;
        ServerFolder target;
        FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
        job.way = FirebirdRestoreWay::InFolder;
        if (m.replace) {
            ASSERT_EQ(createDatabase(job.hedefDosya), QString());
            ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
        }
        QString output;
        ASSERT_TRUE(killRestoreAt(job, m.fraction, program.path(), &output)) << output.toStdString();
        // The next start.
        RunLogBook book;
        EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
        ASSERT_EQ(book.restoreLines().size(), 1);
        const QString line = book.restoreLines().first();
        EXPECT_TRUE(line.contains(job.hedefDosya)) << line.toStdString();
        EXPECT_TRUE(line.contains(status::kBasarisiz + fbrestorestatus::kYarimKaldi)) << line.toStdString();
        EXPECT_EQ(restoreRecordsIn(program.path()), QStringList());
        if (m.replace) {
            EXPECT_TRUE(line.contains(fbrestorestatus::kEskiKorundu)) << line.toStdString();
            QString error;
            EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(largeRows(job.hedefDosya), -1);
            EXPECT_EQ(entries(target.path()), QStringLiteral("Geri.fdb"));
            EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
        } else {
            EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half database has the target's name";
            EXPECT_EQ(entries(target.path()), QString());
        }
        // A second start finds nothing more.
        EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 0);
    }
}

// The program run as a regular user, its target in a folder of the Firebird server's own (as the
// server's data folder is, which only the server may write into): the restore goes through the
// server. kill -9 of the program at moments of a replace and of a new restore, the restore held at
// each, then one start of the program (as the same user): the target is the whole old database or
// absent, never half; the line says what became of the old database; neither the record nor the
// old database's saved backup is left.
TEST_F(FirebirdRestoreCutShort, AKilledRestoreThroughTheServersFolderIsWholeOrAbsentAfterTheNextStart) {
    const RegularUser user = regularUser();
    ASSERT_TRUE(user.known) << "no user nobody";
    ServersOwnFolder servers;
    ASSERT_EQ(servers.make(backup), QString());
    const QString &dataFolder = servers.data;
    const QString &readable = servers.backup;

    struct Moment {
        double fraction;
        bool replace;
    } const moments[] = {{0.0, true},  {0.25, true}, {0.5, true},  {0.8, true},
                         {0.99, true}, {0.1, false}, {0.5, false}, {0.99, false}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(testing::Message() << (m.replace ? "replace" : "new") << " killed at " << m.fraction);
        UsersProgramFolder program(user);
        ASSERT_TRUE(program.made());
        const QString recordFolder = program.path();
        FirebirdRestoreJob job = restoreJob(readable, dataFolder + QStringLiteral("/geri.fdb"));
        job.replace = m.replace;
        if (m.replace) {
            ASSERT_EQ(createDatabase(job.hedefDosya), QString());
            ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
        }
        QString output;
        ASSERT_TRUE(killRestoreAt(job, m.fraction, recordFolder, &output, &user)) << output.toStdString();
        ASSERT_EQ(restoreRecordsIn(recordFolder).size(), 1) << output.toStdString();

        const QStringList lines = startProgram(recordFolder, &user, &output);
        ASSERT_EQ(lines.size(), 1) << output.toStdString();
        EXPECT_TRUE(lines.first().startsWith(status::kBasarisiz + fbrestorestatus::kYarimKaldi))
            << lines.first().toStdString();
        EXPECT_EQ(restoreRecordsIn(recordFolder), QStringList());
        EXPECT_EQ(savedOldBackups(recordFolder), QStringList());
        if (m.replace) {
            EXPECT_TRUE(lines.first().contains(fbrestorestatus::kEskiKorundu) ||
                        lines.first().contains(fbrestorestatus::kEskiGeriYuklendi))
                << lines.first().toStdString();
            QString error;
            EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(largeRows(job.hedefDosya), -1) << "a half database has the target's name";
            EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
        } else {
            EXPECT_FALSE(QFileInfo::exists(job.hedefDosya)) << "a half database has the target's name";
        }
        EXPECT_EQ(entries(dataFolder), QString());
        // A second start finds nothing more.
        EXPECT_EQ(startProgram(recordFolder, &user, &output), QStringList()) << output.toStdString();
    }
}

// A replace through the server's own folder, run as a regular user, killed part-way, and the next
// start with this computer's clock moved since the restore (set right after running an hour ahead,
// or set a day back): the judgement of what is at the target does not move with it. The target is
// the whole old database again, never the half one.
TEST_F(FirebirdRestoreCutShort, AKilledReplaceIsPutRightWhateverThisComputersClockDidSince) {
    const RegularUser user = regularUser();
    ASSERT_TRUE(user.known) << "no user nobody";
    ServersOwnFolder servers;
    ASSERT_EQ(servers.make(backup), QString());
    constexpr qint64 kHour = 3600 * 1000;
    struct Round {
        const char *what;
        qint64 restoreOffset; // this computer's clock against the system's, during the restore
        qint64 startOffset;   // and at the next start
    } const rounds[] = {{"restore an hour ahead, start at the right time", kHour, 0},
                        {"restore at the right time, start a day behind", 0, -24 * kHour}};
    for (const Round &r : rounds) {
        for (const double fraction : {0.4, 0.6}) {
            SCOPED_TRACE(testing::Message() << r.what << ", killed at " << fraction);
            UsersProgramFolder program(user);
            ASSERT_TRUE(program.made());
            FirebirdRestoreJob job = restoreJob(servers.backup, servers.data + QStringLiteral("/geri.fdb"));
            ASSERT_EQ(createDatabase(job.hedefDosya), QString());
            ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
            const auto clockAt = [](qint64 offset) {
                return QStringList{QStringLiteral("--clock-offset=%1").arg(offset)};
            };
            QString output;
            ASSERT_TRUE(
                killRestoreAt(job, fraction, program.path(), &output, &user, clockAt(r.restoreOffset)))
                << output.toStdString();
            const QStringList lines = startProgram(program.path(), &user, &output, clockAt(r.startOffset));
            ASSERT_EQ(lines.size(), 1) << output.toStdString();
            EXPECT_TRUE(lines.first().contains(fbrestorestatus::kEskiKorundu) ||
                        lines.first().contains(fbrestorestatus::kEskiGeriYuklendi))
                << lines.first().toStdString();
            QString error;
            EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(largeRows(job.hedefDosya), -1) << "the half database has the target's name";
            EXPECT_EQ(restoreRecordsIn(program.path()), QStringList());
            EXPECT_EQ(savedOldBackups(program.path()), QStringList());
            EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
            EXPECT_EQ(entries(servers.data), QString());
        }
    }
}

namespace {
// One field of the single restore record in `folder` (its last line: a record adds the lines of
// each change); empty when there is none.
QString recordField(const QString &folder, const QString &key) {
    const QStringList records = restoreRecordsIn(folder);
    QFile file(QDir(folder).filePath(records.value(0)));
    if (records.size() != 1 || !file.open(QIODevice::ReadOnly))
        return {};
    QString value;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(key.size() + 1)));
    return value;
}

// Drops the database at `path`, asking again while the server still ends the restore that held it.
QString dropOnceLetGo(const QString &path) {
    QElapsedTimer guard;
    guard.start();
    for (;;) {
        const QString error = dropDatabase(path);
        if (error.isEmpty() || guard.elapsed() > 30000)
            return error;
        QThread::msleep(200);
    }
}
} // namespace

// A replace through the server killed half-way; meanwhile the user drops what is at the target and
// makes a database of their own there (after the server made the restore's); the next start leaves
// the user's database with its rows, and names the old database's saved backup.
TEST_F(FirebirdRestoreCutShort, AUsersDatabaseMadeAfterTheKillStays) {
    TempProgramDir program;
    ServerFolder target;
    FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
    job.way = FirebirdRestoreWay::SaveOldFirst;
    ASSERT_EQ(createDatabase(job.hedefDosya), QString());
    ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
    QString output;
    ASSERT_TRUE(killRestoreAt(job, 0.5, program.path(), &output)) << output.toStdString();
    ASSERT_EQ(savedOldBackups().size(), 1);
    const QString saved = program.file(savedOldBackups().first());

    // The user's own database, made once the server's clock has passed the latest moment the
    // record gives for the restore's (where it gives one).
    ASSERT_EQ(dropOnceLetGo(job.hedefDosya), QString());
    const qint64 madeBy = recordField(program.path(), QStringLiteral("serverMadeBy")).toLongLong();
    for (;;) {
        FbServices::DatabaseTimes times;
        ASSERT_TRUE(FbServices().databaseTimes(kLocalFirebirdServer,
                                               data.path(QStringLiteral("Muhasebe.fdb")), serverLogin().user,
                                               serverLogin().password, &times));
        if (times.serverNow > madeBy)
            break;
        QThread::msleep(200);
    }
    ASSERT_EQ(createDatabase(job.hedefDosya), QString());
    ASSERT_EQ(fillLargeTable(job.hedefDosya, 10), QString());

    // The next start.
    RunLogBook book;
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    ASSERT_EQ(book.restoreLines().size(), 1);
    const QString line = book.restoreLines().first();
    EXPECT_TRUE(line.contains(fbrestorestatus::kBaskaVeritabani)) << line.toStdString();
    EXPECT_TRUE(line.contains(saved)) << line.toStdString();
    EXPECT_EQ(largeRows(job.hedefDosya), 10) << "the user's database was dropped";
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(restoreRecordsIn(program.path()), QStringList());
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    QFile::remove(saved);
}

// Through the server (a target this program cannot rename in), a killed replace is put right by
// the next start with the login its record kept: the half database goes and the old one comes back
// from its saved backup; the line says so, and the next restore on that server finds nothing more.
TEST_F(FirebirdRestoreCutShort, AKilledReplaceThroughTheServerIsPutRightByTheNextStart) {
    TempProgramDir program;
    ServerFolder target;
    ServerFolder other;
    FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
    job.way = FirebirdRestoreWay::SaveOldFirst;
    ASSERT_EQ(createDatabase(job.hedefDosya), QString());
    ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
    QString output;
    ASSERT_TRUE(killRestoreAt(job, 0.5, program.path(), &output)) << output.toStdString();
    ASSERT_EQ(savedOldBackups().size(), 1);
    {
        // The record keeps the login only in a file of the user's alone.
        const QStringList records = restoreRecordsIn(program.path());
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(QFileInfo(program.file(records.first())).permissions() & 0x0077,
                  QFileDevice::Permissions());
        EXPECT_EQ(QFileInfo(program.file(savedOldBackups().first())).permissions() & 0x0077,
                  QFileDevice::Permissions());
    }

    // The next start.
    RunLogBook book;
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    ASSERT_EQ(book.restoreLines().size(), 1);
    const QString line = book.restoreLines().first();
    EXPECT_TRUE(line.contains(status::kBasarisiz + fbrestorestatus::kYarimKaldi)) << line.toStdString();
    EXPECT_TRUE(line.contains(fbrestorestatus::kEskiGeriYuklendi)) << line.toStdString();
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(largeRows(job.hedefDosya), -1) << "the half database is still there";
    EXPECT_EQ(savedOldBackups(), QStringList());
    EXPECT_EQ(restoreRecordsIn(program.path()), QStringList());
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 0);

    // The next restore on the same server, into another database, leaves it as it is.
    FirebirdRestoreJob next = restoreJob(backup, other.path(QStringLiteral("Diger.fdb")));
    next.recordFolder = program.path();
    const FirebirdRestoreResult restored = restoreFirebird(next);
    ASSERT_TRUE(restored.ok()) << restored.message.toStdString();
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    EXPECT_EQ(dropDatabase(next.hedefDosya), QString());
}

// A replace through the server whose old database cannot be brought back (its saved backup was
// damaged meanwhile) keeps its record: the failure names the saved backup, the next start logs it
// with that backup's path, and the record stays for the next restore on the server.
TEST_F(FirebirdRestoreCutShort, AReplaceWhoseOldDatabaseDidNotComeBackKeepsItsRecord) {
    TempProgramDir program;
    ServerFolder target;
    FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
    job.way = FirebirdRestoreWay::SaveOldFirst;
    job.recordFolder = program.path();
    ASSERT_EQ(createDatabase(job.hedefDosya), QString());
    ASSERT_EQ(fillDatabase(job.hedefDosya, sampleRows()), QString());
    std::atomic_bool cancel{false};
    RunEnvironment env;
    env.cancelFlag = &cancel;
    const qint64 size = QFileInfo(job.kaynakDosya).size();
    QString damagedSaved;
    env.sending = [&](qint64 bytes) {
        if (bytes <= size / 4 || cancel.load())
            return;
        const QStringList saved = savedOldBackups();
        if (saved.size() == 1) {
            damagedSaved = QDir(programFolder()).filePath(saved.first());
            QFile file(damagedSaved);
            file.resize(file.size() / 2);
        }
        cancel.store(true);
    };
    const FirebirdRestoreResult result = restoreFirebird(job, env);
    ASSERT_FALSE(damagedSaved.isEmpty()) << "no saved backup of the old database was seen";
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.statement, fbrestorestatus::kEskiGeriYuklenemedi) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(damagedSaved)) << result.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(damagedSaved));
    EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("*.zbrestore")}, QDir::Files).size(), 1);

    // The next start names the saved backup.
    RunLogBook book;
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    ASSERT_EQ(book.restoreLines().size(), 1);
    const QString line = book.restoreLines().first();
    EXPECT_TRUE(line.contains(status::kBasarisiz + fbrestorestatus::kYarimEskiYedekte)) << line.toStdString();
    EXPECT_TRUE(line.contains(damagedSaved)) << line.toStdString();
    dropDatabase(job.hedefDosya);
    QFile::remove(damagedSaved);
}

// A restore onto a full disk says that the disk is full, before the server's own text (which leads
// with the write that failed), and leaves nothing behind, either way.
TEST_F(FirebirdRestoreCutShort, AFullDiskIsToldAsAFullDisk) {
    SmallFileSystem disk(4096);
    REQUIRE_SMALL_FILE_SYSTEM(disk);
    // The server writes as its own user.
    const QString folder = disk.path(QStringLiteral("Veri"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    for (const FirebirdRestoreWay way : {FirebirdRestoreWay::InFolder, FirebirdRestoreWay::SaveOldFirst}) {
        SCOPED_TRACE(wayName(way));
        FirebirdRestoreJob job = restoreJob(backup, folder + QStringLiteral("/Geri.fdb"));
        job.way = way;
        const FirebirdRestoreResult result = restoreFirebird(job);
        ASSERT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
        EXPECT_EQ(result.statement, serverstatus::kDiskDolu) << result.message.toStdString();
        const QString status = result.logEntry().statusText();
        EXPECT_TRUE(status.startsWith(status::kBasarisiz + serverstatus::kDiskDolu)) << status.toStdString();
        EXPECT_FALSE(status.contains(serverstatus::kVeritabaniYok)) << status.toStdString();
        EXPECT_EQ(entries(folder), QString());
    }
}

// A replace of a database in use fails and leaves it untouched, either way; nothing else is left.
TEST_F(FirebirdRestoreCutShort, AReplaceOfADatabaseInUseKeepsIt) {
    ServerFolder small;
    QString error;
    const QString smallBackup = makeBackup(small, small.path(QStringLiteral("Run")), 0, &error);
    ASSERT_FALSE(smallBackup.isEmpty()) << error.toStdString();
    for (const FirebirdRestoreWay way : {FirebirdRestoreWay::InFolder, FirebirdRestoreWay::SaveOldFirst}) {
        SCOPED_TRACE(wayName(way));
        ServerFolder target;
        const TempProgramDir savedIn;
        const QStringList savedBefore = savedOldBackups();
        FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Eski.fdb")));
        job.way = way;
        ASSERT_TRUE(restoreFirebird(restoreJob(smallBackup, job.hedefDosya)).ok());
        {
            Connection user(job.hedefDosya);
            ASSERT_TRUE(user.error().isEmpty()) << user.error().toStdString();
            const FirebirdRestoreResult result = restoreFirebird(job);
            EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
            EXPECT_FALSE(result.message.isEmpty());
        }
        EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(largeRows(job.hedefDosya), -1) << "the database in use was replaced";
        EXPECT_EQ(entries(target.path()), QStringLiteral("Eski.fdb"));
        EXPECT_EQ(savedOldBackups(), savedBefore);
        EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
    }
}

// The next restore clears what a killed one left before it starts, and logs it: the cut-short
// restore's line, then its own.
TEST_F(FirebirdRestoreCutShort, TheNextRestoreClearsWhatAKilledOneLeft) {
    TempProgramDir program;
    ServerFolder target;
    FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Geri.fdb")));
    job.way = FirebirdRestoreWay::InFolder;
    QString output;
    ASSERT_TRUE(killRestoreAt(job, 0.5, program.path(), &output)) << output.toStdString();
    ASSERT_EQ(QDir(program.path()).entryList({QStringLiteral("*.zbrestore")}, QDir::Files).size(), 1);
    RunLogBook book;
    {
        RestoreRun run(RestoreKind::Firebird,
                       makeRestoreRunner(restoreJob(backup, job.hedefDosya), RunContext{}), &book);
        QSignalSpy finished(&run, &RestoreRun::finished);
        run.begin();
        ASSERT_TRUE(finished.wait(kGuardMs));
        EXPECT_TRUE(run.result().whole());
    }
    ASSERT_EQ(book.restoreLines().size(), 2);
    EXPECT_TRUE(book.restoreLines().at(0).contains(status::kBasarisiz + fbrestorestatus::kYarimKaldi))
        << book.restoreLines().at(0).toStdString();
    EXPECT_TRUE(book.restoreLines().at(1).contains(status::kBasarili))
        << book.restoreLines().at(1).toStdString();
    EXPECT_EQ(largeRows(job.hedefDosya), 150000);
    EXPECT_EQ(entries(target.path()), QStringLiteral("Geri.fdb"));
    EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("*.zbrestore")}, QDir::Files), QStringList());
    EXPECT_EQ(dropDatabase(job.hedefDosya), QString());
}

namespace {
// Records a killed program may leave in the record folder, and the small backup the next restore
// takes.
class FirebirdRestoreLeftRecords : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_FIREBIRD();
        QString error;
        backup = makeBackup(data, backups.path(QStringLiteral("Run")), 0, &error);
        ASSERT_FALSE(backup.isEmpty()) << error.toStdString();
    }

    // Writes a record as a restore writes it ("key=value" lines, values percent-encoded).
    static void writeRecord(const QString &path, const QList<QPair<QString, QString>> &fields) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        for (const auto &[key, value] : fields)
            file.write(key.toUtf8() + '=' + value.toUtf8().toPercentEncoding() + '\n');
    }

    ServerFolder data;
    ServerFolder backups;
    QString backup;
};

QStringList leftRecords(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.zbrestore"), QStringLiteral("*.making")}, QDir::Files);
}
} // namespace

// What a killed program left in a restore's record is put right without losing a database: the
// next start logs it rightly and removes what is of no more use, and the next restore on the server
// leaves a database that is whole, or may be the user's own, where it is.
TEST_F(FirebirdRestoreLeftRecords, NoWholeDatabaseIsDroppedForARecord) {
    struct Case {
        const char *what;
        QString state;   // empty: no record fields at all
        bool logged;     // the start before has logged it
        bool savedThere; // the old database's saved backup is still there
        QString lineHas; // what the start's line says; empty: no line
    } const cases[] = {
        {"killed while the old database was saved", QStringLiteral("saving"), false, true,
         status::kBasarisiz + fbrestorestatus::kYarimKaldi},
        {"killed after a whole replace, before its record went", QStringLiteral("whole"), false, true,
         status::kBasarili},
        {"logged, and its saved backup is gone since", QStringLiteral("restoring"), true, false, {}},
        {"logged at the state starting, its saved backup gone", QStringLiteral("starting"), true, false, {}},
        {"an empty record", {}, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir program;
        ServerFolder target;
        ServerFolder other;
        const QString database = target.path(QStringLiteral("Eski.fdb"));
        ASSERT_EQ(createDatabase(database), QString());
        ASSERT_EQ(fillDatabase(database, sampleRows()), QString());
        const QString saved = QDir(program.path()).filePath(QStringLiteral("zb-eski-veritabani-test.fbk"));
        if (c.savedThere) {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("yedek");
        }
        const QString record = program.file(QStringLiteral("FirebirdRestore-1-test.zbrestore"));
        if (c.state.isEmpty()) {
            writeRecord(record, {});
        } else {
            QList<QPair<QString, QString>> fields{{QStringLiteral("backup"), backup}};
            if (c.logged)
                fields.append({QStringLiteral("logged"), QStringLiteral("1")});
            fields.append({{QStringLiteral("replace"), QStringLiteral("1")},
                           {QStringLiteral("saved"), saved},
                           {QStringLiteral("server"), kLocalFirebirdServer},
                           {QStringLiteral("state"), c.state},
                           {QStringLiteral("target"), database},
                           {QStringLiteral("temp"), QString()},
                           {QStringLiteral("way"), QStringLiteral("SaveOldFirst")}});
            writeRecord(record, fields);
        }
        // A record a program was killed while making.
        writeRecord(program.file(QStringLiteral("FirebirdRestore-99999999-test.making")), {});

        // The next start.
        RunLogBook book;
        settleLeftRestores(&book, RunContext{}, program.path());
        if (c.lineHas.isEmpty()) {
            EXPECT_EQ(book.restoreLines(), QStringList());
        } else {
            ASSERT_EQ(book.restoreLines().size(), 1);
            EXPECT_TRUE(book.restoreLines().first().contains(c.lineHas))
                << book.restoreLines().first().toStdString();
            EXPECT_TRUE(book.restoreLines().first().contains(database))
                << book.restoreLines().first().toStdString();
            EXPECT_EQ(leftRecords(program.path()), QStringList());
            EXPECT_FALSE(QFileInfo::exists(saved)) << "the saved file of no more use is left";
        }

        // The next restore on the same server, into another database.
        FirebirdRestoreJob next = restoreJob(backup, other.path(QStringLiteral("Diger.fdb")));
        next.recordFolder = program.path();
        const FirebirdRestoreResult restored = restoreFirebird(next);
        ASSERT_TRUE(restored.ok()) << restored.message.toStdString();
        QString error;
        EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
        EXPECT_EQ(leftRecords(program.path()), QStringList());
        EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 0);
        EXPECT_EQ(dropDatabase(database), QString());
        EXPECT_EQ(dropDatabase(next.hedefDosya), QString());
        QFile::remove(saved);
    }
}

// A record of a cut-short restore through the server drops a database at its target only when the
// server's creation time shows it is the one that restore made, within the window the record gives
// in the server's clock: the user's own database, made at that path after the window, stays with
// its rows whatever restore comes next (whether or not a start has looked since), and the line names the old
// database's saved backup; a database made within the window goes, and the old one comes back from its saved
// backup.
TEST_F(FirebirdRestoreLeftRecords, OnlyTheDatabaseTheRestoreMadeIsDropped) {
    struct Case {
        const char *what;
        bool usersOwn;  // made after the record's window
        bool withLogin; // the record kept the server's login
    } const cases[] = {
        {"the user's own database; the record has no login, the next restore puts it right", true, false},
        {"the user's own database; the start puts it right with the record's login", true, true},
        {"the database the cut-short restore made", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir program;
        ServerFolder target;
        ServerFolder other;
        const QString database = target.path(QStringLiteral("Geri.fdb"));
        // The old database's saved backup: a real backup of the sample rows.
        const QString saved = program.file(QStringLiteral("zb-eski-veritabani-test.fbk"));
        ASSERT_TRUE(QFile::copy(backup, saved));
        // The server's clock now, as a record keeps it.
        FbServices::DatabaseTimes times;
        ASSERT_TRUE(FbServices().databaseTimes(kLocalFirebirdServer,
                                               data.path(QStringLiteral("Muhasebe.fdb")), serverLogin().user,
                                               serverLogin().password, &times));
        constexpr qint64 kSecond = 1000 * FbServices::kTicksPerMs;
        const qint64 now = times.serverNow;
        QList<QPair<QString, QString>> fields{
            {QStringLiteral("backup"), backup},
            {QStringLiteral("replace"), QStringLiteral("1")},
            {QStringLiteral("saved"), saved},
            {QStringLiteral("server"), kLocalFirebirdServer},
            {QStringLiteral("state"), QStringLiteral("restoring")},
            {QStringLiteral("target"), database},
            {QStringLiteral("way"), QStringLiteral("SaveOldFirst")},
            // The user's own: the restore's window closed a second ago. Otherwise it is still open
            // for a minute.
            {QStringLiteral("serverBegan"), QString::number(now - 60 * kSecond)},
            {QStringLiteral("serverMadeBy"),
             QString::number(c.usersOwn ? now - kSecond : now + 60 * kSecond)}};
        if (c.withLogin)
            fields.append({{QStringLiteral("user"), serverLogin().user},
                           {QStringLiteral("password"), serverLogin().password}});
        writeRecord(program.file(QStringLiteral("FirebirdRestore-1-test.zbrestore")), fields);
        // What is at the target: with ten rows of its own.
        ASSERT_EQ(createDatabase(database), QString());
        ASSERT_EQ(fillLargeTable(database, 10), QString());

        // The next start, then the next restore on the same server, into another database.
        RunLogBook book;
        EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
        FirebirdRestoreJob next = restoreJob(backup, other.path(QStringLiteral("Diger.fdb")));
        next.recordFolder = program.path();
        const FirebirdRestoreResult restored = restoreFirebird(next);
        ASSERT_TRUE(restored.ok()) << restored.message.toStdString();
        EXPECT_EQ(leftRecords(program.path()), QStringList());
        ASSERT_EQ(book.restoreLines().size(), 1);
        const QString line = book.restoreLines().first();
        if (c.usersOwn) {
            EXPECT_EQ(largeRows(database), 10) << "the user's database was dropped";
            EXPECT_TRUE(QFileInfo::exists(saved)) << "the old database's backup went";
            EXPECT_TRUE(line.contains(saved)) << line.toStdString();
            if (c.withLogin) {
                EXPECT_TRUE(line.contains(fbrestorestatus::kBaskaVeritabani)) << line.toStdString();
            }
        } else {
            QString error;
            EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
            EXPECT_EQ(largeRows(database), -1) << "the half database is still there";
            EXPECT_FALSE(QFileInfo::exists(saved));
            EXPECT_TRUE(line.contains(fbrestorestatus::kEskiGeriYuklendi)) << line.toStdString();
        }
        EXPECT_EQ(dropDatabase(database), QString());
        EXPECT_EQ(dropDatabase(next.hedefDosya), QString());
    }
}

// The look at a cut-short restore's target and the drop of the database the restore made there are
// one attachment: a user who tries to drop it and make their own in between cannot, and the old
// database comes back; no database of the user's is ever dropped.
TEST_F(FirebirdRestoreLeftRecords, NothingTakesTheTargetBetweenTheLookAndTheDrop) {
    TempProgramDir program;
    ServerFolder target;
    const QString database = target.path(QStringLiteral("Geri.fdb"));
    const QString saved = program.file(QStringLiteral("zb-eski-veritabani-test.fbk"));
    ASSERT_TRUE(QFile::copy(backup, saved));
    FbServices::DatabaseTimes times;
    ASSERT_TRUE(FbServices().databaseTimes(kLocalFirebirdServer, data.path(QStringLiteral("Muhasebe.fdb")),
                                           serverLogin().user, serverLogin().password, &times));
    writeRecord(
        program.file(QStringLiteral("FirebirdRestore-1-test.zbrestore")),
        {{QStringLiteral("backup"), backup},
         {QStringLiteral("password"), serverLogin().password},
         {QStringLiteral("replace"), QStringLiteral("1")},
         {QStringLiteral("saved"), saved},
         {QStringLiteral("server"), kLocalFirebirdServer},
         {QStringLiteral("serverBegan"), QString::number(times.serverNow - 1000 * FbServices::kTicksPerMs)},
         {QStringLiteral("serverMadeBy"), QString::number(times.serverNow + 60000 * FbServices::kTicksPerMs)},
         {QStringLiteral("state"), QStringLiteral("restoring")},
         {QStringLiteral("target"), database},
         {QStringLiteral("user"), serverLogin().user},
         {QStringLiteral("way"), QStringLiteral("SaveOldFirst")}});
    // The half database the restore made.
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillLargeTable(database, 10), QString());
    bool usersMade = false;
    firebirdRestoreTestHooks().beforeDrop = [&](const QString &path) {
        if (!FbServices().dropDatabase(kLocalFirebirdServer, path, serverLogin().user,
                                       serverLogin().password))
            return;
        usersMade = createDatabase(path).isEmpty() && fillLargeTable(path, 20).isEmpty();
    };
    const auto noHooks = qScopeGuard([] { firebirdRestoreTestHooks() = {}; });

    RunLogBook book;
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    if (usersMade) {
        EXPECT_EQ(largeRows(database), 20) << "the user's database was dropped";
    }
    EXPECT_FALSE(usersMade) << "the target was taken between the look and the drop";
    QString error;
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    ASSERT_EQ(book.restoreLines().size(), 1);
    EXPECT_TRUE(book.restoreLines().first().contains(fbrestorestatus::kEskiGeriYuklendi))
        << book.restoreLines().first().toStdString();
    EXPECT_EQ(dropDatabase(database), QString());
}

// A start that cannot reach the server of a cut-short restore says so and keeps the record: the
// next start tries again (without a second line while it still cannot), and once the server answers
// the half database goes and the old one comes back from its saved backup.
TEST_F(FirebirdRestoreLeftRecords, AServerOutOfReachIsTriedAgainAtTheNextStart) {
    TempProgramDir program;
    ServerFolder target;
    const QString database = target.path(QStringLiteral("Geri.fdb"));
    const QString saved = program.file(QStringLiteral("zb-eski-veritabani-test.fbk"));
    ASSERT_TRUE(QFile::copy(backup, saved));
    const QString record = program.file(QStringLiteral("FirebirdRestore-1-test.zbrestore"));
    // The restore's window in the server's clock: open for a minute from now.
    FbServices::DatabaseTimes times;
    ASSERT_TRUE(FbServices().databaseTimes(kLocalFirebirdServer, data.path(QStringLiteral("Muhasebe.fdb")),
                                           serverLogin().user, serverLogin().password, &times));
    const auto fields = [&](const QString &server, bool logged) {
        return QList<QPair<QString, QString>>{
            {QStringLiteral("backup"), backup},
            {QStringLiteral("serverBegan"),
             QString::number(times.serverNow - 1000 * FbServices::kTicksPerMs)},
            {QStringLiteral("serverMadeBy"),
             QString::number(times.serverNow + 60000 * FbServices::kTicksPerMs)},
            {QStringLiteral("logged"), logged ? QStringLiteral("1") : QString()},
            {QStringLiteral("password"), serverLogin().password},
            {QStringLiteral("replace"), QStringLiteral("1")},
            {QStringLiteral("saved"), saved},
            {QStringLiteral("server"), server},
            {QStringLiteral("state"), QStringLiteral("restoring")},
            {QStringLiteral("target"), database},
            {QStringLiteral("user"), serverLogin().user},
            {QStringLiteral("way"), QStringLiteral("SaveOldFirst")}};
    };
    // The half database the restore made.
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillLargeTable(database, 10), QString());
    // A port nothing listens on: the server out of reach.
    writeRecord(record, fields(QStringLiteral("127.0.0.1/1"), false));

    RunLogBook book;
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    ASSERT_EQ(book.restoreLines().size(), 1);
    const QString line = book.restoreLines().first();
    EXPECT_TRUE(line.contains(fbrestorestatus::kYenidenDenenecek)) << line.toStdString();
    EXPECT_TRUE(line.contains(saved)) << line.toStdString();
    EXPECT_EQ(leftRecords(program.path()).size(), 1);
    EXPECT_EQ(largeRows(database), 10);
    // Still out of reach: tried again, not told again.
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 0);
    EXPECT_EQ(leftRecords(program.path()).size(), 1);

    // The server answers (the record now names it as it is reached).
    writeRecord(record, fields(kLocalFirebirdServer, true));
    EXPECT_EQ(settleLeftRestores(&book, RunContext{}, program.path()), 1);
    ASSERT_EQ(book.restoreLines().size(), 2);
    EXPECT_TRUE(book.restoreLines().last().contains(fbrestorestatus::kEskiGeriYuklendi))
        << book.restoreLines().last().toStdString();
    QString error;
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(largeRows(database), -1);
    EXPECT_EQ(leftRecords(program.path()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_EQ(dropDatabase(database), QString());
}

// A replace through the server never goes on without a copy of the old database: a file at the
// target that the server cannot read as a database, or cannot open, stays as it was and the restore
// fails, on this computer's server as on one it reaches by name.
TEST_F(FirebirdRestoreLeftRecords, AnOldDatabaseTheServerCannotReadIsNotReplaced) {
    struct Case {
        const char *what;
        bool byName;        // the server by this computer's name: not taken for the local server
        bool serverMayRead; // the file lets the server's user read and write it
    } const cases[] = {
        {"the local server, a file that is no database", false, true},
        {"a server by name, a file that is no database", true, true},
        {"the local server, a file it may not open", false, false},
        {"a server by name, a file it may not open", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerFolder target;
        const TempProgramDir savedIn;
        FirebirdRestoreJob job = restoreJob(backup, target.path(QStringLiteral("Eski.fdb")));
        job.way = FirebirdRestoreWay::SaveOldFirst;
        if (c.byName)
            job.server = QSysInfo::machineHostName();
        const QByteArray bytes(64 * 1024, 'x');
        {
            QFile file(job.hedefDosya);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        ASSERT_TRUE(QFile::setPermissions(
            job.hedefDosya, c.serverMayRead ? owner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                  QFileDevice::ReadOther | QFileDevice::WriteOther
                                            : owner));
        const FirebirdRestoreResult result = restoreFirebird(job);
        EXPECT_EQ(result.outcome, FirebirdRestoreOutcome::Failed);
        EXPECT_FALSE(result.message.isEmpty());
        QFile file(job.hedefDosya);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the old file is gone";
        EXPECT_EQ(file.readAll(), bytes) << "the old file was replaced";
        EXPECT_EQ(entries(target.path()), QStringLiteral("Eski.fdb"));
        EXPECT_EQ(savedOldBackups(), QStringList());
    }
}
