#include "ZbAdQuery.h"
#include "ZbDateTime.h"

#include "ZbConnection.h"

#include "CaseFold.h"
#include "ProgramFolders.h"
#include "TextFile.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

namespace zb {

namespace {

std::atomic_bool g_unicode{false};

const QString kCrLf = QStringLiteral("\r\n");

// ---- dialect markers ----

struct MarkerTemplates {
    QString marker;
    QString firebird; // "%s" stands for the argument, "%%" for a single "%"
    QString mssql;
};

const std::array<MarkerTemplates, 4> &markerTemplates() {
    static const std::array<MarkerTemplates, 4> templates{{
        {QStringLiteral("#001"), QStringLiteral("CAST(CAST(%s AS DATE) AS TIMESTAMP)"),
         QStringLiteral("DATEADD(DAY,DATEDIFF(DAY,0,%s),0)")},
        {QStringLiteral("#002"), QStringLiteral("%s"), QStringLiteral("%s")},
        {QStringLiteral("#003"), QString(), QString()},
        {QStringLiteral("#004"), QString(), QStringLiteral("%%")},
    }};
    return templates;
}

// The template with "%s" filled and "%%" made "%" (the only two directives the templates use).
QString formatTemplate(const QString &pattern, const QString &argument) {
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == u's') {
                out += argument;
                ++i;
                continue;
            }
            if (pattern[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// ---- helpers of the steps ----

// Firebird's one-row table. SQL Server needs no table for a single row, but a statement written
// with a FROM needs something there: a derived table of exactly one row, under the alias the
// statement gave RDB$DATABASE, or a fixed one. (A system view would give one row per view.)
QString replaceOneRowTable(const QString &S) {
    static const QRegularExpression table(
        QStringLiteral("RDB\\$DATABASE(?:(\\s+)(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_$]*))?"));
    // Words that follow a table but cannot be its alias: clauses, and the next statement of a batch.
    static const QStringList notAliases =
        QStringLiteral("WHERE GROUP ORDER UNION JOIN INNER LEFT RIGHT FULL CROSS OUTER HAVING FOR ON ROWS "
                       "PLAN INTO EXCEPT INTERSECT OPTION WITH NATURAL FETCH OFFSET RETURNING AND OR "
                       "SELECT INSERT UPDATE DELETE MERGE SET DECLARE EXEC EXECUTE IF ELSE BEGIN END WHILE "
                       "RETURN PRINT CREATE ALTER DROP COMMIT ROLLBACK WHEN THEN GO")
            .split(u' ');
    static const QString oneRow = QStringLiteral("(SELECT 1 AS ONE_ROW)");
    QString out;
    qsizetype last = 0;
    auto it = table.globalMatch(S);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += S.mid(last, m.capturedStart() - last);
        const QString alias = m.captured(2);
        if (!alias.isEmpty() && !notAliases.contains(alias.toUpper())) {
            out += oneRow + u' ' + alias;
        } else {
            out += oneRow + QStringLiteral(" RDB_DATABASE");
            // Whatever followed (a keyword) stays.
            if (m.capturedLength(1) > 0)
                out += S.mid(m.capturedStart(1), m.capturedEnd() - m.capturedStart(1));
        }
        last = m.capturedEnd();
    }
    out += S.mid(last);
    return out;
}

// Replaces every occurrence of each pair, in order (exact, case-sensitive).
QString replaceAll(QString S, std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs) {
    for (const auto &[from, to] : pairs)
        S.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return S;
}

QString extractReplacement(const QString &part, const QString &expression) {
    if (part == u"DAY" || part == u"MONTH" || part == u"YEAR")
        return part + u'(' + expression + u')';
    // Firebird counts week days from Sunday = 0 whatever the server's first day of the week is
    // (and the rewrite must not write that setting's name, which holds "FIRST"), year days from
    // 0, and its WEEK is the ISO week.
    if (part == u"WEEKDAY") // day 0 of SQL Server, 01.01.1900, was a Monday
        return QStringLiteral("((DATEDIFF(DAY,0,") + expression + QStringLiteral(")+1)%7)");
    if (part == u"YEARDAY")
        return QStringLiteral("(DATEPART(DAYOFYEAR,") + expression + QStringLiteral(")-1)");
    if (part == u"WEEK")
        return QStringLiteral("DATEPART(ISO_WEEK,") + expression + u')';
    return QStringLiteral("DATEPART(") + part + u',' + expression + u')';
}

// The line-wise insertion the procedure-call steps share: lines[index] is being handled; a new
// line goes where the handled line stood when its handling began, pushing it down.
struct LineCursor {
    QStringList &lines;
    int begin;   // where the handled line stood at first
    int current; // where it stands now
    void insertAbove(const QString &line) {
        lines.insert(begin, line);
        ++current;
    }
};

// A value that a filter marked with "#005" on both sides stands in a starts-with condition; under
// SQL Server that condition becomes a LIKE, where "%", "_" and "[" would be wildcards, so they are
// bracketed to stand for themselves. Firebird's STARTING WITH takes them literally already.
QString resolveLikeLiterals(const QString &S, bool mssql) {
    static const QString marker = QStringLiteral("#005");
    if (!S.contains(marker))
        return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = S.indexOf(marker, from);
        const qsizetype close = open < 0 ? -1 : S.indexOf(marker, open + marker.size());
        if (close < 0) {
            out += S.mid(from);
            return out;
        }
        out += S.mid(from, open - from);
        const QString value = S.mid(open + marker.size(), close - open - marker.size());
        if (!mssql) {
            out += value;
        } else {
            for (const QChar c : value) {
                if (c == u'[' || c == u'%' || c == u'_')
                    out += u'[' + QString(c) + u']';
                else
                    out += c;
            }
        }
        from = close + marker.size();
    }
}

// The quoted parts, comments and placeholder names of a statement, put aside while the steps of the
// rewrite work on the rest, so that no step changes a literal or a quoted name (a "||" or a "FIRST"
// in a text, a line break in a literal that a step splits lines at), nor the name a parameter is
// bound by (":FIRSTDAY" stays itself). Each becomes a token that no step matches
// (a character the text does not hold, the part's number, the character again) between the part's
// own quotes, so the Unicode step still sees a literal where one is; the steps may move a token
// (a voucher-number call's argument), and it comes back whole wherever it stands. A text that holds
// every character tokens could use is rewritten whole.
class QuotedPartsAside {
public:
    QuotedPartsAside(const QString &sql, TZbConnectionKind dialect) {
        m_text = sql;
        for (char16_t c = 0xE000; c <= 0xF8FF && m_mark.isNull(); ++c) // the private use area
            if (!sql.contains(QChar(c)))
                m_mark = QChar(c);
        if (m_mark.isNull())
            return;
        QList<SqlTextPart> parts = quotedPartsAndComments(sql, dialect) + placeholderParts(sql, dialect);
        std::sort(parts.begin(), parts.end(),
                  [](const SqlTextPart &a, const SqlTextPart &b) { return a.at < b.at; });
        QString text;
        qsizetype copied = 0;
        for (const SqlTextPart &part : parts) {
            // A quoted part keeps its opening quote (q' for q'...') and its closing one; a
            // placeholder its ":".
            qsizetype open = 0;
            if (part.kind == SqlTextPart::Quoted)
                open = sql[part.at] == u'q' || sql[part.at] == u'Q' ? 2 : 1;
            else if (part.kind == SqlTextPart::Placeholder)
                open = 1;
            const qsizetype close = part.kind == SqlTextPart::Quoted && part.closed ? 1 : 0;
            const qsizetype innerLength = std::max<qsizetype>(0, part.length - open - close);
            text += QStringView(sql).sliced(copied, part.at + open - copied);
            text += m_mark + QString::number(m_inner.size()) + m_mark;
            m_inner.append(sql.mid(part.at + open, innerLength));
            copied = part.at + open + innerLength;
        }
        text += QStringView(sql).sliced(copied);
        m_text = text;
    }

