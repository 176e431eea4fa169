#include "MSSQLBackup.h"

#include "EngineTexts.h"
#include "ProgramFolders.h"
#include "ZbAdQuery.h"

#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace zb::backup {

namespace {

// ---- the ODBC driver manager behind Qt's ODBC driver ----

// Qt's driver gives the connection handle but no call for the autocommit attribute; the driver
// manager it uses is already loaded, so its two functions are taken from there.
using SetConnectAttrFn = SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using GetConnectAttrFn = SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);

struct DriverManager {
    SetConnectAttrFn setConnectAttr = nullptr;
    GetConnectAttrFn getConnectAttr = nullptr;
};

const DriverManager &driverManager() {
    static const DriverManager dm = [] {
        DriverManager m;
        QLibrary library(QStringLiteral("odbc"), 2);
        if (library.load()) {
            m.setConnectAttr = reinterpret_cast<SetConnectAttrFn>(library.resolve("SQLSetConnectAttr"));
            m.getConnectAttr = reinterpret_cast<GetConnectAttrFn>(library.resolve("SQLGetConnectAttr"));
        }
        return m;
    }();
    return dm;
}

SQLHDBC connectionHandle(const QSqlDatabase &db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    const QByteArray type = handle.typeName();
    if (!handle.isValid() || (type != "SQLHANDLE" && type != "void*"))
        return nullptr;
    return *static_cast<const SQLHDBC *>(handle.constData());
}

const char *const kFreeTdsCandidates[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/arm-linux-gnueabihf/odbc/libtdsodbc.so",
    "/usr/lib/odbc/libtdsodbc.so",
    "/usr/lib64/libtdsodbc.so",
    "/usr/local/lib/libtdsodbc.so",
};

} // namespace

QString freeTdsDriver() {
    const QString configured = qEnvironmentVariable("ZB_MSSQL_ODBC_DRIVER");
    if (!configured.isEmpty())
        return configured;
    for (const char *candidate : kFreeTdsCandidates)
        if (QFileInfo(QString::fromLatin1(candidate)).isFile())
            return QString::fromLatin1(candidate);
    return QStringLiteral("FreeTDS");
}

// ---- the statement ----

bool isBracketedIdentifier(const QString &name) {
    if (name.size() < 3 || !name.startsWith(u'[') || !name.endsWith(u']'))
        return false;
    const QStringView inner = QStringView(name).mid(1, name.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] != u']')
            continue;
        if (i + 1 >= inner.size() || inner[i + 1] != u']')
            return false; // a "]" of its own would end the identifier there
        ++i;
    }
    return true;
}

