#include "BackupRunner.h"
#include "BackupStamp.h"
#include "EngineTexts.h"
#include "JobStore.h"
#include "JobTables.h"
#include "MSSQLBackup.h"
#include "OdbcHelpers.h"
#include "RunContexts.h"
#include "RunFolder.h"
#include "Schedule.h"
#include "SyscallTrace.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <stdexcept>

using namespace zb;
using namespace zb::backup;
using zbtest::parseConnectionString;
using zbtest::sqliteOdbcDriver;

namespace {

constexpr int kGuardMs = 60000; // keeps a broken driver from hanging the test program

QString u8(const char *text) {
    return QString::fromUtf8(text);
}

// A port on the loopback address that nothing listens on: taken from the system, then released.
quint16 closedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A run that goes to a SQLite database through the SQLite ODBC driver, with SQLite's own backup
// statement, VACUUM INTO, which also writes a whole database file to the path it is given; or with
// the statement given.
MSSQLBackupAccess sqliteAccess(const QString &database, const QString &statement = {}) {
    MSSQLBackupAccess access;
    // The SQLite ODBC driver reads its values unbraced; temporary paths hold no ";".
    access.connectionString = [database](const MSSQLBackupJob &) {
        return QStringLiteral("DRIVER={%1};Database=%2").arg(sqliteOdbcDriver(), database);
    };
    access.statement = [statement](const MSSQLBackupJob &, const QString &targetFile) {
        return statement.isEmpty() ? QStringLiteral("VACUUM INTO ") + msSqlStringLiteral(targetFile)
                                   : statement;
    };
    return access;
}

// The run-folder stamp of the runs of these tests.
const QDateTime kStamp(QDate(2011, 3, 12), QTime(14, 5));

// The context of a run of an MS SQL job with the given fields, as the run queue makes it.
RunContext runOf(const QVariantMap &fields, const QStringList &sharedBy = {}) {
    return zbtest::runContext(zbtest::jobRecord(JobKind::MSSQL, fields), kStamp, sharedBy);
}

// Runs the backup of a context on a worker thread of its own, as the job's runner does, while this
// thread's event loop goes on; the run's result once it has come.
MSSQLBackupResult runOnAWorker(const RunContext &context, const MSSQLBackupAccess &access,
                               RunResult *reported = nullptr) {
    MSSQLBackupResult result;
    WorkerRunner runner(
        context,
        [&result, access](const RunContext &c, const RunEnvironment &) {
            result = backUpMSSQL(MSSQLBackupJob::forRun(c), access);
            return serverRunResult(result);
        },
        QStringLiteral("MS SQL yedeklemesi başlatılamadı."));
    QSignalSpy spy(&runner, &BackupRunner::finished);
    runner.start();
    EXPECT_THROW(runner.start(), std::runtime_error); // one run at a time
    EXPECT_TRUE(spy.wait(kGuardMs));
    EXPECT_EQ(spy.count(), 1);
    if (reported && !spy.isEmpty())
        *reported = spy[0][0].value<RunResult>();
    return result;
}

struct SqliteSource {
    QString path;
    explicit SqliteSource(const QString &file, int rows) : path(file) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE CARI (ID INTEGER, AD VARCHAR(30))")));
            for (int i = 0; i < rows; ++i)
                EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO CARI VALUES (%1, 'Cari %1')").arg(i)));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

int rowsIn(const QString &sqliteFile) {
    int rows = -1;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM CARI")) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The fields of a job "Muh" backing up the database into the folder's "Yedek": its run folder is
// "Yedek/Muh_20110312_1405/". Fields given in `more` are set too.
QVariantMap fieldsIn(const QTemporaryDir &dir, const QString &database, const QVariantMap &more = {}) {
    QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muh")},
                       {QStringLiteral("INSTANCE"), QStringLiteral("(local)")},
                       {QStringLiteral("USERNAME"), QStringLiteral("sa")},
                       {QStringLiteral("USERPWD"), QStringLiteral("Parola.1")},
                       {QStringLiteral("KAYNAK_DOSYA"), database},
                       {QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Yedek"))}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// The job of a run of those fields, as the run queue starts it.
MSSQLBackupJob jobIn(const QTemporaryDir &dir, const QString &database, const QVariantMap &more = {}) {
    return MSSQLBackupJob::forRun(runOf(fieldsIn(dir, database, more)));
}

} // namespace

// ---- the statement and the file ----

TEST(MSSQLBackupStatement, NameIsAQuotedIdentifierAndPathALiteral) {
    const struct {
        const char *database;
        const char *target;
        const char *expected;
    } cases[] = {
        {"MUHASEBE", "D:\\Yedek\\Muhasebe_20110312_1405\\MUHASEBE.MDB",
         "BACKUP DATABASE [MUHASEBE] TO DISK=N'D:\\Yedek\\Muhasebe_20110312_1405\\MUHASEBE.MDB'"},
        {"Muh Veri-2011", "/y/Muh Veri-2011.MDB",
         "BACKUP DATABASE [Muh Veri-2011] TO DISK=N'/y/Muh Veri-2011.MDB'"},
        {"a]b", "/y/a]b.MDB", "BACKUP DATABASE [a]]b] TO DISK=N'/y/a]b.MDB'"},
        {"O'Neil", "/y/O'Neil.MDB", "BACKUP DATABASE [O'Neil] TO DISK=N'/y/O''Neil.MDB'"},
        {"x]; DROP DATABASE y; --", "/y/x.MDB",
         "BACKUP DATABASE [x]]; DROP DATABASE y; --] TO DISK=N'/y/x.MDB'"},
        // A name stored as one bracketed identifier (the form the unquoted statement needed) is
        // used as it stands; anything else that merely looks bracketed is bracketed whole.
        {"[Muh-2011]", "/y/m.MDB", "BACKUP DATABASE [Muh-2011] TO DISK=N'/y/m.MDB'"},
        {"[a]]b]", "/y/m.MDB", "BACKUP DATABASE [a]]b] TO DISK=N'/y/m.MDB'"},
        {"[a]b]", "/y/m.MDB", "BACKUP DATABASE [[a]]b]]] TO DISK=N'/y/m.MDB'"},
        {"[a]; DROP DATABASE y; --]", "/y/m.MDB",
         "BACKUP DATABASE [[a]]; DROP DATABASE y; --]]] TO DISK=N'/y/m.MDB'"},
        {"[x]]]", "/y/m.MDB", "BACKUP DATABASE [x]]] TO DISK=N'/y/m.MDB'"},
        {"[]", "/y/m.MDB", "BACKUP DATABASE [[]]] TO DISK=N'/y/m.MDB'"},
        {"[a] [b]", "/y/m.MDB", "BACKUP DATABASE [[a]] [b]]] TO DISK=N'/y/m.MDB'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MSSQLBackupStatement(u8(c.database), u8(c.target)), u8(c.expected)) << c.database;
}

TEST(MSSQLBackupStatement, TargetFileInTheRunFolder) {
    const struct {
        const char *runFolder;
        const char *database;
        const char *expected;
    } cases[] = {
        {"/b/Muh_20110312_1405/", "MUHASEBE", "/b/Muh_20110312_1405/MUHASEBE.MDB"},
        {"/b/run", "Muh Veri", "/b/run/Muh Veri.MDB"},
        {"/b/run/", "SUNUCU\\VERI", "/b/run/VERI.MDB"},
        {"/b/run/", "a/../../etc/x", "/b/run/x.MDB"},
        {"/b/run/", "..", "/b/run/_.MDB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mssqlBackupTarget(u8(c.runFolder), u8(c.database)), u8(c.expected)) << c.database;
}

TEST(MSSQLBackupJob, FromTheJobFields) {
    const QVariantMap fields{{QStringLiteral("INSTANCE"), QStringLiteral("SUNUCU\\SQLEXPRESS")},
                             {QStringLiteral("AUTHENTICATION"), true},
                             {QStringLiteral("USERNAME"), QStringLiteral("sa")},
                             {QStringLiteral("USERPWD"), QStringLiteral("gizli")},
                             {QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("MUHASEBE")},
                             {QStringLiteral("HEDEF_DIZIN"), QStringLiteral("/y/Yedek")},
                             {QStringLiteral("HEDEFDIZIN2"), QStringLiteral("/z/Ikinci/")},
                             {QStringLiteral("UZERINE_YAZ"), true}};
    const MSSQLBackupJob job = MSSQLBackupJob::fromJob(JobRecord::fromFields(JobKind::MSSQL, fields),
                                                       QStringLiteral("Muh_2011_20110312_1405"));
    EXPECT_EQ(job.hedefDizin, QStringLiteral("/y/Yedek/Muh_2011_20110312_1405/"));
    EXPECT_EQ(job.hedefDizin2, QStringLiteral("/z/Ikinci/Muh_2011_20110312_1405/"));
    EXPECT_TRUE(job.uzerineYaz);

    // The system's login still carries the user name and password lines, to the master database.
    const auto attributes = parseConnectionString(msSqlConnectionString(job.connectionParams()));
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("DRIVER"), job.driver},
        {QStringLiteral("SERVER"), QStringLiteral("SUNUCU\\SQLEXPRESS")},
        {QStringLiteral("DATABASE"), QStringLiteral("master")},
        {QStringLiteral("UID"), QStringLiteral("sa")},
        {QStringLiteral("PWD"), QStringLiteral("gizli")},
        {QStringLiteral("Trusted_Connection"), QStringLiteral("Yes")},
    };
    EXPECT_EQ(attributes, expected);

    MSSQLBackupJob noSecond =
        MSSQLBackupJob::fromJob(JobRecord::fromFields(JobKind::MSSQL, {}), QStringLiteral("X_1"));
    EXPECT_TRUE(noSecond.hedefDizin2.isEmpty());
}

TEST(MSSQLBackupJob, SecretsAreMaskedInMessages) {
    const struct {
        const char *message;
        const char *expected;
    } cases[] = {
        {"Login failed for user 'sa'.", "Login failed for user '***'."},
        {"sample: the user sa", "sample: the user ***"},
        {"bad password Parola.1 given", "bad password *** given"},
        {"xParola.1y", "x***y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskSecrets(u8(c.message), {QStringLiteral("Parola.1"), QStringLiteral("sa")}),
                  u8(c.expected));
}

// ---- connection strings ----

TEST(MSSQLBackupConnection, ValuesWithSemicolonsOrBracesCannotAddKeys) {
    QTemporaryDir dir;
    const QStringList expectedKeys{QStringLiteral("DRIVER"),   QStringLiteral("SERVER"),
                                   QStringLiteral("DATABASE"), QStringLiteral("UID"),
                                   QStringLiteral("PWD"),      QStringLiteral("Trusted_Connection")};
    // ";" and "=" stay inside their value.
    for (const char *value : {"a;PORT=1", "a=b", "SERVER=evil;", "{x", "x;DRIVER=/tmp/evil.so;"}) {
        for (int field = 0; field < 3; ++field) {
            MSSQLBackupJob job = jobIn(dir, QStringLiteral("MUHASEBE"));
            QString &target = field == 0 ? job.instance : field == 1 ? job.userName : job.password;
            target = u8(value);
            const auto attributes = parseConnectionString(msSqlConnectionString(job.connectionParams()));
            QStringList keys;
            for (const auto &[key, v] : attributes)
                keys << key;
            EXPECT_EQ(keys, expectedKeys) << value;
            EXPECT_EQ(attributes.value(field == 0 ? 1 : field == 1 ? 3 : 4).second, u8(value)) << value;
        }
    }
    // A "}" could end a braced value early in the FreeTDS driver of this platform: the run is
    // refused before any connection, and the message names the key, never the value.
    for (const char *field : {"INSTANCE", "USERNAME", "USERPWD"}) {
        for (const char *value : {"zz};PORT=1433", "a}b", "}"}) {
            QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muh")},
                               {QStringLiteral("INSTANCE"), QStringLiteral("(local)")},
                               {QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("MUHASEBE")},
                               {QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Y"))},
                               {QStringLiteral("UZERINE_YAZ"), true}};
            fields.insert(QLatin1String(field), u8(value));
            const MSSQLBackupResult result = backUpMSSQL(MSSQLBackupJob::forRun(runOf(fields)));
            EXPECT_EQ(result.outcome, MSSQLBackupOutcome::Failed) << field << value;
            EXPECT_FALSE(result.message.isEmpty());
            EXPECT_FALSE(result.message.contains(u8(value))) << result.message.toStdString();
        }
    }
}

TEST(MSSQLBackupConnection, FreeTdsReachesOnlyTheNamedServer) {
    // A listener stands for an attacker's port; the named instance is a closed port.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const quint16 listening = listener.serverPort();
    const quint16 closed = closedPort();
    ASSERT_NE(closed, 0);
    int contacts = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *s = listener.nextPendingConnection()) {
            ++contacts;
            s->close();
            s->deleteLater();
        }
    });
    QTemporaryDir dir;
    const auto runOnce = [&](const QString &instance, const QString &user, const QString &password) {
        const RunContext run = runOf(fieldsIn(dir, QStringLiteral("MUHASEBE"),
                                              {{QStringLiteral("INSTANCE"), instance},
                                               {QStringLiteral("USERNAME"), user},
                                               {QStringLiteral("USERPWD"), password},
                                               {QStringLiteral("UZERINE_YAZ"), true}}));
        MSSQLBackupAccess access;
        access.loginTimeout = 10;
        const MSSQLBackupResult result = runOnAWorker(run, access);
        QCoreApplication::processEvents();
        return result;
    };
    const QString port = QString::number(listening);
    const QString closedServer = QStringLiteral("127.0.0.1,") + QString::number(closed);

    // The listener does see a driver that is sent there: the check below can tell.
    EXPECT_FALSE(runOnce(QStringLiteral("127.0.0.1,") + port, QStringLiteral("u"), QStringLiteral("p")).ok());
    EXPECT_TRUE(QTest::qWaitFor([&] { return contacts > 0; }, kGuardMs));
    QCoreApplication::processEvents();
    const int seen = contacts;

    const QString injections[] = {QStringLiteral("x;PORT=") + port, QStringLiteral("x}b;PORT=") + port,
                                  QStringLiteral("x};PORT=") + port,
                                  QStringLiteral("{x};SERVER=127.0.0.1,") + port};
    for (const QString &value : injections) {
        EXPECT_FALSE(runOnce(closedServer, value, QStringLiteral("p")).ok());
        EXPECT_FALSE(runOnce(closedServer, QStringLiteral("u"), value).ok());
        EXPECT_FALSE(runOnce(closedServer + value, QStringLiteral("u"), QStringLiteral("p")).ok());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(contacts, seen);
}

// ---- runs ----

TEST(MSSQLBackupRun, UnreachableInstanceFailsWithTheDriversMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);

    // The job as the MS SQL table holds it, never run before.
    TMemTable table;
    table.setFieldDefs(mssqlJobFields());
    table.open();
    table.append();
    const QVariantMap values{{QStringLiteral("AKTIF"), true},
                             {QStringLiteral("YEDEK_ADI"), QStringLiteral("Muh.2011")},
                             {QStringLiteral("YEDEK_ZAMANI"), 1},
                             {QStringLiteral("PERYOT"), 1},
                             {QStringLiteral("INSTANCE"), QStringLiteral("127.0.0.1,%1").arg(port)},
                             {QStringLiteral("USERNAME"), QStringLiteral("gizliKullanici")},
                             {QStringLiteral("USERPWD"), QStringLiteral("gizliParola")},
                             {QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("MUHASEBE")},
                             {QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Yedek"))},
                             {QStringLiteral("HEDEFDIZIN2"), dir.filePath(QStringLiteral("Ikinci"))}};
    for (auto it = values.begin(); it != values.end(); ++it)
        table.fieldByName(it.key())->setValue(it.value());
    table.post();
    QVariantMap fields;
    for (int i = 0; i < table.fieldCount(); ++i)
        fields.insert(table.field(i)->fieldName(), table.field(i)->value());

    const MSSQLBackupJob job = MSSQLBackupJob::forRun(runOf(fields));
    ASSERT_EQ(job.hedefDizin, dir.filePath(QStringLiteral("Yedek/Muh_2011_20110312_1405/")));
    MSSQLBackupAccess access;
    access.loginTimeout = 10;
    const MSSQLBackupResult result = backUpMSSQL(job, access);

    EXPECT_EQ(result.outcome, MSSQLBackupOutcome::Failed);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message.contains(QStringLiteral("FreeTDS"))) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains(QStringLiteral("gizli"))) << result.message.toStdString();
    EXPECT_EQ(serverRunResult(result).status, status::kBasarisiz);
    // The Turkish statement first, told by the driver's error code, then the driver's text.
    EXPECT_EQ(result.statement, serverstatus::kSunucuYok);
    EXPECT_EQ(serverRunResult(result).reason.translatedText(),
              serverstatus::kSunucuYok + u' ' + result.message);
    EXPECT_EQ(result.targetFile, dir.filePath(QStringLiteral("Yedek/Muh_2011_20110312_1405/MUHASEBE.MDB")));
    EXPECT_FALSE(QFileInfo::exists(result.targetFile));
    EXPECT_FALSE(result.secondCopy.attempted);

    const QList<RunLogEntry> log = result.logEntries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].source, QStringLiteral("MUHASEBE"));
    EXPECT_EQ(log[0].target, result.targetFile);
    EXPECT_EQ(log[0].statusText(), u8("Başarısız.") + serverstatus::kSunucuYok + u' ' + result.message);