    const QString &text() const { return m_text; }

    QString restored(const QString &rewritten) const {
        if (m_inner.isEmpty())
            return rewritten;
        QString out;
        out.reserve(rewritten.size() + m_text.size());
        qsizetype i = 0;
        while (i < rewritten.size()) {
            const qsizetype start = rewritten.indexOf(m_mark, i);
            const qsizetype end = start < 0 ? -1 : rewritten.indexOf(m_mark, start + 1);
            if (end < 0)
                break;
            bool number = false;
            const qsizetype index =
                QStringView(rewritten).sliced(start + 1, end - start - 1).toLongLong(&number);
            if (!number || index < 0 || index >= m_inner.size()) {
                out += QStringView(rewritten).sliced(i, start + 1 - i); // not a token: kept
                i = start + 1;
                continue;
            }
            out += QStringView(rewritten).sliced(i, start - i);
            out += m_inner[index];
            i = end + 1;
        }
        out += QStringView(rewritten).sliced(i);
        return out;
    }

private:
    QChar m_mark;
    QString m_text;
    QStringList m_inner; // what each token stands for
};

// The steps of the rewrite before its dialect markers, in their order.
QString translateOutsideQuotes(const QString &DriverName, QString S, bool unicode) {
    if (DriverName == kDialectMSSQL) {
        S = replaceOneRowTable(S);
        S = replaceAll(S, {{u"SAYIYUVARLA(", u"dbo.SAYIYUVARLA1("},
                           {u"TELEFONDUZENLE(", u"dbo.TELEFONDUZENLE1("},
                           {u"FIRST", u"TOP"},
                           {u"LEFT JOIN1", u"OUTER APPLY"},
                           {u"||", u"+"},
                           {u"STARTING WITH", u"LIKE"},
                           {u"ANALIZGUNBUL(", u"dbo.ANALIZGUNBUL1("},
                           {u"ANALIZGUNBULSIRA(", u"dbo.ANALIZGUNBULSIRA1("},
                           {u"MAXMINVAL(", u"dbo.MAXMINVAL1("},
                           {u"ENDECRYPT(", u"dbo.ENDECRYPT1("},
                           {u"NUMARAURET(", u"dbo.NUMARAURET1("}});
        if (S.contains(u"INSERT INTO"))
            S = TZbAdQuery::ConvertInsertGenIds(S);
        if (S.contains(u"EXTRACT("))
            S = TZbAdQuery::ConvertExtract(S);
        S = TZbAdQuery::ConvertSubstring(S);
        S = replaceAll(S, {{u"PTMP_", u"##"},
                           {u"EXECUTE PROCEDURE", u"EXEC"},
                           {u"STRLEN(", u"LEN("},
                           {u"CHAR_LENGTH(", u"LEN("},
                           {u"AS TIMESTAMP)", u"AS DATETIME)"}});
        if (unicode) {
            S = TZbAdQuery::AddUnicodePrefix(S);
            S.replace(QStringLiteral(" VARCHAR("), QStringLiteral(" NVARCHAR("));
        }
        return TZbAdQuery::ConvertFisNoUret(S);
    }
    S = replaceAll(S, {{u"LEFT JOIN1", u"LEFT JOIN"},
                       {u"!GEN_ID(", u"GEN_ID("},
                       {u"#3GEN_ID(", u"GEN_ID("},
                       {u"GM_FISNOURET(", u"(SELECT FIS_NO FROM FISNO_URET("}});
    return TZbAdQuery::ConvertGenIdToSelect(S);
}

} // namespace

void setSQLUnicode(bool unicode) {
    g_unicode.store(unicode);
}

bool SQLUnicode() {
    return g_unicode.load();
}

int FindClosingParen(const QString &S, int Start) {
    if (Start < 0)
        return -1;
    int open = 1;
    for (int i = Start; i < int(S.size()); ++i) {
        if (S[i] == u'(')
            ++open;
        else if (S[i] == u')' && --open == 0)
            return i;
    }
    return -1;
}

QString markerProofText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        out += c;
        if (c == u'#' || c == u'!' || c == kMarkerEscape)
            out += kMarkerEscape;
    }
    return out;
}

