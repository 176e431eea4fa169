#pragma once

// One statement and its single value, key generators, a record lock, the server's time and a
// running copy of it, and stored-procedure parameters by name.

#include "RoutineContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QDateTime>
#include <QVariant>

namespace zb {

// Runs one statement (written in the Firebird dialect) in the connection's transaction, which is
// started when not active, and returns the first column of its first row, or DefaultValue when
// it gives no row or NULL. The connection is opened when needed (a failure to connect is thrown).
// The transaction is committed (retaining on Firebird) whether the statement succeeded or not. A
// statement that fails does not throw: only that statement is undone (to a savepoint taken before
// it), then the caller's earlier work is committed; DefaultValue comes back and the database's
// message goes to *Error (or the log when Error is null).
QVariant SQLCalistir1(const RoutineContext &Genel, TZbConnection &Connection, const QString &SQLStr,
                      const QVariant &DefaultValue, QString *Error = nullptr);

// Reopens Query on SQLStr (starting its connection's transaction when not active); true when it
// has rows. Errors are thrown.
bool SQLCalistir2(TZbAdQuery &Query, const QString &SQLStr);

// A new value of a generator, moved by Step; -1 on any failure (callers treat a negative key as a
// failure). Values stay 64-bit all the way.
qint64 NewKoduFB(const RoutineContext &Genel, TZbConnection &Connection, int Step, const QString &GenName);
qint64 NewKoduMSSQL(const RoutineContext &Genel, TZbConnection &Connection, int Step, const QString &GenName);
// The statements the generator routines and GetServerDate run, in the Firebird dialect (the query
// rewrites them for the connection's driver).
QString NewKoduStatement(const RoutineContext &Genel, int Step, const QString &GenName);
QString ServerDateStatement(const RoutineContext &Genel);
// NewKoduFB or NewKoduMSSQL by the component's DatabaseType (note the order: name, then step).
qint64 NewKodu(const RoutineContext &Genel, TZbConnection &Connection, const QString &GeneratorName,
               int Step);
// Field := NewKodu(Connection, GeneratorName, 1) when Field is NULL; a field with a value keeps it
// and no statement runs. A failed generator leaves the field NULL and returns false.
bool NewKoduField(const RoutineContext &Genel, TZbConnection &Connection, TField &Field,
                  const QString &GeneratorName);

// Writes the record's field back with its own value, which takes the record's row lock on the
// server, and commits (retaining on Firebird). It never waits for another user: a record another
// transaction holds is refused at once (Firebird: tried first without waiting; SQL Server: a lock
// time-out of 0). True when the lock was taken; false with the server's message in *Error (a lock
// conflict, a changed or missing record) otherwise, and then only the lock's own statement is
// undone: the caller's earlier work in the transaction is committed either way.
bool KayitKilitle(const RoutineContext &Genel, const QString &TableName, const QString &FieldName,
                  const QString &KeyField, qint64 KeyValue, TZbConnection &Connection,
                  QString *Error = nullptr);

// The server's current time; an invalid date-time when it could not be read (*Error says why).
QDateTime GetServerDate(const RoutineContext &Genel, TZbConnection &Connection, QString *Error = nullptr);

// A stored procedure's parameters as a holder the caller fills.
class TZbParamList {
public:
    TZbParam &add(const QString &name, TZbParamType type = TZbParamType::Unknown);
    TZbParam *FindParam(const QString &name);
    // The parameter of that name (compared case-blind over A-Z); throws DataSetError when absent.
    TZbParam &ParamByName(const QString &name);
    QList<TZbParam> &items() { return m_items; }

private:
    QList<TZbParam> m_items;
};

// The parameter ParamName of a procedure: "@" + ParamName on SQL Server.
TZbParam &ParamByName(const RoutineContext &Genel, TZbParamList &Proc, const QString &ParamName);

} // namespace zb
