#include "DbErrorMessages.h"
#include "LibraryDatabase.h"
#include "SqlExecution.h"
#include "Transactions.h"

#include <ibase.h>

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zb;
using zbtest::LibraryDatabase;

using SqlExecution = LibraryDatabase;

TEST_F(SqlExecution, FirstValueDefaultsAndFailures) {
    EXPECT_EQ(SQLCalistir1(genel.context, *db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=2"),
                           QStringLiteral("yok"))
                  .toString(),
              QStringLiteral("Şube İzmir"));
    EXPECT_EQ(SQLCalistir1(genel.context, *db, QStringLiteral("SELECT NULL FROM RDB$DATABASE"), 7).toInt(),
              7);
    EXPECT_EQ(
        SQLCalistir1(genel.context, *db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=99"), 8).toInt(), 8);

    // An insert-select is a command: the default comes back and the rows are committed.
    QString error;
    EXPECT_EQ(SQLCalistir1(genel.context, *db,
                           QStringLiteral("insert into KAYIT (ID, ADI) SELECT ID+10, ADI FROM KAYIT"), -5,
                           &error)
                  .toInt(),
              -5);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT")).toInt(), 6);
    EXPECT_TRUE(db->Transaction().Active()); // committed retaining on Firebird

    // A failing statement gives the default and raises nothing; only the statement itself is
    // undone, and the transaction is committed all the same: the caller's earlier work in it is
    // seen by another connection at once (it was left uncommitted, and lost at disconnect).
    auto pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (50, 'Bekleyen')"));
    pending->ExecSQL();
    EXPECT_EQ(SQLCalistir1(genel.context, *db, QStringLiteral("SELECT NO_SUCH_COLUMN FROM KAYIT"), 3, &error)
                  .toInt(),
              3);
    EXPECT_TRUE(error.contains(QStringLiteral("NO_SUCH_COLUMN"))) << error.toStdString();
    EXPECT_TRUE(db->Transaction().Active()); // committed retaining
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=50")).toInt(), 1);
    // The same with a statement on a table that does not exist, after more of the caller's work.
    pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (51, 'Bekleyen 2')"));
    pending->ExecSQL();
    EXPECT_EQ(
        SQLCalistir1(genel.context, *db, QStringLiteral("DELETE FROM NO_SUCH_TABLE"), 4, &error).toInt(), 4);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=51")).toInt(), 1);
    // A statement that breaks the key on its third row leaves none of its rows behind, while the
    // caller's row before it is committed.
    pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (52, 'Bekleyen 3')"));
    pending->ExecSQL();
    EXPECT_EQ(SQLCalistir1(genel.context, *db,
                           QStringLiteral("insert into KAYIT (ID, ADI) SELECT 60 + ID / 2, ADI FROM KAYIT "
                                          "WHERE ID <= 3 ORDER BY ID"),
                           -1, &error)
                  .toInt(),
              -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=52")).toInt(), 1);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID>=60")).toInt(), 0);
    // The server clock's failed read (the statement of the other dialect) commits too.
    pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (53, 'Bekleyen 4')"));
    pending->ExecSQL();
    genel.context.setDatabaseType(dbtSQLServer);
    EXPECT_FALSE(GetServerDate(genel.context, *db, &error).isValid());
    EXPECT_FALSE(error.isEmpty());
    genel.context.setDatabaseType(dbtFirebird);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=53")).toInt(), 1);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID>=60")).toInt(), 0);
}

