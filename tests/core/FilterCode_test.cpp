/*
 * Checks the SQL filter fragments built from user edits: separated value lists, hand-written
 * conditions with placeholders, and date, time and number conditions, plus their rewrite into
 * Firebird and SQL Server form. The first tests compare fragment text, with its marker forms,
 * before and after TranslateSQL or TZbAdQuery::rewriteQueryText. The FilterCodeOnFirebird suite
 * then appends fragments to a SELECT over a small table and compares the IDs returned. That suite
 * shares one database and connection built once in SetUpTestSuite; each of its tests is skipped
 * without a server and fails when setup recorded an error.
 */
#include "FilterCode.h"
#include "FirebirdFixture.h"
#include "ZbAdQuery.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace zb;
using namespace zb::Filtre;

namespace {

// Calls BuildFilterCode with an empty fourth argument and defaults for upper mode, field type and
// separator. Any error text fails the current test with the result's message, but the code is
// still returned, so a failing case also shows what code the result held.
QString build(const QString &field, const QString &value, TFilterType type, TZBFSQLUpperType upper = sutYok,
              TFieldType fieldType = FtString, QChar separator = u',') {
    const FilterCodeResult r = BuildFilterCode(field, value, separator, QString(), fieldType, type, upper);
    EXPECT_TRUE(r.error.isEmpty()) << r.message().toStdString();
    return r.code;
}

// Turns a calendar day into the double date value taken by DateFilterCode and FormatFilterDate.
double day(int y, int m, int d) {
    return dateToValue(QDate(y, m, d));
}

} // namespace

TEST(FilterCode, ValueListsFollowTheTemplates) {
    struct Case {
        QString field, value;
        TFilterType type;
        TZBFSQLUpperType upper;
        TFieldType fieldType;
        QString expected;
    };
    const QString AD = QStringLiteral("T.AD");
    const QString NO = QStringLiteral("T.NO");
    // Each row pairs an edit with its exact fragment. Spacing depends on the upper mode: sutVTSART
    // and sutSART rows expect a space after each quoted value, sutVT and sutYok rows none. A list
    // splits on the separator and joins with OR, or with AND for ftEsitDegil, and blanks inside a
    // piece are kept (' veli'). Empty pieces, an empty value or a blank field give an empty
    // fragment. '.' and ';' are not separators here.
    const Case cases[] = {
        {AD, "ali, veli", ftEsit, sutVTSART, FtString, " AND (T.AD='ali'  OR T.AD=' veli' )"},
        {AD, "ali, veli", ftEsit, sutYok, FtString, " AND (T.AD='ali' OR T.AD=' veli')"},
        {AD, "ali", ftEsit, sutSART, FtString, " AND T.AD='ali' "},
        {AD, "ali", ftEsit, sutVT, FtString, " AND T.AD='ali'"},
        {AD, "a,b", ftEsitDegil, sutYok, FtString, " AND (T.AD<>'a' AND T.AD<>'b')"},
        {AD, "a", ftKucuk, sutYok, FtString, " AND T.AD<'a'"},
        {AD, "a", ftBuyukEsit, sutYok, FtString, " AND T.AD>='a'"},
        {AD, "ab", ftLike2, sutYok, FtString, " AND T.AD LIKE '%ab%'"},
        {AD, "ab", ftNotLike2, sutYok, FtString, " AND (T.AD NOT LIKE '%ab%' OR T.AD IS NULL)"},
        {AD, "ab", ftLike1, sutYok, FtString, " AND T.AD STARTING WITH 'ab#004 #004'"},
        {AD, "ab", ftNotLike1, sutYok, FtString,
         " AND (T.AD NOT STARTING WITH 'ab#004 #004' OR T.AD IS NULL)"},
        {AD, "a,b", ftLike1, sutYok, FtString,
         " AND (T.AD STARTING WITH 'a#004 #004' OR T.AD STARTING WITH 'b#004 #004')"},
        {NO, "1,2,3", ftEsit, sutYok, ftInteger, " AND (T.NO=1 OR T.NO=2 OR T.NO=3)"},
        {NO, "5", ftLike1, sutYok, ftInteger, " AND T.NO LIKE '5%'"},
        {NO, "5", ftNotLike2, sutYok, ftInteger, " AND T.NO NOT LIKE '%5%'"},
        {NO, "1,2", ftEsitDegil, sutYok, ftInteger, " AND (T.NO<>1 AND T.NO<>2)"},
        {AD, "", ftIsNull, sutVTSART, FtString, " AND T.AD IS NULL"},
        {AD, "x", ftIsNotNull, sutVTSART, ftInteger, " AND T.AD IS NOT NULL"},
        {AD, ", ,", ftEsit, sutYok, FtString, ""},
        {AD, "", ftEsit, sutYok, FtString, ""},
        {" ", "ali", ftEsit, sutYok, FtString, ""},
        {AD, "a.b;c", ftEsit, sutYok, FtString, " AND T.AD='a.b;c'"},
    };
    // The streamed text names the value and the numeric filter type, so a failing row can be found
    // among the cases.
    for (const Case &c : cases)
        EXPECT_EQ(build(c.field, c.value, c.type, c.upper, c.fieldType), c.expected)
            << c.value.toStdString() << " / " << int(c.type);
}