QString withoutMarkerEscapes(const QString &sql) {
    if (!sql.contains(kMarkerEscape))
        return sql;
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != kMarkerEscape) {
            out += sql[i];
        } else if (i + 1 < sql.size() && sql[i + 1] == kMarkerEscape) {
            out += kMarkerEscape; // a doubled escape was the user's own character
            ++i;
        }
    }
    return out;
}

QString TranslateSQL(const QString &DriverName, const QString &SQL) {
    return TranslateSQL(DriverName, SQL, SQLUnicode());
}

QString TranslateSQL(const QString &DriverName, const QString &SQL, bool unicode) {
    // The "#005" marks are the program's own, placed inside literals: resolved before the
    // literals are put aside. The other markers are resolved last, on the whole text again.
    const bool mssql = DriverName == kDialectMSSQL;
    const QuotedPartsAside aside(resolveLikeLiterals(SQL, mssql),
                                 mssql ? TZbConnectionKind::SQLServer : TZbConnectionKind::Firebird);
    const QString S = aside.restored(translateOutsideQuotes(DriverName, aside.text(), unicode));
    return TZbAdQuery::ReplaceDialectMarkers(DriverName, S);
}

// ---- the steps ----

QString TZbAdQuery::ConvertInsertGenIds(const QString &S) {
    static const QString genId = QStringLiteral("GEN_ID(");
    QStringList lines = splitLines(S);
    if (!S.startsWith(u"DECLARE"))
        lines.prepend(QStringLiteral("DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT"));
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (!lines[i].trimmed().startsWith(u"INSERT INTO"))
            continue;
        LineCursor cursor{lines, i, i};
        QString line = lines[i];
        qsizetype from = 0;
        for (qsizetype g; (g = line.indexOf(genId, from)) >= 0;) {
            const qsizetype close = line.indexOf(u')', g);
            const qsizetype comma = line.indexOf(u',', g);
            if (close < 0 || comma < 0 || comma > close) {
                from = g + 1; // not a generator call that can be rewritten
                continue;
            }
            int n = 2;
            qsizetype start = g; // the call, with any "!" or "#n" before it
            if (g >= 2 && line[g - 2] == u'#' && line[g - 1].isDigit()) {
                n = line[g - 1].digitValue();
                start = g - 2;
            }
            const bool rowNumbered = start == g && g >= 1 && line[g - 1] == u'!';
            if (rowNumbered)
                start = g - 1;
            const QString variable = QStringLiteral("@GEN_VALUE") + QString::number(n);
            const QString call = line.mid(start, close + 1 - start);
            const QString name = line.mid(g + genId.size(), comma - g - genId.size()).trimmed();
            const QString increment = line.mid(comma + 1, close - comma - 1).trimmed();
            line.replace(call, rowNumbered ? QStringLiteral(
                                                 "ROW_NUMBER() OVER (ORDER BY (SELECT TOP 1 DATABASE_ID FROM "
                                                 "SYS.DATABASES)) + ") +
                                                 variable
                                           : variable);
            cursor.insertAbove(QStringLiteral("EXECUTE SP_GEN_ID @GEN_NAME=") + name +
                               QStringLiteral(",@INCREMENT=") + increment + QStringLiteral(",@GEN_VALUE=") +
                               variable + QStringLiteral(" OUTPUT"));
            from = start;
        }
        lines[cursor.current] = line;
    }
    return joinLinesCrLf(lines);
}

