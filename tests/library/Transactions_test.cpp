/*
 * Checks the transaction helpers against a Firebird test database from the LibraryDatabase
 * fixture. SQLScriptText joins statement lists into one script in a dialect's form, and
 * SQLCalistirScr runs such lists and empties them. The Trs routines commit or roll back, and
 * TrsCommitA applies a data set's cached updates together with script lists. DsKayitSil deletes
 * through scripts on one or two databases. committedValue sees only committed rows, as the count
 * of 3 taken before any commit shows, which lets the tests tell pending work from saved work. The
 * context's database type chooses the dialect and the style of commit, and some tests switch it
 * for a single call.
 */
#include "DbErrorMessages.h"
#include "LibraryDatabase.h"
#include "Transactions.h"

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

// Gives the database tests their own test-suite name on the shared fixture.
class Transactions : public LibraryDatabase {};

} // namespace

TEST(TransactionScripts, ScriptTextPerDialectAndEmptiedLists) {
    zbtest::ScriptedContext genel;
    TZbConnection fb(TZbConnectionKind::Firebird);
    QStringList a{QStringLiteral("INSERT INTO T (A) VALUES (1)"), QStringLiteral("DELETE FROM T WHERE A=2")};
    QStringList b{QStringLiteral("UPDATE T SET A=A||'x'"), QStringLiteral("DELETE FROM U")};
    // Lines from all lists are joined in order, each ending in the separator, with CR LF between
    // lines and none after the last.
    EXPECT_EQ(SQLScriptText(genel.context, fb, {&a, &b}, QStringLiteral(";")),
              QStringLiteral(
                  "INSERT INTO T (A) VALUES (1);\r\nDELETE FROM T WHERE A=2;\r\nUPDATE T SET A=A||'x';\r\n"
                  "DELETE FROM U;"));
    // The context's type decides the SQL Server form: the script starts with SET NOCOUNT ON and ||
    // becomes +.
    genel.context.setDatabaseType(dbtSQLServer);
    TZbConnection ms(TZbConnectionKind::SQLServer);
    EXPECT_EQ(SQLScriptText(genel.context, ms, {&b}, QStringLiteral(";")),
              QStringLiteral("SET NOCOUNT ON;\r\nUPDATE T SET A=A+'x';\r\nDELETE FROM U;"));
    // Not connected: nothing happens and the lists keep their lines.
    EXPECT_FALSE(SQLCalistirScr(genel.context, ms, {&a, &b}, true));
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(b.size(), 2);
}