TEST(FilterCode, UserValuesNeverBecomeSql) {
    // Quotes are doubled inside the template's quotes.
    EXPECT_EQ(build("T.AD", "O'Brien", ftEsit), " AND T.AD='O''Brien'");
    // The injection-shaped value stays a single literal: every quote is doubled and the wildcards
    // wrap the whole text.
    EXPECT_EQ(build("T.AD", "x' OR '1'='1", ftLike2), " AND T.AD LIKE '%x'' OR ''1''=''1%'");
    // Placeholder texts inside a value or a field name are not filled again.
    EXPECT_EQ(build("T.v2", "v1v4", ftEsit, sutVTSART), " AND T.v2='v1v4' ");
    // A whole-number filter refuses anything but whole numbers, and says which piece.
    const FilterCodeResult bad =
        BuildFilterCode("T.NO", "1, 1 OR 1=1", u',', QString(), ftInteger, ftEsit, sutYok);
    // Integer pieces are checked one by one after splitting. '1' passes, the second piece is
    // rejected, and no code is returned for the whole list.
    EXPECT_TRUE(bad.code.isEmpty());
    // The reported piece is trimmed of the blank that followed the comma.
    EXPECT_EQ(bad.message(), QStringLiteral("Tam sayı olmayan filtre değeri: \"1 OR 1=1\""));
    // A wildcard is refused too, even under ftLike1, where an integer fragment is itself a LIKE
    // pattern.
    EXPECT_FALSE(BuildFilterCode("T.NO", "5%", u',', QString(), ftInteger, ftLike1, sutYok).error.isEmpty());
    // Surrounding blanks are trimmed and a leading minus is accepted.
    EXPECT_EQ(build("T.NO", " -7 ", ftEsit, sutYok, ftInteger), " AND T.NO=-7");
    // A starts-with value holding LIKE wildcards is marked for SQL Server.
    EXPECT_EQ(build("T.AD", "50%", ftLike1), " AND T.AD STARTING WITH '#00550%#005#004 #004'");
}

// ApplySQLCode fills a user-written template. %v takes the text, with its quotes doubled, and %c
// takes the collation; both work in either case. An empty collation leaves COLLATE bare, and
// results start with a space.
TEST(FilterCode, HandWrittenConditions) {
    const auto code = [](const QString &sql, const QString &text, const QString &collate = QString()) {
        return ApplySQLCode(sql, text, collate);
    };
    EXPECT_EQ(code("NAME LIKE '%v%'%c", "AB").code, " NAME LIKE 'AB%' COLLATE ");
    EXPECT_EQ(code("NAME LIKE '%V%'%C", "AB", "PXW_TURK").code, " NAME LIKE 'AB%' COLLATE PXW_TURK");
    EXPECT_EQ(code("NAME = '%v'", "O'Brien").code, " NAME = 'O''Brien'");
    // "%c" typed by the user is text, not a placeholder.
    EXPECT_EQ(code("NAME = '%v'", "a%cb").code, " NAME = 'a%cb'");
    // Outside quotes, %v must be a list of numbers; commas and blanks stay as typed.
    EXPECT_EQ(code("ID IN (%v)", "1, 2,3").code, " ID IN (1, 2,3)");
    // A non-numeric value in an unquoted slot gives no code and reports the rejected text in
    // errorValue.
    const FilterCodeResult bad = code("ID = %v", "1 OR 1=1");
    EXPECT_TRUE(bad.code.isEmpty());
    EXPECT_EQ(bad.errorValue, QStringLiteral("1 OR 1=1"));
}

