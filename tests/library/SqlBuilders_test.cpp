/*
 * Checks the SQL text builders. QueryMathLines and QueryMathAyarla cut a listing query down to
 * what a count or sum needs, AliasReplaceStr and AliasReplace rename table aliases, SQLInsertEkle
 * adds INSERT lines, ZbSQLListFunc turns a dataset column into a comma list and DsSaveSQLText
 * fills in parameters. The last two tests run KayitSayisiAl1, KayitSayisiAl2 and SQLSUM against
 * the KAYIT table of LibraryDatabase. The database type set on the ScriptedContext picks between
 * Firebird and SQL Server rules.
 */
#include "LibraryDatabase.h"
#include "SqlBuilders.h"
#include "TempProgramDir.h"

#include <QFile>

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

// "|" stands for a line break so each multi-line query fits in one string; the split gives the
// query's lines.
QStringList lines(const char *text) {
    return QString::fromUtf8(text).split(u'|');
}

} // namespace

TEST(SqlBuilders, QueryMathKeepsConditionsAndWrapsLimitedQueries) {
    zbtest::ScriptedContext genel;
    // ORDER BY and GROUP BY lines are dropped, together with an ORDER BY's continuation line "B
    // DESC", while a line holding DESC inside DESCRIPTION stays; lowercase "order by" is kept, so
    // the match is case-sensitive. A limited query is instead wrapped whole in SELECT COUNT(*)
    // FROM (...) MTH with its ORDER BY kept.
    const struct {
        const char *query;
        const char *expected;
        bool sqlServer;
    } cases[] = {
        {"SELECT A,B FROM T|WHERE X=1|ORDER BY A", "SELECT A,B FROM T|WHERE X=1", false},
        {"SELECT A FROM T|WHERE DESCRIPTION LIKE 'x%'|ORDER BY A",
         "SELECT A FROM T|WHERE DESCRIPTION LIKE 'x%'", false},
        {"SELECT A FROM T|ORDER BY A,|B DESC|WHERE_NOT", "SELECT A FROM T|WHERE_NOT", false},
        {"SELECT A, SUM(B) FROM T|GROUP BY A|ORDER BY A DESC", "SELECT A, SUM(B) FROM T", false},
        {"SELECT A FROM T|order by A", "SELECT A FROM T|order by A", false},
        {"SELECT FIRST 10 A FROM T|ORDER BY A",
         "SELECT COUNT(*) FROM (|SELECT FIRST 10 A FROM T|ORDER BY A|) MTH", false},
        {"SELECT TOP 10 A FROM T", "SELECT COUNT(*) FROM (|SELECT TOP 10 A FROM T|) MTH", true},
        {"SELECT TOP 10 A FROM T|ORDER BY A", "SELECT TOP 10 A FROM T", false}, // TOP is not a Firebird limit
    };
    for (const auto &c : cases) {
        // The type is set per case because the limit keyword differs: FIRST counts for Firebird,
        // TOP for SQL Server.
        genel.context.setDatabaseType(c.sqlServer ? dbtSQLServer : dbtFirebird);
        EXPECT_EQ(QueryMathLines(genel.context, lines(c.query)), lines(c.expected)) << c.query;
    }
}

