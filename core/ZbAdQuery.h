#pragma once

#include "DataSet.h"
#include "SqlDialect.h"
#include "SqlExec.h"            // drainResults, queryErrorText
#include "SqlServerDiscovery.h" // SqlQueryError

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QSqlQuery;

namespace zb {

class TZbConnection;

// ---- the Unicode flag ----

// Program-wide: with it set, the SQL Server rewrite marks string literals as Unicode (N'...') and
// turns VARCHAR( into NVARCHAR(. The general component sets it from its DBIsUnicode property.
// Any thread may read or set it.
void setSQLUnicode(bool unicode);
bool SQLUnicode();

// ---- the rewrite ----

// SQL written in the Firebird dialect, rewritten for the dialect DriverName ("IB" or "MSSQL").
// The first form uses the program-wide Unicode flag; the second is given it. Rewriting the result
// again changes nothing. The steps change the statement around its literals, quoted names and
// comments (as the server of the dialect reads them: quotedPartsAndComments) and never inside
// them; the program's markers below are replaced inside literals too. A text between two "#005"
// marks (a filter's starts-with value) loses the marks; under SQL Server its "%", "_" and "[" are
// bracketed, since STARTING WITH becomes LIKE.
QString TranslateSQL(const QString &DriverName, const QString &SQL);
QString TranslateSQL(const QString &DriverName, const QString &SQL, bool unicode);

// User text placed into a statement that goes through the rewrite (a filter value in a literal)
// must never pair with the rewrite's markers ("#001" ... "#005", "!001!NAME"). markerProofText
// follows every "#" and "!" of the text with kMarkerEscape (and doubles the escape itself), so no
// marker can start inside it; the rewrite leaves the escapes alone (rewriting again still changes
// nothing) and the query takes them out, with withoutMarkerEscapes, just before the statement is
// sent. kMarkerEscape is a control character no statement of the program holds otherwise.
inline constexpr QChar kMarkerEscape = QChar(0x0001);
QString markerProofText(const QString &text);
QString withoutMarkerEscapes(const QString &sql);

// The position (0-based) of the ")" that closes a parenthesis opened just before Start: the scan
// starts at Start with one parenthesis open; -1 when it never closes.
int FindClosingParen(const QString &S, int Start);

// ---- query parameters ----

enum class TZbParamType {
    Unknown,
    String,
    Memo,
    WideString,
    WideMemo,
    Integer,
    LargeInt,
    Float,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob
};

// A named parameter (":NAME" in the SQL text). Text parameters (String, Memo, WideString,
// WideMemo) are rewritten like the SQL text before every open or execute.
struct TZbParam {
    QString name;
    TZbParamType dataType = TZbParamType::Unknown;
    QVariant value;

    bool isText() const;
    bool isNull() const { return value.isNull(); }
    QString asString() const { return value.toString(); }
    void setAsString(const QString &v) { set(TZbParamType::String, v); }
    void setAsWideString(const QString &v) { set(TZbParamType::WideString, v); }
    void setAsMemo(const QString &v) { set(TZbParamType::Memo, v); }
    void setAsWideMemo(const QString &v) { set(TZbParamType::WideMemo, v); }
    void setAsInteger(int v) { set(TZbParamType::Integer, v); }
    void setAsLargeInt(qint64 v) { set(TZbParamType::LargeInt, v); }
    void setAsFloat(double v) { set(TZbParamType::Float, v); }
    void setAsBoolean(bool v) { set(TZbParamType::Boolean, v); }
    // The type follows the value's type (a QString makes a String parameter).
    void setValue(const QVariant &v);
    void clear() { value = QVariant(); }

private:
    void set(TZbParamType type, const QVariant &v) {
        dataType = type;
        value = v;
    }
};

// ---- the query ----

// A query whose SQL text, written in the Firebird dialect, is rewritten for its connection's
// dialect every time it opens or executes; the rewritten text (and parameter values) are stored
// back, so a second open finds them unchanged. An open query is a data set holding every row of
// the first result that has columns (read-only use; the database is not written back).
//
// When the program folder holds "sqldebug.txt", every open or execute writes the statement to
// "sqlquery.txt" there (parameter values masked).
//
// Like every Qt SQL object, a query is used on the thread that opened its connection.
class TZbAdQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TZbAdQuery(QObject *parent = nullptr);
    TZbAdQuery(const QSqlDatabase &connection, TZbConnectionKind kind, QObject *parent = nullptr);
    ~TZbAdQuery() override;

