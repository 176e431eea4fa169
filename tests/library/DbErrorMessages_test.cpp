/*
 * Checks how HataMesajBul turns a database driver's error text into the message shown to the user.
 * A recognized text gives a Turkish explanation under a "Problem  :" heading; any other text gets
 * a general error line followed by the raw text. For a lost connection it may also call a closer
 * the caller hands in, depending on the optional third argument. Given the failing connection, it
 * names the table and column of a duplicate value. The fixture tests run against a live Firebird
 * database through LibraryDatabase.
 */
#include "DbErrorMessages.h"
#include "LibraryDatabase.h"

using namespace zb;
using zbtest::LibraryDatabase;

// Each row pairs a driver message with a piece of the expected text. Lock conflicts, timed waits
// and deadlocks all map to the same record-in-use message.
TEST(DbErrorMessages, KnownSituations) {
    zbtest::ScriptedContext genel;
    const struct {
        const char *message;
        const char *contains;
    } cases[] = {
        {"lock conflict on no wait transaction deadlock update conflicts",
         "kullanıcı tarafından kullanılmaktadır."},
        // A record refused without waiting: Firebird's timed wait.
        {"lock time-out on wait transaction", "kullanıcı tarafından kullanılmaktadır."},
        {"Transaction (Process ID 53) was deadlocked on lock resources with another process",
         "kullanıcı tarafından kullanılmaktadır."},
        {"Your user name and password are not defined", "Geçersiz kullanıcı adı veya parolası"},
        {"I/O error for file \"/data/x.fdb\"\nError while trying to open file", "   \"/data/x.fdb\""},
        {"Out of system resources", "Yetersiz sistem kaynakları"},
        {"connection failed: host down", "Aktif bir internet bağlantısı bulunamadı"},
        {"CONNECT TIME OUT after 5 s", "Aktif bir internet bağlantısı bulunamadı"},
        {"Cannot insert into dataset", "Kayıt eklemek için yetkiniz yok."},
        {"Cannot modify a read-only dataset", "Kayıt düzenlemek için yetkiniz yok."},
        {"Cannot delete from dataset", "Kayıt silmek için yetkiniz yok."},
        {"New size specified for column ADI must be at least 40", "önceki alan boyutundan küçük olamaz"},
    };
    for (const auto &c : cases) {
        // With no connection and no flag, only the message text decides the result.
        const QString text = HataMesajBul(genel.context, nullptr, std::nullopt, QString::fromUtf8(c.message));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.contains)))
            << c.message << " -> " << text.toStdString();
        // Every recognized message starts with the same heading and CR LF, whichever pattern
        // matched.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Problem  :\r\n"))) << c.message;
    }
    // Only at the start: a later mention is an unknown error.
    const QString later = QStringLiteral("Query failed: connection failed");
    // Patterns match only at the start of the message. This text mentions a failed connection
    // later on, so it falls through to the general line, CR LF, and the raw text.
    EXPECT_EQ(HataMesajBul(genel.context, nullptr, std::nullopt, later),
              QStringLiteral("Programda bir hatayla karşılaşıldı!..\r\n") + later);
    // SQL Server's lock time-out names no deadlock: it is an unknown error.
    const QString lockTimeOut = QStringLiteral(
        "[Microsoft][ODBC SQL Server Driver][SQL Server]Lock request time out period exceeded.");
    EXPECT_EQ(HataMesajBul(genel.context, nullptr, std::nullopt, lockTimeOut),
              QStringLiteral("Programda bir hatayla karşılaşıldı!..\r\n") + lockTimeOut);
    // A SQL Server primary-key violation is not about a unique key.
    genel.context.setDatabaseType(dbtSQLServer);
    const QString pk =
        QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key");
    EXPECT_TRUE(HataMesajBul(genel.context, nullptr, std::nullopt, pk)
                    .startsWith(QStringLiteral("Programda bir hatayla")));
}

// For the network-request message the third argument decides whether the closer runs: unset and
// false call it, true does not. The "Connection lost" message calls it even with true and returns
// only the short lost-connection text.
TEST(DbErrorMessages, LostConnectionsCloseOrStayOpen) {
    zbtest::ScriptedContext genel;
    int closed = 0;
    const auto closer = [&closed] { ++closed; };
    const QString lost = QStringLiteral("Unable to complete network request to host \"srv\"");
    // This text also tells the user about port 3050, and the closer has now run once.
    EXPECT_TRUE(HataMesajBul(genel.context, nullptr, std::nullopt, lost, closer)
                    .contains(QStringLiteral("3050 nolu portu")));
    EXPECT_EQ(closed, 1);
    HataMesajBul(genel.context, nullptr, true, lost, closer);
    EXPECT_EQ(closed, 1); // the framework stays open
    HataMesajBul(genel.context, nullptr, false, lost, closer);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(
        HataMesajBul(genel.context, nullptr, true, QStringLiteral("Connection lost to database"), closer),
        QStringLiteral("Veritabanı ile bağlantı kurulamadı..."));
    EXPECT_EQ(closed, 3);
    // How this platform's Firebird client reports an attachment that was dropped.
    for (const char *dropped :
         {"Unable to execute query Error reading data from the connection.",
          "Error writing data to the connection. - Broken pipe", "connection shutdown Unable to fetch row"}) {
        // Each of these three reports of a dropped attachment gives the short text and calls the
        // closer, raising the count from 3 to 6.
        EXPECT_EQ(HataMesajBul(genel.context, nullptr, std::nullopt, QString::fromUtf8(dropped), closer),
                  QStringLiteral("Veritabanı ile bağlantı kurulamadı..."))
            << dropped;
    }
    EXPECT_EQ(closed, 6);
}