    // Only a successful run is stored in its job; this one stays due.
    if (result.ok())
        storeLastRun(table, QStringLiteral("Muh.2011"), QDateTime::currentDateTime(),
                     dir.filePath(QStringLiteral("MSSQLBackup.BSD")));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("SON_YEDEK_GUNU"))->isNull());
    EXPECT_TRUE(isDue(scheduleOf(table), QDate::currentDate(), QTime::currentTime()));
}

TEST(MSSQLBackupRun, ThroughTheOdbcDriverOnAWorkerThread) {
    ASSERT_FALSE(sqliteOdbcDriver().isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SqliteSource source(dir.filePath(QStringLiteral("kaynak.db")), 25);

    // A name with a quote and a blank: the path literal carries the quote doubled, and the
    // driver writes the file under its real name.
    const RunContext run =
        runOf(fieldsIn(dir, QStringLiteral("O'Neil Muhasebe"),
                       {{QStringLiteral("HEDEFDIZIN2"), dir.filePath(QStringLiteral("Ikinci"))}}));
    const MSSQLBackupJob job = MSSQLBackupJob::forRun(run);
    ASSERT_EQ(job.hedefDizin2, dir.filePath(QStringLiteral("Ikinci/Muh_20110312_1405")) + u'/');
    RunResult reported;
    const MSSQLBackupResult result = runOnAWorker(run, sqliteAccess(source.path), &reported);

    const QString target = job.hedefDizin + QStringLiteral("O'Neil Muhasebe.MDB");
    EXPECT_TRUE(reported.made());
    // A whole backup says so, with no reason.
    EXPECT_EQ(reported.status, status::kTamamlandi);
    EXPECT_TRUE(reported.reason.isEmpty());
    EXPECT_EQ(reported.targetPath, target);
    EXPECT_EQ(rowsIn(target), 25);

    ASSERT_TRUE(result.secondCopy.attempted);
    EXPECT_TRUE(result.secondCopy.ok) << result.secondCopy.error.toStdString();
    EXPECT_EQ(result.secondCopy.target, job.hedefDizin2 + QStringLiteral("O'Neil Muhasebe.MDB"));
    QFile first(target), second(result.secondCopy.target);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), second.readAll());
    EXPECT_EQ(QFileInfo(target).lastModified(), QFileInfo(result.secondCopy.target).lastModified());

    const Translator brackets = [](const QString &t) { return QStringLiteral("<") + t + u'>'; };
    const QList<RunLogEntry> log = result.logEntries();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].source, QStringLiteral("O'Neil Muhasebe"));
    EXPECT_EQ(log[0].target, target);
    EXPECT_EQ(log[0].statusText(brackets), u8("<Başarılı>"));
    EXPECT_EQ(log[1].source, target);
    EXPECT_EQ(log[1].target, result.secondCopy.target);
    EXPECT_EQ(log[1].statusText(brackets), u8("<Başarılı>"));
}

