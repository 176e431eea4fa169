/*
 * Builds and rewrites SQL as text: INSERT lines, alias swaps, distinct-value IN lists, and
 * aggregate forms of list queries. QueryMathLines is the central rewrite. QueryMathAyarla, SQLSUM
 * and aggregateCopy each start from its output, and the last two then replace the first line (the
 * select list). Record counts run either through a copy that shares the source query's connection
 * and parameters, or through SQLCalistir1. The RoutineContext's DatabaseType selects the SQL
 * Server forms.
 */
#include "SqlBuilders.h"

#include "CaseFold.h"
#include "FloatText.h"
#include "ProgramFolders.h"
#include "SqlExecution.h"
#include "SqlValues.h"
#include "TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zb {

namespace {

// The most distinct values ZbSQLListFunc collects before it stops and reports truncation.
constexpr int kListLimit = 1300;

// Only one trailing comma is dropped, so {"A","B",""} gives "A,B"; an empty item in the middle
// stays as ",,".
QString joinValues(const QStringList &items) {
    QString text = items.join(u',');
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

// A plain, case-sensitive substring test over the whole text, trailing space included, so the
// keyword may appear on any line.
bool isLimited(const RoutineContext &Genel, const QString &text) {
    if (Genel.DatabaseType() == dbtSQLServer)
        return text.contains(QLatin1String("TOP "));
    return text.contains(QLatin1String("FIRST ")) || text.contains(QLatin1String("ROWS "));
}

} // namespace

void SQLInsertEkle(QStringList &Script, const QString &TableName, const QStringList &Columns,
                   const QStringList &Values) {
    Script.append(QStringLiteral("INSERT INTO ") + TableName + u'(' + joinValues(Columns) +
                  QStringLiteral(") VALUES(") + joinValues(Values) + QStringLiteral(");"));
}

QString AliasReplaceStr(const RoutineContext &Genel, const QString &Text, const QStringList &OldAliases,
                        const QStringList &NewAliases) {
    // Checked before the loop, so NewAliases[i] below is always in range.
    if (NewAliases.size() < OldAliases.size())
        throw DataSetError(QStringLiteral("%1 aliases to replace, %2 new aliases")
                               .arg(OldAliases.size())
                               .arg(NewAliases.size()));
    QString result = Text;
    for (int i = 0; i < OldAliases.size(); ++i) {
        // An empty pattern would match every "." that does not follow a name character, so empty
        // entries are skipped.
        if (OldAliases[i].isEmpty())
            continue;
        // Only a whole name: no letter, digit, "_" or "$" right before it.
        const QRegularExpression alias(QStringLiteral("(?<![A-Za-z0-9_$])") +
                                       QRegularExpression::escape(OldAliases[i]) + QStringLiteral("\\."));
        // Replacing X with Y in "X.KOD, MAX.KOD" gives "Y.KOD, MAX.KOD", since the A before the X
        // in MAX fails the lookbehind. Pairs are applied in list order, so with Old {A,B} and New
        // {B,C}, "A." ends as "C.".
        result.replace(alias, NewAliases[i] + u'.');
    }
    if (Genel.DatabaseType() == dbtSQLServer)
        result.replace(QStringLiteral("PTMP_"), QStringLiteral("##"));
    return result;
}

void AliasReplace(const RoutineContext &Genel, TZbAdQuery &Query, const QStringList &OldAliases,
                  const QStringList &NewAliases) {
    Query.setSQL(AliasReplaceStr(Genel, Query.SQL(), OldAliases, NewAliases));
}

QString ZbSQLListFunc(TDataSet &Ds, const QString &FieldName, bool *Truncated) {
    if (Truncated)
        *Truncated = false;
    const TField *field = Ds.fieldByName(FieldName);
    // Integer and float fields go into the list bare; every other type is quoted.
    const bool bare = isIntegerType(field->dataType()) || isFloatType(field->dataType());
    QStringList values;
    QSet<QString> seen;
    // The cursor position is restored on both the normal and the exception path, but only when it
    // was positive.
    const int remembered = Ds.recNo();
    Ds.disableControls();
    try {
        Ds.first();
        while (!Ds.eof() && !Ds.isEmpty()) {
            const QString text = field->asString();
            // Values are keyed by their folded form, so "abc" and "ABC" count once and the first
            // spelling is the one kept.
            if (!text.isEmpty() && !seen.contains(foldAZ(text))) {
                // The limit is only tested when a new distinct value turns up. With exactly 1300
                // distinct values followed by repeats, *Truncated stays false; the 1301st distinct
                // value sets it.
                if (values.size() >= kListLimit) {
                    if (Truncated)
                        *Truncated = true;
                    break;
                }
                seen.insert(foldAZ(text));
                values.append(bare ? text : SQLQuoted(text));
            }
            // The loop ends explicitly at the last record instead of waiting for eof after next().
            if (Ds.recNo() >= Ds.recordCount())
                break;
            Ds.next();
        }
    } catch (...) {
        if (remembered > 0)
            Ds.setRecNo(remembered);
        Ds.enableControls();
        throw;
    }
    if (remembered > 0)
        Ds.setRecNo(remembered);
    Ds.enableControls();
    if (values.isEmpty())
        return QStringLiteral("-1");
    return joinValues(values);
}

QStringList QueryMathLines(const RoutineContext &Genel, const QStringList &Lines) {
    QStringList lines = Lines;
    if (isLimited(Genel, lines.join(QStringLiteral("\r\n")))) {
        lines.prepend(QStringLiteral("SELECT COUNT(*) FROM ("));
        lines.append(QStringLiteral(") MTH"));
        return lines;
    }
    // The ORDER BY line, and the lines that only go on with its sort items ("B DESC, C").
    static const QRegularExpression sortItems(QStringLiteral(
        "^\\s*,?\\s*[A-Za-z_][A-Za-z0-9_$.]*(\\s+(ASC|DESC|ASCENDING|DESCENDING))?"
        "(\\s*,\\s*[A-Za-z_][A-Za-z0-9_$.]*(\\s+(ASC|DESC|ASCENDING|DESCENDING))?)*\\s*,?\\s*$"));
    for (int i = 0; i < lines.size(); ++i) {
        // The match is exact and case-sensitive at column 0, so an indented "  ORDER BY" line is
        // kept.
        if (lines[i].left(8) != u"ORDER BY")
            continue;
        lines.removeAt(i);
        // A line like "B DESC, C" that follows "ORDER BY A," is removed; a later "C" line without
        // DESC stays.
        while (i < lines.size() && lines[i].contains(QLatin1String("DESC")) &&
               sortItems.match(lines[i]).hasMatch())
            lines.removeAt(i);
        break;
    }
    // Only the GROUP BY line itself is removed; any lines that continue its item list stay.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].left(8) == u"GROUP BY") {
            lines.removeAt(i);
            break;
        }
    return lines;
}

