#pragma once

#include <QString>

namespace zb {

// What the query and the connection share, kept apart from both so that neither has to know the
// other: the dialects, what a connection talks to, where a statement's columns come from and the
// placeholders the client library takes.

// ---- dialects ----

// The dialect names the rewrite knows. Every name other than "MSSQL" is rewritten for Firebird.
inline const QString kDialectFirebird = QStringLiteral("IB");
inline const QString kDialectMSSQL = QStringLiteral("MSSQL");

// What a connection talks to. The caller that makes the connection states it; the dialect is never
// guessed from the Qt driver (ODBC may reach anything).
enum class TZbConnectionKind { Firebird, SQLServer };
QString dialectName(TZbConnectionKind kind);

// ---- where columns come from ----

// Where a query's column comes from ("TABLE.COLUMN" or "ALIAS.COLUMN", empty when unknown) and
// how many characters a text column holds (0 when unknown).
struct ColumnOrigin {
    QString origin;
    int size = 0;
};

// ":NAME" placeholders outside string literals become "?".
QString positionalPlaceholders(const QString &sql);

} // namespace zb
