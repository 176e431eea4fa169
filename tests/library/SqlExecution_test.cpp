#include "LibraryDatabase.h"
#include "SqlExecution.h"

#include <QThread>

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

class SqlExecution : public LibraryDatabase {
protected:
    // The generator procedure the maker's databases carry; the Firebird rewrite of GEN_ID calls it.
    void addGenerators() {
        exec(QStringLiteral("CREATE GENERATOR GEN_KAYIT"));
        exec(QStringLiteral("CREATE PROCEDURE SP_GEN_ID (GEN_NAME VARCHAR(63), INCREMENT BIGINT) RETURNS "
                            "(GEN_VALUE BIGINT) AS "
                            "BEGIN EXECUTE STATEMENT 'SELECT GEN_ID(' || GEN_NAME || ', ' || INCREMENT || ') "
                            "FROM RDB$DATABASE' "
                            "INTO :GEN_VALUE; SUSPEND; END"));
    }
};

} // namespace

TEST_F(SqlExecution, FirstValueDefaultsAndFailures) {
    EXPECT_EQ(SQLCalistir1(genel.cmp, *db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=2"),
                           QStringLiteral("yok"))
                  .toString(),
              QStringLiteral("Şube İzmir"));
    EXPECT_EQ(SQLCalistir1(genel.cmp, *db, QStringLiteral("SELECT NULL FROM RDB$DATABASE"), 7).toInt(), 7);
    EXPECT_EQ(SQLCalistir1(genel.cmp, *db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=99"), 8).toInt(),
              8);

    // An insert-select is a command: the default comes back and the rows are committed.
    QString error;
    EXPECT_EQ(SQLCalistir1(genel.cmp, *db,
                           QStringLiteral("insert into KAYIT (ID, ADI) SELECT ID+10, ADI FROM KAYIT"), -5,
                           &error)
                  .toInt(),
              -5);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT")).toInt(), 6);
    EXPECT_TRUE(db->Transaction().Active()); // committed retaining on Firebird

    // A failure never commits the shared transaction's work: it is rolled back and reported.
    auto pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (50, 'Bekleyen')"));
    pending->ExecSQL();
    EXPECT_EQ(
        SQLCalistir1(genel.cmp, *db, QStringLiteral("SELECT NO_SUCH_COLUMN FROM KAYIT"), 3, &error).toInt(),
        3);
    EXPECT_TRUE(error.contains(QStringLiteral("NO_SUCH_COLUMN"))) << error.toStdString();
    EXPECT_FALSE(db->Transaction().Active());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=50")).toInt(), 0);
    EXPECT_EQ(
        SQLCalistir1(genel.cmp, *db, QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=50"), -1).toInt(),
        0);
}

TEST_F(SqlExecution, GeneratorsStaySixtyFourBit) {
    addGenerators();
    exec(QStringLiteral("SET GENERATOR GEN_KAYIT TO 2147483646"));
    EXPECT_EQ(NewKodu(genel.cmp, *db, QStringLiteral("GEN_KAYIT"), 1), Q_INT64_C(2147483647));
    EXPECT_EQ(NewKodu(genel.cmp, *db, QStringLiteral("GEN_KAYIT"), 1), Q_INT64_C(2147483648));
    EXPECT_EQ(NewKoduFB(genel.cmp, *db, 2000000000, QStringLiteral("GEN_KAYIT")), Q_INT64_C(4147483648));
    EXPECT_EQ(NewKodu(genel.cmp, *db, QStringLiteral("GEN_YOK"), 1), -1);

    TDataSet t;
    t.addField(QStringLiteral("ID"), FieldType::LargeInt);
    t.open();
    t.append();
    t.fieldByName("ID")->setAsInteger(5);
    EXPECT_TRUE(NewKoduField(genel.cmp, *db, *t.fieldByName("ID"), QStringLiteral("GEN_YOK")));
    EXPECT_EQ(t.fieldByName("ID")->asLargeInt(), 5); // kept, no statement (a missing generator would fail)
    t.fieldByName("ID")->clear();
    EXPECT_TRUE(NewKoduField(genel.cmp, *db, *t.fieldByName("ID"), QStringLiteral("GEN_KAYIT")));
    EXPECT_EQ(t.fieldByName("ID")->asLargeInt(), Q_INT64_C(4147483649));
    t.fieldByName("ID")->clear();
    EXPECT_FALSE(NewKoduField(genel.cmp, *db, *t.fieldByName("ID"), QStringLiteral("GEN_YOK")));
    EXPECT_TRUE(t.fieldByName("ID")->isNull());
}

TEST_F(SqlExecution, RecordLockReportsConflicts) {
    QString error;
    EXPECT_TRUE(KayitKilitle(genel.cmp, QStringLiteral("KAYIT"), QStringLiteral("ADI"), QStringLiteral("ID"),
                             1, *db, &error))
        << error.toStdString();
    EXPECT_FALSE(KayitKilitle(genel.cmp, QStringLiteral("KAYIT"), QStringLiteral("ADI"), QStringLiteral("ID"),
                              99, *db, &error));
    EXPECT_FALSE(error.isEmpty());

    // Our snapshot began before another user changed the record: the lock is refused at once.
    db->Transaction().StartTransaction();
    auto touch = db->createQuery(QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=2"));
    touch->Open();
    {
        TZbConnection other(db->Params(), db->kind());
        other.Open();
        QSqlQuery q(other.database());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE KAYIT SET ADI='Baska' WHERE ID=2")));
    }
    EXPECT_FALSE(KayitKilitle(genel.cmp, QStringLiteral("KAYIT"), QStringLiteral("ADI"), QStringLiteral("ID"),
                              2, *db, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("conflict"), Qt::CaseInsensitive) ||
                error.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive))
        << error.toStdString();
}

TEST_F(SqlExecution, ServerClockReadsOnceThenRunsOnItsOwn) {
    const QDateTime server = GetServerDate(genel.cmp, *db);
    ASSERT_TRUE(server.isValid());
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 120);

    TZbServerClock clock(genel.cmp);
    clock.ServerTarihCreate(); // no master connection: nothing read
    EXPECT_EQ(clock.serverReads(), 0);
    genel.cmp.Master_DB = db.get();
    clock.tick();
    EXPECT_EQ(clock.serverReads(), 1);
    const QDateTime first = clock.ServerDate();
    ASSERT_TRUE(first.isValid());
    QThread::msleep(300);
    clock.tick();
    clock.tick();
    EXPECT_EQ(clock.serverReads(), 1);
    EXPECT_GE(first.msecsTo(clock.ServerDate()), 250);
    EXPECT_EQ(genel.cmp.ServerDate, clock.ServerDate());

    // Without a reading (the server cannot be reached) every tick asks again.
    zbtest::ServerFolder elsewhere;
    TZbConnection unreachable(zbtest::firebirdParams(elsewhere.path(QStringLiteral("yok.fdb"))),
                              TZbConnectionKind::Firebird);
    genel.cmp.Master_DB = &unreachable;
    TZbServerClock fresh(genel.cmp);
    fresh.ServerTarihCreate();
    fresh.tick();
    EXPECT_EQ(fresh.serverReads(), 2);
    EXPECT_FALSE(fresh.ServerDate().isValid());
    genel.cmp.Master_DB = nullptr;
}

TEST(SqlExecutionParams, ParamByNameFollowsTheDialect) {
    zbtest::ScriptedGenel genel;
    TZbParamList proc;
    proc.add(QStringLiteral("KOD"));
    proc.add(QStringLiteral("@KOD"));
    proc.ParamByName(QStringLiteral("@KOD")).setAsInteger(2);
    EXPECT_TRUE(ParamByName(genel.cmp, proc, QStringLiteral("KOD")).isNull());
    genel.cmp.setDatabaseType(dbtSQLServer);
    EXPECT_EQ(ParamByName(genel.cmp, proc, QStringLiteral("kod")).value.toInt(), 2);
    EXPECT_THROW(ParamByName(genel.cmp, proc, QStringLiteral("YOK")), DataSetError);
}