TEST_F(Transactions, RoundTripWithRetainingFormsAndScripts) {
    QStringList first{QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (10, 'On')"),
                      QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (11, 'Onbir')")};
    QStringList second{QStringLiteral("UPDATE KAYIT SET ADI='Bir' WHERE ID=1"),
                       QStringLiteral("DELETE FROM KAYIT WHERE ID=3")};
    // With the last argument false the statements run but stay uncommitted. The lists are emptied
    // once they have run.
    EXPECT_TRUE(SQLCalistirScr(genel.context, *db, {&first, &second}, false));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT")).toInt(), 3); // not yet committed
    // The rollback undoes both lists: the two inserts, the update and the delete.
    TrsRollBack(genel.context, *db);
    EXPECT_TRUE(db->Transaction().Active()); // retaining
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID>=10")).toInt(), 0);

    QStringList again{QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (10, 'On')")};
    // With true the statements are committed after running, so the row shows at once to committed
    // reads.
    EXPECT_TRUE(SQLCalistirScr(genel.context, *db, {&again}, true));
    EXPECT_TRUE(db->Transaction().Active()); // Firebird commits retaining
    EXPECT_EQ(committedValue(QStringLiteral("SELECT ADI FROM KAYIT WHERE ID=10")).toString(), "On");

    // SQL Server's plain commit ends the transaction.
    genel.context.setDatabaseType(dbtSQLServer);
    // Switching the type for this one call makes TrsCommit use the plain commit.
    TrsCommit(genel.context, *db);
    EXPECT_FALSE(db->Transaction().Active());
    // Back to Firebird for the rest of the test.
    genel.context.setDatabaseType(dbtFirebird);

    // A script stops at its first failing statement and commits nothing.
    QStringList failing{QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (12, 'x')"),
                        QStringLiteral("INSERT INTO YOK (ID) VALUES (1)"),
                        QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (13, 'y')")};
    try {
        // The second statement names a missing table, and the thrown SqlQueryError carries the
        // server's text, which names it.
        SQLCalistirScr(genel.context, *db, {&failing}, true);
        FAIL() << "the failing script was reported as done";
    } catch (const SqlQueryError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("YOK"))) << e.message().toStdString();
    }
    // The rollback also removes ID 12, which ran before the failure.
    TrsRollBack(genel.context, *db);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID IN (12, 13)")).toInt(), 0);
}

TEST_F(Transactions, UniqueViolationRollsBackKeepsEditsAndIsExplained) {
    // USERNAME is unique and 'ali' is already stored, so the record posted below must fail at
    // commit.
    exec(QStringLiteral("CREATE TABLE USERS (ID INTEGER NOT NULL PRIMARY KEY, USERNAME VARCHAR(20) UNIQUE)"));
    exec(QStringLiteral("INSERT INTO USERS VALUES (1, 'ali')"));
    auto users = db->createQuery(QStringLiteral("SELECT ID, USERNAME FROM USERS"));
    users->Open();
    // ID is marked as the key and updates are cached, so the new record waits in the data set
    // until TrsCommitA applies it.
    users->fieldByName("ID")->setInKey(true);
    users->setCachedUpdates(true);
    users->append();
    users->fieldByName("ID")->setAsInteger(2);
    users->fieldByName("USERNAME")->setAsString(QStringLiteral("ali"));
    users->post();
    // The log row ID 30 is inserted again later. That works only because this first attempt is
    // rolled back with the failed record.
    QStringList log{QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (30, 'Gunluk')")};

    QString message;
    try {
        // TrsCommitA applies the data set's cached updates and then the script lists.
        TrsCommitA(genel.context, *db, {users.get()}, {&log});
        FAIL() << "the violation was reported as success";
    } catch (const SqlQueryError &e) {
        message = e.message();
    }
    // Besides the rollback, the data set is back in edit mode with its updates still pending, so
    // the user can correct the record and save again.
    EXPECT_FALSE(db->Transaction().Active()); // rolled back completely
    EXPECT_EQ(users->state(), TDataSet::State::Edit);
    EXPECT_TRUE(users->UpdatesPending());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM USERS")).toInt(), 1);

    // HataMesajBul turns the server's message into a Turkish explanation that names the table and
    // shows the field under a display name.
    const QString explained = HataMesajBul(genel.context, db.get(), std::nullopt, message);
    EXPECT_TRUE(explained.contains(QStringLiteral("Bu veri değeri daha önce kaydedilmiş.")))
        << explained.toStdString();
    EXPECT_TRUE(explained.contains(QStringLiteral("Veri Tablosu\t: USERS"))) << explained.toStdString();
    EXPECT_TRUE(explained.contains(QStringLiteral("Veri Alanı\t\t: KULLANICI ADI")))
        << explained.toStdString();

    // Mended, the same call saves the record and the script together and forgets the edits.
    users->fieldByName("USERNAME")->setAsString(QStringLiteral("veli"));
    users->post();
    QStringList log2{QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (30, 'Gunluk')")};
    // The same call now succeeds and clears the pending updates. The user row and the log row are
    // both committed.
    TrsCommitA(genel.context, *db, {users.get()}, {&log2});
    EXPECT_FALSE(users->UpdatesPending());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT USERNAME FROM USERS WHERE ID=2")).toString(), "veli");
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=30")).toInt(), 1);

    // Cancelling puts the records back as they were read.
    users->first();
    users->edit();
    users->fieldByName("USERNAME")->setAsString(QStringLiteral("degisti"));
    users->post();
    TrsRollbackA({users.get()});
    EXPECT_FALSE(users->UpdatesPending());
}

TEST_F(Transactions, DeleteThroughScriptsAndConnectAnotherDatabase) {
    auto card = db->createQuery(QStringLiteral("SELECT * FROM KAYIT"));
    card->Open();
    QStringList deletes{QStringLiteral("DELETE FROM KAYIT WHERE ID=2")};
    // With no second connection or list, the delete is run and committed, and the data set is
    // closed afterwards.
    DsKayitSil(genel.context, card.get(), *db, nullptr, deletes, nullptr);
    EXPECT_FALSE(card->active());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT")).toInt(), 2);

    QStringList bad{QStringLiteral("DELETE FROM KAYIT WHERE ID=1"), QStringLiteral("DELETE FROM YOK")};
    // The delete of ID 1, which ran before the failing statement, is undone with it, so the count
    // stays at 2.
    EXPECT_THROW(DsKayitSil(genel.context, card.get(), *db, nullptr, bad, nullptr), SqlQueryError);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT")).toInt(), 2);

    const QString other = zbtest::sampleDatabase(folder, QStringLiteral("Diger.fdb"));
    // ConnectDatabase gives dest the new database name and the source connection's user. The last
    // argument decides whether it also connects.
    TZbConnection dest;
    ConnectDatabase(*db, dest, other, false);
    EXPECT_FALSE(dest.Connected());
    EXPECT_EQ(dest.Params().databaseName, other);
    EXPECT_EQ(dest.Params().userName, db->Params().userName);
    ConnectDatabase(*db, dest, other, true);
    ASSERT_TRUE(dest.Connected());
    auto q = dest.createQuery(QStringLiteral("SELECT COUNT(*) FROM KAYIT"));
    q->Open();
    // The other file is a fresh sample, so it still has its three rows after the delete above.
    EXPECT_EQ(q->field(0)->asInteger(), 3);
}

TEST_F(Transactions, DeleteReportsWhatWasNotDeleted) {
    // Each count opens its own connection, so it sees only the committed rows of the named
    // database file.
    const auto count = [](const QString &database, const QString &sql) {
        TZbConnection reader(zbtest::firebirdParams(database), TZbConnectionKind::Firebird);
        reader.Open();
        auto q = reader.createQuery(sql);
        q->Open();
        return q->field(0)->asInteger();
    };
    const QString rowTwo = QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=2");
    auto card = db->createQuery(QStringLiteral("SELECT * FROM KAYIT"));
    card->Open();

    // The first connection is not connected: nothing is deleted, and that is an error.
    TZbConnection closed(db->Params(), db->kind());
    QStringList deletes{QStringLiteral("DELETE FROM KAYIT WHERE ID=2")};
    // closed has the same settings as the working connection but was never opened.
    EXPECT_THROW(DsKayitSil(genel.context, card.get(), closed, nullptr, deletes, nullptr), SqlQueryError);
    // On failure the data set stays open.
    EXPECT_TRUE(card->active());
    EXPECT_EQ(count(path, QStringLiteral("SELECT COUNT(*) FROM KAYIT")), 3);

    // The second is not connected: the first database's delete is not committed alone.
    const QString other = zbtest::sampleDatabase(folder, QStringLiteral("Diger.fdb"));
    TZbConnection second(zbtest::firebirdParams(other), TZbConnectionKind::Firebird);
    QStringList first{QStringLiteral("DELETE FROM KAYIT WHERE ID=2")};
    QStringList secondList{QStringLiteral("DELETE FROM KAYIT WHERE ID=2")};
    // Both lists delete ID 2, one list per database, and the second connection has not been
    // opened.
    EXPECT_THROW(DsKayitSil(genel.context, card.get(), *db, &second, first, &secondList), SqlQueryError);
    EXPECT_TRUE(card->active());
    // ID 2 is still in both files: the first database's delete was rolled back, not committed on
    // its own.
    EXPECT_EQ(count(path, rowTwo), 1);
    EXPECT_EQ(count(other, rowTwo), 1);

    // The second database refuses its commit after the first one committed: the caller is told
    // that the record is gone from the first database only.
    second.Open();
    {
        QSqlQuery q(second.database());
        // The commit trigger raises this exception whenever the committing transaction has set its
        // KAYDETME context variable.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE EXCEPTION E_KAYDETME 'ikinci veritabani kaydetmiyor'")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER T_KAYDETME ON TRANSACTION COMMIT AS BEGIN IF "
                                          "(RDB$GET_CONTEXT('USER_TRANSACTION', "
                                          "'KAYDETME') IS NOT NULL) THEN EXCEPTION E_KAYDETME; END")))
            << q.lastError().text().toStdString();
    }
    QStringList first2{QStringLiteral("DELETE FROM KAYIT WHERE ID=2")};
    // RDB$SET_CONTEXT in the USER_TRANSACTION namespace sets the variable for this transaction
    // only, so only the second database's commit is refused.
    QStringList second2{
        QStringLiteral("DELETE FROM KAYIT WHERE ID=2"),
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KAYDETME', 1) FROM RDB$DATABASE")};
    try {
        // The first database commits before the second is tried. When the second refuses, the
        // deletion cannot be undone, and the message says so along with the server's text.
        DsKayitSil(genel.context, card.get(), *db, &second, first2, &second2);
        ADD_FAILURE() << "the failed second commit was reported as success";
    } catch (const SqlQueryError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Kayıt yalnızca birinci veritabanından silindi")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("ikinci veritabani kaydetmiyor")))
            << e.message().toStdString();
    }
    // Once the first commit has gone through, the data set is closed, as after a delete that
    // succeeds.
    EXPECT_FALSE(card->active());
    EXPECT_EQ(count(path, rowTwo), 0);
    // The second connection is closed before its file is counted through a new connection.
    second.Close();
    // The second database kept ID 2.
    EXPECT_EQ(count(other, rowTwo), 1);
}
