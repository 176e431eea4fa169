/*
 * Checks the SQL rewriting behind TZbAdQuery and the query itself. TranslateSQL turns
 * Firebird-style statements into SQL Server or Firebird text, and each of its helper steps is also
 * exercised alone. Further tests cover how placeholder names are scanned and what positional text
 * a driver is handed, and then run the query on SQLite through Qt's own driver and through ODBC.
 * The anonymous-namespace helpers share the setup: UnicodeFlag scopes the program-wide Unicode
 * flag, Connection gives each test its own named Qt connection, and exec asserts that a setup
 * statement ran. The table-driven tests stream the input SQL on failure so the failing case can be
 * identified.
 */
#include "OdbcHelpers.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "ZbAdQuery.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace zb;
using zbtest::sqliteOdbcDriver;

namespace {

// Short names for the two dialect arguments that most translation calls take.
const QString MS = kDialectMSSQL;
const QString IB = kDialectFirebird;

// One input statement and the exact text it must become; both are UTF-8 literals, converted by u8
// before comparing.
struct Case {
    const char *sql;
    const char *expected;
};

// Decodes as UTF-8, so any non-ASCII literal compares against the QString results by character,
// not by byte.
QString u8(const char *text) {
    return QString::fromUtf8(text);
}

// The Unicode flag is program-wide: every test that sets it leaves it off again.
struct UnicodeFlag {
    // The destructor sets the flag to false whatever it was before, so every test here assumes the
    // flag starts off and must leave it off.
    explicit UnicodeFlag(bool on) { setSQLUnicode(on); }
    ~UnicodeFlag() { setSQLUnicode(false); }
};

// A database connection of its own, removed again at the end of the test.
struct Connection {
    // A fresh UUID per instance keeps connection names distinct in Qt's process-wide registry;
    // WithoutBraces keeps the name free of braces.
    QString name = QStringLiteral("zbadquery-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db;
    Connection(const QString &driver, const QString &databaseName) {
        // Only the database name is set: a file path for QSQLITE, or a whole connection string for
        // QODBC.
        db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(databaseName);
    }
    ~Connection() {
        // The order matters: the handle must be closed and released before removeDatabase, because
        // Qt warns that a connection is still in use while any QSqlDatabase refers to it.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// A failing ASSERT inside this void helper returns from the helper only; the test is marked failed
// but carries on after the call.
void exec(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

} // namespace

// ---- the SQL Server rewrite, step by step ----

TEST(ZbAdQueryTranslate, SqlServerSteps) {
    // Each case isolates one step. FIRSTNAME becoming TOPNAME shows that the plain replacements
    // ignore word boundaries. An insert's single GEN_ID still declares both @GEN_VALUE2 and
    // @GEN_VALUE3. In the GM_FISNOURET call, both closing parentheses are consumed.
    const Case cases[] = {
        // one-row table: a derived table of exactly one row, keeping any alias
        {"SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE",
         "SELECT CURRENT_TIMESTAMP FROM (SELECT 1 AS ONE_ROW) RDB_DATABASE"},
        {"SELECT 1 FROM RDB$DATABASE R WHERE 1=1", "SELECT 1 FROM (SELECT 1 AS ONE_ROW) R WHERE 1=1"},
        {"SELECT 1 FROM RDB$DATABASE AS R", "SELECT 1 FROM (SELECT 1 AS ONE_ROW) R"},
        {"SELECT 1 FROM RDB$DATABASE WHERE 1=1",
         "SELECT 1 FROM (SELECT 1 AS ONE_ROW) RDB_DATABASE WHERE 1=1"},
        // the next statement of a batch is no alias
        {"SELECT @A=1 FROM RDB$DATABASE\r\nSET @B=2",
         "SELECT @A=1 FROM (SELECT 1 AS ONE_ROW) RDB_DATABASE\r\nSET @B=2"},
        {"SELECT 1 FROM RDB$DATABASE\nSELECT 2",
         "SELECT 1 FROM (SELECT 1 AS ONE_ROW) RDB_DATABASE\nSELECT 2"},
        // functions of the database
        {"SELECT SAYIYUVARLA(A,2) FROM T", "SELECT dbo.SAYIYUVARLA1(A,2) FROM T"},
        {"SELECT TELEFONDUZENLE(A) FROM T", "SELECT dbo.TELEFONDUZENLE1(A) FROM T"},
        {"SELECT ANALIZGUNBUL(A), ANALIZGUNBULSIRA(B) FROM T",
         "SELECT dbo.ANALIZGUNBUL1(A), dbo.ANALIZGUNBULSIRA1(B) FROM T"},
        {"SELECT MAXMINVAL(A,B), ENDECRYPT(C), NUMARAURET(D) FROM T",
         "SELECT dbo.MAXMINVAL1(A,B), dbo.ENDECRYPT1(C), dbo.NUMARAURET1(D) FROM T"},
        // plain replacements, everywhere in the text
        {"SELECT FIRST 10 * FROM T", "SELECT TOP 10 * FROM T"},
        {"SELECT FIRSTNAME FROM T", "SELECT TOPNAME FROM T"},
        {"SELECT * FROM A LEFT JOIN1 (SELECT 1 X) B", "SELECT * FROM A OUTER APPLY (SELECT 1 X) B"},
        {"SELECT A || ' ' || B FROM T", "SELECT A + ' ' + B FROM T"},
        {"SELECT * FROM T WHERE AD STARTING WITH :P", "SELECT * FROM T WHERE AD LIKE :P"},
        {"SELECT * FROM PTMP_LISTE", "SELECT * FROM ##LISTE"},
        {"EXECUTE PROCEDURE HESAPLA(1)", "EXEC HESAPLA(1)"},
        {"SELECT STRLEN(A), CHAR_LENGTH(B) FROM T", "SELECT LEN(A), LEN(B) FROM T"},
        {"SELECT CAST(A AS TIMESTAMP) FROM T", "SELECT CAST(A AS DATETIME) FROM T"},
        // EXTRACT and SUBSTRING
        {"SELECT EXTRACT(DAY FROM TARIH), EXTRACT(MONTH FROM TARIH), EXTRACT(year FROM TARIH) FROM T",
         "SELECT DAY(TARIH), MONTH(TARIH), YEAR(TARIH) FROM T"},
        {"SELECT EXTRACT(YEAR FROM CAST(A AS DATE)) FROM T", "SELECT YEAR(CAST(A AS DATE)) FROM T"},
        {"SELECT SUBSTRING(AD FROM 1 FOR 3) FROM T", "SELECT SUBSTRING(AD ,1 ,3) FROM T"},
        // dialect markers
        {"SELECT #001TARIH#001 FROM T", "SELECT DATEADD(DAY,DATEDIFF(DAY,0,TARIH),0) FROM T"},
        {"SELECT #002A#002 FROM T", "SELECT A FROM T"},
        {"SELECT * FROM T WHERE 1=1 #003AND A=1#003", "SELECT * FROM T WHERE 1=1 "},
        {"SELECT * FROM T WHERE AD LIKE 'AB#004#004'", "SELECT * FROM T WHERE AD LIKE 'AB%'"},
        // generator calls inside an insert become procedure calls into variables
        {"INSERT INTO T (A) VALUES (GEN_ID(GEN_T,1))",
         "DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=GEN_T,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
         "INSERT INTO T (A) VALUES (@GEN_VALUE2)\r\n"},
        // the voucher-number call, in its two-parenthesis form
        {"UPDATE F SET NO=GM_FISNOURET('S')) WHERE ID=1",
         "DECLARE @GM_FISNO BIGINT;\r\n\r\n"
         "EXECUTE FISNO_URET @FISTIPI='S',@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "UPDATE F SET NO=@GM_FISNO WHERE ID=1\r\n"},
    };
    // Unicode is passed as false, so no N prefix is added to literals here.
    for (const Case &c : cases)
        EXPECT_EQ(TranslateSQL(MS, u8(c.sql), false), u8(c.expected)) << c.sql;
}

// Under Firebird only LEFT JOIN1, GEN_ID, GM_FISNOURET and the markers change. A leading ! or #3
// before GEN_ID is dropped, and the generator name gets quoted. The #004#004 pair becomes nothing
// here, where SQL Server gets a percent sign.
TEST(ZbAdQueryTranslate, FirebirdSteps) {
    const Case cases[] = {
        {"SELECT * FROM A LEFT JOIN1 B ON 1=1", "SELECT * FROM A LEFT JOIN B ON 1=1"},
        {"SELECT GEN_ID(GEN_T,1) FROM RDB$DATABASE",
         "SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T',1)) FROM RDB$DATABASE"},
        {"INSERT INTO T (A) SELECT !GEN_ID(G,1) FROM S",
         "INSERT INTO T (A) SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G',1)) FROM S"},
        {"INSERT INTO T (A) VALUES (#3GEN_ID(G, 5))",
         "INSERT INTO T (A) VALUES ((SELECT GEN_VALUE FROM SP_GEN_ID('G', 5)))"},
        {"SELECT GEN_ID(A,1) + GEN_ID(B,2) FROM RDB$DATABASE",
         "SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('A',1)) + (SELECT GEN_VALUE FROM SP_GEN_ID('B',2)) FROM "
         "RDB$DATABASE"},
        {"UPDATE F SET NO=GM_FISNOURET('S')) WHERE ID=1",
         "UPDATE F SET NO=(SELECT FIS_NO FROM FISNO_URET('S')) WHERE ID=1"},
        {"SELECT #001TARIH#001 FROM T", "SELECT CAST(CAST(TARIH AS DATE) AS TIMESTAMP) FROM T"},
        {"SELECT * FROM T WHERE AD STARTING WITH 'AB#004#004'",
         "SELECT * FROM T WHERE AD STARTING WITH 'AB'"},
        // what the SQL Server rewrite changes stays
        {"SELECT FIRST 10 A || B, SUBSTRING(AD FROM 1 FOR 3) FROM PTMP_X",
         "SELECT FIRST 10 A || B, SUBSTRING(AD FROM 1 FOR 3) FROM PTMP_X"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateSQL(IB, u8(c.sql), false), u8(c.expected)) << c.sql;
}

// With Unicode on, SQL Server gets N before every literal, an existing N'...' is left alone,
// doubled quotes stay inside their literal, and VARCHAR becomes NVARCHAR.
TEST(ZbAdQueryTranslate, UnicodeLiteralsUnderSqlServerOnly) {
    const Case cases[] = {
        {"SELECT * FROM T WHERE A='abc'", "SELECT * FROM T WHERE A=N'abc'"},
        {"SELECT * FROM T WHERE A=N'abc'", "SELECT * FROM T WHERE A=N'abc'"},
        {"SELECT * FROM T WHERE A='it''s'", "SELECT * FROM T WHERE A=N'it''s'"},
        {"SELECT '' AS E, 'x' AS F FROM T", "SELECT N'' AS E, N'x' AS F FROM T"},
        // a literal that ends with an escaped quote closes where it ends
        {"SELECT 'a''' , 'b' FROM T", "SELECT N'a''' , N'b' FROM T"},
        {"CREATE TABLE X (A VARCHAR(10))", "CREATE TABLE X (A NVARCHAR(10))"},
        {"UPDATE F SET NO=GM_FISNOURET('S')) WHERE ID=1",
         "DECLARE @GM_FISNO BIGINT;\r\n\r\n"
         "EXECUTE FISNO_URET @FISTIPI=N'S',@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "UPDATE F SET NO=@GM_FISNO WHERE ID=1\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TranslateSQL(MS, u8(c.sql), true), u8(c.expected)) << c.sql;
        // Firebird must ignore the Unicode argument, so its output with true is compared to its
        // output with false.
        EXPECT_EQ(TranslateSQL(IB, u8(c.sql), true), TranslateSQL(IB, u8(c.sql), false)) << c.sql;
    }
    // The two-argument form follows the program-wide flag.
    const QString sql = QStringLiteral("SELECT 'a' FROM T");
    {
        // Inside these braces the flag is on; once UnicodeFlag is destroyed the same call returns
        // the statement unchanged, because it holds nothing else to rewrite.
        UnicodeFlag on(true);
        EXPECT_EQ(TranslateSQL(MS, sql), QStringLiteral("SELECT N'a' FROM T"));
    }
    EXPECT_EQ(TranslateSQL(MS, sql), sql);
}

// The rewrite changes the statement around its literals, quoted names and comments, never inside
// them; its own markers are still replaced inside literals (a LIKE pattern's "%").
TEST(ZbAdQueryTranslate, QuotedPartsAndCommentsStayAsWritten) {
    // Here the dialect is given as a literal string, so cases for both dialects share one table.
    struct {
        const char *dialect;
        bool unicode;
        const char *sql;
        const char *expected;
    } cases[] = {
        {"MSSQL", false, "SELECT FIRST 1 'FIRST || x', \"FIRST\", [FIRST||PTMP_] FROM T -- FIRST || it's",
         "SELECT TOP 1 'FIRST || x', \"FIRST\", [FIRST||PTMP_] FROM T -- FIRST || it's"},
        {"MSSQL", false,
         "UPDATE T SET S = 'STRLEN(a), EXTRACT(DAY FROM x), SUBSTRING(a FROM 1 FOR 2)' WHERE D = EXTRACT(DAY "
         "FROM E)",
         "UPDATE T SET S = 'STRLEN(a), EXTRACT(DAY FROM x), SUBSTRING(a FROM 1 FOR 2)' WHERE D = DAY(E)"},
        {"MSSQL", false, "SELECT SUBSTRING(')' FROM 1 FOR 2) FROM T", "SELECT SUBSTRING(')' ,1 ,2) FROM T"},
        // The lines an insert's generator calls add: a literal's own line breaks stay as they are.
        {"MSSQL", false, "INSERT INTO T (A, S) VALUES (GEN_ID(G,1), 'GEN_ID(H,2)\nINSERT INTO')",
         "DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
         "INSERT INTO T (A, S) VALUES (@GEN_VALUE2, 'GEN_ID(H,2)\nINSERT INTO')\r\n"},
        // The Unicode mark goes before literals only: not into a quoted name, not after a comment's
        // apostrophe.
        {"MSSQL", true, "SELECT 'a', \"it's\" -- don't\nFROM T WHERE B = 'b' /* 'c */",
         "SELECT N'a', \"it's\" -- don't\nFROM T WHERE B = N'b' /* 'c */"},
        {"MSSQL", true, "UPDATE F SET NO=GM_FISNOURET('S')) WHERE S = 'GM_FISNOURET(1))'",
         "DECLARE @GM_FISNO BIGINT;\r\n\r\n"
         "EXECUTE FISNO_URET @FISTIPI=N'S',@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "UPDATE F SET NO=@GM_FISNO WHERE S = N'GM_FISNOURET(1))'\r\n"},
        {"MSSQL", false, "SELECT * FROM T WHERE AD LIKE 'FIRST#004#004' AND [a:b] = 1",
         "SELECT * FROM T WHERE AD LIKE 'FIRST%' AND [a:b] = 1"},
        // Firebird: q'...' literals too.
        {"IB", false, "SELECT 'GEN_ID(G,1)', q'{LEFT JOIN1 It's GEN_ID(H,1)}', GEN_ID(G,1) FROM RDB$DATABASE",
         "SELECT 'GEN_ID(G,1)', q'{LEFT JOIN1 It's GEN_ID(H,1)}', (SELECT GEN_VALUE FROM SP_GEN_ID('G',1)) "
         "FROM "
         "RDB$DATABASE"},
        {"IB", false, "SELECT \"LEFT JOIN1\" FROM T LEFT JOIN1 U ON 1=1 -- LEFT JOIN1",
         "SELECT \"LEFT JOIN1\" FROM T LEFT JOIN U ON 1=1 -- LEFT JOIN1"},
        {"IB", false, "UPDATE T SET S = 'GM_FISNOURET(1))' WHERE N = GM_FISNOURET('S'))",
         "UPDATE T SET S = 'GM_FISNOURET(1))' WHERE N = (SELECT FIS_NO FROM FISNO_URET('S'))"},
        // A literal never closed is left alone to its end.
        {"MSSQL", false, "SELECT FIRST 1 A FROM T WHERE B = 'FIRST",
         "SELECT TOP 1 A FROM T WHERE B = 'FIRST"},
        // Placeholders are names: none of a step's words is replaced inside one.
        {"MSSQL", false, "SELECT FIRST 1 A FROM T WHERE D >= :FIRSTDAY AND N = :STRLEN_X || :PTMP_A",
         "SELECT TOP 1 A FROM T WHERE D >= :FIRSTDAY AND N = :STRLEN_X + :PTMP_A"},
        {"IB", false, "SELECT A FROM T LEFT JOIN1 U ON U.K = :GEN_ID WHERE D >= :FIRSTDAY",
         "SELECT A FROM T LEFT JOIN U ON U.K = :GEN_ID WHERE D >= :FIRSTDAY"},
    };
    // The dialect and the input are both streamed, so a failure names the case.
    for (const auto &c : cases)
        EXPECT_EQ(TranslateSQL(u8(c.dialect), u8(c.sql), c.unicode), u8(c.expected))
            << c.dialect << ": " << c.sql;
}

// The query rewrites its own text when it opens and may open again, so a second pass must change
// nothing. For example, FIRST 10 becomes TOP 10 once, and the second pass finds no FIRST to
// replace.
TEST(ZbAdQueryTranslate, TranslatingTwiceGivesWhatTranslatingOnceGives) {
    const char *texts[] = {
        "SELECT FIRST 10 A || B FROM PTMP_X WHERE C STARTING WITH 'x' AND D='it''s'",
        "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE R",
        "INSERT INTO T (A,B,C) SELECT !GEN_ID(G,1), #3GEN_ID(H,2), 'x' FROM S\r\nINSERT INTO U (A) VALUES "
        "(GEN_ID(G,1))",
        "UPDATE F SET NO=GM_FISNOURET('S')) WHERE ID=1",
        "INSERT INTO F (NO, ID) VALUES (GM_FISNOURET('S'))), GEN_ID(GEN_F,1))",
        "SELECT EXTRACT(WEEKDAY FROM T), EXTRACT(YEARDAY FROM T), SUBSTRING(AD FROM 2 FOR 3) FROM X",
        "SELECT !001!F A.TARIH!001 AS T, #001#F#001, #001TARIH#001 FROM X WHERE 1=1 #003AND A=1#003",
        "CREATE TABLE X (A VARCHAR(10), B CHAR_LENGTH(A))",
        "EXECUTE PROCEDURE P(STRLEN(A), CAST(B AS TIMESTAMP))",
        "SELECT 'FIRST || it''s', \"a\"\"b\", q'{x}' FROM T -- don't\nWHERE A = 'GEN_ID(G,1)'",
    };
    // Ten texts, two dialects and two Unicode settings give forty round trips.
    for (const char *text : texts)
        for (const QString &dialect : {MS, IB})
            for (const bool unicode : {false, true}) {
                const QString once = TranslateSQL(dialect, u8(text), unicode);
                EXPECT_EQ(TranslateSQL(dialect, once, unicode), once)
                    << text << " / " << dialect.toStdString() << (unicode ? " / unicode" : "");
            }
}

// ---- the steps one by one ----

TEST(ZbAdQuerySteps, FindClosingParen) {
    // The start is the first index inside the opening parenthesis, and the result is the index of
    // its matching ")" or -1. For F(G(H), I(J)) with start 2, the nested pairs are skipped and
    // index 12 is returned; a negative start gives -1.
    struct {
        const char *text;
        int start;
        int expected;
    } cases[] = {
        {"A(B)C", 2, 3}, {"F(G(H), I(J)) + 1", 2, 12}, {"((", 1, -1}, {"X()", 2, 2}, {"X(", 2, -1},
        {"A)", -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindClosingParen(u8(c.text), c.start), c.expected) << c.text;
}

// FROM and FOR become commas, keeping the space before them. A text already using commas stays as
// it is, and so does one that is never closed.
TEST(ZbAdQuerySteps, ConvertSubstring) {
    const Case cases[] = {
        {"SUBSTRING(AD FROM 1 FOR 3)", "SUBSTRING(AD ,1 ,3)"},
        {"SUBSTRING(AD ,1 ,3)", "SUBSTRING(AD ,1 ,3)"},
        {"SUBSTRING(TRIM(AD) FROM 2)", "SUBSTRING(TRIM(AD) ,2)"},
        {"SUBSTRING(A FROM 1 FOR 2) || SUBSTRING(B FROM 3 FOR 4)",
         "SUBSTRING(A ,1 ,2) || SUBSTRING(B ,3 ,4)"},
        // a parenthesis between the FROM and the end: left for the database to judge
        {"SUBSTRING(A FROM 1 FOR LEN(B))", "SUBSTRING(A FROM 1 FOR LEN(B))"},
        {"SUBSTRING(A FROM 1", "SUBSTRING(A FROM 1"},
    };
    // ConvertSubstring is called on the bare text, with no dialect or Unicode argument.
    for (const Case &c : cases)
        EXPECT_EQ(TZbAdQuery::ConvertSubstring(u8(c.sql)), u8(c.expected)) << c.sql;
}

// DAY, MONTH and YEAR become functions of the same name, case-insensitively and with the inner
// spaces trimmed. Other parts map to DATEPART or to the arithmetic forms shown.
TEST(ZbAdQuerySteps, ConvertExtract) {
    const Case cases[] = {
        {"EXTRACT(DAY FROM A)", "DAY(A)"},
        {"EXTRACT( month  FROM  A.B )", "MONTH(A.B)"},
        {"EXTRACT(YEAR FROM F(A, B)) + 1", "YEAR(F(A, B)) + 1"},
        {"EXTRACT(HOUR FROM A)", "DATEPART(HOUR,A)"},
        {"EXTRACT(WEEKDAY FROM A)", "((DATEDIFF(DAY,0,A)+1)%7)"},
        {"EXTRACT(YEARDAY FROM A)", "(DATEPART(DAYOFYEAR,A)-1)"},
        {"EXTRACT(WEEK FROM A)", "DATEPART(ISO_WEEK,A)"},
        // no FROM, or no end: left as it is, and the next call is still converted
        {"EXTRACT(A) + EXTRACT(DAY FROM B)", "EXTRACT(A) + DAY(B)"},
        {"EXTRACT(DAY FROM A", "EXTRACT(DAY FROM A"},
    };
    // ConvertExtract is called on the bare text, with no dialect or Unicode argument.
    for (const Case &c : cases)
        EXPECT_EQ(TZbAdQuery::ConvertExtract(u8(c.sql)), u8(c.expected)) << c.sql;
}

// One DECLARE line heads the text. Each insert line's calls get EXECUTE lines above that insert,
// numbered from @GEN_VALUE2 again for each insert line. A ! prefix becomes ROW_NUMBER() plus the
// value, and #3 becomes the plain variable. Every output line ends in CRLF, and an insert line
// keeps its leading spaces.
TEST(ZbAdQuerySteps, ConvertInsertGenIds) {
    const Case cases[] = {
        // the calls of one line: the later call's procedure line above the earlier one's
        {"INSERT INTO T (A,B,C) SELECT !GEN_ID(G,1), #3GEN_ID(H, 2), 'x' FROM S",
         "DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=H,@INCREMENT=2,@GEN_VALUE=@GEN_VALUE3 OUTPUT\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
         "INSERT INTO T (A,B,C) SELECT ROW_NUMBER() OVER (ORDER BY (SELECT TOP 1 DATABASE_ID FROM "
         "SYS.DATABASES)) + "
         "@GEN_VALUE2, @GEN_VALUE3, 'x' FROM S\r\n"},
        // every insert line gets its own procedure lines; other lines are left alone
        {"SELECT GEN_ID(X,1) FROM T\r\n  INSERT INTO A VALUES (GEN_ID(G,1))\nINSERT INTO B VALUES "
         "(GEN_ID(H,1))",
         "DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
         "SELECT GEN_ID(X,1) FROM T\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
         "  INSERT INTO A VALUES (@GEN_VALUE2)\r\n"
         "EXECUTE SP_GEN_ID @GEN_NAME=H,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
         "INSERT INTO B VALUES (@GEN_VALUE2)\r\n"},
        // a text that begins with DECLARE gets no second declaration
        {"DECLARE @X INT\r\nINSERT INTO T VALUES (1)", "DECLARE @X INT\r\nINSERT INTO T VALUES (1)\r\n"},
    };
    // ConvertInsertGenIds is called on the bare text, without first going through TranslateSQL.
    for (const Case &c : cases)
        EXPECT_EQ(TZbAdQuery::ConvertInsertGenIds(u8(c.sql)), u8(c.expected)) << c.sql;
}

// A text with no call comes back unchanged. Each call adds an EXECUTE line, the later call's line
// first, and all calls share @GM_FISNO. When the text already starts with the declaration, only
// the EXECUTE lines are inserted after it.
TEST(ZbAdQuerySteps, ConvertFisNoUret) {
    const Case cases[] = {
        {"SELECT 1", "SELECT 1"},
        {"UPDATE F SET A=GM_FISNOURET(1)), B=GM_FISNOURET(2)) WHERE ID=1",
         "DECLARE @GM_FISNO BIGINT;\r\n\r\n"
         "EXECUTE FISNO_URET @FISTIPI=2,@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "EXECUTE FISNO_URET @FISTIPI=1,@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "UPDATE F SET A=@GM_FISNO, B=@GM_FISNO WHERE ID=1\r\n"},
        // a longer argument takes the same two parentheses with it
        {"DECLARE @GM_FISNO BIGINT;\r\nSELECT GM_FISNOURET(:FISTIPI)) AS NO",
         "DECLARE @GM_FISNO BIGINT;\r\n"
         "EXECUTE FISNO_URET @FISTIPI=:FISTIPI,@FIS_NO=@GM_FISNO OUTPUT\r\n"
         "SELECT @GM_FISNO AS NO\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZbAdQuery::ConvertFisNoUret(u8(c.sql)), u8(c.expected)) << c.sql;
}

// The generator name is quoted where it stands, with the spaces around it kept. An existing
// SP_GEN_ID is not wrapped again, and nested parentheses in the increment are passed over.
TEST(ZbAdQuerySteps, ConvertGenIdToSelect) {
    const Case cases[] = {
        {"GEN_ID(GEN_T,1)", "(SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T',1))"},
        {"(SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T',1))", "(SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T',1))"},
        {"SP_GEN_ID('A',1) + GEN_ID(B,1)", "SP_GEN_ID('A',1) + (SELECT GEN_VALUE FROM SP_GEN_ID('B',1))"},
        {"GEN_ID( G ,F(1,2))", "(SELECT GEN_VALUE FROM SP_GEN_ID( 'G' ,F(1,2)))"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZbAdQuery::ConvertGenIdToSelect(u8(c.sql)), u8(c.expected)) << c.sql;
}

// #001 wraps its content in a per-dialect date template. #002 keeps its content. #003 drops its
// content under SQL Server and, here, under Firebird too. A !001!F...!001 definition loses its
// tags, and #001#F#001 repeats the defined content plainly, not date-wrapped.
TEST(ZbAdQuerySteps, ReplaceDialectMarkers) {
    struct {
        const char *dialect;
        const char *sql;
        const char *expected;
    } cases[] = {
        {"MSSQL", "#001A#001 < #001B#001",
         "DATEADD(DAY,DATEDIFF(DAY,0,A),0) < DATEADD(DAY,DATEDIFF(DAY,0,B),0)"},
        {"IB", "#001A#001", "CAST(CAST(A AS DATE) AS TIMESTAMP)"},
        {"IB", "WHERE 1=1 #003AND A=1#003", "WHERE 1=1 "},
        {"MSSQL", "'X#004#004'", "'X%'"},
        // a named fragment stands earlier, loses its tags and is repeated where it is used
        {"MSSQL", "SELECT !001!F A.TARIH!001 AS T, #001#F#001 FROM X",
         "SELECT  A.TARIH AS T,  A.TARIH FROM X"},
        {"IB", "SELECT #002#G#002 FROM X", "SELECT G FROM X"},
        // a marker without its partner is dropped
        {"MSSQL", "SELECT A #002 FROM X", "SELECT A  FROM X"},
        // any other dialect name takes the Firebird templates
        {"SQLITE", "#001A#001", "CAST(CAST(A AS DATE) AS TIMESTAMP)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TZbAdQuery::ReplaceDialectMarkers(u8(c.dialect), u8(c.sql)), u8(c.expected)) << c.sql;
}

// The query's own rewrite keeps a #003 condition under Firebird, removing only the markers,
// whereas ReplaceDialectMarkers with IB drops it.
TEST(ZbAdQuerySteps, BeforeOpenKeepsFirebirdConditions) {
    const QString sql = QStringLiteral("SELECT * FROM T WHERE 1=1 #003AND A=1#003");
    // Expected result under Firebird: the condition stays and only its #003 markers go.
    EXPECT_EQ(TZbAdQuery::rewriteQueryText(IB, sql, false),
              QStringLiteral("SELECT * FROM T WHERE 1=1 AND A=1"));
    // Expected result under SQL Server: the #003 condition and its markers are both dropped.
    EXPECT_EQ(TZbAdQuery::rewriteQueryText(MS, sql, false), QStringLiteral("SELECT * FROM T WHERE 1=1 "));
    // Parameter values are data: they get no Unicode literal marks.
    EXPECT_EQ(TZbAdQuery::rewriteParamValue(MS, QStringLiteral("O'Brien #002x#002")),
              QStringLiteral("O'Brien x"));
}

// ---- the flag of the general component ----

TEST(ZbAdQuerySteps, PlaceholderNamesComeFromTheText) {
    // This local Case shadows the namespace one so that each statement can carry its list of
    // expected names.
    struct Case {
        const char *sql;
        QStringList names;
    };
    // Names come in order of first use, and a later :a is taken as the same name as :A. Text
    // inside literals, quoted names and comments does not count, nor does SCHEMA::dbo. An EXECUTE
    // BLOCK yields only the names used in its parameter header, never its body variables.
    const Case cases[] = {
        {"SELECT * FROM T WHERE ID=:ID", {"ID"}},
        {"SELECT * FROM T WHERE A=:A AND B>:B_2 AND C=:a", {"A", "B_2"}},
        {"SELECT ':X', \"A:Y\" FROM T WHERE D=:D", {"D"}},
        {"SELECT 'it''s :X' FROM T WHERE D=:D", {"D"}},
        {"SELECT * FROM T -- :X\r\nWHERE /* :Y */ E=:E", {"E"}},
        {"SELECT 1 FROM T WHERE F = '12:30' AND G = :G", {"G"}},
        {"GRANT SELECT ON SCHEMA::dbo TO U", {}},
        {"INSERT INTO T (A, B) VALUES (:A, :B)", {"A", "B"}},
        {"EXECUTE BLOCK (K INTEGER = :K) RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM T WHERE A>:K "
         "INTO :N; SUSPEND; END",
         {"K"}},
        {"execute block as declare variable v integer; begin select 1 from rdb$database into :v; end", {}},
        {"SELECT * FROM T", {}},
        // A comment before the block does not hide it; a routine's source holds only its variables.
        {"/* :A */ -- :B\nEXECUTE BLOCK (K INTEGER = :K) AS DECLARE V INTEGER; BEGIN V = :K; END", {"K"}},
        {"CREATE OR ALTER PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = :A; SUSPEND; END", {}},
        {"recreate trigger T_BI for T before insert as begin new.A = :x; end", {}},
    };
    // All cases use Firebird quoting rules.
    for (const Case &c : cases)
        EXPECT_EQ(placeholderNames(QString::fromUtf8(c.sql), TZbConnectionKind::Firebird), c.names) << c.sql;

    // A query's parameters follow its text; one the text still names keeps its value.
    TZbAdQuery q;
    // Each setSQL rebuilds the parameter list from the new text.
    q.setSQL(QStringLiteral("SELECT * FROM T WHERE A=:A"));
    q.ParamByName(QStringLiteral("A")).setAsInteger(7);
    q.setSQL(QStringLiteral("SELECT * FROM T WHERE B=:B AND A=:A"));
    // B comes first because it comes first in the text; A keeps both its value 7 and its Integer
    // type.
    ASSERT_EQ(q.Params().size(), 2);
    EXPECT_EQ(q.Params()[0].name, QStringLiteral("B"));
    EXPECT_EQ(q.Params()[1].value, QVariant(7));
    EXPECT_EQ(q.Params()[1].dataType, TZbParamType::Integer);

    // What is quoted depends on the dialect: a text set before its connection is read again in the
    // connection's dialect, and a parameter it still names keeps its value.
    TZbAdQuery early;
    // A query with no connection reads its text with Firebird rules, so both :b inside [a:b] and
    // :k count as placeholders.
    early.setSQL(QStringLiteral("SELECT [a:b], :k FROM T"));
    early.ParamByName(QStringLiteral("k")).setAsInteger(9);
    EXPECT_EQ(early.Params().size(), 2); // Firebird: brackets quote nothing
    // Setting a SQL Server connection, even an invalid QSqlDatabase, rescans the text. Brackets
    // now quote, so only k remains, still holding 9.
    early.setConnection(QSqlDatabase(), TZbConnectionKind::SQLServer);
    ASSERT_EQ(early.Params().size(), 1);
    EXPECT_EQ(early.Params()[0].name, QStringLiteral("k"));
    EXPECT_EQ(early.Params()[0].value, QVariant(9));
}

// The text the driver is handed: "?" only where the program's scan found a placeholder, one name per
// "?", and nothing else changed; comments blanked (their line breaks kept) only when asked, for an
// ODBC driver that looks for "?" markers without knowing comments.
TEST(ZbAdQuerySteps, PositionalStatementHandsTheDriverOnlyItsOwnPlaceholders) {
    // Each case gives the source, the expected text with comments as written, the expected text
    // with comments blanked, and the names bound to each "?" in order.
    struct Case {
        const char *sql;
        const char *text;    // comments as written
        const char *blanked; // comments blanked
        QStringList names;
    };
    // Blanking replaces each comment character with a space and keeps line breaks, so the length
    // is unchanged. For example, the 16 characters of "-- :X is the key" become 16 spaces. A "?"
    // inside a literal or comment is left alone.
    const Case cases[] = {
        {"SELECT K FROM T WHERE K=:K -- :X is the key",
         "SELECT K FROM T WHERE K=? -- :X is the key",
         "SELECT K FROM T WHERE K=?                 ",
         {"K"}},
        {"SELECT K FROM T WHERE K=:K /* :Y\n? */ AND A=:a",
         "SELECT K FROM T WHERE K=? /* :Y\n? */ AND A=?",
         "SELECT K FROM T WHERE K=?      \n     AND A=?",
         {"K", "a"}},
        {"SELECT ':X ?', \"A:Y\" FROM T WHERE D=:D",
         "SELECT ':X ?', \"A:Y\" FROM T WHERE D=?",
         "SELECT ':X ?', \"A:Y\" FROM T WHERE D=?",
         {"D"}},
        // A block's variables keep their ":V": the text is prepared as written, not by Qt's scan.
        {"EXECUTE BLOCK (P INTEGER = :P) RETURNS (N INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; N = :V; "
         "SUSPEND; END",
         "EXECUTE BLOCK (P INTEGER = ?) RETURNS (N INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; N = :V; "
         "SUSPEND; END",
         "EXECUTE BLOCK (P INTEGER = ?) RETURNS (N INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; N = :V; "
         "SUSPEND; END",
         {"P"}},
        {"GRANT SELECT ON SCHEMA::dbo TO U",
         "GRANT SELECT ON SCHEMA::dbo TO U",
         "GRANT SELECT ON SCHEMA::dbo TO U",
         {}},
        {"SELECT * FROM T", "SELECT * FROM T", "SELECT * FROM T", {}},
    };
    for (const Case &c : cases) {
        const PositionalStatement p =
            positionalStatement(QString::fromUtf8(c.sql), TZbConnectionKind::Firebird);
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
        // The text-only form must match the text of the full statement.
        EXPECT_EQ(positionalPlaceholders(QString::fromUtf8(c.sql), TZbConnectionKind::Firebird), p.text);
        // Comment blanking may change only the text; the names bound to each "?" stay the same.
        const PositionalStatement blanked = positionalStatement(
            QString::fromUtf8(c.sql), TZbConnectionKind::Firebird, StatementComments::Blanked);
        EXPECT_EQ(blanked.text, QString::fromUtf8(c.blanked)) << c.sql;
        EXPECT_EQ(blanked.names, c.names) << c.sql;
    }
}

// Setting the general component's flag sets the program-wide flag that TranslateSQL reads.
TEST(ZbAdQuery, GeneralComponentSetsTheUnicodeFlag) {
    TZbGenelCmp cmp;
    // The spy is attached before either change, so it counts both the switch on and the switch
    // off.
    QSignalSpy spy(&cmp, &TZbGenelCmp::dbIsUnicodeChanged);
    cmp.setDBIsUnicode(true);
    EXPECT_TRUE(SQLUnicode());
    EXPECT_EQ(TranslateSQL(MS, QStringLiteral("SELECT 'a'")), QStringLiteral("SELECT N'a'"));
    // The test ends with the flag off, as the other tests expect.
    cmp.setDBIsUnicode(false);
    EXPECT_FALSE(SQLUnicode());
    EXPECT_EQ(spy.count(), 2);
}

// ---- the query on real databases ----

TEST(ZbAdQuery, OpensExecutesAndRewritesOnASqliteDatabase) {
    // The temporary directory, and with it the database file, is removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection c(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("q.db")));
    ASSERT_TRUE(c.db.open());
    exec(c.db, QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(20))"));

    // The Firebird kind is used on SQLite because the plain statements here are left unchanged by
    // its rewrite.
    TZbAdQuery insert(c.db, TZbConnectionKind::Firebird);
    insert.setSQL(QStringLiteral("INSERT INTO T (A, B) VALUES (:A, :B)"));
    for (int i = 1; i <= 3; ++i) {
        insert.ParamByName(QStringLiteral("A")).setAsInteger(i);
        // Lowercase "b" finds the existing B, and the value's #002 markers are removed when it is
        // sent, so the rows hold v1, v2 and v3.
        insert.ParamByName(QStringLiteral("b")).setAsString(QStringLiteral("v#002%1#002").arg(i));
        insert.ExecSQL();
        EXPECT_EQ(insert.RowsAffected(), 1);
    }
    // The count stays two because the lowercase lookup reused B instead of adding a third
    // parameter.
    EXPECT_EQ(insert.Params().size(), 2); // ParamByName found "B" for "b"

    // Under Firebird the #003 condition stays (without its markers); the parameter value's
    // markers are rewritten like SQL text.
    TZbAdQuery q(c.db, TZbConnectionKind::Firebird);
    q.setSQL(QStringLiteral("SELECT A, B FROM T WHERE B <> :X #003AND A >= 2#003 ORDER BY A"));
    q.ParamByName(QStringLiteral("X")).setAsString(QStringLiteral("#002v3#002"));
    // Open rewrites both SQL() and the parameter's stored value in place.
    q.Open();
    EXPECT_EQ(q.SQL(), QStringLiteral("SELECT A, B FROM T WHERE B <> :X AND A >= 2 ORDER BY A"));
    EXPECT_EQ(q.ParamByName(QStringLiteral("X")).asString(), QStringLiteral("v3"));
    // Rows with A >= 2 and B <> 'v3' leave only A=2, B=v2.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("A"))->asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("B"))->asString(), QStringLiteral("v2"));
    // Opening again finds the text already rewritten.
    q.Open();
    EXPECT_EQ(q.SQL(), QStringLiteral("SELECT A, B FROM T WHERE B <> :X AND A >= 2 ORDER BY A"));
    EXPECT_EQ(q.recordCount(), 1);

    // Under SQL Server the #003 condition disappears.
    TZbAdQuery ms(c.db, TZbConnectionKind::SQLServer);
    ms.setSQL(QStringLiteral("SELECT A FROM T WHERE 1=1 #003AND A >= 2#003 ORDER BY A"));
    ms.Open();
    EXPECT_EQ(ms.recordCount(), 3);
    ms.first();
    EXPECT_EQ(ms.fieldByName(QStringLiteral("A"))->asInteger(), 1);

    // The database's own message reaches the caller.
    TZbAdQuery bad(c.db, TZbConnectionKind::Firebird);
    bad.setSQL(QStringLiteral("SELECT NOPE FROM T"));
    try {
        bad.Open();
        ADD_FAILURE() << "no error";
    } catch (const SqlQueryError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOPE"))) << e.message().toStdString();
    }
    EXPECT_FALSE(bad.active());
}

// When the driver is missing, the test fails with this message rather than being skipped.
TEST(ZbAdQuery, RunsThroughTheOdbcDriver) {
    const QString driver = sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The SQLite ODBC driver reads its values unbraced; the temporary path holds no ";".
    Connection c(QStringLiteral("QODBC"),
                 QStringLiteral("DRIVER={%1};Database=%2").arg(driver, dir.filePath(QStringLiteral("o.db"))));
    ASSERT_TRUE(c.db.open()) << c.db.lastError().text().toStdString();
    exec(c.db, QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(20))"));

    // Through ODBC, the driver receives the positional "?" text together with the names bound in
    // order.
    TZbAdQuery insert(c.db, TZbConnectionKind::Firebird);
    insert.setSQL(QStringLiteral("INSERT INTO T (A, B) VALUES (:A, :B)"));
    insert.ParamByName(QStringLiteral("A")).setAsInteger(7);
    insert.ParamByName(QStringLiteral("B")).setAsString(QStringLiteral("yedi"));
    insert.ExecSQL();

    TZbAdQuery q(c.db, TZbConnectionKind::Firebird);
    q.setSQL(QStringLiteral("SELECT A, B FROM T WHERE A = :A"));
    q.ParamByName(QStringLiteral("A")).setAsInteger(7);
    q.Open();
    // Exactly one row must match, and it must return the inserted string.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("B"))->asString(), QStringLiteral("yedi"));
}

// The dump is written only while sqldebug.txt exists in the program directory; an empty file is
// enough.
TEST(ZbAdQuery, DebugDumpOnlyWhenAskedForAndWithoutValues) {
    zbtest::TempProgramDir program;
    ASSERT_TRUE(program.isValid());
    QTemporaryDir dir;
    Connection c(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("d.db")));
    ASSERT_TRUE(c.db.open());
    exec(c.db, QStringLiteral("CREATE TABLE T (A INTEGER, PAROLA VARCHAR(20))"));

    TZbAdQuery q(c.db, TZbConnectionKind::Firebird);
    q.setSQL(QStringLiteral("SELECT A FROM T WHERE PAROLA = :P"));
    q.ParamByName(QStringLiteral("P")).setAsString(QStringLiteral("cokgizli"));
    q.Open();
    // Before the switch file exists, Open writes no dump at all.
    EXPECT_FALSE(QFileInfo::exists(program.file(QStringLiteral("sqlquery.txt"))));

    // From here on each Open writes sqlquery.txt. The file is encoded as UTF-8 with a BOM and uses
    // CRLF line ends, and each parameter value is masked as ***.
    program.writeBytes(QStringLiteral("sqldebug.txt"), QByteArray());
    q.Open();
    const QByteArray dump = program.readBytes(QStringLiteral("sqlquery.txt"));
    EXPECT_EQ(dump, encodeUtf8Bom(
                        QStringLiteral("SELECT A FROM T WHERE PAROLA = :P\r\n//Parameters\r\nP=***\r\n")));
    EXPECT_FALSE(dump.contains("cokgizli"));

    // Without parameters there is no parameter section; the file is replaced.
    TZbAdQuery plain(c.db, TZbConnectionKind::Firebird);
    plain.setSQL(QStringLiteral("SELECT COUNT(*) FROM T"));
    plain.Open();
    EXPECT_EQ(program.readBytes(QStringLiteral("sqlquery.txt")),
              encodeUtf8Bom(QStringLiteral("SELECT COUNT(*) FROM T\r\n")));
}
