/*
 * Tests the scheduling rule isDue against a table of cases, and tests that scheduleOf reads a job
 * from a table. The helper job builds a JobSchedule, and each DueCase pairs it with a fixed day, a
 * time and the expected answer. The parameterised suite runs isDue once per row. The second test
 * fills an in-memory table with two records: one fully set, and one holding only a name. It reads
 * each one through scheduleOf after moving the cursor, because scheduleOf reads whichever record
 * is current.
 */
#include "DataSet.h"
#include "JobTables.h"
#include "QtPrinters.h"
#include "Schedule.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

using namespace zb;
using namespace zb::backup;

namespace {
// A fixed day, so that no case depends on the real clock; every date in the table is an offset
// from it.
const QDate kToday(2011, 3, 12);

// One row of the table. The job, today and now are the inputs to isDue, and due is the answer
// expected. The text in what names the case in gtest output and in failure messages.
struct DueCase {
    const char *what;
    JobSchedule job;
    QDate today;
    QTime now;
    bool due;
};

// Builds a schedule from its parts. An empty lastDate and lastTime stand for a job that has never
// run. The default atTime is an invalid QTime, which means no time of day was set. aktif defaults
// to true, so most rows test the timing rules alone.
JobSchedule job(int unit, int peryot, QDate lastDate, QTime lastTime, QTime atTime = {}, bool aktif = true) {
    JobSchedule s;
    s.aktif = aktif;
    s.yedekZamani = unit;
    s.peryot = peryot;
    s.sonYedekGunu = lastDate;
    s.sonYedekSaati = lastTime;
    s.ghaYedekSaati = atTime;
    return s;
}

// gtest calls this to print a parameter when a case fails. Printing only the label keeps the
// failure output short and readable.
void PrintTo(const DueCase &c, std::ostream *os) {
    *os << c.what;
}

// An empty fixture: each test instance receives one DueCase through GetParam.
class DueRules : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueRules, DecideAsTheRulesSay) {
    const DueCase &c = GetParam();
    // The streamed label repeats the case name next to the mismatch, so a failing row can be found
    // in the table.
    EXPECT_EQ(isDue(c.job, c.today, c.now), c.due) << c.what;
}

const QDate yesterday = kToday.addDays(-1);
// The 20 seconds make the boundaries exact. With a 2-hour period, 12:00:19 is one second short and
// not due, while 12:00:20 is exactly two hours later and due. With a 1-hour period, 11:00:05 is
// still before 11:00:20.
const QTime t1000(10, 0, 20);

