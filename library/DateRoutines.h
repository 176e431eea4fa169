#pragma once

// Analysis periods (day, week, month, quarter, half year, year) for reports that group records by
// date, the display name of a stored period key, small date routines and the overlap of two time
// intervals. Dates are the program's day counts since 30.12.1899 (ZbDateTime.h).

#include "RoutineContext.h"

#include <QString>

namespace zb {

enum AnalizTuru {
    AnalizGun = 0,
    AnalizHafta = 1,
    AnalizAy = 2,
    AnalizCeyrek = 3,
    AnalizYariYil = 4,
    AnalizYil = 5
};

// The name of the period of kind Analiz that Tarih falls in ("2011-03", "2011 - 1.Dönem", ...), and
// in YilSira the day that sorts it: the period's last day, or for weeks the first Saturday on or
// after Tarih (so a Sunday sorts with the following week, as stored keys expect). Empty text, and
// YilSira untouched, for a date of 0 or below or an unknown kind.
QString AnalizGunBul(const RoutineContext &Genel, int Analiz, double Tarih, double &YilSira);
// The display name of a stored period key: a kind digit, the year and the period's digits
// ("0201103" is 1 March 2011 with its day name, "2201103" is "2011-Mart"). Throws ConversionError
// when a part that must be a number is not, or the date is impossible.
QString AnalizGunBulDB(const RoutineContext &Genel, const QString &Value);

double GetDate(double Tarih); // the date without its time
double GetTime(double Tarih); // the time of day
double GetLastTime();         // 23:59:59.059

// Length of the overlap of [Baslangic1, Bitis1] and [Baslangic2, Bitis2]: in the values' unit, and in
// whole minutes for date-times. Intervals that do not meet, or only touch, give 0.
long double KesisenSureExt(long double Baslangic1, long double Bitis1, long double Baslangic2,
                           long double Bitis2);
int KesisenSureInt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2);

} // namespace zb
