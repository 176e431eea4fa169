#pragma once

// Whole statements built or rewritten as text: an INSERT appended to a script list, table-alias
// replacement, a list of a column's distinct values, list queries reduced to aggregates (record
// count, sums), and a dump of a query with its parameter values.

#include "RoutineContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QStringList>

namespace zb {

// Appends "INSERT INTO T(A,B) VALUES(x,y);" to Script; the values are pasted as given (the
// caller quotes them).
void SQLInsertEkle(QStringList &Script, const QString &TableName, const QStringList &Columns,
                   const QStringList &Values);

// Replaces every old alias followed by "." by the new alias at the same position, only where the
// alias is a whole name (MAX.KOD is not touched when X is replaced); on SQL Server "PTMP_" becomes
// "##". Throws DataSetError when there are fewer new aliases than old ones.
QString AliasReplaceStr(const RoutineContext &Genel, const QString &Text, const QStringList &OldAliases,
                        const QStringList &NewAliases);
void AliasReplace(const RoutineContext &Genel, TZbAdQuery &Query, const QStringList &OldAliases,
                  const QStringList &NewAliases);

// The distinct values of FieldName over the data set (compared case-blind), joined by "," for an
// IN list, in the order found: texts quoted (inner quotes doubled), numbers bare; "-1" when there
// are none. At most 1300 values: a list cut there is reported through *Truncated.
QString ZbSQLListFunc(TDataSet &Ds, const QString &FieldName, bool *Truncated = nullptr);

// Prepares a list query's text (lines, split at any line break and written back with CR LF;
// select list and FROM on the first, ORDER BY and GROUP BY clauses on lines of their own) for an
// aggregate: a limited query (FIRST/ROWS on Firebird, TOP on
// SQL Server) is wrapped as "SELECT COUNT(*) FROM (" ... ") MTH"; any other loses its ORDER BY
// line, then its GROUP BY line, then the DESC line of an ORDER BY clause that spans lines.
QStringList QueryMathLines(const RoutineContext &Genel, const QStringList &Lines);
void QueryMathAyarla(const RoutineContext &Genel, TZbAdQuery &Query);

// Opens SumQ on FilterQ's text reduced for an aggregate with its first line replaced by
// SelectSQL and EkSQL appended. Errors of the database are thrown.
void SQLSUM(const RoutineContext &Genel, TZbAdQuery &SumQ, TZbAdQuery &FilterQ, const QString &SelectSQL,
            const QString &EkSQL);

// The record count of a list query, counting Kod over TableName with the query's conditions;
// -1 when it cannot be counted (*Error says why).
int KayitSayisiAl1(const RoutineContext &Genel, TZbAdQuery &Ds, const QString &TableName, const QString &Kod,
                   QString *Error = nullptr);
// "SELECT COUNT(BlKoduName) FROM TableName [WHERE ]Sart" run on Connection; ResultDefault when
// there is no value. A statement that fails is thrown as SqlQueryError (never the default).
int KayitSayisiAl2(const RoutineContext &Genel, TZbConnection &Connection, const QString &TableName,
                   const QString &BlKoduName, const QString &Sart, int ResultDefault);

// The query's text with every ":NAME" replaced by its parameter's value, written to FileName
// (developer use; failures ignored).
QString DsSaveSQLText(const TZbAdQuery &Ds);
void DsSaveSQL(const RoutineContext &Genel, const TZbAdQuery &Ds, const QString &FileName = {});

} // namespace zb
