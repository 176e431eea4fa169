#pragma once

#include <QString>
#include <QStringList>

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

// ---- placeholders ----

// The names of the ":NAME" placeholders of a statement, in the order they first appear, each once
// (names compare case-blind for A-Z). String literals, quoted names, comments and "::" hold none;
// in an EXECUTE BLOCK only the input list before the block's AS does (":NAME" in the block's body
// is a variable of the block), and the body of a procedure, trigger or function being created or
// altered holds only its own variables.
QStringList placeholderNames(const QString &sql);

// A statement as the database client is handed it: each ":NAME" placeholder of placeholderNames
// is a "?", and `names` holds the name of each "?" in order (a name used twice stands twice).
// Nothing else in the text looks like a placeholder to the client library's own scan (Qt turns
// every ":NAME" it finds outside quotes into one, comments and block bodies alike): comments are
// blanked (their line breaks kept, so the server's line and column numbers still hold), and a
// block's variable ":V" is written ": V", which the server reads as the same variable. Literals
// and quoted names stay as they are.
struct PositionalStatement {
    QString text;
    QStringList names;
};
PositionalStatement positionalStatement(const QString &sql);

// The text of positionalStatement alone.
QString positionalPlaceholders(const QString &sql);

} // namespace zb
