/*
 * Checks the routines that turn dates, times, numbers and strings into SQL literals and filter
 * fragments, and read dates and numbers back from text. Dates must read back to the exact value in
 * both dialects, and numbers must keep their form whatever the Qt or C library locale is. The
 * Dialects fixture gives one context left at its default type and one set to SQL Server, and at()
 * builds the double date values the cases compare. The last test writes the literals into a real
 * Firebird server and reads them back.
 */
#include "CLibraryLocale.h"
#include "DataSet.h"
#include "FirebirdFixture.h"
#include "LibraryCommon.h"
#include "QtPrinters.h"
#include "SqlValues.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <clocale>

using namespace zb;

namespace {

// Lets the cases be written as calendar dates; leaving out the time gives midnight.
double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return dateTimeToValue(QDate(y, mo, d), QTime(h, mi, s));
}

// The firebird context keeps its default database type, which the expectations here treat as
// Firebird.
struct Dialects : ::testing::Test {
    CoreRoutineContext firebird;
    CoreRoutineContext sqlServer;
    Dialects() { sqlServer.setDatabaseType(dbtSQLServer); }
};

} // namespace

TEST_F(Dialects, DateLiteralsForBothDialects) {
    struct Case {
        double value;
        const char *firebird;
        const char *sqlServer;
    };
    // The Firebird form splits time fields with dots and the SQL Server form with colons; neither
    // pads, so 09:07:05 becomes 9.7.5 or 9:7:5.
    const Case cases[] = {
        {at(2011, 3, 5, 9, 7, 5), "5.Mar.2011 9.7.5", "5.Mar.2011 9:7:5"},
        {at(2011, 12, 31, 23, 59, 59), "31.Dec.2011 23.59.59", "31.Dec.2011 23:59:59"},
        {at(2012, 1, 1), "1.Jan.2012 0.0.0", "1.Jan.2012 0:0:0"},
        {at(1999, 6, 15, 12, 0, 0), "15.Jun.1999 12.0.0", "15.Jun.1999 12:0:0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SQLTarihCevir(firebird, c.value, QStringLiteral("x")), QString::fromLatin1(c.firebird));
        EXPECT_EQ(SQLTarihCevir(sqlServer, c.value, QStringLiteral("x")), QString::fromLatin1(c.sqlServer));
        // The quoted variants wrap the same text in single quotes.
        EXPECT_EQ(SQLTarihCevirQ(firebird, c.value), u'\'' + QString::fromLatin1(c.firebird) + u'\'');
        EXPECT_EQ(SQLTarihCevirQ(sqlServer, c.value), u'\'' + QString::fromLatin1(c.sqlServer) + u'\'');
    }
    // Zero and any negative value count as no date: the plain form returns the caller's fallback
    // text unchanged, and the quoted form gives NULL.
    for (double empty : {0.0, -1.0, -0.5}) {
        EXPECT_EQ(SQLTarihCevir(firebird, empty, QStringLiteral("BOS")), QStringLiteral("BOS"));
        EXPECT_EQ(SQLTarihCevir(sqlServer, empty, QString()), QString());
        EXPECT_EQ(SQLTarihCevirQ(firebird, empty), QStringLiteral("NULL"));
        EXPECT_EQ(SQLTarihCevirQ(sqlServer, empty), QStringLiteral("NULL"));
    }
}

TEST(SqlDateText, ReadsBackWhatIsWrittenAndRefusesOtherText) {
    CoreRoutineContext firebird;
    CoreRoutineContext sqlServer;
    sqlServer.setDatabaseType(dbtSQLServer);
    // Text from either dialect reads back to the same double, a leap day included.
    for (double v : {at(2011, 3, 5, 9, 7, 5), at(2000, 2, 29), at(2038, 1, 19, 3, 14, 7)}) {
        EXPECT_DOUBLE_EQ(SQLDateStrToDate(SQLTarihCevir(firebird, v, {})), v);
        EXPECT_DOUBLE_EQ(SQLDateStrToDate(SQLTarihCevir(sqlServer, v, {})), v);
    }
    // A date without a time reads as midnight, and the numeric month form reads the same as the
    // month name.
    EXPECT_DOUBLE_EQ(SQLDateStrToDate(QStringLiteral("5.Mar.2011")), at(2011, 3, 5));
    EXPECT_DOUBLE_EQ(SQLDateStrToDate(QStringLiteral("05.03.2011")), at(2011, 3, 5));
    // Empty text, an impossible date, slashes, a lower-case month name and hour 25 each throw
    // ConversionError instead of returning a value.
    for (const char *bad : {"", "abc", "31.Feb.2011", "5/Mar/2011", "5.mar.2011", "5.Mar.2011 25.0.0"})
        EXPECT_THROW(SQLDateStrToDate(QString::fromLatin1(bad)), ConversionError) << bad;
}

TEST(SqlTimeText, NoTimeMidnightAndFields) {
    // kNoTimeEntered gives empty text, while 0.0 is a real midnight and prints as 0.0.0.
    EXPECT_EQ(SQLSaatCevir1(kNoTimeEntered), QString());
    EXPECT_EQ(SQLSaatCevir1(0.0), QStringLiteral("0.0.0"));
    EXPECT_EQ(SQLSaatCevir1(timeToValue(QTime(9, 7, 5))), QStringLiteral("9.7.5"));
    EXPECT_EQ(SQLSaatCevirIns2(kNoTimeEntered), QString());
    EXPECT_EQ(SQLSaatCevirIns2(timeToValue(QTime(14, 30, 0))), QStringLiteral("'14.30.0'"));

    // A time field that was never set prints the bare NULL keyword in both forms.
    TDataSet ds;
    ds.addField(QStringLiteral("SAAT"), FieldType::Time);
    ds.open();
    ds.append();
    TField &saat = *ds.fieldByName(QStringLiteral("SAAT"));
    EXPECT_EQ(SQLSaatCevir2(saat), QStringLiteral("NULL"));
    EXPECT_EQ(SQLSaatCevirIns1(saat), QStringLiteral("NULL"));
    // Once the field holds 08:05, the Ins1 form quotes the time and SQLSaatCevir2 does not.
    saat.setAsDateTime(timeToValue(QTime(8, 5, 0)));
    EXPECT_EQ(SQLSaatCevir2(saat), QStringLiteral("8.5.0"));
    EXPECT_EQ(SQLSaatCevirIns1(saat), QStringLiteral("'8.5.0'"));
}

namespace {

// Both locale tests call this, so the same texts are required under every locale tried.
void expectTheSqlNumberTexts() {
    EXPECT_EQ(SQLSayiCevir(12.5L), QStringLiteral("12.5"));
    EXPECT_EQ(SQLSayiCevir(-0.1L), QStringLiteral("-0.1"));
    EXPECT_EQ(SQLSayiCevir(1234567.0L), QStringLiteral("1234567"));
    // Five seconds as a fraction of a day, 5/86400, comes out in exponent form with fifteen
    // significant digits.
    EXPECT_EQ(SQLSayiCevir(5.0L / 86400), QStringLiteral("5.78703703703704E-5"));
    // Zero counts as no value, so the insert form gives NULL rather than a quoted 0.
    EXPECT_EQ(SQLSayiCevirIns(0), QStringLiteral("NULL"));
    EXPECT_EQ(SQLSayiCevirIns(12.5L), QStringLiteral("'12.5'"));

    struct Case {
        const char *text;
        long double expected;
    };
    // The reader takes either a dot or a comma as the decimal mark and trims spaces, but gives the
    // default -1 for two marks, trailing letters or inf; "0" yielding 0 shows a real zero is not
    // taken for the default.
    const Case cases[] = {{"1.5", 1.5L}, {"1,5", 1.5L}, {" 42 ", 42}, {"-3.25", -3.25L},
                          {"1E3", 1000}, {"abc", -1},   {"", -1},     {"1.234,5", -1},
                          {"1.2.3", -1}, {"12abc", -1}, {"inf", -1},  {"0", 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(double(SQLdenSayiCevir(QString::fromLatin1(c.text), -1)), double(c.expected))
            << c.text;
}

} // namespace

// The previous default locale is restored at the end; EXPECT failures do not stop the test, so the
// restore still runs after a failure.
TEST(SqlNumbers, TextsAreTheSameWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); // decimal comma
    expectTheSqlNumberTexts();
    QLocale::setDefault(QLocale::c());
    expectTheSqlNumberTexts();
    QLocale::setDefault(previous);
}

// The C library of a Turkish desktop writes and reads numbers with ",".
TEST(SqlNumbers, TextsAreTheSameUnderATurkishCLibraryLocale) {
    // Sets the C library locale for all categories for the length of this test.
    zbtest::CLibraryLocale turkish(LC_ALL, zbtest::kTurkishLocale);
    REQUIRE_C_LIBRARY_LOCALE(turkish, zbtest::kTurkishLocale);
    expectTheSqlNumberTexts();
}

TEST_F(Dialects, TextsSubstringsAndFilterFragments) {
    // Empty text, blank text and "null" in any case become the bare NULL keyword when quoting is
    // asked for.
    for (const char *null : {"", "   ", "null", "NULL", "Null"})
        EXPECT_EQ(SQLGetStr(QString::fromLatin1(null), true), QStringLiteral("NULL")) << null;
    // Quoting doubles inner quotes; without quoting the text comes back as given, and "nullx" is
    // quoted as ordinary text.
    EXPECT_EQ(SQLGetStr(QStringLiteral("O'Brien"), true), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(SQLGetStr(QStringLiteral("O'Brien"), false), QStringLiteral("O'Brien"));
    EXPECT_EQ(SQLGetStr(QStringLiteral("nullx"), true), QStringLiteral("'nullx'"));

    // Firebird writes FROM and FOR where SQL Server uses commas; the last argument makes the first
    // one a quoted literal, with its quote doubled.
    EXPECT_EQ(SQLSubStr(firebird, QStringLiteral("ADI"), 2, 3, false),
              QStringLiteral("SUBSTRING(ADI FROM 2 FOR 3)"));
    EXPECT_EQ(SQLSubStr(sqlServer, QStringLiteral("ADI"), 2, 3, false), QStringLiteral("SUBSTRING(ADI,2,3)"));
    EXPECT_EQ(SQLSubStr(firebird, QStringLiteral("it's"), 1, 2, true),
              QStringLiteral("SUBSTRING('it''s' FROM 1 FOR 2)"));
    EXPECT_EQ(SQLSubStr(sqlServer, QStringLiteral("it's"), 1, 2, true),
              QStringLiteral("SUBSTRING('it''s',1,2)"));

    // Each kind turns the value into a fragment to append after a column name: Like1 adds a
    // trailing %, Like2 wraps the value in %, and the two null tests drop the value.
    const std::pair<TSQLFilterTypeA, const char *> fragments[] = {
        {sftEsitA, "='a''b'"},         {sftKucukA, "<'a''b'"},
        {sftBuyukA, ">'a''b'"},        {sftEsitDegilA, "<>'a''b'"},
        {sftKucukEsitA, "<='a''b'"},   {sftBuyukEsitA, ">='a''b'"},
        {sftLike1A, " LIKE 'a''b%'"},  {sftNotLike1A, " NOT LIKE 'a''b%'"},
        {sftLike2A, " LIKE '%a''b%'"}, {sftNotLike2A, " NOT LIKE '%a''b%'"},
        {sftIsNullA, " IS NULL"},      {sftIsNotNullA, " IS NOT NULL"},
    };
    for (const auto &[kind, expected] : fragments)
        EXPECT_EQ(SQLFiltreKodOlustur(QStringLiteral("a'b"), kind), QString::fromLatin1(expected)) << kind;
}

// The literals are what a Firebird server reads: written into a TIMESTAMP column and read back they
// give the same instant, and a quoted text stays one value.
TEST(SqlValuesFirebird, LiteralsRoundTripThroughARealServer) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = folder.path(QStringLiteral("Literals.fdb"));
    ASSERT_EQ(zbtest::createDatabase(path), QString());
    zbtest::Connection connection(path);
    ASSERT_EQ(connection.error(), QString());
    QSqlQuery q(connection.db());
    ASSERT_TRUE(q.exec(
        QStringLiteral("CREATE TABLE T (ID INTEGER, TS TIMESTAMP, TXT VARCHAR(40), N DOUBLE PRECISION)")))
        << q.lastError().text();

    CoreRoutineContext firebird;
    CoreRoutineContext sqlServer;
    sqlServer.setDatabaseType(dbtSQLServer);
    // A leap day and the last second of a year test the fields' boundaries.
    const double values[] = {at(2011, 3, 5, 9, 7, 5), at(1999, 12, 31, 23, 59, 59), at(2024, 2, 29, 0, 0, 0)};
    int id = 0;
    // The SQL Server form with colons goes into the same Firebird column, so Firebird must read
    // both dialects' literals; ids run from 1 to 6.
    for (const CoreRoutineContext *dialect : {&firebird, &sqlServer})
        for (double v : values) {
            const QString sql =
                QStringLiteral("INSERT INTO T (ID, TS, TXT, N) VALUES (%1, %2, %3, %4)")
                    .arg(++id)
                    .arg(SQLTarihCevirQ(*dialect, v), SQLGetStr(QStringLiteral("it's; --"), true),
                         SQLSayiCevir(-1234.5678L));
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    // Date 0 becomes the NULL literal, stored in row 99.
    ASSERT_TRUE(
        q.exec(QStringLiteral("INSERT INTO T (ID, TS) VALUES (99, %1)").arg(SQLTarihCevirQ(firebird, 0))));

    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, TS, TXT, N FROM T ORDER BY ID")));
    id = 0;
    // Rows come back in id order: one round of the three values per dialect, then row 99.
    for (int round = 0; round < 2; ++round)
        for (double v : values) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), ++id);
            EXPECT_EQ(q.value(1).toDateTime(), valueToDateTime(v)) << id;
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("it's; --"));
            EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -1234.5678);
        }
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(1).isNull()) << "an empty date is NULL";

    // The condition fragments select what they say.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM T WHERE TXT") +
                       SQLFiltreKodOlustur(QStringLiteral("s; -"), sftLike2A)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 6);
    // Only row 99 was stored with a NULL timestamp.
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT COUNT(*) FROM T WHERE TS") + SQLFiltreKodOlustur({}, sftIsNullA)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The doubled quote counts as one character in the literal, so three characters from position
    // 3 of O'Brien give "Bri".
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM RDB$DATABASE")
                           .arg(SQLSubStr(firebird, QStringLiteral("O'Brien"), 3, 3, true))));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Bri"));
}