QString TZbAdQuery::ConvertExtract(const QString &S) {
    static const QString extract = QStringLiteral("EXTRACT(");
    QString out = S;
    qsizetype from = 0;
    for (qsizetype e; (e = out.indexOf(extract, from)) >= 0;) {
        const int argStart = int(e + extract.size());
        const int close = FindClosingParen(out, argStart);
        const qsizetype fromWord = out.indexOf(QStringLiteral("FROM"), argStart);
        if (close < 0 || fromWord < 0 || fromWord > close) {
            from = e + 1; // left for the database to report
            continue;
        }
        const QString part = out.mid(argStart, fromWord - argStart).trimmed().toUpper();
        const QString expression = out.mid(fromWord + 4, close - fromWord - 4).trimmed();
        out.replace(e, close + 1 - e, extractReplacement(part, expression));
        from = e;
    }
    return out;
}

QString TZbAdQuery::ConvertSubstring(const QString &S) {
    static const QString substring = QStringLiteral("SUBSTRING(");
    QString out = S;
    qsizetype from = 0;
    for (qsizetype s; (s = out.indexOf(substring, from)) >= 0;) {
        const int argStart = int(s + substring.size());
        int close = FindClosingParen(out, argStart);
        if (close < 0)
            break;
        // Back from the end of the call to its FROM, unless a parenthesis comes first.
        int fromWord = -1;
        for (int i = close - 1; i >= argStart; --i) {
            if (i - 4 >= argStart && QStringView(out).mid(i - 4, 4) == u"FROM") {
                fromWord = i - 4;
                break;
            }
            if (out[i] == u'(' || out[i] == u')')
                break;
        }
        if (fromWord >= 0) {
            QString tail = out.mid(fromWord, close - fromWord);
            if (const qsizetype f = tail.indexOf(QStringLiteral("FROM ")); f >= 0)
                tail.replace(f, 5, QStringLiteral(","));
            if (const qsizetype f = tail.indexOf(QStringLiteral("FOR ")); f >= 0)
                tail.replace(f, 4, QStringLiteral(","));
            out.replace(fromWord, close - fromWord, tail);
            close = int(fromWord + tail.size());
        }
        from = close + 1;
    }
    return out;
}

QString TZbAdQuery::AddUnicodePrefix(const QString &S) {
    QString out;
    out.reserve(S.size() + 16);
    bool inLiteral = false;
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = S[i];
        if (i == n - 1) { // the scan stops before the last character
            out += c;
            break;
        }
        if (!inLiteral) {
            if (c == u'\'') {
                if (i == 0 || S[i - 1] != u'N')
                    out += u'N';
                inLiteral = true;
            }
            out += c;
            continue;
        }
        if (c == u'\'') {
            if (S[i + 1] == u'\'') { // an escaped quote: both belong to the literal
                out += c;
                out += S[i + 1];
                ++i;
                continue;
            }
            inLiteral = false;
        }
        out += c;
    }
    return out;
}

QString TZbAdQuery::ConvertFisNoUret(const QString &S) {
    static const QString call = QStringLiteral("GM_FISNOURET(");
    static const QString variable = QStringLiteral("@GM_FISNO");
    if (!S.contains(u"GM_FISNOURET"))
        return S;
    QStringList lines = splitLines(S);
    if (!S.contains(u"DECLARE @GM_FISNO"))
        lines.prepend(QStringLiteral("DECLARE @GM_FISNO BIGINT;") + kCrLf);
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        LineCursor cursor{lines, i, i};
        QString line = lines[i];
        qsizetype from = 0;
        for (qsizetype g; (g = line.indexOf(call, from)) >= 0;) {
            const int argStart = int(g + call.size());
            const int close = FindClosingParen(line, argStart);
            if (close < 0)
                break;
            const QString argument = line.mid(argStart, close - argStart);
            // The Firebird form of the call, "GM_FISNOURET(x))", closes the select that the
            // Firebird rewrite opens with a second parenthesis; it goes with the call.
            qsizetype end = close + 1;
            if (end < line.size() && line[end] == u')')
                ++end;
            line.replace(g, end - g, variable);
            cursor.insertAbove(QStringLiteral("EXECUTE FISNO_URET @FISTIPI=") + argument +
                               QStringLiteral(",@FIS_NO=@GM_FISNO OUTPUT"));
            from = g + variable.size();
        }
        lines[cursor.current] = line;
    }
    return joinLinesCrLf(lines);
}

QString TZbAdQuery::ConvertGenIdToSelect(const QString &S) {
    static const QString genId = QStringLiteral("GEN_ID(");
    static const QString select = QStringLiteral("(SELECT GEN_VALUE FROM SP_");
    QString out = S;
    qsizetype from = 0;
    for (qsizetype g; (g = out.indexOf(genId, from)) >= 0;) {
        // Already a procedure call (a text rewritten before): leave it.
        if (g >= 3 && QStringView(out).mid(g - 3, 3) == u"SP_") {
            from = g + genId.size();
            continue;
        }
        const int argStart = int(g + genId.size());
        const int close = FindClosingParen(out, argStart);
        qsizetype comma = out.indexOf(u',', argStart);
        if (close >= 0 && comma > close)
            comma = -1;
        // From the right, so that the positions found stay valid.
        if (close >= 0)
            out.insert(close, u')');
        int quotes = 0;
        if (comma >= 0) {
            qsizetype nameStart = argStart;
            while (nameStart < comma && out[nameStart].isSpace())
                ++nameStart;
            qsizetype nameEnd = comma;
            while (nameEnd > nameStart && out[nameEnd - 1].isSpace())
                --nameEnd;
            out.insert(nameEnd, u'\'');
            out.insert(nameStart, u'\'');
            quotes = 2;
        }
        out.insert(g, select);
        if (close < 0)
            break;
        from = close + quotes + select.size() + 2;
    }
    return out;
}

