#pragma once

#include <QString>

class QSqlQuery;

namespace zb {

// Handing a statement to a Qt SQL driver and reading what comes back, for the query, the
// connection and the routines alike (none of them needs another for it).

// Prepares `text` exactly as written. QSqlQuery::prepare first runs Qt's own conversion of every
// ":NAME" it finds into a "?", by quoting rules of its own: it would change a ":NAME" in a comment,
// in a q'...' literal, or in any literal after a comment that holds an apostrophe. The program finds
// its placeholders itself (positionalStatement), so the driver is handed the text as it stands.
// Values are then bound by position (addBindValue) and the query run with exec(). The query must
// be new (made on its connection and not yet used); false with the driver's error otherwise.
bool prepareAsWritten(QSqlQuery &query, const QString &text);

// Reads every remaining row and result of an executed statement (SQL Server sends its messages and
// errors as further results, and a batch can fail after its first result). False with the
// database's message when any of them failed.
bool drainResults(QSqlQuery &query, QString *error = nullptr);

// The text of a statement that failed: the database's and the driver's words, else the database's
// error code, else a statement of the program's own, so that no failure is raised without words
// (Qt's Firebird driver refuses a count of values it did not expect with a warning alone).
QString queryErrorText(const QSqlQuery &query);

} // namespace zb
