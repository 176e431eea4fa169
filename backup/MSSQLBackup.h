#pragma once

#include "BackupRunner.h"
#include "EngineThread.h"
#include "OdbcConnection.h"
#include "RunFolderSteps.h"
#include "ServerBackupSupport.h"
#include "Translator.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zb::backup {

// The FreeTDS ODBC driver that reaches SQL Server: the library named by the environment variable
// ZB_MSSQL_ODBC_DRIVER, else the first FreeTDS library found in the usual folders, else the driver
// registered as "FreeTDS".
QString freeTdsDriver();

// ---- the statement ----

// Whether a name is exactly one bracketed SQL Server identifier: "[" ... "]" with every "]" inside
// doubled (as a stored name that was written for the unquoted statement may be, "[Muh-2011]").
bool isBracketedIdentifier(const QString &name);
// A name as a SQL Server identifier: in brackets with every "]" doubled, so that blanks, hyphens
// and quotes are part of the name and nothing in it can end the statement. A name that already is
// one bracketed identifier is used as it stands.
QString msSqlIdentifier(const QString &name);
// A text as a SQL Server string literal: in single quotes with every quote doubled.
QString msSqlStringLiteral(const QString &text);
// "BACKUP DATABASE [name] TO DISK=N'file'".
QString MSSQLBackupStatement(const QString &database, const QString &targetFile);

// The backup file's name for a database: the name's last part (after any last "\", "/" or ":")
// with ".MDB" appended; a part that could lead elsewhere ("..", control characters) is made plain.
QString mssqlBackupFileName(const QString &database);
// HedefDosya: the run folder (a "/" is added when missing) + mssqlBackupFileName.
QString mssqlBackupTarget(const QString &runFolder, const QString &database);

// A message with the given secrets (user name, password) replaced by "***", so that a server's
// "Login failed for user 'sa'." carries no name into a log or popup: a secret of four characters
// or more wherever it occurs, a shorter one where it stands as a word of its own.
QString maskSecrets(const QString &message, const QStringList &secrets);

// ---- jobs and results ----

// What one MS SQL backup run is given.
struct MSSQLBackupJob {
    QString instance;            // INSTANCE: "(local)", "HOST", "HOST\INSTANCE" or "HOST,PORT"
    bool authentication = false; // AUTHENTICATION: the system's own login
    QString userName;            // USERNAME
    QString password;            // USERPWD: goes to the server only, never into a text of the run
    QString database;            // KAYNAK_DOSYA: the database name
    QString hedefTaban;          // HEDEF_DIZIN as stored (named when it is refused)
    QString hedefDizin;          // the run folder
    QString hedefDizin2;         // the second run folder; empty when there is no second target
    bool uzerineYaz = false;     // UZERINE_YAZ: reuse an existing run folder, overwrite the second copy
    QString yedekAdi;            // YEDEK_ADI: whose folders left by runs cut short are removed
    QString hedefTaban2;         // HEDEFDIZIN2 as stored
    QStringList sharedBy;        // other jobs whose run folders carry this job's names: nothing removed
    QString driver = freeTdsDriver();
    // The run's folders as the run queue made them for the run (their paths are hedefDizin and
    // hedefDizin2); without them the engine makes its own of the fields above.
    std::shared_ptr<RunFolderSteps> runFolders;

    // The job with the run folders made from HEDEF_DIZIN and HEDEFDIZIN2 and the run-folder name
    // of this run.
    static MSSQLBackupJob fromJob(const JobRecord &record, const QString &runFolderName);
    // The job's run folders: the run queue's when it gave them, else new ones of the fields. The
    // server writes the backup file into the first (made for it under its own name); the program
    // owns the second, and in both base folders the names only it gives (".zbpart", ".zbdel").
    std::shared_ptr<RunFolderSteps> runFolderSteps() const;
    // The connection: database master on the instance, with the user name and password also when
    // the system's login is used (as the job holds them).
    MsSqlConnectionParams connectionParams() const;
};

// An MS SQL backup has Succeeded when the server ran the statement and every result of it without
// an error, and Failed when the connection or the statement failed; it is never Cancelled. The
// result's database is the database name.
using MSSQLBackupOutcome = ServerBackupOutcome;
using MSSQLBackupResult = ServerBackupResult;

// Runs one MS SQL Server backup without any window: connects through ODBC (FreeTDS) to the
// instance's master database with autocommit on, sends the BACKUP DATABASE statement, reads every
// result and message it returns, and copies the file to the second target. run() works on the
// calling thread (the program's run function calls it on its runner's worker thread,
// EngineRunners.h); start() runs it on a thread of its own and emits finished() from the engine's
// thread once the work is over, for those who drive one engine by itself. Each run uses a
// connection of its own that is closed at the end.
class MSSQLBackup : public QObject {
    Q_OBJECT
public:
    explicit MSSQLBackup(const MSSQLBackupJob &job, QObject *parent = nullptr);
    ~MSSQLBackup() override; // waits for a running backup

    const MSSQLBackupJob &job() const { return m_job; }
    // Seconds the driver may take to log in (0: the driver's own limit).
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds; }

    MSSQLBackupResult run();
    // false when a backup is already running.
    bool start();
    bool isRunning() const { return m_worker.isRunning(); }

    // The result of the last finished run.
    const MSSQLBackupResult &result() const { return m_result; }

    // Executes one statement on an open connection and reads every row, result and message it
    // returns; false with the database's message when the statement or any later result failed.
    static bool executeAndDrain(const QSqlDatabase &db, const QString &statement, QString *error = nullptr);
    // Switches the ODBC connection's autocommit on (the backup cannot run inside a transaction),
    // and reads it back.
    static bool setAutocommit(const QSqlDatabase &db, QString *error = nullptr);
    static std::optional<bool> autocommit(const QSqlDatabase &db);

signals:
    // The run's result as every engine reports it (serverRunResult of result()).
    void finished(const zb::backup::RunResult &result);

protected:
    // The ODBC connection string of the job: every value in braces, so ";" and "=" stay inside
    // it; a value holding "}" is refused (OdbcConnectionError naming the key, never the value),
    // since the FreeTDS driver of this platform would let it end the value early. (Tests point
    // these two at another ODBC driver.)
    virtual QString connectionString() const;
    virtual QString backupStatement(const QString &targetFile) const;

private:
    QString masked(const QString &message) const;

    MSSQLBackupJob m_job;
    MSSQLBackupResult m_result;
    int m_loginTimeout = 30;
    EngineThread m_worker{this};
};

} // namespace zb::backup
