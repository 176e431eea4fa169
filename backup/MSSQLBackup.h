#pragma once

#include "BackupRunner.h"
#include "OdbcConnection.h"
#include "RunFolderSteps.h"
#include "ServerBackupSupport.h"
#include "Translator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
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
    QString hedefDizin;          // the run folder
    QString hedefDizin2;         // the second run folder; empty when there is no second target
    bool uzerineYaz = false;     // UZERINE_YAZ: reuse an existing run folder, overwrite the second copy
    QString driver = freeTdsDriver();
    // The run's folders as the run queue made them for the run (their paths are hedefDizin and
    // hedefDizin2). The server writes the backup file into the first (made for it under its own
    // name); the program owns the second, and in both base folders the names only it gives
    // (".zbpart", ".zbdel").
    std::shared_ptr<RunFolderSteps> runFolders;

    // The job with the run folders named from HEDEF_DIZIN and HEDEFDIZIN2 and the run-folder name
    // of this run.
    static MSSQLBackupJob fromJob(const JobRecord &record, const QString &runFolderName);
    // The job of a run as the run queue started it, with the run's folders.
    static MSSQLBackupJob forRun(const RunContext &context);
    // The connection: database master on the instance, with the user name and password also when
    // the system's login is used (as the job holds them).
    MsSqlConnectionParams connectionParams() const;
};

// An MS SQL backup has Succeeded when the server ran the statement and every result of it without
// an error, and Failed when the connection or the statement failed; it is never Cancelled. The
// result's database is the database name.
using MSSQLBackupOutcome = ServerBackupOutcome;
using MSSQLBackupResult = ServerBackupResult;

// How a run reaches the server and what it sends there.
struct MSSQLBackupAccess {
    // The ODBC connection string of the job; unset: msSqlConnectionString of its connectionParams()
    // (every value in braces, so ";" and "=" stay inside it; a value holding "}" is refused with an
    // OdbcConnectionError naming the key, never the value, since the FreeTDS driver of this
    // platform would let it end the value early). (Tests point this and the statement at another
    // ODBC driver.)
    std::function<QString(const MSSQLBackupJob &job)> connectionString;
    // The statement that makes the backup file; unset: MSSQLBackupStatement of the job's database.
    std::function<QString(const MSSQLBackupJob &job, const QString &targetFile)> statement;
    // Seconds the driver may take to log in (0: the driver's own limit).
    int loginTimeout = 30;
};

// Runs one MS SQL Server backup on the calling thread, without any window (the program's run
// function calls it on its runner's worker thread, EngineRunners.h): connects through ODBC
// (FreeTDS) to the instance's master database with autocommit on, sends the BACKUP DATABASE
// statement, reads every result and message it returns, and copies the file to the second target.
// Each run uses a connection of its own that is closed at the end. The statement cannot be stopped
// once sent: the run ends when the server has answered.
MSSQLBackupResult backUpMSSQL(const MSSQLBackupJob &job, const MSSQLBackupAccess &access = {});

// Executes one statement on an open connection and reads every row, result and message it returns;
// false with the database's message when the statement or any later result failed.
bool executeAndDrain(const QSqlDatabase &db, const QString &statement, QString *error = nullptr);
// Switches the ODBC connection's autocommit on (the backup cannot run inside a transaction), and
// reads it back.
bool setAutocommit(const QSqlDatabase &db, QString *error = nullptr);
std::optional<bool> autocommit(const QSqlDatabase &db);

} // namespace zb::backup