TEST(SqlBuilders, AliasesInsertsAndValueLists) {
    zbtest::ScriptedContext genel;
    const struct {
        const char *text;
        const char *expected;
    } aliases[] = {
        {"SELECT X.KOD, MAX.KOD FROM T X", "SELECT Y.KOD, MAX.KOD FROM T X"},
        {"X.A+X.B", "Y.A+Y.B"},
        {"SELECT XX.A, AX.B", "SELECT XX.A, AX.B"},
        {"SELECT * FROM PTMP_LISTE", "SELECT * FROM PTMP_LISTE"},
    };
    // Only a whole alias followed by "." is renamed: "MAX.", "XX." and "AX." stay, and so does the
    // alias after the table name, which has no dot.
    for (const auto &a : aliases)
        EXPECT_EQ(AliasReplaceStr(genel.context, QString::fromUtf8(a.text), {QStringLiteral("X")},
                                  {QStringLiteral("Y")}),
                  QString::fromUtf8(a.expected));
    // Under SQL Server the PTMP_ prefix of a table name also becomes "##", while on Firebird it is
    // kept as written.
    genel.context.setDatabaseType(dbtSQLServer);
    EXPECT_EQ(AliasReplaceStr(genel.context, QStringLiteral("SELECT A.K FROM PTMP_LISTE A"),
                              {QStringLiteral("A")}, {QStringLiteral("B")}),
              QStringLiteral("SELECT B.K FROM ##LISTE A"));
    // Two old aliases with only one new one raise DataSetError.
    EXPECT_THROW(AliasReplaceStr(genel.context, QStringLiteral("A.B"),
                                 {QStringLiteral("A"), QStringLiteral("C")}, {QStringLiteral("B")}),
                 DataSetError);
    TZbAdQuery q;
    q.setSQL(QStringLiteral("SELECT S.KOD FROM STOK S"));
    // AliasReplace applies the same rename to the query's SQL text.
    AliasReplace(genel.context, q, {QStringLiteral("S")}, {QStringLiteral("K")});
    EXPECT_EQ(q.SQL(), QStringLiteral("SELECT K.KOD FROM STOK S"));

    QStringList script;
    // Empty column and value lists still add a line, with empty parentheses; values go in exactly
    // as given, so quoting a string is up to the caller.
    SQLInsertEkle(script, QStringLiteral("T"), {}, {});
    SQLInsertEkle(script, QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")},
                  {QStringLiteral("1"), QStringLiteral("'x'")});
    EXPECT_EQ(script, QStringList({"INSERT INTO T() VALUES();", "INSERT INTO T(A,B) VALUES(1,'x');"}));

    TDataSet t;
    t.addField(QStringLiteral("KOD"), FieldType::Integer);
    t.addField(QStringLiteral("ADI"), FieldType::String, 20);
    t.open();
    bool cut = true;
    // An empty dataset gives "-1" and reports no cut.
    EXPECT_EQ(ZbSQLListFunc(t, QStringLiteral("KOD"), &cut), "-1");
    EXPECT_FALSE(cut);
    const struct {
        int kod;
        const char *adi;
    } rows[] = {{5, "O'Brien"}, {7, "ali"}, {5, "ALI"}, {0, ""}};
    for (const auto &r : rows) {
        t.append();
        t.fieldByName("KOD")->setAsInteger(r.kod);
        t.fieldByName("ADI")->setAsString(QString::fromUtf8(r.adi));
        t.post();
    }
    t.setRecNo(2);
    // KOD values 5, 7, 5, 0 give "5,7,0": the second 5 is dropped, first-seen order is kept and 0
    // counts as a value.
    EXPECT_EQ(ZbSQLListFunc(t, QStringLiteral("KOD")), "5,7,0");
    // ADI values give "'O''Brien','ali'": strings are quoted with inner quotes doubled, "ALI" is
    // dropped as a repeat of "ali" ignoring case, and the empty string is left out.
    EXPECT_EQ(ZbSQLListFunc(t, QStringLiteral("ADI")), "'O''Brien','ali'");
    EXPECT_EQ(t.recNo(), 2); // back where it was
    for (int i = 0; i < 1400; ++i) {
        t.append();
        t.fieldByName("KOD")->setAsInteger(1000 + i);
        t.post();
    }
    const QString list = ZbSQLListFunc(t, QStringLiteral("KOD"), &cut);
    EXPECT_TRUE(cut);
    // With 1403 distinct KOD values the list stops at 1300 and sets cut.
    EXPECT_EQ(list.split(u',').size(), 1300);
}

TEST(SqlBuilders, SaveSqlFillsParameters) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedContext genel;
    TZbAdQuery q;
    q.setSQL(QStringLiteral("SELECT * FROM T WHERE A=:KOD AND B=:KOD2"));
    q.ParamByName(QStringLiteral("KOD")).setAsInteger(1);
    q.ParamByName(QStringLiteral("KOD2")).setAsString(QStringLiteral("x"));
    // ":KOD" is replaced without touching ":KOD2", and values go in as plain text, so the string x
    // gets no quotes.
    EXPECT_EQ(DsSaveSQLText(q), QStringLiteral("SELECT * FROM T WHERE A=1 AND B=x"));
    // DsSaveSQL writes the filled text to "deneme.txt" in the context's temp directory.
    DsSaveSQL(genel.context, q);
    QFile dump(genel.context.TempDizini() + QStringLiteral("deneme.txt"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(dump.readAll()).contains(QStringLiteral("B=x")));
}

namespace {
// A LibraryDatabase fixture under its own name, giving these tests db, exec and genel.
class SqlBuildersDb : public LibraryDatabase {};
} // namespace