QString msSqlIdentifier(const QString &name) {
    if (isBracketedIdentifier(name))
        return name;
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

QString msSqlStringLiteral(const QString &text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString MSSQLBackupStatement(const QString &database, const QString &targetFile) {
    return QStringLiteral("BACKUP DATABASE ") + msSqlIdentifier(database) + QStringLiteral(" TO DISK=N") +
           msSqlStringLiteral(targetFile);
}

QString mssqlBackupFileName(const QString &database) {
    qsizetype cut = -1;
    for (const QChar separator : {QChar(u'\\'), QChar(u'/'), QChar(u':')})
        cut = std::max(cut, database.lastIndexOf(separator));
    return plainFileName(database.mid(cut + 1)) + QStringLiteral(".MDB");
}

QString mssqlBackupTarget(const QString &runFolder, const QString &database) {
    return withSlash(runFolder) + mssqlBackupFileName(database);
}

QString maskSecrets(const QString &message, const QStringList &secrets) {
    QString out = message;
    for (const QString &secret : secrets) {
        if (secret.isEmpty())
            continue;
        // A short secret ("sa") is masked only where it stands as a word of its own, so that the
        // rest of the message stays readable; a longer one wherever it occurs.
        const QString pattern = secret.size() >= 4 ? QRegularExpression::escape(secret)
                                                   : QStringLiteral("(?<![\\p{L}\\p{N}_])") +
                                                         QRegularExpression::escape(secret) +
                                                         QStringLiteral("(?![\\p{L}\\p{N}_])");
        out.replace(QRegularExpression(pattern), QStringLiteral("***"));
    }
    return out;
}

// ---- the job ----

MSSQLBackupJob MSSQLBackupJob::fromJob(const JobRecord &record, const QString &runFolderName) {
    MSSQLBackupJob job;
    job.instance = record.instance();
    job.authentication = record.systemLogin();
    job.userName = record.userName();
    job.password = record.password();
    job.database = record.source();
    setServerJobFolders(job, record, runFolderName);
    return job;
}

MSSQLBackupJob MSSQLBackupJob::forRun(const RunContext &context) {
    MSSQLBackupJob job = fromJob(context.job, context.runFolderName());
    // Every run's context carries its run folders (the run queue makes them; RunContext::runFolders).
    Q_ASSERT_X(context.runFolders, "MSSQLBackupJob::forRun", "a run's context without its run folders");
    job.runFolders = context.runFolders;
    return job;
}

MsSqlConnectionParams MSSQLBackupJob::connectionParams() const {
    MsSqlConnectionParams params;
    params.server = instance;
    params.database = QStringLiteral("master");
    params.userName = userName;
    params.password = password;
    params.osAuthent = authentication;
    params.driver = driver;
    return params;
}

// ---- the engine ----

bool executeAndDrain(const QSqlDatabase &db, const QString &statement, QString *error) {
    QSqlQuery query(db);
    // A server-side cursor around a statement that returns no rows is refused by some servers.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return drainResults(query, error);
}

bool setAutocommit(const QSqlDatabase &db, QString *error) {
    const auto failed = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const SQLHDBC handle = connectionHandle(db);
    if (!handle)
        return failed(QStringLiteral("ODBC bağlantısı açık değil."));
    const DriverManager &dm = driverManager();
    if (!dm.setConnectAttr)
        return failed(QStringLiteral("ODBC sürücü yöneticisi bulunamadı."));
    const SQLRETURN r = dm.setConnectAttr(
        handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
        SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(r) || autocommit(db) != std::optional<bool>(true))
        return failed(QStringLiteral("ODBC bağlantısında otomatik onay açılamadı."));
    return true;
}

std::optional<bool> autocommit(const QSqlDatabase &db) {
    const SQLHDBC handle = connectionHandle(db);
    const DriverManager &dm = driverManager();
    if (!handle || !dm.getConnectAttr)
        return std::nullopt;
    SQLULEN value = 0;
    if (!SQL_SUCCEEDED(dm.getConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, &value, SQL_IS_UINTEGER, nullptr)))
        return std::nullopt;
    return value == SQL_AUTOCOMMIT_ON;
}

MSSQLBackupResult backUpMSSQL(const MSSQLBackupJob &job, const MSSQLBackupAccess &access) {
    MSSQLBackupResult result;
    result.database = job.database;
    result.targetFile = mssqlBackupTarget(job.hedefDizin, job.database);
    // The server writes the file itself, so its run folder is made for the server. What killed
    // runs of this job left in the program's own folders goes first.
    const std::shared_ptr<RunFolderSteps> &runFolders = job.runFolders;
    runFolders->removeLeftovers();
    if (!prepareRunFolder(result, *runFolders))
        return result;

    QString error;
    // The statement of a failure the server or the driver reported (not one of this program's own).
    QString statement;
    const QString connectionName =
        QStringLiteral("zb-mssql-backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        try {
            // Everything goes in the connection string: Qt's ODBC driver would append a user name
            // and password given separately without quoting them.
            db.setDatabaseName(access.connectionString ? access.connectionString(job)
                                                       : msSqlConnectionString(job.connectionParams()));
            if (access.loginTimeout > 0)
                db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(access.loginTimeout));
            if (!db.open()) {
                error = db.lastError().text();
                statement = msSqlFailureStatement(db.lastError().nativeErrorCode());
            } else if (setAutocommit(db, &error)) {
                done =
                    executeAndDrain(db,
                                    access.statement ? access.statement(job, result.targetFile)
                                                     : MSSQLBackupStatement(job.database, result.targetFile),
                                    &error);
                if (!done)
                    statement = serverstatus::kSunucuHatasi;
            }
        } catch (const OdbcConnectionError &e) {
            error = e.message();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);

    if (!done) {
        result.outcome = MSSQLBackupOutcome::Failed;
        result.message = maskSecrets(error.trimmed(), {job.password, job.userName});
        result.statement = statement;
        // Whatever a failed statement left in a run folder of this run is no backup.
        runFolders->discard();
        return result;
    }
    SecondCopy second = copyToSecondFolder(result.targetFile, runFolders->second(), job.uzerineYaz);
    // What the server wrote, and the folder made for it, are on the disk before the run counts (and
    // so before its job is stamped and old backups are cleaned up).
    if (!runFolders->keep(&error)) {
        result.outcome = MSSQLBackupOutcome::Failed;
        result.message = error;
        runFolders->discard();
        return result;
    }
    nameSecondFolder(second, runFolders->second());
    result.outcome = MSSQLBackupOutcome::Succeeded;
    result.secondCopy = second;
    return result;
}

} // namespace zb::backup
