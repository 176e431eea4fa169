/*
 * Turns a date into a report period's label and sorting day, turns a stored period key back into a
 * label, and measures the overlap of two intervals. Labels pass through Genel's translation, and
 * month names come from a fixed table indexed by month number. One overlap case test serves both
 * the long-double length and the whole-minute count.
 */
#include "DateRoutines.h"

#include "LibraryCommon.h"
#include "ZbDateTime.h"

#include <cmath>
#include <optional>

namespace zb {
namespace {

const char *const kAylar[12] = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};

// Pads to two digits: 3 gives "03" and 12 stays "12".
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The platform's whole-number conversion: blanks around the digits are allowed, nothing else.
int toNumber(const QString &text, const QString &what) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("%1 '%2' geçerli bir sayı değil").arg(what, text));
    return n;
}

QString monthName(const RoutineContext &Genel, const QString &text) {
    const int month = toNumber(text, QStringLiteral("Ay"));
    // A non-number or a month outside 1..12 throws ConversionError, so kAylar is never read out of
    // range.
    if (month < 1 || month > 12)
        throw ConversionError(QStringLiteral("Ay '%1' geçerli bir ay değil").arg(text));
    return Genel._(QString::fromUtf8(kAylar[month - 1]));
}

// Overlap [S, F] of two intervals by the first matching case, as the reports compute it.
template <typename T> std::optional<std::pair<T, T>> overlap(T b1, T e1, T b2, T e2) {
    // The cases are: the second interval starts before the first and ends inside it; the second
    // lies inside the first; the second starts inside and ends after; the first lies inside the
    // second. For b1=1, e1=5, b2=3, e2=8 only the third holds, giving [3, 5]. Touching intervals
    // [1, 3] and [3, 5] give [3, 3], length 0.
    if (b2 <= b1 && b2 <= e1 && b1 <= e2 && e2 <= e1)
        return std::pair{b1, e2};
    if (b1 <= b2 && b2 <= e1 && b1 <= e2 && e2 <= e1)
        return std::pair{b2, e2};
    if (b1 <= b2 && b2 <= e1 && b1 <= e2 && e1 <= e2)
        return std::pair{b2, e1};
    if (b2 <= b1 && b2 <= e1 && b1 <= e2 && e1 <= e2)
        return std::pair{b1, e1};
    return std::nullopt;
}

} // namespace

QString AnalizGunBul(const RoutineContext &Genel, int Analiz, double Tarih, double &YilSira) {
    // The test is negated so that NaN also returns empty.
    if (!(Tarih > 0))
        return {};
    const QDate date = valueToDate(Tarih);
    const int year = date.year();
    const int month = date.month();
    switch (Analiz) {
    case AnalizGun:
        YilSira = Tarih;
        return turkishLocale().toString(date, shortDateFormat());
    case AnalizHafta: {
        // Weeks start on Monday; a week that spans two months belongs to the month (and year) of
        // its Thursday. The week number is the ISO 8601 one.
        const QDate thursday = date.addDays(4 - date.dayOfWeek());
        // Moving (6 - dayOfWeek + 7) % 7 days ahead reaches Saturday. For Sunday 1 May 2011 (day
        // 7) that is 6 days, giving 7 May, while the label takes Thursday 28 April and so reads
        // 2011-04.
        YilSira = dateToValue(date.addDays((6 - date.dayOfWeek() + 7) % 7));
        return QStringLiteral("%1-%2-%3.%4")
            .arg(thursday.year())
            .arg(twoDigits(thursday.month()))
            .arg(date.weekNumber())
            .arg(Genel._(QStringLiteral("Hafta")));
    }
    case AnalizAy:
        YilSira = dateToValue(QDate(year, month, date.daysInMonth()));
        return QStringLiteral("%1-%2").arg(year).arg(twoDigits(month));
    case AnalizCeyrek: {
        // Month 8 gives quarter 3, so YilSira is 30 September.
        const int quarter = (month - 1) / 3 + 1;
        const QDate last(year, quarter * 3, 1);
        YilSira = dateToValue(QDate(year, quarter * 3, last.daysInMonth()));
        return QStringLiteral("%1 - %2.%3").arg(year).arg(quarter).arg(Genel._(QStringLiteral("Dönem")));
    }
    case AnalizYariYil: {
        const int half = month <= 6 ? 1 : 2;
        YilSira = dateToValue(half == 1 ? QDate(year, 6, 30) : QDate(year, 12, 31));
        return QStringLiteral("%1 - %2.%3").arg(year).arg(half).arg(Genel._(QStringLiteral("Dönem")));
    }
    case AnalizYil:
        YilSira = dateToValue(QDate(year, 12, 31));
        return QString::number(year);
    default:
        return {};
    }
}