TEST_F(SqlExecution, GeneratorsStaySixtyFourBit) {
    addGenerators();
    exec(QStringLiteral("SET GENERATOR GEN_KAYIT TO 2147483646"));
    EXPECT_EQ(NewKodu(genel.context, *db, QStringLiteral("GEN_KAYIT"), 1), Q_INT64_C(2147483647));
    EXPECT_EQ(NewKodu(genel.context, *db, QStringLiteral("GEN_KAYIT"), 1), Q_INT64_C(2147483648));
    EXPECT_EQ(NewKoduFB(genel.context, *db, 2000000000, QStringLiteral("GEN_KAYIT")), Q_INT64_C(4147483648));
    EXPECT_EQ(NewKodu(genel.context, *db, QStringLiteral("GEN_YOK"), 1), -1);

    TDataSet t;
    t.addField(QStringLiteral("ID"), FieldType::LargeInt);
    t.open();
    t.append();
    t.fieldByName("ID")->setAsInteger(5);
    EXPECT_TRUE(NewKoduField(genel.context, *db, *t.fieldByName("ID"), QStringLiteral("GEN_YOK")));
    EXPECT_EQ(t.fieldByName("ID")->asLargeInt(), 5); // kept, no statement (a missing generator would fail)
    t.fieldByName("ID")->clear();
    EXPECT_TRUE(NewKoduField(genel.context, *db, *t.fieldByName("ID"), QStringLiteral("GEN_KAYIT")));
    EXPECT_EQ(t.fieldByName("ID")->asLargeInt(), Q_INT64_C(4147483649));
    t.fieldByName("ID")->clear();
    EXPECT_FALSE(NewKoduField(genel.context, *db, *t.fieldByName("ID"), QStringLiteral("GEN_YOK")));
    EXPECT_TRUE(t.fieldByName("ID")->isNull());
}

TEST_F(SqlExecution, RecordLockReportsConflicts) {
    QString error;
    EXPECT_TRUE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                             QStringLiteral("ID"), 1, *db, &error))
        << error.toStdString();
    EXPECT_FALSE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                              QStringLiteral("ID"), 99, *db, &error));
    EXPECT_FALSE(error.isEmpty());

    // Our snapshot began before another user changed the record: the lock is refused at once, and
    // only the lock's statement is undone: our own pending row is committed as after a lock taken.
    db->Transaction().StartTransaction();
    auto touch = db->createQuery(QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=2"));
    touch->Open();
    auto pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (70, 'Bekleyen')"));
    pending->ExecSQL();
    {
        TZbConnection other(db->Params(), db->kind());
        other.Open();
        QSqlQuery q(other.database());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE KAYIT SET ADI='Baska' WHERE ID=2")));
    }
    EXPECT_FALSE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                              QStringLiteral("ID"), 2, *db, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("conflict"), Qt::CaseInsensitive) ||
                error.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_TRUE(db->Transaction().Active());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=70")).toInt(), 1);
    // A missing record is refused after the caller's work, which is committed too.
    pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (71, 'Bekleyen 2')"));
    pending->ExecSQL();
    EXPECT_FALSE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                              QStringLiteral("ID"), 98, *db, &error));
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=71")).toInt(), 1);
}

namespace {

// Another user's transaction holding a record, through the client library itself: a watchdog
// thread may end it, so that a lock that waits for it is released instead of hanging the test.
class RecordHolder {
public:
    RecordHolder(const zb::TZbConnectionParams &params, const QString &sql) {
        QByteArray dpb(1, char(isc_dpb_version1));
        const auto add = [&dpb](char tag, const QByteArray &value) {
            dpb += tag;
            dpb += char(value.size());
            dpb += value;
        };
        add(char(isc_dpb_user_name), params.userName.toUtf8());
        add(char(isc_dpb_password), params.password.toUtf8());
        const QByteArray name = (params.hostName + u':' + params.databaseName).toUtf8();
        ISC_STATUS_ARRAY status{};
        if (isc_attach_database(status, short(name.size()), name.constData(), &m_db, short(dpb.size()),
                                dpb.constData()) ||
            isc_start_transaction(status, &m_tr, 1, &m_db, 0, nullptr)) {
            m_error = QStringLiteral("attach or start failed");
            return;
        }
        const QByteArray text = sql.toUtf8();
        if (isc_dsql_execute_immediate(status, &m_db, &m_tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
            m_error = QStringLiteral("the holder's statement failed");
    }
    ~RecordHolder() {
        release();
        ISC_STATUS_ARRAY status{};
        if (m_db)
            isc_detach_database(status, &m_db);
    }
    QString error() const { return m_error; }
    bool holding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tr != 0;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ISC_STATUS_ARRAY status{};
        if (m_tr)
            isc_rollback_transaction(status, &m_tr);
        m_tr = 0;
    }

private:
    std::mutex m_mutex;
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    QString m_error;
};

// Ends the holder's transaction when the guarded call has not come back within the bound.
class Watchdog {
public:
    Watchdog(RecordHolder &holder, std::chrono::seconds bound)
        : m_thread([this, &holder, bound] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, bound, [this] { return m_finished; })) {
                  m_fired = true;
                  holder.release();
              }
          }) {}
    ~Watchdog() { stop(); }
    // True when the watchdog had to release the holder (the call waited for it).
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