TEST(FilterCode, DateTimeAndNumberFragments) {
    // Only a date greater than 0 gives a condition: 0 (an empty edit) and the days before
    // 30.12.1899 (negative values) give none.
    for (const double noDate : {day(1850, 1, 1), -1.0, -0.5, 0.0})
        EXPECT_EQ(DateFilterCode("T.TARIH", dftEsit, noDate, std::nullopt, 0), "") << noDate;
    // Value 1.0 is the first one that gives a condition. With dialect argument 0, the column is
    // cast to DATE and back so that its time part is dropped.
    EXPECT_EQ(DateFilterCode("T.TARIH", dftEsit, 1.0, std::nullopt, 0),
              " AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP)='31.Dec.1899'");
    const double march5 = day(2011, 3, 5);
    // Dates print as day, English month abbreviation and year, with no leading zero on the day.
    EXPECT_EQ(FormatFilterDate(march5), "5.Mar.2011");
    EXPECT_EQ(FormatFilterDate(day(2011, 12, 25)), "25.Dec.2011");
    // The last argument chooses the time separator, 0 for dots and 1 for colons; no part is
    // zero-padded.
    EXPECT_EQ(FormatFilterTime(timeToValue(QTime(9, 5, 0)), 0), "9.5.0");
    EXPECT_EQ(FormatFilterTime(timeToValue(QTime(9, 5, 0)), 1), "9:5:0");
    // A whole-day value such as 1.0 has no time part, so it formats as empty.
    EXPECT_EQ(FormatFilterTime(1.0, 0), "");

    EXPECT_EQ(DateFilterCode("T.TARIH", dftBuyukEsit, march5, std::nullopt, 0),
              " AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP)>='5.Mar.2011'");
    // Dialect 1 truncates the column with DATEADD/DATEDIFF instead of the double CAST.
    EXPECT_EQ(DateFilterCode("T.TARIH", dftBuyukEsit, march5, std::nullopt, 1),
              " AND DATEADD(DAY,DATEDIFF(DAY,0,T.TARIH),0)>='5.Mar.2011'");
    // When a time is given, the column is compared untruncated against the date and time joined by
    // a space.
    EXPECT_EQ(DateFilterCode("T.TARIH", dftKucukEsit, march5, timeToValue(QTime(14, 7, 3)), 1),
              " AND T.TARIH <='5.Mar.2011 14:7:3'");
    // Time 1.0 gives the same fragment as no time at all, matching the empty FormatFilterTime
    // result above.
    EXPECT_EQ(DateFilterCode("T.TARIH", dftEsit, march5, 1.0, 0),
              " AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP)='5.Mar.2011'");
    // IS NULL needs no date, so the 0 that suppresses the dftEsit case below does not suppress it.
    EXPECT_EQ(DateFilterCode("T.TARIH", dftIsNull, 0, std::nullopt, 0),
              " AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP) IS NULL");
    EXPECT_EQ(DateFilterCode("T.TARIH", dftEsit, 0, std::nullopt, 0), "");
    // An empty field name gives no condition even with a valid date.
    EXPECT_EQ(DateFilterCode("", dftEsit, march5, std::nullopt, 0), "");

    const double half8 = timeToValue(QTime(8, 30, 0));
    // A dtTimeStamp column puts the base day before the time, while dtTime compares the time
    // alone. With true as the fifth argument, no condition is produced.
    EXPECT_EQ(TimeFilterCode("T.SAAT", dftEsit, half8, dtTimeStamp, false, 0),
              " AND T.SAAT='30.Dec.1899 8.30.0'");
    EXPECT_EQ(TimeFilterCode("T.SAAT", dftEsit, half8, dtTime, false, 0), " AND T.SAAT='8.30.0'");
    EXPECT_EQ(TimeFilterCode("T.SAAT", dftEsit, half8, dtTime, true, 0), "");
    // 1.0 leaves no time to compare, yet the null test on the next line still produces its
    // condition.
    EXPECT_EQ(TimeFilterCode("T.SAAT", dftEsit, 1.0, dtTime, false, 0), "");
    EXPECT_EQ(TimeFilterCode("T.SAAT", dftIsNotNull, 1.0, dtTime, false, 0), " AND T.SAAT IS NOT NULL");

    EXPECT_EQ(CalcFilterCode("T.TUTAR", dftBuyukEsit, 12.5), " AND T.TUTAR>=12.5");
    EXPECT_EQ(CalcFilterCode("T.TUTAR", dftEsit, 0.0), "");          // 0 asks for nothing
    EXPECT_EQ(CalcFilterCode("T.TUTAR", dftEsit, std::nullopt), ""); // an empty edit: no condition
    EXPECT_EQ(CalcFilterCode("T.TUTAR", dftIsNull, std::nullopt), " AND T.TUTAR IS NULL");
    // Small values print in exponent form with 15 significant digits: -5/86400 becomes
    // -5.78703703703704E-5.
    EXPECT_EQ(CalcFilterCode("T.TUTAR", dftKucuk, -5.0 / 86400.0), " AND T.TUTAR<-5.78703703703704E-5");
}