// The server's backup file and the run folder made for it are on the disk when the run ends (before
// its job is stamped and old backups are cleaned up), and the second run folder takes its name only
// once its copy is on the disk. The run is watched by strace.
TEST(MSSQLBackupRun, TheBackupIsOnTheDiskWhenTheRunEnds) {
    ASSERT_FALSE(sqliteOdbcDriver().isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SqliteSource source(dir.filePath(QStringLiteral("kaynak.db")), 5);
    const MSSQLBackupJob job =
        jobIn(dir, QStringLiteral("MUH"),
              {{QStringLiteral("HEDEFDIZIN2"), dir.filePath(QStringLiteral("Ikinci"))}});
    ASSERT_EQ(job.hedefDizin2, dir.filePath(QStringLiteral("Ikinci/Muh_20110312_1405")) + u'/');

    zbtest::SyscallTrace trace;
    START_SYSCALL_TRACE(trace,
                        (QStringList{"fsync", "fdatasync", "syncfs", "rename", "renameat", "renameat2"}));
    const MSSQLBackupResult result = backUpMSSQL(job, sqliteAccess(source.path));
    const QList<zbtest::TracedCall> calls = trace.stop();

    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    ASSERT_TRUE(result.secondCopy.ok) << result.secondCopy.error.toStdString();
    EXPECT_EQ(rowsIn(result.targetFile), 5);
    const QString first = zbtest::writtenFolderFlushFault(calls, job.hedefDizin, result.targetFile);
    EXPECT_TRUE(first.isEmpty()) << first.toStdString();
    const QString second = zbtest::namedRunFolderFlushFault(calls, job.hedefDizin2);
    EXPECT_TRUE(second.isEmpty()) << second.toStdString();
}

TEST(MSSQLBackupRun, FolderStatementAndSecondCopyOutcomes) {
    ASSERT_FALSE(sqliteOdbcDriver().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SqliteSource source(dir.filePath(QStringLiteral("kaynak.db")), 3);

    // The run folder exists and overwriting is off: nothing is done and nothing logged.
    {
        const MSSQLBackupJob job =
            jobIn(dir, QStringLiteral("MUH"),
                  {{QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Var"))}});
        ASSERT_TRUE(QDir().mkpath(job.hedefDizin));
        const MSSQLBackupResult result = backUpMSSQL(job, sqliteAccess(source.path));
        EXPECT_EQ(result.outcome, MSSQLBackupOutcome::TargetExists);
        EXPECT_FALSE(QFileInfo::exists(result.targetFile));
        EXPECT_TRUE(result.logEntries().isEmpty());
        EXPECT_EQ(serverRunResult(result).popupText(), u8("Hedef dizin mevcut."));
    }
    // The run folder cannot be made (a file stands in the way): a failure line.
    {
        QFile blocker(dir.filePath(QStringLiteral("Dosya")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const MSSQLBackupJob job =
            jobIn(dir, QStringLiteral("MUH"),
                  {{QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Dosya"))}});
        const MSSQLBackupResult result = backUpMSSQL(job, sqliteAccess(source.path));
        EXPECT_EQ(result.outcome, MSSQLBackupOutcome::RunFolderFailed);
        ASSERT_EQ(result.logEntries().size(), 1);
        EXPECT_TRUE(result.logEntries()[0].statusText().startsWith(u8("Başarısız.")));
    }
    // The statement fails: the driver's message, no second copy.
    {
        const MSSQLBackupJob job =
            jobIn(dir, QStringLiteral("MUH"),
                  {{QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Hata"))},
                   {QStringLiteral("HEDEFDIZIN2"), dir.filePath(QStringLiteral("Hata2"))}});
        const MSSQLBackupResult result = backUpMSSQL(
            job, sqliteAccess(source.path, QStringLiteral("VACUUM INTO '") +
                                               dir.filePath(QStringLiteral("yok/yok/x.MDB")) + u'\''));
        EXPECT_EQ(result.outcome, MSSQLBackupOutcome::Failed);
        EXPECT_TRUE(result.message.contains(QStringLiteral("[SQLite]"))) << result.message.toStdString();
        EXPECT_FALSE(result.secondCopy.attempted);
        EXPECT_FALSE(QFileInfo::exists(job.hedefDizin2));
        EXPECT_FALSE(QFileInfo::exists(job.hedefDizin)) << "the run folder it made is removed again";
    }
    // An empty or relative target (an old job's "D:\Yedek") is refused: no folder made below the
    // working folder.
    {
        const QString before = QDir::currentPath();
        QTemporaryDir work;
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        for (const QString &base : {QString(), QStringLiteral("D:\\Yedek")}) {
            QVariantMap fields{{QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("MUH")},
                               {QStringLiteral("HEDEF_DIZIN"), base}};
            fields.insert(QStringLiteral("YEDEK_ADI"), QStringLiteral("MUH"));
            const MSSQLBackupResult result =
                backUpMSSQL(MSSQLBackupJob::forRun(runOf(fields)), sqliteAccess(source.path));
            EXPECT_EQ(result.outcome, MSSQLBackupOutcome::InvalidTarget);
            ASSERT_EQ(result.logEntries().size(), 1);
            // An empty base folder leaves no blank at the end of the line.
            EXPECT_EQ(result.logEntries()[0].statusText(),
                      u8("Başarısız.Hedef dizin geçersiz.") + (base.isEmpty() ? QString() : u' ' + base));
            EXPECT_TRUE(QDir(work.path()).isEmpty());
        }
        QDir::setCurrent(before);
    }
    // The backup is made but the second copy cannot be: reported as such, the run still counts.
    {
        const MSSQLBackupJob job =
            jobIn(dir, QStringLiteral("MUH"),
                  {{QStringLiteral("HEDEF_DIZIN"), dir.filePath(QStringLiteral("Iyi"))},
                   {QStringLiteral("HEDEFDIZIN2"), dir.filePath(QStringLiteral("Dosya"))}});
        const MSSQLBackupResult result = backUpMSSQL(job, sqliteAccess(source.path));
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(rowsIn(result.targetFile), 3);
        ASSERT_TRUE(result.secondCopy.attempted);
        EXPECT_FALSE(result.secondCopy.ok);
        const QList<RunLogEntry> log = result.logEntries();
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[1].statusText(), u8("Başarısız.") + result.secondCopy.error);
        EXPECT_FALSE(result.secondCopy.error.isEmpty());
        EXPECT_FALSE(result.whole());
        const RunResult run = serverRunResult(result);
        EXPECT_EQ(run.status, u8("Başarısız."));
        EXPECT_EQ(run.reason.translatedText(), result.secondCopy.error);
        // The popup says it as every failure: the status, and the reason on the line below.
        EXPECT_EQ(run.popupText(), u8("Başarısız.\n") + result.secondCopy.error);
    }
}

// What killed runs of the job left goes before the run: the job's unfinished run folders
// (".zbpart", only ever made by the program, for the second copy) and deletions cut short
// (".zbdel", the cleanup's) in both base folders, and, with overwrite, what a copy cut short left in
// this minute's second run folder. The first run folder is the server's to write into: its files
// are never touched. Nothing goes where another job's run folders carry the same names, and the
// run does not work in this minute's run folder, which may be the other job's: it fails.
TEST(MSSQLBackupRun, RemovesWhatKilledRunsOfItsJobLeft) {
    ASSERT_FALSE(sqliteOdbcDriver().isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    const auto writeFile = [](const QString &path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yarim");
    };
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "name shared with another job" : "own name");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const SqliteSource source(dir.filePath(QStringLiteral("kaynak.db")), 4);
        const QString base = dir.filePath(QStringLiteral("Yedek"));
        const QString base2 = dir.filePath(QStringLiteral("Ikinci"));
        const QVariantMap fields{{QStringLiteral("YEDEK_ADI"), QStringLiteral("Muh.2011")},
                                 {QStringLiteral("KAYNAK_DOSYA"), QStringLiteral("MUH")},
                                 {QStringLiteral("HEDEF_DIZIN"), base},
                                 {QStringLiteral("HEDEFDIZIN2"), base2},
                                 {QStringLiteral("UZERINE_YAZ"), true}};
        const MSSQLBackupJob job = MSSQLBackupJob::forRun(
            runOf(fields, shared ? QStringList{QStringLiteral("Muh_2011")} : QStringList()));

        const QStringList left{base + QStringLiteral("/Muh_2011_20110312_1300.zbpart/MUH.MDB"),
                               base + QStringLiteral("/Muh_2011_20110311_1300.zbdel/MUH.MDB"),
                               base2 + QStringLiteral("/Muh_2011_20110312_1300.zbpart/MUH.MDB"),
                               job.hedefDizin2 + QStringLiteral("MUH.MDB.zbtmp-Ab12Cd")};
        const QStringList kept{base + QStringLiteral("/Muh_2011_20110312_1200/MUH.MDB"),
                               base + QStringLiteral("/Baska_20110312_1300.zbpart/X.MDB"),
                               base + QStringLiteral("/Muh_2011_x.zbpart/X.MDB"),
                               job.hedefDizin + QStringLiteral("MUH.MDB.zbtmp-Ab12Cd")};
        for (const QString &path : left + kept)
            writeFile(path);

        const MSSQLBackupResult result = backUpMSSQL(job, sqliteAccess(source.path));
        if (shared) {
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.message.contains(kRunFolderOfAnotherJob)) << result.message.toStdString();
        } else {
            ASSERT_TRUE(result.whole()) << result.message.toStdString();
            EXPECT_EQ(rowsIn(result.targetFile), 4);
            EXPECT_EQ(rowsIn(result.secondCopy.target), 4);
        }
        for (const QString &path : left)
            EXPECT_EQ(QFileInfo::exists(path), shared) << path.toStdString();
        for (const QString &path : kept)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
}

TEST(MSSQLBackupOdbc, AutocommitAndDrainOnARealDriver) {
    const QString driver = sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty());
    QTemporaryDir dir;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(
            QStringLiteral("DRIVER={%1};Database=%2").arg(driver, dir.filePath(QStringLiteral("a.db"))));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();

        ASSERT_TRUE(db.transaction());
        EXPECT_EQ(autocommit(db), std::optional<bool>(false));
        QString error;
        EXPECT_TRUE(setAutocommit(db, &error)) << error.toStdString();
        EXPECT_EQ(autocommit(db), std::optional<bool>(true));

        EXPECT_TRUE(executeAndDrain(db, QStringLiteral("CREATE TABLE T (A INTEGER)"), &error));
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(executeAndDrain(db, QStringLiteral("INSERT INTO T VALUES (%1)").arg(i), &error));
        // Rows are read to their end as well.
        EXPECT_TRUE(executeAndDrain(db, QStringLiteral("SELECT * FROM T"), &error)) << error.toStdString();
        EXPECT_FALSE(executeAndDrain(db, QStringLiteral("SELECT * FROM YOK"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("YOK"))) << error.toStdString();
        db.close();
        EXPECT_EQ(autocommit(db), std::nullopt);
    }
    QSqlDatabase::removeDatabase(name);
}
