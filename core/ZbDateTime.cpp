#include "ZbDateTime.h"

#include <cmath>

namespace zb {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Splits a value into whole days and milliseconds of the day. Values before the epoch keep the
// platform's convention: the whole part counts days back, the fraction is still the time of day.
void split(double value, qint64 &days, qint64 &ms) {
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    days = qint64(whole);
    ms = qint64(std::llround(frac * kMsPerDay));
    if (ms >= qint64(kMsPerDay)) { // rounding reached midnight
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
}
} // namespace

double dateToValue(const QDate &date) {
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

double timeToValue(const QTime &time) {
    if (!time.isValid())
        return 0.0;
    return time.msecsSinceStartOfDay() / kMsPerDay;
}

double dateTimeToValue(const QDate &date, const QTime &time) {
    double d = dateToValue(date);
    double t = timeToValue(time);
    return d < 0 ? d - t : d + t;
}

double dateTimeToValue(const QDateTime &dateTime) {
    if (!dateTime.isValid())
        return 0.0;
    return dateTimeToValue(dateTime.date(), dateTime.time());
}

QDate valueToDate(double value) {
    qint64 days, ms;
    split(value, days, ms);
    return kEpoch.addDays(days);
}

QTime valueToTime(double value) {
    qint64 days, ms;
    split(value, days, ms);
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime valueToDateTime(double value) {
    return QDateTime(valueToDate(value), valueToTime(value));
}

} // namespace zb