// TranslateSQL resolves a built fragment's marker forms per dialect. Firebird keeps STARTING WITH
// and drops the markers, while SQL Server turns it into LIKE with a trailing %.
TEST(FilterCode, SqlServerFormAfterTheRewrite) {
    const auto ms = [](const QString &fragment) { return TranslateSQL(kDialectMSSQL, fragment, false); };
    const auto fb = [](const QString &fragment) { return TranslateSQL(kDialectFirebird, fragment, false); };
    const QString notStarting = build("T.AD", "ab", ftNotLike1);
    EXPECT_EQ(fb(notStarting), " AND (T.AD NOT STARTING WITH 'ab' OR T.AD IS NULL)");
    EXPECT_EQ(ms(notStarting), " AND (T.AD NOT LIKE 'ab%' OR T.AD IS NULL)");
    // LIKE wildcards in a starts-with value stand for themselves under SQL Server.
    const QString wild = build("T.AD", "50%_[x]", ftLike1);
    // Under SQL Server, %, _ and [ are bracketed so they match themselves; ] is left as it is.
    EXPECT_EQ(ms(wild), " AND T.AD LIKE '50[%][_][[]x]%'");
    EXPECT_EQ(fb(wild), " AND T.AD STARTING WITH '50%_[x]'");
    // Translating the translated text again gives the same text.
    EXPECT_EQ(ms(ms(wild)), ms(wild));
    EXPECT_EQ(ms(build("T.AD", "O'Brien", ftLike1)), " AND T.AD LIKE 'O''Brien%'");
    // With true as the third argument, the SQL Server literal gets the N prefix.
    EXPECT_EQ(TranslateSQL(kDialectMSSQL, build("T.AD", "O'Brien", ftLike1), true),
              " AND T.AD LIKE N'O''Brien%'");
}