QString TZbAdQuery::ReplaceDialectMarkers(const QString &DriverName, const QString &S) {
    const bool mssql = DriverName == kDialectMSSQL;
    QString out = S;
    for (const MarkerTemplates &t : markerTemplates()) {
        const QString &marker = t.marker;
        const QString digits = marker.mid(1);
        const QString closeTag = u'!' + digits;
        // A fragment may be used inside another; the guard only stops a text that feeds itself.
        for (int guard = 0; guard < 100000; ++guard) {
            qsizetype p = out.indexOf(marker);
            if (p < 0)
                break;
            out.remove(p, marker.size());
            const qsizetype q = out.indexOf(marker, p);
            if (q < 0)
                continue; // a lone marker is dropped and the text passed on
            const QString argument = out.mid(p, q - p);
            out.remove(p, q - p + marker.size());
            QString replacement;
            if (!argument.startsWith(u'#')) {
                replacement = formatTemplate(mssql ? t.mssql : t.firebird, argument);
            } else {
                // A named fragment: !001!NAME ... !001 stands earlier in the text, keeps its place
                // without the tags, and is repeated here.
                const QString name = argument.mid(1);
                const QString openTag = u'!' + digits + u'!' + name;
                const qsizetype o = out.indexOf(openTag);
                const qsizetype c = o < 0 ? -1 : out.indexOf(closeTag, o + openTag.size());
                if (c < 0) {
                    replacement = name;
                } else {
                    const qsizetype contentStart = o + openTag.size();
                    replacement = out.mid(contentStart, c - contentStart);
                    out.remove(c, closeTag.size());
                    if (c < p)
                        p -= closeTag.size();
                    out.remove(o, openTag.size());
                    if (o < p)
                        p -= openTag.size();
                }
            }
            out.insert(p, replacement);
        }
    }
    return out;
}

// ---- where columns come from ----

