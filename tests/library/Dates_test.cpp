/*
 * Checks the library's date routines against worked calendars. AnalizGunBul turns a date value and
 * a period kind into the period's display text and a sort day, and AnalizGunBulDB turns a stored
 * period key back into display text. Both pass their words through the file search set on the
 * CoreRoutineContext. Further tests split a date-time value into its day and time parts and
 * measure how much two intervals overlap.
 */
#include "DateRoutines.h"
#include "LanguageSearch.h"
#include "LibraryCommon.h"
#include "QtPrinters.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

using namespace zb;

namespace {
// A whole day's value with no time part, so expectations can be written as calendar dates.
double day(int y, int m, int d) {
    return dateToValue(QDate(y, m, d));
}
// The same value with the hours and minutes added as a fraction of the day.
double moment(int y, int mo, int d, int h, int mi) {
    return dateTimeToValue(QDate(y, mo, d), QTime(h, mi));
}
} // namespace

// The kinds, as the cases show them: 0 a day, 1 a week, 2 a month, 3 a quarter, 4 a half year and
// 5 a year. For kinds above 0 the sort day closes the period: the month, quarter, half or year
// end, or for a week the Saturday on or after the date.
TEST(AnalysisPeriods, NamesAndSortDays) {
    CoreRoutineContext genel;
    struct Case {
        int kind;
        double date;
        const char *text;
        double sortDay;
    };
    const Case cases[] = {
        {0, day(2011, 3, 6), "06.03.2011", day(2011, 3, 6)},
        // Sunday 6 March 2011: ISO week 9, the week (Monday 28 Feb - Sunday 6 Mar) has its Thursday
        // in March; the sort day is the next Saturday, so a Sunday sorts with the following week.
        {1, day(2011, 3, 6), "2011-03-9.Hafta", day(2011, 3, 12)},
        {1, day(2011, 3, 5), "2011-03-9.Hafta", day(2011, 3, 5)},
        {1, day(2011, 3, 1), "2011-03-9.Hafta", day(2011, 3, 5)},
        // Saturday 1 January 2011 belongs to the last week of December 2010.
        {1, day(2011, 1, 1), "2010-12-52.Hafta", day(2011, 1, 1)},
        {1, day(2012, 12, 31), "2013-01-1.Hafta", day(2013, 1, 5)},
        {2, day(2012, 2, 15), "2012-02", day(2012, 2, 29)},
        {2, day(2011, 12, 1), "2011-12", day(2011, 12, 31)},
        {3, day(2011, 2, 10), "2011 - 1.Dönem", day(2011, 3, 31)},
        {3, day(2011, 5, 10), "2011 - 2.Dönem", day(2011, 6, 30)},
        {3, day(2011, 9, 30), "2011 - 3.Dönem", day(2011, 9, 30)},
        {3, day(2011, 10, 1), "2011 - 4.Dönem", day(2011, 12, 31)},
        {4, day(2011, 6, 30), "2011 - 1.Dönem", day(2011, 6, 30)},
        {4, day(2011, 7, 1), "2011 - 2.Dönem", day(2011, 12, 31)},
        {5, day(2011, 7, 1), "2011", day(2011, 12, 31)},
    };
    for (const Case &c : cases) {
        double sortDay = -1;
        // Each date is passed at noon. The day kind must hand the value back with its time part
        // (date + 0.5), while every other kind returns a whole sort day, so the half day shows
        // that the time is dropped.
        EXPECT_EQ(AnalizGunBul(genel, c.kind, c.date + 0.5, sortDay), QString::fromUtf8(c.text)) << c.kind;
        if (c.kind == 0)
            EXPECT_EQ(sortDay, c.date + 0.5);
        else
            EXPECT_EQ(sortDay, c.sortDay) << c.text;
    }
    // Zero and negative dates and the unknown kind 6 give an empty text and leave the sort day as
    // the caller set it, which the 42 proves.
    double untouched = 42;
    EXPECT_EQ(AnalizGunBul(genel, 3, 0, untouched), QString());
    EXPECT_EQ(AnalizGunBul(genel, 3, -5, untouched), QString());
    EXPECT_EQ(AnalizGunBul(genel, 6, day(2011, 1, 1), untouched), QString());
    EXPECT_EQ(untouched, 42);
}

