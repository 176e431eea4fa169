/*
 * Builds SQL condition fragments from what a user typed into filter edits, and from hand-written
 * conditions with placeholders. BuildFilterCode splits a text edit's value into pieces and passes
 * each to BuildValueCondition. That function fills a row of kStringTemplates through
 * ApplyStringTemplate, or a row of kNumberTemplates after a whole-number check, and the first
 * failing piece cancels the whole fragment. ApplySQLCode fills "%v" and "%c" in a hand-written
 * condition. The date, number and time builders join FilterOperator with the date, time and float
 * formatters.
 */
#include "FilterCode.h"

#include "FloatText.h"
#include "ZbAdQuery.h"
#include "ZbDateTime.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace zb {

using namespace Filtre;

namespace {

// Rows follow the TFilterType ordinals. The "not" forms add "OR v1 IS NULL" because a comparison
// with NULL is never true, so rows with no value would otherwise drop out of a negative filter.
const std::array<QString, 12> kStringTemplates{{
    QStringLiteral("v1=v3'v2'v4"),
    QStringLiteral("v1<v3'v2'v4"),
    QStringLiteral("v1>v3'v2'v4"),
    QStringLiteral("v1<>v3'v2'v4"),
    QStringLiteral("v1<=v3'v2'v4"),
    QStringLiteral("v1>=v3'v2'v4"),
    QStringLiteral("v1 STARTING WITH v3'v2#004 #004'v4"),
    QStringLiteral("(v1 NOT STARTING WITH v3'v2#004 #004'v4 OR v1 IS NULL)"),
    QStringLiteral("v1 LIKE v3'%v2%'v4"),
    QStringLiteral("(v1 NOT LIKE v3'%v2%'v4 OR v1 IS NULL)"),
    QStringLiteral("v1 IS NULL"),
    QStringLiteral("v1 IS NOT NULL"),
}};

// The first "%s" takes the field and the second takes the value. Starts-with and contains rows are
// the same LIKE text, because BuildValueCondition puts the "%" wildcards into the quoted value
// itself. The last two rows have one "%s" only.
const std::array<QString, 12> kNumberTemplates{{
    QStringLiteral("%s=%s"),
    QStringLiteral("%s<%s"),
    QStringLiteral("%s>%s"),
    QStringLiteral("%s<>%s"),
    QStringLiteral("%s<=%s"),
    QStringLiteral("%s>=%s"),
    QStringLiteral("%s LIKE %s"),
    QStringLiteral("%s NOT LIKE %s"),
    QStringLiteral("%s LIKE %s"),
    QStringLiteral("%s NOT LIKE %s"),
    QStringLiteral("%s IS NULL"),
    QStringLiteral("%s IS NOT NULL"),
}};

// Indexed by month minus one, so the date text does not depend on the locale.
const std::array<const char *, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Any ordinal outside 0..11 falls back to 0, the equality row, so the table index always stays in
// range.
int clampedOrdinal(int ordinal) {
    return ordinal < 0 || ordinal > 11 ? 0 : ordinal;
}

// "O'Neil" becomes "O''Neil", which is how SQL writes a quote inside a literal.
QString quoteDoubled(const QString &text) {
    return QString(text).replace(u'\'', QStringLiteral("''"));
}

QString sqlQuoted(const QString &text) {
    return u'\'' + quoteDoubled(text) + u'\'';
}

// Fills a number template's two "%s" in order.
QString fillNumberTemplate(const QString &pattern, const QString &field, const QString &value) {
    // The second search starts after the first match, so it cannot find the same "%s" again; a
    // one-placeholder row gives second = -1.
    const qsizetype first = pattern.indexOf(QStringLiteral("%s"));
    const qsizetype second = pattern.indexOf(QStringLiteral("%s"), first + 2);
    QString out = pattern;
    // The later placeholder is replaced first so that the earlier index stays valid. Example:
    // "%s=%s" with field A and value 5 gives "%s=5", then "A=5".
    if (second >= 0)
        out.replace(second, 2, value);
    if (first >= 0)
        out.replace(first, 2, field);
    return out;
}

// " -12 " passes, while "1.5", "1e3" and "" fail.
bool isWholeNumber(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    return whole.match(text).hasMatch();
}

// One number or a comma-separated list of them, as a hand-written condition may use outside quotes.
bool isNumberList(const QString &text) {
    // "1, 2.5,.5" passes; "1,,2", "1;x" and "" fail.
    static const QRegularExpression list(QStringLiteral(
        "^\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)(\\s*,\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+))*\\s*$"));
    return list.match(text).hasMatch();
}

} // namespace