namespace {

// The "ALIAS.COLUMN" items of a select list, in order ("" for an item of another form).
QList<ColumnOrigin> selectListOrigins(const QString &sql) {
    QList<ColumnOrigin> out;
    static const QRegularExpression head(
        QStringLiteral("^\\s*SELECT\\s+(?:DISTINCT\\s+)?(?:(?:FIRST|TOP)\\s+\\d+\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return out;
    // The select list ends at the FROM of its own level.
    int depth = 0;
    qsizetype end = -1;
    QStringList items;
    qsizetype start = m.capturedEnd();
    for (qsizetype i = start; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && c == u',') {
            items.append(sql.mid(start, i - start));
            start = i + 1;
        } else if (depth == 0 && sql.mid(i, 4).compare(QStringLiteral("FROM"), Qt::CaseInsensitive) == 0 &&
                   i > 0 && sql[i - 1].isSpace() && (i + 4 >= sql.size() || sql[i + 4].isSpace())) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return out;
    items.append(sql.mid(start, end - start));
    static const QRegularExpression item(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$]*)\\.([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(?:AS\\s+)?[A-Za-z_]"
                       "[A-Za-z0-9_$]*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &text : items) {
        const QRegularExpressionMatch im = item.match(text);
        out.append(ColumnOrigin{im.hasMatch() ? im.captured(1) + u'.' + im.captured(2) : QString(), 0});
    }
    return out;
}

} // namespace

// ---- parameters ----

bool TZbParam::isText() const {
    return dataType == TZbParamType::String || dataType == TZbParamType::Memo ||
           dataType == TZbParamType::WideString || dataType == TZbParamType::WideMemo;
}

void TZbParam::setValue(const QVariant &v) {
    value = v;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        dataType = TZbParamType::String;
        break;
    case QMetaType::Bool:
        dataType = TZbParamType::Boolean;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        dataType = TZbParamType::Integer;
        break;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        dataType = TZbParamType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        dataType = TZbParamType::Float;
        break;
    case QMetaType::QDate:
        dataType = TZbParamType::Date;
        break;
    case QMetaType::QTime:
        dataType = TZbParamType::Time;
        break;
    case QMetaType::QDateTime:
        dataType = TZbParamType::DateTime;
        break;
    case QMetaType::QByteArray:
        dataType = TZbParamType::Blob;
        break;
    default:
        dataType = TZbParamType::Unknown;
        break;
    }
}

// ---- the query ----

TZbAdQuery::TZbAdQuery(QObject *parent) : TDataSet(parent) {}

TZbAdQuery::TZbAdQuery(const QSqlDatabase &connection, TZbConnectionKind kind, QObject *parent)
    : TDataSet(parent), m_connection(connection), m_kind(kind) {}

TZbAdQuery::~TZbAdQuery() = default;

void TZbAdQuery::setConnection(const QSqlDatabase &connection, TZbConnectionKind kind) {
    m_zbConnection = nullptr;
    m_hasZbConnection = false;
    m_connection = connection;
    m_kind = kind;
    takeParamsFromText();
}

void TZbAdQuery::setConnection(TZbConnection *connection) {
    m_zbConnection = connection;
    m_hasZbConnection = connection != nullptr;
    m_connection = QSqlDatabase();
    if (connection)
        m_kind = connection->kind();
    takeParamsFromText();
}

// The connection's query maker lives with the query, so that the connection does not depend on it.
std::unique_ptr<TZbAdQuery> TZbConnection::createQuery(const QString &sql) const {
    auto query = std::make_unique<TZbAdQuery>();
    query->setConnection(const_cast<TZbConnection *>(this));
    query->setSQL(sql);
    return query;
}

TZbConnection *TZbAdQuery::Connection() const {
    return m_zbConnection.data();
}

QSqlDatabase TZbAdQuery::connection() const {
    if (m_hasZbConnection)
        return m_zbConnection ? m_zbConnection->database() : QSqlDatabase();
    return m_connection;
}

TZbConnectionKind TZbAdQuery::connectionKind() const {
    if (m_hasZbConnection && m_zbConnection)
        return m_zbConnection->kind();
    return m_kind;
}

void TZbAdQuery::setSQL(const QString &sql) {
    m_sql = sql;
    takeParamsFromText();
}

void TZbAdQuery::takeParamsFromText() {
    // A query takes its parameters from its text, so values can be given by position (a card query
    // reopened on a key) without declaring them first. What is quoted depends on the dialect.
    QList<TZbParam> params;
    for (const QString &name : placeholderNames(m_sql, connectionKind())) {
        const TZbParam *kept = FindParam(name);
        params.append(kept ? *kept : TZbParam{name, TZbParamType::Unknown, QVariant()});
    }
    m_params = params;
}

TZbParam *TZbAdQuery::FindParam(const QString &name) {
    for (TZbParam &p : m_params)
        if (equalsAZ(p.name, name))
            return &p;
    return nullptr;
}

TZbParam &TZbAdQuery::ParamByName(const QString &name) {
    if (TZbParam *p = FindParam(name))
        return *p;
    m_params.append(TZbParam{name, TZbParamType::Unknown, QVariant()});
    return m_params.last();
}

QString TZbAdQuery::rewriteQueryText(const QString &DriverName, const QString &SQL, bool unicode) {
    QString text = SQL;
    if (DriverName == kDialectFirebird)
        text.remove(QStringLiteral("#003"));
    return TranslateSQL(DriverName, text, unicode);
}

QString TZbAdQuery::rewriteParamValue(const QString &DriverName, const QString &value) {
    // A value has no quoted parts: an apostrophe in it is a character of the value.
    const bool mssql = DriverName == kDialectMSSQL;
    return ReplaceDialectMarkers(
        DriverName, translateOutsideQuotes(DriverName, resolveLikeLiterals(value, mssql), false));
}

QString TZbAdQuery::debugDumpText(const QString &SQL, const QList<TZbParam> &params) {
    QString text = SQL;
    if (!params.isEmpty()) {
        text += kCrLf + QStringLiteral("//Parameters");
        // Values can be passwords or personal data: the dump names the parameters only.
        for (const TZbParam &p : params)
            text += kCrLf + p.name + (p.isNull() ? QStringLiteral("=(null)") : QStringLiteral("=***"));
    }
    return text + kCrLf;
}

void TZbAdQuery::QueryBeforeOpen(TDataSet &) {
    const QString driver = DriverName();
    m_sql = rewriteQueryText(driver, m_sql, SQLUnicode());
    for (TZbParam &p : m_params)
        if (p.isText() && !p.isNull())
            p.value = rewriteParamValue(driver, p.value.toString());
    const QString folder = programFolder();
    if (QFileInfo::exists(folder + QStringLiteral("sqldebug.txt")))
        writeFileAtomic(folder + QStringLiteral("sqlquery.txt"),
                        encodeUtf8Bom(debugDumpText(withoutMarkerEscapes(m_sql), m_params)));
}

std::unique_ptr<QSqlQuery> TZbAdQuery::execute(bool forRows) {
    if (forRows)
        QueryBeforeOpen(*this);
    else
        QueryBeforeExecute(*this);
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        const QString reason = db.lastError().text();
        throw SqlQueryError(reason.trimmed().isEmpty() ? QStringLiteral("Veritabanı bağlantısı açık değil.")
                                                       : reason);
    }
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    // The escapes that kept user values apart from the markers go only now, in the text sent.
    const QString sent = withoutMarkerEscapes(m_sql);
    // The driver is handed only the "?" placeholders the program's own scan found, each bound by
    // position to the parameter of its name (names compare case-blind; a placeholder without a
    // parameter is null), in a text prepared as written: nothing in a quoted part changes.
    const bool odbc = db.driverName().startsWith(QStringLiteral("QODBC"));
    const PositionalStatement statement = positionalStatement(
        sent, connectionKind(), odbc ? StatementComments::Blanked : StatementComments::AsWritten);
    bool ok;
    if (statement.names.isEmpty()) {
        ok = query->exec(statement.text); // comments blanked for ODBC here too
    } else {
        if (!prepareAsWritten(*query, statement.text))
            throw SqlQueryError(queryErrorText(*query));
        for (const QString &name : statement.names) {
            const TZbParam *p = FindParam(name);
            query->addBindValue(p ? p->value : QVariant());
        }
        ok = query->exec();
    }
    if (!ok)
        throw SqlQueryError(queryErrorText(*query));
    return query;
}

