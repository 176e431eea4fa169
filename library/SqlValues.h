#pragma once

// SQL value converters: program values (date-times, times, numbers, texts, filter operators) as the
// text of an SQL literal or condition fragment, and two conversions back. Only SQLTarihCevir,
// SQLTarihCevirQ and SQLSubStr depend on the dialect; they read it from the general component's
// DatabaseType at each call. None of them touches a database.
//
// Date-time values are the program's day counts since 30.12.1899 (ZbDateTime.h); a time of exactly
// 1.0 means that no time was entered.

#include "RoutineContext.h"

#include <QString>

namespace zb {

class TField;

// "5.Mar.2011 9.7.5" (Firebird) or "5.Mar.2011 9:7:5" (SQL Server); NullValue for a date-time of 0
// or below.
QString SQLTarihCevir(const RoutineContext &Genel, double Tarih, const QString &NullValue);
// The literal quoted, or NULL (unquoted) for an empty date-time.
QString SQLTarihCevirQ(const RoutineContext &Genel, double Tarih);
// Reads a date written by SQLTarihCevir ("5.Mar.2011", "5.3.2011", with or without the time written
// with "." or ":"), day first as the Turkish short date. Throws ConversionError on other text.
double SQLDateStrToDate(const QString &Tarih);

QString SQLSaatCevir1(double Saat);            // "9.7.5"; "" for 1.0 (no time)
QString SQLSaatCevir2(const TField &Field);    // NULL, or SQLSaatCevir1 unquoted
QString SQLSaatCevirIns1(const TField &Field); // NULL, or SQLSaatCevir1 quoted
QString SQLSaatCevirIns2(double Saat);         // "" for 1.0, else SQLSaatCevir1 quoted

QString SQLSayiCevir(long double Value);    // the SQL number text ("12.5", "5.78703703703704E-5")
QString SQLSayiCevirIns(long double Value); // NULL for 0, else the SQL number text quoted
// The number in Value ("1.5" or the Turkish "1,5"); DefaultValue when it is not a number.
long double SQLdenSayiCevir(const QString &Value, long double DefaultValue);

// NULL for a blank text or one that is "NULL" in any letter case; otherwise Value, quoted when
// TirnakEkle.
QString SQLGetStr(const QString &Value, bool TirnakEkle);
QString SQLSubStr(const RoutineContext &Genel, const QString &SQLCode, int Start, int Count, bool AddQuoted);
// The condition to write after a column name: "='x'", " LIKE 'x%'", " IS NULL", ...
QString SQLFiltreKodOlustur(const QString &Value, TSQLFilterTypeA SQLT);

// Surrounds a text with single quotes and doubles every single quote in it.
QString SQLQuoted(const QString &Value);

} // namespace zb