// The rows are grouped by unit. Weeks count as 7 days: with a 2-week period, 13 days is not due
// and 14 is. A month counts as 30 days in these rows: 29 is not due, 30 is. A last run dated after
// today is due at once, except within the same day. An inactive job, or a unit outside the known
// ones, is never due.
INSTANTIATE_TEST_SUITE_P(
    Table, DueRules,
    ::testing::Values(
        // Hourly, every hour, last run at 10:00:20 today.
        DueCase{"hourly 10:55:05", job(SuHours, 1, kToday, t1000), kToday, QTime(10, 55, 5), false},
        DueCase{"hourly 11:00:05", job(SuHours, 1, kToday, t1000), kToday, QTime(11, 0, 5), false},
        DueCase{"hourly 11:05:05", job(SuHours, 1, kToday, t1000), kToday, QTime(11, 5, 5), true},
        DueCase{"hourly every 2 h, 1:59:59 later", job(SuHours, 2, kToday, t1000), kToday, QTime(12, 0, 19),
                false},
        DueCase{"hourly every 2 h, 2 h later", job(SuHours, 2, kToday, t1000), kToday, QTime(12, 0, 20),
                true},
        DueCase{"hourly, last run yesterday 23:50", job(SuHours, 1, yesterday, QTime(23, 50)), kToday,
                QTime(0, 5), true},
        DueCase{"hourly, period 0", job(SuHours, 0, kToday, t1000), kToday, QTime(10, 0, 21), true},
        DueCase{"hourly, negative period", job(SuHours, -3, kToday, t1000), kToday, QTime(10, 0, 21), true},
        DueCase{"hourly, never run", job(SuHours, 5, {}, {}), kToday, QTime(1, 0), true},
        DueCase{"hourly, time 00:00:00 counts as empty", job(SuHours, 5, kToday, QTime(0, 0)), kToday,
                QTime(0, 1), true},
        // A last run after the present moment (the clock was ahead): due at once. This case asserted
        // the opposite before, which stopped the job silently until the clock caught up.
        DueCase{"hourly, last date after today", job(SuHours, 1, kToday.addDays(1), t1000), kToday,
                QTime(23, 0), true},
        // Daily.
        DueCase{"daily at 14:00, last yesterday 15:00, now 13:59:59",
                job(SuDays, 1, yesterday, QTime(15, 0), QTime(14, 0)), kToday, QTime(13, 59, 59), false},
        DueCase{"daily at 14:00, last yesterday 15:00, now 14:00",
                job(SuDays, 1, yesterday, QTime(15, 0), QTime(14, 0)), kToday, QTime(14, 0), true},
        DueCase{"daily at 14:00, already run today", job(SuDays, 1, kToday, QTime(14, 0, 5), QTime(14, 0)),
                kToday, QTime(18, 0), false},
        DueCase{"daily without time, first tick of the day", job(SuDays, 1, yesterday, QTime(15, 0)), kToday,
                QTime(0, 5), true},
        DueCase{"daily without time, already run today", job(SuDays, 1, kToday, QTime(0, 5)), kToday,
                QTime(23, 55), false},
        DueCase{"daily at 14:00, never run, before the time", job(SuDays, 1, {}, {}, QTime(14, 0)), kToday,
                QTime(13, 0), false},
        DueCase{"daily at 14:00, never run, after the time", job(SuDays, 1, {}, {}, QTime(14, 0)), kToday,
                QTime(14, 5), true},
        DueCase{"every 3 days, 2 days later", job(SuDays, 3, kToday.addDays(-2), QTime(9, 0)), kToday,
                QTime(12, 0), false},
        // Weekly and monthly.
        DueCase{"every 2 weeks, 13 days later", job(SuWeeks, 2, kToday.addDays(-13), QTime(9, 0)), kToday,
                QTime(12, 0), false},
        DueCase{"every 2 weeks, 14 days later", job(SuWeeks, 2, kToday.addDays(-14), QTime(9, 0)), kToday,
                QTime(12, 0), true},
        DueCase{"weekly at 18:00, 7 days later at 17:00",
                job(SuWeeks, 1, kToday.addDays(-7), {}, QTime(18, 0)), kToday, QTime(17, 0), false},
        DueCase{"monthly, 29 days later", job(SuMonths, 1, kToday.addDays(-29), QTime(9, 0)), kToday,
                QTime(12, 0), false},
        DueCase{"monthly, 30 days later", job(SuMonths, 1, kToday.addDays(-30), QTime(9, 0)), kToday,
                QTime(12, 0), true},
        // The clock was ahead at the last run: eight days, or minutes on the same day.
        DueCase{"ahead: hourly, 8 days", job(SuHours, 1, kToday.addDays(8), QTime(9, 0)), kToday,
                QTime(12, 0), true},
        // Within one day the rules stand: whole hours either way, a day job has run today.
        DueCase{"same day: hourly every 5 h, 20 minutes ahead", job(SuHours, 5, kToday, QTime(12, 20)),
                kToday, QTime(12, 0), false},
        DueCase{"same day: hourly, 2 hours ahead", job(SuHours, 1, kToday, QTime(14, 0)), kToday,
                QTime(12, 0), true},
        DueCase{"ahead: hourly, 8 days, last time 00:00", job(SuHours, 1, kToday.addDays(8), QTime(0, 0)),
                kToday, QTime(12, 0), true},
        DueCase{"ahead: daily, 8 days", job(SuDays, 1, kToday.addDays(8), QTime(9, 0)), kToday, QTime(0, 5),
                true},
        DueCase{"ahead: daily at 14:00, 8 days, now 9:00",
                job(SuDays, 1, kToday.addDays(8), QTime(14, 0, 5), QTime(14, 0)), kToday, QTime(9, 0), true},
        DueCase{"same day: daily, 2 hours ahead", job(SuDays, 1, kToday, QTime(14, 0)), kToday, QTime(12, 0),
                false},
        DueCase{"ahead: daily, 1 day", job(SuDays, 1, kToday.addDays(1), QTime(9, 0)), kToday, QTime(12, 0),
                true},
        DueCase{"ahead: every 3 days, 8 days", job(SuDays, 3, kToday.addDays(8), QTime(9, 0)), kToday,
                QTime(12, 0), true},
        DueCase{"ahead: weekly, 8 days", job(SuWeeks, 1, kToday.addDays(8), QTime(9, 0)), kToday,
                QTime(12, 0), true},
        DueCase{"ahead: monthly, 8 days", job(SuMonths, 1, kToday.addDays(8), QTime(9, 0), QTime(18, 0)),
                kToday, QTime(12, 0), true},
        DueCase{"ahead but inactive", job(SuDays, 1, kToday.addDays(8), QTime(9, 0), {}, false), kToday,
                QTime(12, 0), false},
        DueCase{"ahead but unknown unit 5", job(5, 1, kToday.addDays(8), QTime(9, 0)), kToday, QTime(12, 0),
                false},
        DueCase{"just run, same minute", job(SuDays, 1, kToday, QTime(12, 0)), kToday, QTime(12, 0), false},
        // Never due.
        DueCase{"inactive", job(SuHours, 1, {}, {}, {}, false), kToday, QTime(12, 0), false},
        DueCase{"unknown unit 0", job(0, 1, {}, {}), kToday, QTime(12, 0), false},
        DueCase{"unknown unit 5", job(5, 1, {}, {}), kToday, QTime(12, 0), false}));