void QueryMathAyarla(const RoutineContext &Genel, TZbAdQuery &Query) {
    Query.setSQL(QueryMathLines(Genel, splitLines(Query.SQL())).join(QStringLiteral("\r\n")));
}

namespace {

// A copy of a list query for an aggregate, whose first line (the select list) becomes FirstLine;
// a limited query is counted as a whole, since its first line is the wrapper.
std::unique_ptr<TZbAdQuery> aggregateCopy(const RoutineContext &Genel, const TZbAdQuery &Source,
                                          const QString &FirstLine, bool keepLimitedWrapper) {
    auto copy = std::make_unique<TZbAdQuery>();
    // The same connection object is reused when the source has one; otherwise the raw connection
    // and its kind are used.
    if (Source.Connection())
        copy->setConnection(Source.Connection());
    else
        copy->setConnection(Source.connection(), Source.connectionKind());
    const QStringList source = splitLines(Source.SQL());
    // Tested on the source text, because the lines below are already wrapped. With
    // keepLimitedWrapper, the wrapper's "SELECT COUNT(*) FROM (" is kept, and FirstLine is then
    // not used.
    const bool limited = isLimited(Genel, Source.SQL());
    QStringList lines = QueryMathLines(Genel, source);
    if (lines.isEmpty() || (lines.size() == 1 && lines[0].trimmed().isEmpty()))
        lines = {FirstLine};
    else if (!(limited && keepLimitedWrapper))
        lines[0] = FirstLine;
    copy->setSQL(lines.join(QStringLiteral("\r\n")));
    // Copied so that the :NAME placeholders in the copied text are still bound.
    copy->Params() = Source.Params();
    return copy;
}

} // namespace

