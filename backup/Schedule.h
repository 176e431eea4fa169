#pragma once

#include <QDate>
#include <QTime>

namespace zb {
class TDataSet;
}

namespace zb::backup {

// Schedule units of YEDEK_ZAMANI; any other value is never due.
enum ScheduleUnit { SuHours = 1, SuDays = 2, SuWeeks = 3, SuMonths = 4 };

// What decides whether a job is due. A null date or time, and a time of exactly 00:00:00, count as
// empty (the job files store an empty date-time as 0).
struct JobSchedule {
    bool aktif = false;
    int yedekZamani = 0; // YEDEK_ZAMANI
    int peryot = 0;      // PERYOT: every N units
    QDate sonYedekGunu;  // SON_YEDEK_GUNU: date of the last successful run
    QTime sonYedekSaati; // SON_YEDEK_SAATI: time of the last successful run
    QTime ghaYedekSaati; // GHA_YEDEK_SAATI: time of day for day-based units; empty = any time
};

// The due rules. today and now are the date and time of one clock reading.
// - Hours: due when the last run's date or time is empty, when today is later than its date, or
//   when on the same day the whole hours between its time and now are at least PERYOT.
// - Days, weeks (x 7) and months (x 30): due when (the last date is empty or at least N days have
//   passed since it) and (GHA_YEDEK_SAATI is empty or now is at or after it).
// A job whose last run is dated after today (the clock was ahead then) is due whatever its unit,
// period or time of day. An inactive job and an unknown unit are never due.
bool isDue(const JobSchedule &job, const QDate &today, const QTime &now);

// The schedule fields of the data set's current record (fields the table lacks read as empty).
JobSchedule scheduleOf(const TDataSet &table);

} // namespace zb::backup