TEST_F(SqlExecution, RecordLockNeverWaitsForAnotherUser) {
    // Our own earlier work, which a refused lock must not take with it.
    auto pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (80, 'Bekleyen')"));
    db->Transaction().StartTransaction();
    pending->ExecSQL();

    RecordHolder holder(db->Params(), QStringLiteral("UPDATE KAYIT SET ADI='Tutulan' WHERE ID=2"));
    ASSERT_TRUE(holder.error().isEmpty()) << holder.error().toStdString();
    QString error;
    bool locked = true;
    {
        // A lock that waited would be released only by this bound, and then succeed.
        Watchdog watchdog(holder, std::chrono::seconds(20));
        locked = KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                              QStringLiteral("ID"), 2, *db, &error);
        EXPECT_FALSE(watchdog.stop()) << "the lock waited until the other user's transaction ended";
    }
    EXPECT_TRUE(holder.holding());
    EXPECT_FALSE(locked);
    EXPECT_TRUE(error.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive) ||
                error.contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive))
        << error.toStdString();
    // The message the user is shown for it.
    EXPECT_TRUE(HataMesajBul(genel.context, db.get(), std::nullopt, error)
                    .contains(QStringLiteral("kullanıcı tarafından kullanılmaktadır.")));
    // Another record is locked as before, and our own pending work went with its commit.
    EXPECT_TRUE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                             QStringLiteral("ID"), 3, *db, &error))
        << error.toStdString();
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=80")).toInt(), 1);

    // Once the other user is done, the record is ours; a record we changed ourselves is ours too.
    holder.release();
    EXPECT_TRUE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                             QStringLiteral("ID"), 2, *db, &error))
        << error.toStdString();
    auto own = db->createQuery(QStringLiteral("UPDATE KAYIT SET ADI='Bizim' WHERE ID=1"));
    own->ExecSQL();
    EXPECT_TRUE(KayitKilitle(genel.context, QStringLiteral("KAYIT"), QStringLiteral("ADI"),
                             QStringLiteral("ID"), 1, *db, &error))
        << error.toStdString();
    EXPECT_EQ(committedValue(QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=1")).toString(), "Bizim");
}

TEST(SqlExecutionParams, ParamByNameFollowsTheDialect) {
    zbtest::ScriptedContext genel;
    TZbParamList proc;
    proc.add(QStringLiteral("KOD"));
    proc.add(QStringLiteral("@KOD"));
    proc.ParamByName(QStringLiteral("@KOD")).setAsInteger(2);
    EXPECT_TRUE(ParamByName(genel.context, proc, QStringLiteral("KOD")).isNull());
    genel.context.setDatabaseType(dbtSQLServer);
    EXPECT_EQ(ParamByName(genel.context, proc, QStringLiteral("kod")).value.toInt(), 2);
    EXPECT_THROW(ParamByName(genel.context, proc, QStringLiteral("YOK")), DataSetError);
}