TZbAdQuery::ResultSet TZbAdQuery::readResult(QSqlQuery &query) {
    ResultSet result;
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        QString name = f.name().trimmed().isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : f.name();
        for (int n = 1; names.contains(name.toUpper()); ++n)
            name = f.name() + u'_' + QString::number(n);
        names.append(name.toUpper());
        FieldType type = FieldType::String;
        switch (f.metaType().id()) {
        case QMetaType::Bool:
            type = FieldType::Boolean;
            break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            type = FieldType::SmallInt;
            break;
        case QMetaType::Int:
            type = FieldType::Integer;
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // 64-bit values stay whole (a generator above 2^31, a key above 2^53).
            type = FieldType::LargeInt;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            type = FieldType::Float;
            break;
        case QMetaType::QDate:
            type = FieldType::Date;
            break;
        case QMetaType::QTime:
            type = FieldType::Time;
            break;
        case QMetaType::QDateTime:
            type = FieldType::TimeStamp;
            break;
        case QMetaType::QByteArray:
            type = FieldType::Blob;
            break;
        default:
            break;
        }
        result.defs.append(FieldDef{name, type, 0, {}});
    }
    while (query.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i) {
            const QVariant v = query.value(i);
            row[i] = v.isNull() ? QVariant() : v;
        }
        result.rows.append(row);
    }
    return result;
}

namespace {

// A field the caller retyped (a text made wide, a time stamp made a date) still takes the column.
bool compatibleTypes(FieldType prepared, FieldType read) {
    if (prepared == read)
        return true;
    if (isTextType(prepared) && isTextType(read))
        return true;
    if (isDateTimeType(prepared) && isDateTimeType(read))
        return true;
    return false;
}

} // namespace

void TZbAdQuery::showResult(const ResultSet &result) {
    close();
    // Fields the caller prepared (captions, formats, keys) stay when the columns are the same.
    const QList<FieldDef> current = fieldDefs();
    bool same = current.size() == result.defs.size();
    for (int i = 0; same && i < current.size(); ++i)
        same = equalsAZ(current[i].name, result.defs[i].name) &&
               compatibleTypes(current[i].type, result.defs[i].type);
    if (!same)
        setFieldDefs(result.defs);
    else
        for (int i = 0; i < current.size(); ++i)
            if (field(i)->origin().isEmpty())
                field(i)->setOrigin(result.defs[i].origin);
    open();

    // Fetched rows are stored as they are: the editing hooks and the change log are for the
    // user's changes.
    const Hook hooks[] = {onNewRecord, afterInsert, beforePost, afterPost, afterScroll};
    const auto restore = [&] {
        onNewRecord = hooks[0];
        afterInsert = hooks[1];
        beforePost = hooks[2];
        afterPost = hooks[3];
        afterScroll = hooks[4];
        m_loadingRows = false;
    };
    QList<bool> required;
    for (int i = 0; i < fieldCount(); ++i) {
        required.append(field(i)->required());
        field(i)->setRequired(false);
    }
    const auto restoreRequired = [&] {
        for (int i = 0; i < fieldCount(); ++i)
            field(i)->setRequired(required[i]);
    };
    onNewRecord = afterInsert = beforePost = afterPost = afterScroll = nullptr;
    m_loadingRows = true;
    disableControls();
    try {
        for (const QVector<QVariant> &row : result.rows) {
            append();
            for (int i = 0; i < int(row.size()); ++i) {
                if (!row[i].isValid())
                    field(i)->clear();
                else
                    field(i)->setValue(row[i]);
            }
            post();
        }
    } catch (...) {
        restore();
        restoreRequired();
        enableControls();
        throw;
    }
    restore();
    restoreRequired();
    first();
    enableControls();
}

void TZbAdQuery::Open() {
    close();
    m_resultSets.clear();
    m_resultIndex = 0;
    std::unique_ptr<QSqlQuery> query = execute(true);
    // A batch may give row counts before and between the results that have columns.
    do {
        if (query->lastError().isValid())
            throw SqlQueryError(queryErrorText(*query));
        if (query->isSelect())
            m_resultSets.append(readResult(*query));
        if (query->lastError().isValid())
            throw SqlQueryError(queryErrorText(*query));
    } while (query->nextResult());
    if (query->lastError().isValid())
        throw SqlQueryError(queryErrorText(*query));
    if (m_resultSets.isEmpty())
        m_resultSets.append(ResultSet{});
    // The first result's columns: where they come from, and the size of text columns.
    QList<ColumnOrigin> origins;
    if (connectionKind() == TZbConnectionKind::Firebird && m_zbConnection)
        origins = m_zbConnection->describeColumns(m_sql);
    if (origins.isEmpty())
        origins = selectListOrigins(m_sql);
    QList<FieldDef> &defs = m_resultSets.first().defs;
    if (origins.size() == defs.size())
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].origin.isEmpty())
                defs[i].origin = origins[i].origin;
            if (defs[i].type == FieldType::String && origins[i].size > 0)
                defs[i].size = origins[i].size;
        }
    showResult(m_resultSets.first());
}

bool TZbAdQuery::NextRecordSet() {
    if (m_resultIndex + 1 >= m_resultSets.size())
        return false;
    showResult(m_resultSets[++m_resultIndex]);
    return true;
}