namespace {
// An empty subclass, so these tests get their own fixture name over the LibraryDatabase setup.
class DbErrorCatalogue : public LibraryDatabase {};
} // namespace

// Each table holds one row, so every statement below repeats a unique value or a primary key. The
// quoted table name and the constraint name contain spaces.
TEST_F(DbErrorCatalogue, DuplicateValuesNameTableAndColumn) {
    exec(QStringLiteral(
        "CREATE TABLE GRUPLAR (ID INTEGER NOT NULL PRIMARY KEY, GRUP_ADI VARCHAR(20) UNIQUE)"));
    exec(QStringLiteral("CREATE TABLE \"Stok Kart\" (KOD VARCHAR(10), CONSTRAINT \"uq kod\" UNIQUE (KOD))"));
    exec(QStringLiteral("INSERT INTO GRUPLAR VALUES (1, 'A')"));
    exec(QStringLiteral("INSERT INTO \"Stok Kart\" VALUES ('x')"));
    const struct {
        const char *sql;
        const char *table;
        const char *column;
    } cases[] = {
        {"INSERT INTO GRUPLAR VALUES (2, 'A')", "GRUPLAR", "GRUP ADI"},
        {"INSERT INTO GRUPLAR VALUES (1, 'B')", "GRUPLAR", "ID"},
        {"INSERT INTO \"Stok Kart\" VALUES ('x')", "Stok Kart", "KOD"}, // a constraint named by its maker
    };
    for (const auto &c : cases) {
        QSqlQuery q(db->database());
        // The statement must fail; its driver error text is what HataMesajBul reads.
        ASSERT_FALSE(q.exec(QString::fromUtf8(c.sql)));
        // Here the connection that raised the error is passed, and the text names the table and
        // the column. GRUP_ADI is shown with its underscore as a space.
        const QString text = HataMesajBul(genel.context, db.get(), std::nullopt, q.lastError().text());
        EXPECT_TRUE(text.contains(QStringLiteral("Veri Tablosu\t: ") + QString::fromUtf8(c.table)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Veri Alanı\t\t: ") + QString::fromUtf8(c.column)))
            << text.toStdString();
    }
}

// A missing database file gives the could-not-attach text with its path in quotes and leaves the
// closer uncalled.
TEST_F(DbErrorCatalogue, ThisClientsLostConnectionAndMissingFile) {
    int closed = 0;
    const auto closer = [&closed] { ++closed; };

    // A database file that is not there, in this client's words.
    const QString missingPath = folder.path(QStringLiteral("Yok.fdb"));
    TZbConnection missing(zbtest::firebirdParams(missingPath), TZbConnectionKind::Firebird);
    QString message;
    try {
        missing.Open();
        ADD_FAILURE() << "a missing database was opened";
    } catch (const SqlQueryError &e) {
        // The client's own words from the failed open are what gets translated.
        message = e.message();
    }
    QString text = HataMesajBul(genel.context, &missing, std::nullopt, message, closer);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Problem  :\r\n   Veritabanı dosyasına bağlanılamadı.\r\n   \"") + missingPath + u'"'))
        << message.toStdString() << " -> " << text.toStdString();
    EXPECT_EQ(closed, 0);

    // An attachment the server drops (as when it shuts down or the network goes): the master
    // connection is closed and so is the program.
    TZbConnection master(db->Params(), db->kind());
    master.Open();
    // CURRENT_CONNECTION is master's attachment id. The fixture's own connection then deletes that
    // row from the monitoring table, which cuts master off from the server.
    auto id = master.createQuery(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    id->Open();
    exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1")
             .arg(id->field(0)->asLargeInt()));
    message.clear();
    try {
        auto after = master.createQuery(QStringLiteral("SELECT COUNT(*) FROM KAYIT"));
        after->Open();
        ADD_FAILURE() << "the dropped attachment still answered";
    } catch (const std::exception &e) {
        message = QString::fromStdString(e.what());
    }
    // The dropped attachment gives the short lost-connection text, closes master and calls the
    // closer once.
    text = HataMesajBul(genel.context, &master, std::nullopt, message, closer);
    EXPECT_EQ(text, QStringLiteral("Veritabanı ile bağlantı kurulamadı...")) << message.toStdString();
    EXPECT_FALSE(master.Connected());
    EXPECT_EQ(closed, 1);
}