// A value the user typed may hold the rewrite's marker forms; they stay the user's text and never
// pair with a marker elsewhere in the statement, so every other condition stays.
TEST(FilterCode, MarkerFormsInValuesStayText) {
    struct Case {
        QString value;
        TFilterType type;
        QString firebird; // the value's condition after the Firebird rewrite
        QString mssql;    // and after the SQL Server one
    };
    // kMarkerEscape is used to build a value that holds the escape character before a marker form;
    // it must come out as typed, with its quote doubled.
    const QString escapeChar(kMarkerEscape);
    const Case cases[] = {
        {"zz#004", ftLike1, "T.AD STARTING WITH 'zz#004'", "T.AD LIKE 'zz#004%'"},
        {"zz#004", ftEsit, "T.AD='zz#004'", "T.AD='zz#004'"},
        {"#001x#001", ftLike2, "T.AD LIKE '%#001x#001%'", "T.AD LIKE '%#001x#001%'"},
        {"#002 #003 #004 #005", ftNotLike2, "(T.AD NOT LIKE '%#002 #003 #004 #005%' OR T.AD IS NULL)",
         "(T.AD NOT LIKE '%#002 #003 #004 #005%' OR T.AD IS NULL)"},
        {"a#005b%", ftLike1, "T.AD STARTING WITH 'a#005b%'", "T.AD LIKE 'a#005b[%]%'"},
        {"!001!X y #001##X#001", ftEsit, "T.AD='!001!X y #001##X#001'", "T.AD='!001!X y #001##X#001'"},
        {"a" + escapeChar + "#004'", ftEsit, "T.AD='a" + escapeChar + "#004'''",
         "T.AD='a" + escapeChar + "#004'''"},
    };
    // head wraps T.TARIH in a marker pair, which each dialect expands to its day truncation. The
    // appended tail wraps T.SIL=0 in another pair: the expected results show Firebird keeping that
    // condition and SQL Server dropping its content.
    const QString head = QStringLiteral("SELECT * FROM T WHERE T.GIZLI=0 AND #001T.TARIH#001>'1.Jan.2011'");
    const QString headFb = QStringLiteral(
        "SELECT * FROM T WHERE T.GIZLI=0 AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP)>'1.Jan.2011'");
    const QString headMs = QStringLiteral(
        "SELECT * FROM T WHERE T.GIZLI=0 AND DATEADD(DAY,DATEDIFF(DAY,0,T.TARIH),0)>'1.Jan.2011'");
    for (const Case &c : cases) {
        // The edit under test, then a second edit whose starts-with markers the value must not reach.
        const QString sql = head + build("T.AD", c.value, c.type) + build("T.SOYAD", "x", ftLike1) +
                            QStringLiteral(" AND #003T.SIL=0#003");
        // The whole statement, not just the fragment, goes through the rewrite, so a marker form
        // in the value could only be caught pairing with markers from other conditions.
        const QString fb = TZbAdQuery::rewriteQueryText(kDialectFirebird, sql, false);
        const QString ms = TZbAdQuery::rewriteQueryText(kDialectMSSQL, sql, false);
        // Compared after withoutMarkerEscapes, while the raw outputs are what the idempotence
        // checks below feed back in.
        EXPECT_EQ(
            withoutMarkerEscapes(fb).toStdString(),
            (headFb + " AND " + c.firebird + " AND T.SOYAD STARTING WITH 'x' AND T.SIL=0").toStdString());
        EXPECT_EQ(withoutMarkerEscapes(ms).toStdString(),
                  (headMs + " AND " + c.mssql + " AND T.SOYAD LIKE 'x%' AND ").toStdString());
        // Rewritten again (the query keeps its rewritten text) nothing changes.
        EXPECT_EQ(TZbAdQuery::rewriteQueryText(kDialectFirebird, fb, false), fb) << c.value.toStdString();
        EXPECT_EQ(TranslateSQL(kDialectMSSQL, ms, false), ms) << c.value.toStdString();
    }
    // The same for a hand-written condition's "%v" inside quotes.
    EXPECT_EQ(
        withoutMarkerEscapes(TranslateSQL(kDialectMSSQL,
                                          ApplySQLCode("AD LIKE '%v#004 #004'", "q#004", QString()).code +
                                              build("T.SOYAD", "x", ftLike1),
                                          false)),
        " AD LIKE 'q#004%' AND T.SOYAD LIKE 'x%'");
}

