/*
 * Runs SQL scripts and commits or rolls back transactions on one or two connections, and takes SQL
 * Server or the other dialect from the general component at each call. SQLCalistirScr builds the
 * script with SQLScriptText, clears the lists it came from and runs it through runStatement.
 * TrsCommitA applies pending data-set updates, runs the lists and commits, and TrsCommitB and
 * DsKayitSil build on these routines. Failures are raised as SqlQueryError after a rollback is
 * tried; failures of the rollback itself are swallowed so that the first message is the one
 * reported.
 */
#include "Transactions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zb {

namespace {

bool isSqlServer(const RoutineContext &Genel) {
    return Genel.DatabaseType() == dbtSQLServer;
}

// The statements of a Firebird script: lines up to one that ends with the terminator.
QStringList splitStatements(const QString &script, const QString &terminator) {
    QStringList statements;
    QString current;
    for (const QString &line : script.split(QStringLiteral("\r\n"))) {
        if (!current.isEmpty())
            current += QStringLiteral("\r\n");
        current += line;
        // The terminator is matched at the end of a trimmed line, so one in the middle of a line
        // does not split it, and text after the last terminator becomes a final statement. For
        // example, "A;\r\nB\r\nC;" gives "A" and "B\r\nC".
        if (line.trimmed().endsWith(terminator)) {
            QString statement = current.trimmed();
            statement.chop(terminator.size());
            if (!statement.trimmed().isEmpty())
                statements.append(statement);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

void runStatement(const QSqlDatabase &db, TZbConnectionKind dialect, const QString &statement) {
    QSqlQuery query(db);
    // An ODBC driver looks for "?" markers itself, also inside comments: they reach it blanked.
    const bool odbc = db.driverName().startsWith(QStringLiteral("QODBC"));
    // An error from exec and an error that drainResults reports for a later result are both raised
    // as SqlQueryError.
    if (!query.exec(odbc ? commentsBlanked(statement, dialect) : statement))
        throw SqlQueryError(query.lastError().text());
    QString error;
    if (!drainResults(query, &error))
        throw SqlQueryError(error);
}

} // namespace

// Nothing happens without an active transaction. SQL Server ends the transaction with Commit; the
// other dialect uses CommitRetaining, which keeps the transaction open for the statements that
// follow.
void TrsCommit(const RoutineContext &Genel, TZbConnection &Connection) {
    TZbTransaction &tr = Connection.Transaction();
    if (!tr.Active())
        return;
    if (isSqlServer(Genel))
        tr.Commit();
    else
        tr.CommitRetaining();
}

void TrsRollBack(const RoutineContext &, TZbConnection &Connection) {
    TZbTransaction &tr = Connection.Transaction();
    if (!tr.Active())
        return;
    tr.RollbackRetaining();
}

// Each line of each list gets the terminator appended, null lists are skipped, and TranslateSQL
// adapts the whole text to the connection's driver. SET NOCOUNT ON stops SQL Server from sending
// row counts as results.
QString SQLScriptText(const RoutineContext &Genel, const TZbConnection &Connection,
                      const QList<QStringList *> &Lists, const QString &Terminator) {
    QStringList lines;
    for (const QStringList *list : Lists)
        if (list)
            for (const QString &line : *list)
                lines.append(line + Terminator);
    QString script = TranslateSQL(Connection.DriverName(), lines.join(QStringLiteral("\r\n")));
    if (isSqlServer(Genel))
        script.prepend(QStringLiteral("SET NOCOUNT ON;\r\n"));
    return script;
}

bool SQLCalistirScr(const RoutineContext &Genel, TZbConnection &Connection, const QList<QStringList *> &Lists,
                    bool Commit, const QString &Terminator) {
    // Returns false, leaving the lists untouched, when the connection is closed or no lists are
    // given. Lists that are all null pointers still return true.
    if (!Connection.Connected() || Lists.isEmpty())
        return false;
    TZbTransaction &tr = Connection.Transaction();
    if (!tr.Active())
        tr.StartTransaction();
    const QString script = SQLScriptText(Genel, Connection, Lists, Terminator);
    // The lists are cleared before execution, so after a failing statement they are already empty.
    for (QStringList *list : Lists)
        if (list)
            list->clear();
    const QSqlDatabase db = Connection.database();
    if (isSqlServer(Genel)) {
        // One batch: variables a rewritten statement declares are used by the next line.
        runStatement(db, Connection.kind(), script);
    } else {
        for (const QString &statement : splitStatements(script, Terminator))
            runStatement(db, Connection.kind(), statement);
    }
    // With Commit false the transaction stays open for the caller.
    if (Commit)
        TrsCommit(Genel, Connection);
    return true;
}

void TrsCommitA(const RoutineContext &Genel, TZbConnection &Connection, const QList<TZbAdQuery *> &DataSets,
                const QList<QStringList *> &Lists) {
    try {
        TZbTransaction &tr = Connection.Transaction();
        if (!tr.Active())
            tr.StartTransaction();
        for (TZbAdQuery *ds : DataSets) {
            if (!ds || !ds->active() || !ds->UpdatesPending())
                continue;
            // The first failed record's message is the one reported; the hook then detaches itself.
            QString updateError;
            ds->OnExecuteError = [&updateError](TZbAdQuery &failed, const QString &message) {
                if (updateError.isEmpty())
                    updateError = message;
                failed.OnExecuteError = nullptr;
            };
            // Any count above zero aborts the whole commit and carries the message the hook
            // caught.
            const int errors = ds->ApplyUpdates(-1);
            if (errors > 0)
                throw SqlQueryError(updateError);
        }
        // The lists run inside the same transaction with ";" as their terminator, so the data-set
        // changes and the scripts are committed together.
        SQLCalistirScr(Genel, Connection, Lists, false, QStringLiteral(";"));
        TrsCommit(Genel, Connection);
        // Only now the changes are in the database: forget them.
        for (TZbAdQuery *ds : DataSets)
            if (ds && ds->active())
                ds->CommitUpdates();
    } catch (const std::exception &e) {
        // The message is taken before the rollback is tried.
        const QString message = QString::fromStdString(e.what());
        try {
            Connection.Transaction().Rollback();
        } catch (const std::exception &) {
            // the first failure is the one to report
        }
        // Only the first data set is put back into edit mode, and only when it still has pending
        // updates.
        if (!DataSets.isEmpty() && DataSets.first() && DataSets.first()->active() &&
            DataSets.first()->UpdatesPending())
            DataSets.first()->edit();
        throw SqlQueryError(message);
    }
}

void TrsCommitB(const RoutineContext &Genel, TZbConnection &Connection1, const QList<TZbAdQuery *> &DataSets,
                const QList<QStringList *> &Lists, TZbConnection *Connection2, QStringList *List2) {
    // The second connection is committed only after the first succeeds. If the first fails, the
    // second is untouched; if the second fails, the first is already committed.
    TrsCommitA(Genel, Connection1, DataSets, Lists);
    if (Connection2 && Connection2->Connected())
        TrsCommitA(Genel, *Connection2, {}, {List2});
}

// This drops the cached changes of the active data sets; the database transaction is not touched.
void TrsRollbackA(const QList<TZbAdQuery *> &DataSets) {
    for (TZbAdQuery *ds : DataSets)
        if (ds && ds->active())
            ds->CancelUpdates();
}

void DsKayitSil(const RoutineContext &Genel, TZbAdQuery *Ds, TZbConnection &ConDB1, TZbConnection *ConDB2,
                QStringList &SQLListDB1, QStringList *SQLListDB2) {
    // A database that is not connected deletes nothing: that is a failure, never a silent success.
    const QString notConnected =
        Genel._(QStringLiteral("Veritabanı bağlantısı açık değil; kayıt silinmedi."));
    if (!ConDB1.Connected() || (ConDB2 && !ConDB2->Connected()))
        throw SqlQueryError(notConnected);
    // Skips a null connection and swallows any failure of the rollback itself.
    const auto rollBack = [&Genel](TZbConnection *c) {
        if (!c)
            return;
        try {
            TrsRollBack(Genel, *c);
        } catch (const std::exception &) {
            // the first failure is the one to report
        }
    };
    try {
        // With a single list given, false can only mean the connection has closed since the check
        // above.
        if (!SQLCalistirScr(Genel, ConDB1, {&SQLListDB1}, false, QStringLiteral(";")))
            throw SqlQueryError(notConnected);
        if (ConDB2 && !SQLCalistirScr(Genel, *ConDB2, {SQLListDB2}, false, QStringLiteral(";")))
            throw SqlQueryError(notConnected);
        // Only the first database commits inside this try, so any failure up to here rolls both
        // databases back.
        TrsCommit(Genel, ConDB1);
    } catch (const std::exception &e) {
        const QString message = QString::fromStdString(e.what());
        rollBack(&ConDB1);
        rollBack(ConDB2);
        throw SqlQueryError(message);
    }
    if (ConDB2) {
        // Two databases cannot commit as one: when the second fails after the first committed, the
        // caller is told that the record is gone from the first database only.
        try {
            TrsCommit(Genel, *ConDB2);
        } catch (const std::exception &e) {
            const QString message = QString::fromStdString(e.what());
            rollBack(ConDB2);
            if (Ds)
                Ds->Close(); // the record it shows is gone from the first database
            throw SqlQueryError(
                Genel._(QStringLiteral("Kayıt yalnızca birinci veritabanından silindi; ikinci "
                                       "veritabanındaki silme işlemi kaydedilemedi:")) +
                QStringLiteral("\r\n") + message);
        }
    }
    // After a successful delete the data set is closed, because the record it showed is gone.
    if (Ds)
        Ds->Close();
}

void ConnectDatabase(const TZbConnection &SourceDB, TZbConnection &DestDB, const QString &DatabaseName,
                     bool Connected) {
    // The connection is closed first so that the copied parameters apply on the next connect. With
    // Connected false, DestDB stays closed and holds SourceDB's parameters under the new database
    // name.
    DestDB.setConnected(false);
    TZbConnectionParams params = SourceDB.Params();
    params.databaseName = DatabaseName;
    DestDB.setParams(params);
    DestDB.setKind(SourceDB.kind());
    DestDB.setConnected(Connected);
}

} // namespace zb