TEST_F(SqlBuildersDb, CountsAndSumsOverAListQuery) {
    // Each row gets DESCRIPTION "DESC " plus its ADI and TUTAR = ID*10.5; row 3 then gets "baska",
    // so it falls out of the STARTING WITH filter below.
    exec(QStringLiteral("ALTER TABLE KAYIT ADD DESCRIPTION VARCHAR(40), ADD TUTAR NUMERIC(15,2)"));
    exec(QStringLiteral("UPDATE KAYIT SET DESCRIPTION='DESC ' || ADI, TUTAR=ID*10.5"));
    exec(QStringLiteral("UPDATE KAYIT SET DESCRIPTION='baska' WHERE ID=3"));
    // The last line is "DESC" alone, the continuation of ORDER BY, which the count must drop with
    // it while keeping the WHERE line that also contains "DESC".
    auto list = db->createQuery(QStringLiteral("SELECT ID, ADI, DESCRIPTION FROM KAYIT\r\n"
                                               "WHERE DESCRIPTION STARTING WITH 'DESC' AND ID>=:ALT\r\n"
                                               "ORDER BY ID\r\n"
                                               "DESC"));
    list->ParamByName(QStringLiteral("ALT")).setAsInteger(1);
    list->Open();
    ASSERT_EQ(list->recordCount(), 2);
    // The count keeps the list's filter and its ALT value, leaving rows 1 and 2.
    EXPECT_EQ(KayitSayisiAl1(genel.context, *list, QStringLiteral("KAYIT"), QStringLiteral("ID")), 2);

    TZbAdQuery sum;
    sum.setConnection(db.get());
    // Rows 1 and 2 give 10.5 + 21 = 31.5 and a count of 2.
    SQLSUM(genel.context, sum, *list, QStringLiteral("SELECT SUM(TUTAR), COUNT(*) FROM KAYIT"), {});
    EXPECT_DOUBLE_EQ(sum.field(0)->asFloat(), 31.5);
    EXPECT_EQ(sum.field(1)->asInteger(), 2);

    auto limited = db->createQuery(QStringLiteral("SELECT FIRST 1 ID FROM KAYIT\r\nORDER BY ID"));
    // FIRST 1 is counted through the wrapped query, giving 1 rather than all rows.
    EXPECT_EQ(KayitSayisiAl1(genel.context, *limited, QStringLiteral("KAYIT"), QStringLiteral("ID")), 1);
    auto broken = db->createQuery(QStringLiteral("SELECT ID FROM YOK"));
    QString error;
    // On a failing statement KayitSayisiAl1 returns -1 and puts the database's text into error.
    EXPECT_EQ(KayitSayisiAl1(genel.context, *broken, QStringLiteral("YOK"), QStringLiteral("ID"), &error),
              -1);
    EXPECT_FALSE(error.isEmpty());

    // The condition may come with or without "where" and leading spaces; "ID>1" counts rows 2 and
    // 3, and an empty condition counts all 3.
    EXPECT_EQ(KayitSayisiAl2(genel.context, *db, QStringLiteral("KAYIT"), QStringLiteral("ID"),
                             QStringLiteral("ID>1"), -1),
              2);
    EXPECT_EQ(KayitSayisiAl2(genel.context, *db, QStringLiteral("KAYIT"), QStringLiteral("ID"),
                             QStringLiteral(" where ID>2"), -1),
              1);
    EXPECT_EQ(KayitSayisiAl2(genel.context, *db, QStringLiteral("KAYIT"), QStringLiteral("ID"), {}, -1), 3);
    // With the last argument 0, the missing table raises SqlQueryError instead of returning a
    // count.
    EXPECT_THROW(KayitSayisiAl2(genel.context, *db, QStringLiteral("YOK"), QStringLiteral("ID"), {}, 0),
                 SqlQueryError);
}

TEST_F(SqlBuildersDb, ListQueriesWithAnyLineEnds) {
    exec(QStringLiteral("ALTER TABLE KAYIT ADD TUTAR NUMERIC(15,2)"));
    exec(QStringLiteral("UPDATE KAYIT SET TUTAR=ID*10.5"));
    for (const char *lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        const QString eol = QString::fromLatin1(lineEnd);
        auto list = db->createQuery(QStringLiteral("SELECT ID, ADI FROM KAYIT") + eol +
                                    QStringLiteral("WHERE ID>1") + eol + QStringLiteral("ORDER BY ID"));
        list->Open();
        ASSERT_EQ(list->recordCount(), 2);
        EXPECT_EQ(KayitSayisiAl1(genel.context, *list, QStringLiteral("KAYIT"), QStringLiteral("ID")), 2);

        TZbAdQuery sum;
        sum.setConnection(db.get());
        SQLSUM(genel.context, sum, *list, QStringLiteral("SELECT SUM(TUTAR) FROM KAYIT"), {});
        // Rows 2 and 3 give (2 + 3) * 10.5 = 52.5.
        EXPECT_DOUBLE_EQ(sum.field(0)->asFloat(), 52.5) << "the filter is kept";

        TZbAdQuery math;
        math.setSQL(list->SQL());
        QueryMathAyarla(genel.context, math);
        // The ORDER BY line goes and the remaining lines are joined with "\r\n" whatever line end
        // the query used.
        EXPECT_EQ(math.SQL(), QStringLiteral("SELECT ID, ADI FROM KAYIT\r\nWHERE ID>1"));
    }
}