// Every fragment, appended to a SELECT over a real Firebird table, selects exactly the rows asked for.
class FilterCodeOnFirebird : public ::testing::Test {
protected:
    // Returns with folder and connection still null when no server login is available. Any later
    // failure is stored in setupError instead of asserting, so that SetUp can report it in every
    // test.
    static void SetUpTestSuite() {
        if (!zbtest::serverLogin().skipReason.isEmpty())
            return;
        folder = new zbtest::ServerFolder;
        const QString path = folder->path(QStringLiteral("Filtre.fdb"));
        setupError = zbtest::createDatabase(path);
        if (!setupError.isEmpty())
            return;
        connection = new zbtest::Connection(path);
        setupError = connection->error();
        if (!setupError.isEmpty())
            return;
        // The rows are chosen for the cases. Row 4 against row 5 tells a literal % from a
        // wildcard, row 6 is all NULL, row 7 holds an injection-shaped name, and rows 8 and 9 hold
        // a marker form in their text. SAAT keeps its times on the base day, the form that
        // TimeFilterCode builds for dtTimeStamp.
        const QStringList statements = {
            "CREATE TABLE T (ID INTEGER NOT NULL, AD VARCHAR(40), NUM INTEGER, TARIH TIMESTAMP, SAAT "
            "TIMESTAMP, "
            "ZAMAN TIME, TUTAR NUMERIC(15,2))",
            "INSERT INTO T VALUES (1, 'ali', 1, '2011-03-05 14:07:03', '1899-12-30 08:30:00', '08:30:00', "
            "12.5)",
            "INSERT INTO T VALUES (2, 'veli', 2, '2011-03-04 23:59:59', '1899-12-30 09:05:00', '09:05:00', "
            "0)",
            "INSERT INTO T VALUES (3, 'O''Brien', 3, '2011-03-06 00:00:00', NULL, NULL, 100)",
            "INSERT INTO T VALUES (4, '50% off', 50, NULL, NULL, NULL, NULL)",
            "INSERT INTO T VALUES (5, '500 units', 500, '2011-03-05 00:00:00', NULL, NULL, 12.5)",
            "INSERT INTO T VALUES (6, NULL, NULL, NULL, NULL, NULL, NULL)",
            "INSERT INTO T VALUES (7, '1 OR 1=1', 11, NULL, NULL, NULL, NULL)",
            "INSERT INTO T VALUES (8, 'zz#004 a', 8, NULL, NULL, NULL, NULL)",
            "INSERT INTO T VALUES (9, 'zz#004 b', 9, NULL, NULL, NULL, NULL)",
        };
        QSqlDatabase db = connection->db();
        for (const QString &s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s)) {
                setupError = q.lastError().text();
                return;
            }
            // The new table is committed before the inserts run against it.
            if (s.startsWith(u"CREATE"))
                db.commit();
        }
        // Commits the inserts so that every test's query sees them.
        db.commit();
    }
    // Pointers are reset to null so that a later suite run starts from the same state.
    static void TearDownTestSuite() {
        delete connection;
        connection = nullptr;
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        // The skip comes before the setupError check, so a missing server gives a skip rather than
        // a failure.
        SKIP_WITHOUT_FIREBIRD();
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    }

    // The IDs the fragment selects, through the query that rewrites it for Firebird.
    static QList<int> ids(const QString &fragment) {
        // Fragments go in untranslated, so each case also exercises the rewrite done inside the
        // query.
        TZbAdQuery q(connection->db(), TZbConnectionKind::Firebird);
        q.setSQL(QStringLiteral("SELECT ID FROM T WHERE 1=1") + fragment + QStringLiteral(" ORDER BY ID"));
        QList<int> out;
        // A query error adds a failure naming the fragment and returns no IDs, so the remaining
        // cases still run.
        try {
            q.Open();
        } catch (const SqlQueryError &e) {
            ADD_FAILURE() << fragment.toStdString() << ": " << e.what();
            return out;
        }
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("ID"))->asInteger();
        return out;
    }

    // The static inline members are shared by every test in the suite and live from SetUpTestSuite
    // to TearDownTestSuite.
    static inline zbtest::ServerFolder *folder = nullptr;
    static inline zbtest::Connection *connection = nullptr;
    static inline QString setupError;
};

