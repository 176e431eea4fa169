/*
 * Turns program values into the text of SQL literals and conditions, and reads two of them back.
 * Date-times go through valueToDateTime and are written with the month names of kEnglishMonths;
 * SQLDateStrToDate turns those names back into numbers before matching. Times share timeText, and
 * quoting goes through SQLQuoted. The dialect-dependent routines read Genel.DatabaseType() at each
 * call, so a change of database type takes effect on the next call.
 */
#include "SqlValues.h"

#include "DataSet.h"
#include "FloatText.h"
#include "LibraryCommon.h"
#include "NumberRoutines.h"
#include "ZbDateTime.h"

#include <QRegularExpression>

#include <array>

namespace zb {
namespace {

// Indexed by month minus one when writing. SQLDateStrToDate replaces each name by its number in
// this order, and it replaces every occurrence of a name anywhere in the text.
const std::array<const char *, 12> kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Hours, minutes and seconds are written without zero padding, and milliseconds are dropped:
// 09:07:05.250 gives "9.7.5".
QString timeText(double value) {
    const QTime t = valueToTime(value);
    return QStringLiteral("%1.%2.%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

} // namespace

// Doubling each quote keeps the value inside the literal: O'Neil becomes 'O''Neil'.
QString SQLQuoted(const QString &Value) {
    QString out = Value;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

// Writing the month as a name keeps the server's own date order out of play. The negated test
// sends 0, negative values and NaN to NullValue. For example, 5 March 2011 09:07:05 gives
// "5.Mar.2011 9:7:5" on SQL Server.
QString SQLTarihCevir(const RoutineContext &Genel, double Tarih, const QString &NullValue) {
    if (!(Tarih > 0))
        return NullValue;
    const QDateTime dt = valueToDateTime(Tarih);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Only SQL Server gets colons; every other database type gets dots between the time parts.
    const QChar sep = Genel.DatabaseType() == dbtSQLServer ? u':' : u'.';
    return QStringLiteral("%1.%2.%3 ")
               .arg(d.day())
               .arg(QLatin1String(kEnglishMonths[d.month() - 1]))
               .arg(d.year()) +
           QString::number(t.hour()) + sep + QString::number(t.minute()) + sep + QString::number(t.second());
}

QString SQLTarihCevirQ(const RoutineContext &Genel, double Tarih) {
    const QString text = SQLTarihCevir(Genel, Tarih, QStringLiteral("NULL"));
    // For an empty date-time SQLTarihCevir returns NULL, which must stay unquoted to mean SQL
    // NULL; empty text is passed through unquoted as well.
    if (ZbIn(text, {QString(), QStringLiteral("NULL")}))
        return text;
    return SQLQuoted(text);
}

double SQLDateStrToDate(const QString &Tarih) {
    // The names become numbers first so that one pattern reads both "5.Mar.2011" and "5.3.2011".
    QString text = Tarih;
    for (int m = 0; m < 12; ++m)
        text.replace(QLatin1String(kEnglishMonths[m]), QString::number(m + 1));
    // Day, month and year as the Turkish short date orders them; the time, when present, with "."
    // (Firebird) or ":" (SQL Server) between its parts.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{1,4})(?:\s+(\d{1,2})([.:])(\d{1,2})(?:\5(\d{1,2})(?:[.,](\d{1,3}))?)?)?\s*$)"));
    // Group 5 is the separator after the hour, and \5 makes the seconds use the same one, so
    // "9.7:5" does not match.
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw ConversionError(QStringLiteral("'%1' geçerli bir tarih değil").arg(Tarih));
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) // a two-digit year: 00-49 in this century, 50-99 in the last one
        year += year < 50 ? 2000 : 1900;
    // An impossible day such as 31.2.2011 gives an invalid QDate rather than rolling over, and the
    // check below reports it as the same error.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        // The fraction is padded on the right to three digits of milliseconds: ",5" gives 500 ms
        // and ",05" gives 50 ms.
        QString ms = m.captured(8);
        time = QTime(m.captured(4).toInt(), m.captured(6).toInt(), m.captured(7).toInt(),
                     ms.isEmpty() ? 0 : ms.leftJustified(3, u'0').toInt());
    }
    // This also rejects out-of-range time parts such as hour 25 or minute 61.
    if (!date.isValid() || !time.isValid())
        throw ConversionError(QStringLiteral("'%1' geçerli bir tarih değil").arg(Tarih));
    return dateTimeToValue(date, time);
}

// The comparison is exact, so only kNoTimeEntered itself gives empty text.
QString SQLSaatCevir1(double Saat) {
    if (Saat == kNoTimeEntered)
        return {};
    return timeText(Saat);
}

QString SQLSaatCevir2(const TField &Field) {
    if (Field.isNull())
        return QStringLiteral("NULL");
    return SQLSaatCevir1(Field.asDateTime());
}

QString SQLSaatCevirIns1(const TField &Field) {
    if (Field.isNull())
        return QStringLiteral("NULL");
    return SQLQuoted(SQLSaatCevir1(Field.asDateTime()));
}

QString SQLSaatCevirIns2(double Saat) {
    if (Saat == kNoTimeEntered)
        return {};
    return SQLQuoted(SQLSaatCevir1(Saat));
}

// The long double is narrowed to double before formatting, so any precision beyond double is lost.
QString SQLSayiCevir(long double Value) {
    return floatToText(double(Value));
}

// A zero value is written as unquoted NULL, not as '0'.
QString SQLSayiCevirIns(long double Value) {
    if (Value == 0)
        return QStringLiteral("NULL");
    return SQLQuoted(SQLSayiCevir(Value));
}

// Only a ConversionError from localeTextToFloat yields DefaultValue; any other exception passes
// through to the caller.
long double SQLdenSayiCevir(const QString &Value, long double DefaultValue) {
    try {
        return localeTextToFloat(Value);
    } catch (const ConversionError &) {
        return DefaultValue;
    }
}

// Text made only of whitespace counts as blank, while non-blank text keeps its spaces as given.
QString SQLGetStr(const QString &Value, bool TirnakEkle) {
    if (Value.trimmed().isEmpty() || Value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NULL");
    return TirnakEkle ? SQLQuoted(Value) : Value;
}

// Start and Count are written as given. SQL Server gets the comma form and other database types
// the FROM ... FOR form, so (KOD, 1, 3, false) gives SUBSTRING(KOD FROM 1 FOR 3) outside SQL
// Server.
QString SQLSubStr(const RoutineContext &Genel, const QString &SQLCode, int Start, int Count, bool AddQuoted) {
    const QString code = AddQuoted ? SQLQuoted(SQLCode) : SQLCode;
    if (Genel.DatabaseType() == dbtSQLServer)
        return QStringLiteral("SUBSTRING(%1,%2,%3)").arg(code).arg(Start).arg(Count);
    return QStringLiteral("SUBSTRING(%1 FROM %2 FOR %3)").arg(code).arg(Start).arg(Count);
}

QString SQLFiltreKodOlustur(const QString &Value, TSQLFilterTypeA SQLT) {
    switch (SQLT) {
    case sftEsitA:
        return u'=' + SQLQuoted(Value);
    case sftKucukA:
        return u'<' + SQLQuoted(Value);
    case sftBuyukA:
        return u'>' + SQLQuoted(Value);
    case sftEsitDegilA:
        return QStringLiteral("<>") + SQLQuoted(Value);
    case sftKucukEsitA:
        return QStringLiteral("<=") + SQLQuoted(Value);
    case sftBuyukEsitA:
        return QStringLiteral(">=") + SQLQuoted(Value);
    // The Like1 cases match values that start with Value, and the Like2 cases match values that
    // contain it. Any % or _ inside Value is not escaped, so it acts as a wildcard.
    case sftLike1A:
        return QStringLiteral(" LIKE ") + SQLQuoted(Value + u'%');
    case sftNotLike1A:
        return QStringLiteral(" NOT LIKE ") + SQLQuoted(Value + u'%');
    case sftLike2A:
        return QStringLiteral(" LIKE ") + SQLQuoted(u'%' + Value + u'%');
    case sftNotLike2A:
        return QStringLiteral(" NOT LIKE ") + SQLQuoted(u'%' + Value + u'%');
    // The null tests ignore Value.
    case sftIsNullA:
        return QStringLiteral(" IS NULL");
    case sftIsNotNullA:
        return QStringLiteral(" IS NOT NULL");
    }
    // This is reached only for a value outside the listed cases, which gets an empty condition.
    return {};
}

} // namespace zb