void SQLSUM(const RoutineContext &Genel, TZbAdQuery &SumQ, TZbAdQuery &FilterQ, const QString &SelectSQL,
            const QString &EkSQL) {
    // For a limited query, SelectSQL replaces the wrapper's opening line, and the original
    // statement and ") MTH" remain below it.
    QStringList lines = QueryMathLines(Genel, splitLines(FilterQ.SQL()));
    if (lines.isEmpty())
        lines.append(SelectSQL);
    else
        lines[0] = SelectSQL;
    if (!EkSQL.trimmed().isEmpty())
        lines.append(EkSQL);
    SumQ.Close();
    SumQ.setSQL(lines.join(QStringLiteral("\r\n")));
    SumQ.Params() = FilterQ.Params();
    SumQ.Open();
}

int KayitSayisiAl1(const RoutineContext &Genel, TZbAdQuery &Ds, const QString &TableName, const QString &Kod,
                   QString *Error) {
    if (Error)
        Error->clear();
    try {
        auto copy = aggregateCopy(
            Genel, Ds, QStringLiteral("SELECT COUNT(") + Kod + QStringLiteral(") FROM ") + TableName, true);
        copy->Open();
        if (copy->fieldCount() == 0 || copy->isEmpty())
            return -1;
        // Counts beyond the int range are narrowed by the cast.
        return int(copy->field(0)->asLargeInt());
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return -1;
    }
}

int KayitSayisiAl2(const RoutineContext &Genel, TZbConnection &Connection, const QString &TableName,
                   const QString &BlKoduName, const QString &Sart, int ResultDefault) {
    const QString trimmed = Sart.trimmed();
    // When Sart is "A=1" the statement is "SELECT COUNT(K) FROM T WHERE A=1". A Sart starting with
    // "where" in any case is used as given. An empty Sart leaves a trailing space.
    const QString keyword =
        !trimmed.isEmpty() && trimmed.left(5).toLower() != u"where" ? QStringLiteral("WHERE ") : QString();
    const QString sql =
        QStringLiteral("SELECT COUNT(%1) FROM %2 %3%4").arg(BlKoduName, TableName, keyword, Sart);
    QString error;
    const QVariant value = SQLCalistir1(Genel, Connection, sql, ResultDefault, &error);
    // ResultDefault is only returned for no row or NULL; an error message always throws.
    if (!error.isEmpty())
        throw SqlQueryError(error);
    return value.toInt();
}

QString DsSaveSQLText(const TZbAdQuery &Ds) {
    QString text = Ds.SQL();
    const QList<TZbParam> &params = Ds.Params();
    // Walking from the last parameter means that when :P1 is listed before :P10, ":P10" is
    // replaced before ":P1" can take its prefix. Values are pasted unquoted, and NULL becomes
    // empty text.
    for (qsizetype i = params.size() - 1; i >= 0; --i)
        text.replace(u':' + params[i].name, params[i].isNull() ? QString() : params[i].asString());
    return text;
}

void DsSaveSQL(const RoutineContext &Genel, const TZbAdQuery &Ds, const QString &FileName) {
    // A developer's dump: into the program's temporary folder unless a file is named.
    const QString target = FileName.isEmpty() ? Genel.TempDizini() + QStringLiteral("deneme.txt") : FileName;
    // The file is UTF-8 with a byte-order mark and is readable and writable by its owner only.
    writeFileAtomic(target, encodeUtf8Bom(DsSaveSQLText(Ds)), nullptr, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace zb