TEST_F(FilterCodeOnFirebird, TextAndNumberFragmentsSelectTheirRows) {
    struct Case {
        QString fragment;
        QList<int> expected;
    };
    // Comparisons never select NULLs, so row 6 is missing from the ftEsitDegil case. The NOT LIKE
    // and NOT STARTING forms add an IS NULL alternative, which brings row 6 back into them. NUM
    // LIKE '5%' matches 50 and 500, the integer compared as text.
    const Case cases[] = {
        {build("AD", "ali,veli", ftEsit), {1, 2}},
        {build("AD", "ali", ftEsit, sutVTSART), {1}},
        {build("AD", "O'Brien", ftEsit), {3}},
        {build("AD", "O'B", ftLike1), {3}},
        {build("AD", "1 OR 1=1", ftEsit), {7}},
        {build("AD", "50%", ftLike1), {4}}, // a literal "%" under Firebird: not 500 units
        {build("AD", "50", ftLike1), {4, 5}},
        {build("AD", "50%", ftNotLike1), {1, 2, 3, 5, 6, 7, 8, 9}},
        {build("AD", "li", ftLike2), {1, 2}},
        {build("AD", "li", ftNotLike2), {3, 4, 5, 6, 7, 8, 9}},
        {build("AD", "ali,veli", ftEsitDegil), {3, 4, 5, 7, 8, 9}},
        {build("AD", "", ftIsNull), {6}},
        {build("NUM", "1,3,500", ftEsit, sutYok, ftInteger), {1, 3, 5}},
        {build("NUM", "5", ftLike1, sutYok, ftInteger), {4, 5}},
        {build("NUM", "2", ftKucukEsit, sutYok, ftInteger), {1, 2}},
        {ApplySQLCode("AND AD = '%v'", "O'Brien", QString()).code, {3}},
        // A value holding a marker form filters for its literal text and leaves the other
        // conditions, a second starts-with edit's too, in the statement.
        {build("AD", "zz#004", ftLike1) + " AND NUM=8" + build("AD", "zz", ftLike1), {8}},
        {build("AD", "zz#004 b", ftEsit) + build("AD", "z", ftLike1), {9}},
        {build("AD", "zz#004", ftNotLike1) + " AND NUM>7" + build("AD", "zz", ftLike1), {}},
        {ApplySQLCode("AND AD STARTING WITH '%v#004 #004'", "zz#004 a", QString()).code + " AND ID>1" +
             build("AD", "z", ftLike1),
         {8}},
    };
    // Each case's fragment is streamed, so the failing SQL is shown with the mismatched IDs.
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.fragment), c.expected) << c.fragment.toStdString();
}

TEST_F(FilterCodeOnFirebird, DateTimeAndNumberFragmentsSelectTheirRows) {
    // TARIH holds row 1 late on this day, row 5 at its midnight, row 2 at the last second of the
    // day before and row 3 at the next midnight. The truncating form therefore matches rows 1 and
    // 5 for dftEsit, while a given time compares the full stamp.
    const double march5 = day(2011, 3, 5);
    struct Case {
        QString fragment;
        QList<int> expected;
    };
    const Case cases[] = {
        {DateFilterCode("TARIH", dftEsit, march5, std::nullopt, 0), {1, 5}},
        {DateFilterCode("TARIH", dftBuyukEsit, march5, std::nullopt, 0), {1, 3, 5}},
        {DateFilterCode("TARIH", dftKucuk, march5, std::nullopt, 0), {2}},
        {DateFilterCode("TARIH", dftEsit, march5, timeToValue(QTime(14, 7, 3)), 0), {1}},
        {DateFilterCode("TARIH", dftKucukEsit, march5, timeToValue(QTime(14, 7, 3)), 0), {1, 2, 5}},
        {DateFilterCode("TARIH", dftIsNull, 0, std::nullopt, 0), {4, 6, 7, 8, 9}},
        {TimeFilterCode("SAAT", dftEsit, timeToValue(QTime(8, 30)), dtTimeStamp, false, 0), {1}},
        {TimeFilterCode("SAAT", dftBuyuk, timeToValue(QTime(8, 30)), dtTimeStamp, false, 0), {2}},
        {TimeFilterCode("ZAMAN", dftEsit, timeToValue(QTime(9, 5)), dtTime, false, 0), {2}},
        {CalcFilterCode("TUTAR", dftEsit, 0.0), {1, 2, 3, 4, 5, 6, 7, 8, 9}}, // 0 asks for nothing
        {CalcFilterCode("TUTAR", dftBuyukEsit, 12.5), {1, 3, 5}},
        {CalcFilterCode("TUTAR", dftIsNull, std::nullopt), {4, 6, 7, 8, 9}},
    };
    // Rows with NULL columns drop out of every comparison, and only the IS NULL and zero-amount
    // cases reach them.
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.fragment), c.expected) << c.fragment.toStdString();
}
