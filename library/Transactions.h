#pragma once

// Commit and rollback in the way each database dialect needs, SQL scripts built from lists of
// statements, cached updates saved together with scripts in one transaction, deleting through
// scripts on one or two databases, and copying a connection's settings to another database.

#include "RoutineContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QList>
#include <QStringList>

namespace zb {

// Firebird commits retaining the transaction (it stays active); SQL Server commits plainly (it
// ends). Nothing when the transaction is not active. Throws SqlQueryError when the commit fails;
// the transaction is then still active, so the caller can roll it back.
void TrsCommit(const RoutineContext &Genel, TZbConnection &Connection);
// Rolls back retaining the transaction, for both dialects. Nothing when it is not active.
void TrsRollBack(const RoutineContext &Genel, TZbConnection &Connection);

// The script SQLCalistirScr runs: every line of every list followed by the terminator, in order,
// rewritten for the connection's dialect; SQL Server's starts with "SET NOCOUNT ON;".
QString SQLScriptText(const RoutineContext &Genel, const TZbConnection &Connection,
                      const QList<QStringList *> &Lists, const QString &Terminator);

// Runs the lines of the lists as one script in the connection's transaction (started when it is
// not active), stopping at the first failing statement, which is thrown as SqlQueryError with the
// database's message (nothing is committed then). Empties the lists once the script is built.
// Commits with TrsCommit when Commit is set. False, doing nothing, when the connection is not
// connected or no list is given.
bool SQLCalistirScr(const RoutineContext &Genel, TZbConnection &Connection, const QList<QStringList *> &Lists,
                    bool Commit, const QString &Terminator = QStringLiteral(";"));

// Saves the cached updates of the data sets and runs the lists in one transaction, then commits;
// each data set's change log is forgotten only after the commit succeeded. On any failure the
// transaction is rolled back completely, the first data set is put into edit mode when it still
// has pending updates, and the failure is thrown again as SqlQueryError with its message.
void TrsCommitA(const RoutineContext &Genel, TZbConnection &Connection, const QList<TZbAdQuery *> &DataSets,
                const QList<QStringList *> &Lists);
// TrsCommitA on the first connection, then (when the second is given and connected) on the second
// with no data sets and the further list. The two transactions are separate.
void TrsCommitB(const RoutineContext &Genel, TZbConnection &Connection1, const QList<TZbAdQuery *> &DataSets,
                const QList<QStringList *> &Lists, TZbConnection *Connection2, QStringList *List2);
// Puts back the records of every open data set as they were read.
void TrsRollbackA(const QList<TZbAdQuery *> &DataSets);

// Deletes through the statements of SQLListDB1 on ConDB1 and, when ConDB2 is given, SQLListDB2 on
// ConDB2; commits both, or rolls both back and throws SqlQueryError. A connection that is not
// connected is such a failure (nothing is deleted). When the first database committed and the
// second's commit failed, the second is rolled back, Ds is closed and the SqlQueryError says that
// the record was deleted from the first database only. Closes Ds after success.
void DsKayitSil(const RoutineContext &Genel, TZbAdQuery *Ds, TZbConnection &ConDB1, TZbConnection *ConDB2,
                QStringList &SQLListDB1, QStringList *SQLListDB2);

// DestDB gets SourceDB's settings and dialect with DatabaseName as its database, and is
// connected when Connected is set (throws SqlQueryError when it cannot be).
void ConnectDatabase(const TZbConnection &SourceDB, TZbConnection &DestDB, const QString &DatabaseName,
                     bool Connected);

} // namespace zb