    void setConnection(const QSqlDatabase &connection, TZbConnectionKind kind);
    // Attaches the query to a connection object: its database and dialect are then read at every
    // open and execute, and its transaction is the one routines start and commit for the query.
    void setConnection(TZbConnection *connection);
    TZbConnection *Connection() const;
    QSqlDatabase connection() const;
    TZbConnectionKind connectionKind() const;
    // The dialect of the connection: "IB" or "MSSQL".
    QString DriverName() const { return dialectName(connectionKind()); }

    QString SQL() const { return m_sql; }
    // Sets the text; the parameters become those its ":NAME" placeholders name, in the order they
    // first appear (placeholderNames in the connection's dialect, read again when the connection
    // is set). A parameter the text still names keeps its type and value.
    void setSQL(const QString &sql);

    QList<TZbParam> &Params() { return m_params; }
    const QList<TZbParam> &Params() const { return m_params; }
    // The parameter of that name (A-Z compared case-blind); a new one when missing.
    TZbParam &ParamByName(const QString &name);
    TZbParam *FindParam(const QString &name);

    // Rewrites, executes and fetches every row; throws SqlQueryError with the database's message.
    void Open();
    // Rewrites and executes a statement, reading every result and message it returns; throws
    // SqlQueryError when the statement, or any later result of it, fails.
    void ExecSQL();
    void Close() { close(); }
    // Rows changed by the last ExecSQL (-1 when the database does not say).
    int RowsAffected() const { return m_rowsAffected; }

    // A statement may give several results with columns (a batch or procedure over ODBC): Open
    // shows the first; NextRecordSet shows the next one and returns false when there is none.
    bool NextRecordSet();
    int RecordSetCount() const { return int(m_resultSets.size()); }

    // Cached updates written back to the database: the table the records come from (when empty,
    // the table part of the fields' origin), and the key fields (the fields marked inKey; when
    // none is, every column of the record as it was read identifies it). Every failed record calls
    // OnExecuteError with the database's message; the records stay pending until CommitUpdates.
    QString UpdateTableName;
    using ExecuteErrorHook = std::function<void(TZbAdQuery &, const QString &message)>;
    ExecuteErrorHook OnExecuteError;
    // Writes the pending records in the connection's current transaction (deleted, then modified,
    // then inserted records). Stops once more than maxErrors records failed (-1: no limit) and
    // returns the number of failed records; nothing is committed here.
    int ApplyUpdates(int maxErrors = -1);
    void CommitUpdates() { commitUpdates(); }
    void CancelUpdates() { cancelUpdates(); }
    bool UpdatesPending() const { return updatesPending(); }

    // The rewrite that runs before every open and execute: for "IB" every "#003" marker is
    // removed, the text is translated, then every text parameter's value; finally the debug dump.
    void QueryBeforeOpen(TDataSet &DataSet);
    void QueryBeforeExecute(TDataSet &DataSet) { QueryBeforeOpen(DataSet); }

    // The SQL text as the rewrite before open leaves it (steps that do not touch parameters).
    static QString rewriteQueryText(const QString &DriverName, const QString &SQL, bool unicode);
    // A text parameter's value as the rewrite before open leaves it. Bound values are data, not
    // SQL text, so they are not given Unicode literal marks (an apostrophe in a name stays as is),
    // and an apostrophe in one opens no literal: the whole value goes through the steps.
    static QString rewriteParamValue(const QString &DriverName, const QString &value);
    // The text of the debug dump: the SQL, then "//Parameters" and one masked line per parameter.
    static QString debugDumpText(const QString &SQL, const QList<TZbParam> &params);

    // The steps of the rewrite; each takes the text and gives the rewritten text.
    static QString ConvertInsertGenIds(const QString &S);
    static QString ConvertExtract(const QString &S);
    static QString ConvertSubstring(const QString &S);
    static QString AddUnicodePrefix(const QString &S);
    static QString ConvertFisNoUret(const QString &S);
    static QString ConvertGenIdToSelect(const QString &S);
    static QString ReplaceDialectMarkers(const QString &DriverName, const QString &S);

private:
    struct ResultSet {
        QList<FieldDef> defs;
        QList<QVector<QVariant>> rows;
    };
    std::unique_ptr<QSqlQuery> execute(bool forRows);
    static ResultSet readResult(QSqlQuery &query);
    void showResult(const ResultSet &result);
    // The parameters become those the text's placeholders name in the connection's dialect.
    void takeParamsFromText();
    QString updateTable() const;

    QPointer<TZbConnection> m_zbConnection;
    bool m_hasZbConnection = false;
    QList<ResultSet> m_resultSets;
    int m_resultIndex = 0;
    QSqlDatabase m_connection;
    TZbConnectionKind m_kind = TZbConnectionKind::Firebird;
    QString m_sql;
    QList<TZbParam> m_params;
    int m_rowsAffected = -1;
};

} // namespace zb