const QString &StringTemplate(TFilterType filterType) {
    return kStringTemplates[clampedOrdinal(filterType)];
}

const QString &NumberTemplate(TFilterType filterType) {
    return kNumberTemplates[clampedOrdinal(filterType)];
}

// For "differs from 1;2" both must hold (A<>1 AND A<>2); for "equals 1;2" either may hold.
QString GetValueJoiner(TFilterType filterType) {
    switch (filterType) {
    case ftEsitDegil:
    case ftNotLike1:
    case ftNotLike2:
        return QStringLiteral(" AND ");
    default:
        return QStringLiteral(" OR ");
    }
}

QString ApplyStringTemplate(const QString &Field, const QString &Value, TFilterType FilterType,
                            TZBFSQLUpperType UpperType) {
    const QString &pattern = StringTemplate(FilterType);
    // The value can hold the marker forms of the rewrite; they must stay the user's text.
    QString value = markerProofText(quoteDoubled(Value));
    // Only the STARTING WITH rows get the mark; the contains rows are already LIKE patterns.
    if ((FilterType == ftLike1 || FilterType == ftNotLike1) &&
        (value.contains(u'%') || value.contains(u'_') || value.contains(u'[')))
        value = kLikeLiteralMarker + value + kLikeLiteralMarker;
    const QString upperFill =
        (UpperType == sutSART || UpperType == sutVTSART) ? QStringLiteral(" ") : QString();
    // One pass over the template: what goes in is never looked at again.
    QString out;
    // A Field or value that holds "v2" is appended and never scanned again; "v3" adds nothing; a
    // "v" followed by anything else is copied as it is.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'v' && i + 1 < pattern.size()) {
            const QChar n = pattern[i + 1];
            if (n == u'1' || n == u'2' || n == u'3' || n == u'4') {
                if (n == u'1')
                    out += Field;
                else if (n == u'2')
                    out += value;
                else if (n == u'4')
                    out += upperFill;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

FilterCodeResult BuildValueCondition(const QString &Field, const QString &Value, TFieldType FieldType,
                                     TFilterType FilterType, TZBFSQLUpperType UpperType) {
    FilterCodeResult result;
    if (FieldType == FtString) {
        result.code = ApplyStringTemplate(Field, Value, FilterType, UpperType);
        return result;
    }
    // Checked before any SQL is made. " 7 " passes and is used as "7"; "7a" gives the error with
    // "7a" as its value.
    if (!isWholeNumber(Value)) {
        result.error = kTamSayiDegil;
        result.errorValue = Value.trimmed();
        return result;
    }
    const QString number = Value.trimmed();
    const QString &pattern = NumberTemplate(FilterType);
    switch (FilterType) {
    case ftLike1:
    case ftNotLike1:
        // For value 12, starts-with gives F LIKE '12%' and contains gives F LIKE '%12%'.
        result.code = fillNumberTemplate(pattern, Field, sqlQuoted(number + u'%'));
        break;
    case ftLike2:
    case ftNotLike2:
        result.code = fillNumberTemplate(pattern, Field, sqlQuoted(u'%' + number + u'%'));
        break;
    default:
        result.code = fillNumberTemplate(pattern, Field, number);
        break;
    }
    return result;
}

FilterCodeResult BuildFilterCode(const QString &Field, const QString &Value, QChar Separator,
                                 const QString &Collate, TFieldType FieldType, TFilterType FilterType,
                                 TZBFSQLUpperType UpperType) {
    // Collation is placed only by a hand-written condition's "%c".
    Q_UNUSED(Collate);
    FilterCodeResult result;
    // A blank field name gives an empty code and no error, meaning no condition at all.
    if (Field.trimmed().isEmpty())
        return result;
    // The value is ignored here, so an edit holding text still gives only the NULL test.
    if (FilterType == ftIsNull || FilterType == ftIsNotNull) {
        result.code = QStringLiteral(" AND ") + ApplyStringTemplate(Field, QString(), FilterType, UpperType);
        return result;
    }

    QStringList pieces;
    QString rest = Value;
    // With ';' as separator, "a;;b;" gives the pieces "a" and "b". Kept pieces are not trimmed, so
    // text comparisons see their blanks.
    while (!rest.isEmpty()) {
        const qsizetype at = rest.indexOf(Separator);
        QString piece;
        if (at < 0) {
            piece = rest;
            rest.clear();
        } else {
            piece = rest.left(at);
            rest.remove(0, at + 1);
        }
        if (!piece.trimmed().isEmpty())
            pieces << piece;
    }
    if (pieces.isEmpty())
        return result;

    QStringList conditions;
    for (const QString &piece : std::as_const(pieces)) {
        FilterCodeResult one = BuildValueCondition(Field, piece, FieldType, FilterType, UpperType);
        // The failing piece's result goes back unchanged, with an empty code; conditions already
        // built are dropped.
        if (!one.error.isEmpty()) {
            return one;
        }
        conditions << one.code;
    }
    if (conditions.size() == 1) {
        result.code = QStringLiteral(" AND ") + conditions.front();
        return result;
    }
    // Integer field A, values "1;2", equality: " AND (A=1 OR A=2)".
    result.code = QStringLiteral(" AND (") + conditions.join(GetValueJoiner(FilterType)) + u')';
    return result;
}

FilterCodeResult ApplySQLCode(const QString &SQLCode, const QString &Text, const QString &Collate) {
    FilterCodeResult result;
    QString out = QStringLiteral(" ");
    bool inLiteral = false;
    for (qsizetype i = 0; i < SQLCode.size(); ++i) {
        const QChar c = SQLCode[i];
        // A "%" that ends the code, or that is followed by a letter other than v or c, is copied
        // as an ordinary character.
        if (c == u'%' && i + 1 < SQLCode.size()) {
            const QChar n = SQLCode[i + 1].toLower();
            if (n == u'v') {
                // Inside quotes the text becomes literal content. Outside quotes only a number
                // list may stand, as in "IN (%v)" with "1,2".
                if (inLiteral) {
                    out += markerProofText(quoteDoubled(Text));
                } else if (isNumberList(Text)) {
                    out += Text;
                } else {
                    result.error = kSayiDegil;
                    result.errorValue = Text.trimmed();
                    return result;
                }
                ++i;
                continue;
            }
            if (n == u'c') {
                out += QStringLiteral(" COLLATE ") + Collate;
                ++i;
                continue;
            }
        }
        // Only SQLCode's own characters are scanned, so quotes in the inserted text never change
        // inLiteral.
        if (c == u'\'')
            inLiteral = !inLiteral; // a doubled quote inside a literal toggles twice
        out += c;
    }
    result.code = out;
    return result;
}

QString FilterOperator(int ordinal) {
    static const std::array<const char *, 6> operators{"=", "<", ">", "<>", "<=", ">="};
    // The IS NULL and IS NOT NULL ordinals (6, 7) and any others give "", and the callers handle
    // those before asking for an operator.
    return ordinal >= 0 && ordinal < 6 ? QString::fromLatin1(operators[ordinal]) : QString();
}

QString FormatFilterDate(double date) {
    const QDate d = valueToDate(date);
    // An invalid date gives "", which also keeps the month index in range.
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1.%2.%3").arg(d.day()).arg(QLatin1String(kMonths[d.month() - 1])).arg(d.year());
}

QString FormatFilterTime(double time, int DatabaseType) {
    if (time == kNoTimeEntered)
        return QString();
    const QTime t = valueToTime(time);
    // Any DatabaseType other than 1 gets '.'.
    const QChar sep = DatabaseType == 1 ? u':' : u'.';
    return QStringLiteral("%1%2%3%2%4").arg(t.hour()).arg(sep).arg(t.minute()).arg(t.second());
}

QString FloatToSQLText(double value) {
    return floatToText(value);
}

QString DayFormOfField(const QString &Field, int DatabaseType) {
    // Cuts off the time of day so that "equals 5.Mar.2011" matches every moment of that day.
    if (DatabaseType == 0)
        return QStringLiteral("CAST(CAST(%1 AS DATE) AS TIMESTAMP)").arg(Field);
    if (DatabaseType == 1)
        return QStringLiteral("DATEADD(DAY,DATEDIFF(DAY,0,%1),0)").arg(Field);
    return Field;
}

QString DateFilterCode(const QString &Field, TDateFilterType FilterType, double date,
                       std::optional<double> linkedTime, int DatabaseType) {
    if (Field.trimmed().isEmpty())
        return QString();
    // With an entered linked time the raw field is compared to the full moment; otherwise only its
    // day is compared.
    const bool withTime = linkedTime && *linkedTime != kNoTimeEntered;
    const QString field = withTime ? Field : DayFormOfField(Field, DatabaseType);
    if (FilterType == dftIsNull)
        return QStringLiteral(" AND ") + field + QStringLiteral(" IS NULL");
    if (FilterType == dftIsNotNull)
        return QStringLiteral(" AND ") + field + QStringLiteral(" IS NOT NULL");
    // An empty edit holds 0; only a day after 30.12.1899 is a date to compare with.
    if (!(date > 0) || !std::isfinite(date))
        return QString();
    const QString op = FilterOperator(FilterType);
    // Field D, "greater", 5 Mar 2011, time 9:05, DatabaseType 1: " AND D >'5.Mar.2011 9:5:0'".
    if (withTime)
        return QStringLiteral(" AND ") + field + u' ' + op + u'\'' + FormatFilterDate(date) + u' ' +
               FormatFilterTime(*linkedTime, DatabaseType) + u'\'';
    return QStringLiteral(" AND ") + field + op + u'\'' + FormatFilterDate(date) + u'\'';
}

QString CalcFilterCode(const QString &Field, TDateFilterType FilterType, std::optional<double> value) {
    if (Field.trimmed().isEmpty())
        return QString();
    if (FilterType == dftIsNull)
        return QStringLiteral(" AND ") + Field + QStringLiteral(" IS NULL");
    if (FilterType == dftIsNotNull)
        return QStringLiteral(" AND ") + Field + QStringLiteral(" IS NOT NULL");
    // 0 is the edit's starting value and stands for no number, as an empty edit does.
    if (!value || !std::isfinite(*value) || *value == 0)
        return QString();
    // Value 1.25 with "less": " AND F<1.25"; no quotes, since the formatter gives plain decimal
    // text.
    return QStringLiteral(" AND ") + Field + FilterOperator(FilterType) + FloatToSQLText(*value);
}

QString TimeFilterCode(const QString &Field, TDateFilterType FilterType, double time,
                       TFiltreDateType FieldType, bool hasLinkedDate, int DatabaseType) {
    QString value = FormatFilterTime(time, DatabaseType);
    // A timestamp field is compared on the day 30.12.1899, so only its time part decides.
    if (FieldType == dtTimeStamp)
        value = QStringLiteral("30.Dec.1899 ") + value;
    // A linked date edit already carries this time in DateFilterCode, so a fragment here would
    // test the time twice.
    if (Field.trimmed().isEmpty() || hasLinkedDate)
        return QString();
    if (FilterType == dftIsNull)
        return QStringLiteral(" AND ") + Field + QStringLiteral(" IS NULL");
    if (FilterType == dftIsNotNull)
        return QStringLiteral(" AND ") + Field + QStringLiteral(" IS NOT NULL");
    if (time == kNoTimeEntered || !std::isfinite(time))
        return QString();
    return QStringLiteral(" AND ") + Field + FilterOperator(FilterType) + u'\'' + value + u'\'';
}

} // namespace zb