// An in-memory table with the folder job's field definitions stands in for the job file, so
// scheduleOf can be checked field by field.
TEST(Schedule, ReadsTheCurrentRecordOfAJobTable) {
    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    table.fieldByName("AKTIF")->setAsBoolean(true);
    table.fieldByName("YEDEK_ZAMANI")->setAsInteger(SuDays);
    table.fieldByName("PERYOT")->setAsInteger(2);
    table.fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(QDate(2011, 3, 10)));
    table.fieldByName("SON_YEDEK_SAATI")->setAsDateTime(timeToValue(QTime(15, 30, 1)));
    table.fieldByName("GHA_YEDEK_SAATI")->setAsDateTime(kNoTimeEntered); // no time entered: any time
    table.fieldByName("YEDEK_ADI")->setAsString("A");
    table.post();
    // The second record gets only a name, so every scheduling field stays unset. The expectations
    // below show how scheduleOf reads unset fields: inactive, unit 0, and invalid date and time.
    table.append();
    table.fieldByName("YEDEK_ADI")->setAsString("B");
    table.post();

    // scheduleOf has no record argument; it reads the current record. The cursor must therefore be
    // placed first.
    table.first();
    const JobSchedule a = scheduleOf(table);
    EXPECT_TRUE(a.aktif);
    EXPECT_EQ(a.yedekZamani, SuDays);
    EXPECT_EQ(a.peryot, 2);
    EXPECT_EQ(a.sonYedekGunu, QDate(2011, 3, 10));
    EXPECT_EQ(a.sonYedekSaati, QTime(15, 30, 1));
    EXPECT_FALSE(a.ghaYedekSaati.isValid());
    // The last run was 10 March, with a period of 2 days and no time of day set. On 12 March the
    // job is due even at 00:01.
    EXPECT_TRUE(isDue(a, QDate(2011, 3, 12), QTime(0, 1)));

    // next() moves the cursor to record B, so the same call now reads the record that holds only a
    // name.
    table.next();
    const JobSchedule b = scheduleOf(table);
    EXPECT_FALSE(b.aktif);
    EXPECT_EQ(b.yedekZamani, 0);
    EXPECT_FALSE(b.sonYedekGunu.isValid());
    EXPECT_FALSE(b.sonYedekSaati.isValid());
}
} // namespace