QString AnalizGunBulDB(const RoutineContext &Genel, const QString &Value) {
    if (Value.isEmpty())
        return {};
    const QString year = Value.mid(1, 4);
    switch (Value[0].unicode()) {
    case u'0': {
        bool dayOk = false;
        // Day digits at 7-8 are optional: "0201103" has none and falls back to day 1.
        int day = Value.mid(7, 2).trimmed().toInt(&dayOk);
        if (!dayOk)
            day = 1;
        // The year comes from characters 1-4 and the month from 5-6. QDate makes an impossible
        // date such as 31 February invalid, and that is thrown below.
        const QDate date(toNumber(year, QStringLiteral("Yıl")),
                         toNumber(Value.mid(5, 2), QStringLiteral("Ay")), day);
        if (!date.isValid())
            throw ConversionError(QStringLiteral("'%1' geçerli bir tarih değil").arg(Value));
        return turkishLocale().toString(date, QStringLiteral("dd.MM.yyyy dddd"));
    }
    case u'1':
        // Week keys hold the week number at 5-6 and the month at 7-8, so the label reads year,
        // month name, week number.
        return QStringLiteral("%1-%2-%3.%4")
            .arg(year, monthName(Genel, Value.mid(7, 2)), Value.mid(5, 2), Genel._(QStringLiteral("Hafta")));
    case u'2':
        return QStringLiteral("%1-%2").arg(year, monthName(Genel, Value.mid(5, 2)));
    case u'3':
    case u'4': {
        const int period = toNumber(Value.mid(5, 1), QStringLiteral("Dönem"));
        // Quarters run from 1 to 4 and halves from 1 to 2. A period outside that range gives empty
        // text; a non-number has already thrown.
        const int last = Value[0] == u'3' ? 4 : 2;
        if (period < 1 || period > last)
            return {};
        return QStringLiteral("%1 - %2").arg(year, Genel._(QStringLiteral("%1.Dönem").arg(period)));
    }
    case u'5':
        return year;
    default:
        return {};
    }
}

double GetDate(double Tarih) {
    return std::trunc(Tarih);
}

double GetTime(double Tarih) {
    return Tarih - std::trunc(Tarih);
}

double GetLastTime() {
    return timeToValue(QTime(23, 59, 59, 59));
}

long double KesisenSureExt(long double Baslangic1, long double Bitis1, long double Baslangic2,
                           long double Bitis2) {
    const auto o = overlap(Baslangic1, Bitis1, Baslangic2, Bitis2);
    return o ? std::fabs(o->second - o->first) : 0.0L;
}

int KesisenSureInt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2) {
    const auto o = overlap(Baslangic1, Bitis1, Baslangic2, Bitis2);
    if (!o)
        return 0;
    // Whole milliseconds between the two moments (so that 30 minutes is never 29:59.999), one more,
    // cut to whole seconds and then to whole minutes.
    const qint64 ms = std::llabs(std::llround((o->second - o->first) * 86400000.0));
    return int(((ms + 1) / 1000) / 60);
}

} // namespace zb