QString TZbAdQuery::updateTable() const {
    if (!UpdateTableName.trimmed().isEmpty())
        return UpdateTableName.trimmed();
    for (int i = 0; i < fieldCount(); ++i) {
        const QString &origin = field(i)->origin();
        const qsizetype dot = origin.lastIndexOf(u'.');
        if (dot > 0)
            return origin.left(dot);
    }
    return {};
}

namespace {

// A table or column name as the statement writes it: a plain upper-case name as it is, any
// other one as a quoted identifier, so that no name can change what the statement does.
QString sqlIdentifier(const QString &name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

int TZbAdQuery::ApplyUpdates(int maxErrors) {
    const QString table = updateTable();
    if (table.isEmpty())
        throw SqlQueryError(QStringLiteral("The table the records are written to is not known"));
    const QSqlDatabase db = connection();
    if (!db.isOpen())
        throw SqlQueryError(QStringLiteral("Veritabanı bağlantısı açık değil."));
    // A "TABLE.COLUMN" table part may carry a schema ("dbo.T"): each part is an identifier.
    QStringList tableParts;
    for (const QString &part : table.split(u'.'))
        tableParts.append(sqlIdentifier(part.trimmed()));
    const QString tableSql = tableParts.join(u'.');

    QList<int> keys;
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i)->inKey())
            keys.append(i);

    // Date and time fields hold day counts; the database is given them as dates and times, not as
    // numbers it would count from its own epoch.
    const auto sqlValue = [&](int i, const QVariant &v) -> QVariant {
        if (!v.isValid())
            return v;
        switch (field(i)->dataType()) {
        case FieldType::Date:
            return valueToDate(v.toDouble());
        case FieldType::Time:
            return valueToTime(v.toDouble());
        case FieldType::DateTime:
        case FieldType::TimeStamp:
            return valueToDateTime(v.toDouble());
        default:
            return v;
        }
    };
    int errors = 0;
    const auto run = [&](const QString &sql, const QVariantList &values) {
        QSqlQuery q(db);
        bool ok = prepareAsWritten(q, sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        QString message = ok ? QString() : queryErrorText(q);
        if (ok && q.numRowsAffected() == 0) {
            ok = false;
            message = QStringLiteral("The record was changed or deleted by another user");
        }
        if (ok)
            return true;
        ++errors;
        if (OnExecuteError) {
            const ExecuteErrorHook hook = OnExecuteError; // it may detach itself
            hook(*this, message);
        }
        return false;
    };
    const auto whereOf = [&](const QVector<QVariant> &original, QVariantList &values) {
        QStringList parts;
        const QList<int> columns = [&] {
            if (!keys.isEmpty())
                return keys;
            QList<int> all;
            for (int i = 0; i < fieldCount(); ++i)
                if (field(i)->dataType() != FieldType::Blob && field(i)->dataType() != FieldType::Memo)
                    all.append(i);
            return all;
        }();
        for (int i : columns) {
            const QString column = sqlIdentifier(field(i)->originColumn());
            if (!original.value(i).isValid()) {
                parts.append(column + QStringLiteral(" IS NULL"));
            } else {
                parts.append(column + QStringLiteral("=?"));
                values.append(sqlValue(i, original.value(i)));
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };
    const auto stop = [&] { return maxErrors >= 0 && errors > maxErrors; };

    for (const DeletedRecord &deleted : deletedRecords()) {
        QVariantList values;
        const QString where = whereOf(deleted.original, values);
        run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableSql, where), values);
        if (stop())
            return errors;
    }
    for (int row = 0; row < recordCount(); ++row) {
        const UpdateStatus status = updateStatus(row);
        const QVector<QVariant> values = currentValues(row);
        if (status == UpdateStatus::Modified) {
            const QVector<QVariant> original = originalValues(row);
            QStringList sets;
            QVariantList bound;
            for (int i = 0; i < fieldCount(); ++i)
                if (values.value(i) != original.value(i) ||
                    values.value(i).isValid() != original.value(i).isValid()) {
                    sets.append(sqlIdentifier(field(i)->originColumn()) + QStringLiteral("=?"));
                    bound.append(sqlValue(i, values.value(i)));
                }
            if (sets.isEmpty())
                continue;
            const QString where = whereOf(original, bound);
            run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tableSql, sets.join(u','), where), bound);
        } else if (status == UpdateStatus::Inserted) {
            QStringList columns, marks;
            QVariantList bound;
            for (int i = 0; i < fieldCount(); ++i) {
                if (!values.value(i).isValid())
                    continue; // the table's defaults and triggers fill what the record leaves out
                columns.append(sqlIdentifier(field(i)->originColumn()));
                marks.append(QStringLiteral("?"));
                bound.append(sqlValue(i, values.value(i)));
            }
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tableSql, columns.join(u','), marks.join(u',')),
                bound);
        } else {
            continue;
        }
        if (stop())
            return errors;
    }
    return errors;
}

void TZbAdQuery::ExecSQL() {
    std::unique_ptr<QSqlQuery> query = execute(false);
    m_rowsAffected = query->numRowsAffected();
    QString error;
    if (!drainResults(*query, &error))
        throw SqlQueryError(error);
}

} // namespace zb