// A key is the kind digit, then the year, then the period's digits. Missing or non-digit trailing
// day digits read as the first day. Quarter numbers outside 1..4, half numbers other than 1 and 2,
// and the unknown kind 9 give an empty text.
TEST(AnalysisPeriods, StoredKeysShowTheirNames) {
    CoreRoutineContext genel;
    struct Case {
        const char *key;
        const char *text;
    };
    const Case cases[] = {
        {"", ""},
        {"0201103", "01.03.2011 Salı"},
        {"020110315", "15.03.2011 Salı"},
        {"0201103xx", "01.03.2011 Salı"},
        {"120110903", "2011-Mart-09.Hafta"},
        {"2201103", "2011-Mart"},
        {"2201112", "2011-Aralık"},
        {"320113", "2011 - 3.Dönem"},
        {"320110", ""},
        {"320115", ""},
        {"420112", "2011 - 2.Dönem"},
        {"420113", ""},
        {"52011", "2011"},
        {"92011", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnalizGunBulDB(genel, QString::fromLatin1(c.key)), QString::fromUtf8(c.text)) << c.key;
    // Keys whose fixed digits are not numbers, a day that does not exist (30 February), a month 13
    // or a week key one digit short throw ConversionError instead of returning an empty text.
    for (const char *bad : {"0ABCD03", "02011xx", "020110230", "22011xx", "2201113", "12011090", "32011x"})
        EXPECT_THROW(AnalizGunBulDB(genel, QString::fromLatin1(bad)), ConversionError) << bad;
}

// The search data holds one word=translation per line. Once it is set on the context, "Hafta",
// "Mart" and "1.Dönem" come out translated while numbers and separators stay as they are.
TEST(AnalysisPeriods, WordsPassThroughTheLanguageFile) {
    CoreRoutineContext genel;
    TBaseSearch search;
    search.SetData(QStringLiteral("\nHafta=Week\nMart=March\n1.Dönem=Q1\n"));
    genel.setFileSearch(&search);
    double sortDay = 0;
    EXPECT_EQ(AnalizGunBul(genel, 1, day(2011, 3, 6), sortDay), QStringLiteral("2011-03-9.Week"));
    EXPECT_EQ(AnalizGunBulDB(genel, QStringLiteral("2201103")), QStringLiteral("2011-March"));
    EXPECT_EQ(AnalizGunBulDB(genel, QStringLiteral("320111")), QStringLiteral("2011 - Q1"));
}

// 18:00 is three quarters of a day, so the time part is 0.75 and the date part equals the midnight
// value. GetLastTime reads back as 23:59:59 and 59 milliseconds, below the day's last millisecond.
TEST(DateParts, DateTimeAndLastTime) {
    const double v = moment(2011, 3, 6, 18, 0);
    EXPECT_EQ(GetDate(v), day(2011, 3, 6));
    EXPECT_DOUBLE_EQ(GetTime(v), 0.75);
    EXPECT_EQ(valueToTime(GetLastTime()), QTime(23, 59, 59, 59));
    EXPECT_LT(GetLastTime(), timeToValue(QTime(23, 59, 59, 999)));
}

// KesisenSureInt returns the shared time in whole minutes, whichever pair comes first. Touching or
// separate intervals share 0, and one inside the other shares its own length. A whole day gives
// 1440, and 23:00 to 01:00 against midnight to 06:00 shares 60.
TEST(IntervalOverlap, InDaysAndWholeMinutes) {
    const double d = day(2011, 3, 6);
    auto at = [d](int h, int m) { return d + timeToValue(QTime(h, m)); };
    struct Case {
        double b1, e1, b2, e2;
        int minutes;
    };
    const Case cases[] = {
        {at(8, 0), at(12, 0), at(11, 30), at(13, 0), 30},
        {at(11, 30), at(13, 0), at(8, 0), at(12, 0), 30},
        {at(8, 0), at(9, 0), at(9, 0), at(10, 0), 0},
        {at(8, 0), at(18, 0), at(9, 15), at(9, 45), 30},
        {at(9, 15), at(9, 45), at(8, 0), at(18, 0), 30},
        {at(8, 0), at(9, 0), at(10, 0), at(11, 0), 0},
        {at(8, 0), at(8, 0) + 1, at(8, 0), at(8, 0) + 1, 1440},
        {at(23, 0), at(23, 0) + timeToValue(QTime(2, 0)), at(0, 0) + 1, at(6, 0) + 1, 60},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KesisenSureInt(c.b1, c.e1, c.b2, c.e2), c.minutes);
    // KesisenSureExt does the same on plain numbers: [1,5] and [2,3] share 1, [2,6] and [1,4]
    // share 2, and touching [1,3] and [3,4] share 0.
    EXPECT_EQ(KesisenSureExt(1, 5, 2, 3), 1);
    EXPECT_EQ(KesisenSureExt(1, 2, 3, 4), 0);
    EXPECT_EQ(KesisenSureExt(1, 3, 3, 4), 0);
    EXPECT_EQ(KesisenSureExt(2, 6, 1, 4), 2);
}
