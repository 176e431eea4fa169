#include "Schedule.h"

#include "DataSet.h"
#include "ZbDateTime.h"

#include <cstdlib>

namespace zb::backup {
namespace {
bool emptyDate(const QDate &d) {
    return !d.isValid() || dateToValue(d) == 0.0;
}
bool emptyTime(const QTime &t) {
    return !t.isValid() || t.msecsSinceStartOfDay() == 0;
}

bool dayRuleDue(const JobSchedule &job, qint64 days, const QDate &today, const QTime &now) {
    const bool enoughDays = emptyDate(job.sonYedekGunu) || job.sonYedekGunu.daysTo(today) >= days;
    const bool timeReached = emptyTime(job.ghaYedekSaati) || now >= job.ghaYedekSaati;
    return enoughDays && timeReached;
}

// A last run dated after today: the clock was ahead when the job last ran (or is behind now).
// Waiting until the clock catches up could stop the job for days without a word, so such a job is
// due, and its run stamps the present time. Within one day the rules stand as they are (an hourly
// job counts whole hours either way, a day-based job has run today), so turning the clock back an
// hour does not run a daily job twice.
bool lastRunAhead(const JobSchedule &job, const QDate &today) {
    return !emptyDate(job.sonYedekGunu) && job.sonYedekGunu > today;
}
} // namespace

bool isDue(const JobSchedule &job, const QDate &today, const QTime &now) {
    if (!job.aktif)
        return false;
    if (job.yedekZamani < SuHours || job.yedekZamani > SuMonths)
        return false;
    if (lastRunAhead(job, today))
        return true;
    const qint64 n = job.peryot;
    switch (job.yedekZamani) {
    case SuHours: {
        if (emptyDate(job.sonYedekGunu) || emptyTime(job.sonYedekSaati) || today > job.sonYedekGunu)
            return true;
        if (today != job.sonYedekGunu)
            return false;
        const qint64 ms =
            std::llabs(qint64(now.msecsSinceStartOfDay()) - job.sonYedekSaati.msecsSinceStartOfDay());
        return ms / 3600000 >= n;
    }
    case SuDays:
        return dayRuleDue(job, n, today, now);
    case SuWeeks:
        return dayRuleDue(job, n * 7, today, now);
    case SuMonths:
        return dayRuleDue(job, n * 30, today, now);
    default:
        return false;
    }
}

JobSchedule scheduleOf(const TDataSet &table) {
    auto field = [&](const char *name) { return table.findField(QString::fromLatin1(name)); };
    auto value = [&](const char *name) {
        const TField *f = field(name);
        return f ? f->asDateTime() : 0.0;
    };
    JobSchedule s;
    if (const TField *f = field("AKTIF"))
        s.aktif = f->asBoolean();
    if (const TField *f = field("YEDEK_ZAMANI"))
        s.yedekZamani = f->asInteger();
    if (const TField *f = field("PERYOT"))
        s.peryot = f->asInteger();
    const double gun = value("SON_YEDEK_GUNU");
    if (gun != 0.0)
        s.sonYedekGunu = valueToDate(gun);
    const double saat = value("SON_YEDEK_SAATI");
    if (saat != 0.0)
        s.sonYedekSaati = valueToTime(saat);
    const double gha = value("GHA_YEDEK_SAATI");
    if (gha != 0.0)
        s.ghaYedekSaati = valueToTime(gha);
    return s;
}

} // namespace zb::backup
