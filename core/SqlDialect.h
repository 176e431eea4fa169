#pragma once

#include <QString>
#include <QStringList>

namespace zb {

// What the query and the connection share, kept apart from both so that neither has to know the
// other: the dialects, what a connection talks to, where a statement's columns come from, what a
// dialect quotes, and the placeholders the client library takes.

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

// ---- the text of a statement ----

// What the server of a dialect reads as quoted or as a comment, which nothing of the program
// changes and where no placeholder is found. Firebird: '...' and "..." (the quote doubled inside
// stands for itself) and q'x...x' (the x being any character; "(", "[", "{" and "<" close with
// ")", "]", "}" and ">"); comments "--" to the line's end and "/* ... */". SQL Server: '...' and
// "..." doubled alike, and [...] ("]]" stands for a "]"); comments "--" and "/* ... */", which nest.
// A quote or comment that is never closed runs to the end of the text: nothing after it is changed
// or taken for a placeholder, and the server reports the statement.
struct SqlTextPart {
    enum Kind { Quoted, Comment, Placeholder };
    Kind kind = Quoted;
    qsizetype at = 0;
    qsizetype length = 0;
    bool closed = true; // false: the text ends inside it
};
QList<SqlTextPart> quotedPartsAndComments(const QString &sql, TZbConnectionKind dialect);

// ---- placeholders ----

// The names of the ":NAME" placeholders of a statement, in the order they first appear, each once
// (names compare case-blind for A-Z). The quoted parts and comments of the dialect and "::" hold
// none; in an EXECUTE BLOCK only the input list before the block's AS does (":NAME" in the block's
// body is a variable of the block), and the body of a procedure, trigger or function being created
// or altered holds only its own variables.
QStringList placeholderNames(const QString &sql, TZbConnectionKind dialect);

// Every placeholder of placeholderNames where it stands, one part each time a name is used: the
// part begins at the ":" and holds the name (kind Placeholder).
QList<SqlTextPart> placeholderParts(const QString &sql, TZbConnectionKind dialect);

// Whether a statement's comments reach the driver as written, or blanked (each character a blank,
// line breaks kept, so the server's line and column numbers still hold). An ODBC driver looks for
// the "?" markers itself, and one that does not know comments (the SQLite driver) counts a "?" in a
// comment, or takes an apostrophe in one for the start of a literal, and refuses the statement.
enum class StatementComments { AsWritten, Blanked };

// A statement as the database client is handed it: each ":NAME" placeholder of placeholderNames
// is a "?", and `names` holds the name of each "?" in order (a name used twice stands twice).
// Nothing else changes (comments only when asked): quoted parts stay exactly as written, and a
// block's variables keep their ":V". The text is for a driver that takes it as it stands: Qt's own
// prepare first turns every ":NAME" it finds into a "?" by quoting rules of its own, which know no
// comments and no q'...' literals.
struct PositionalStatement {
    QString text;
    QStringList names;
};
PositionalStatement positionalStatement(const QString &sql, TZbConnectionKind dialect,
                                        StatementComments comments = StatementComments::AsWritten);

// The statement with its comments blanked as positionalStatement blanks them, and nothing else
// changed (a script's statement, which binds no values, keeps its ":NAME" as written).
QString commentsBlanked(const QString &sql, TZbConnectionKind dialect);

// The text of positionalStatement alone, comments as written.
QString positionalPlaceholders(const QString &sql, TZbConnectionKind dialect);

} // namespace zb
