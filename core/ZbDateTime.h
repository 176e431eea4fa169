#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zb {

// Date-time values as the files and SQL texts show them: days since 30.12.1899, with the time of
// day as the fraction. 0 means empty; in a time edit 1.0 means that no time was entered.
constexpr double kNoTimeEntered = 1.0;

double dateToValue(const QDate &date);
double timeToValue(const QTime &time); // fraction of a day, rounded to the millisecond
double dateTimeToValue(const QDateTime &dateTime);
double dateTimeToValue(const QDate &date, const QTime &time);

QDate valueToDate(double value); // the whole days
QTime valueToTime(double value); // the fraction, rounded to the millisecond
QDateTime valueToDateTime(double value);

} // namespace zb
