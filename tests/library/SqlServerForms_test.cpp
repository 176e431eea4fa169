// The SQL Server forms of the database routines: the statements as the query sends them after its
// rewrite, and the plain ones run through a real ODBC driver (SQLite's, standing in for a server).

#include "DataSetRoutines.h"
#include "OdbcHelpers.h"
#include "RecordNavigation.h"
#include "ScriptedContext.h"
#include "SqlBuilders.h"
#include "SqlExecution.h"
#include "Transactions.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zb;

// Each expectation is the exact text the query sends after its MSSQL rewrite, not the builder's
// own output, so a change to either the builder or the rewrite shows up here.
TEST(SqlServerForms, StatementsAfterTheRewrite) {
    zbtest::ScriptedContext genel;
    genel.context.setDatabaseType(dbtSQLServer);
    const auto sent = [](const QString &sql) {
        return TZbAdQuery::rewriteQueryText(kDialectMSSQL, sql, false);
    };
    // The quote in the generator name is doubled inside the literal, and the new value comes back
    // through the OUTPUT variable and the final SELECT.
    EXPECT_EQ(
        sent(NewKoduStatement(genel.context, 1, QStringLiteral("GEN_O'NEIL"))),
        QStringLiteral("DECLARE @GEN_VALUE2 BIGINT EXECUTE SP_GEN_ID @GEN_NAME='GEN_O''NEIL',@INCREMENT=1,"
                       "@GEN_VALUE=@GEN_VALUE2 OUTPUT SELECT @GEN_VALUE2"));
    EXPECT_EQ(sent(ServerDateStatement(genel.context)), QStringLiteral("SELECT CURRENT_TIMESTAMP"));
    QObject first, last, prior, next;
    // Asking for the record before key 5000000000, a value past the 32-bit range, gives the
    // largest smaller key: TOP 1 with descending order, and the extra condition follows the key
    // test.
    EXPECT_EQ(sent(DsPriorNextStatement(&prior, &first, &last, &prior, QStringLiteral("STOK"),
                                        QStringLiteral("BLKODU"), QStringLiteral("AND DURUM=1"), 5000000000)),
              QStringLiteral(
                  "SELECT TOP 1 BLKODU FROM STOK WHERE BLKODU<5000000000 AND DURUM=1 ORDER BY BLKODU DESC"));
    // Passing the first-record object as the first argument drops the key test to 1=1; the empty
    // condition leaves two spaces before ORDER BY, and ascending order gives the smallest key.
    EXPECT_EQ(sent(DsPriorNextStatement(&first, &first, &last, &prior, QStringLiteral("STOK"),
                                        QStringLiteral("BLKODU"), {}, 0)),
              QStringLiteral("SELECT TOP 1 BLKODU FROM STOK WHERE 1=1  ORDER BY BLKODU"));
    // Under Firebird the same generator routine selects from the stored procedure through
    // RDB$DATABASE.
    genel.context.setDatabaseType(dbtFirebird);
    EXPECT_EQ(TZbAdQuery::rewriteQueryText(
                  kDialectFirebird, NewKoduStatement(genel.context, 2, QStringLiteral("GEN_T")), false),
              QStringLiteral("SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T', 2)) FROM RDB$DATABASE"));
}

// Runs the routines over a real ODBC connection; a missing SQLite ODBC driver fails the test
// rather than skipping it.
TEST(SqlServerForms, PlainStatementsOverOdbc) {
    const QString driver = zbtest::sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty()) << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    TZbConnectionParams p;
    p.qtDriver = QStringLiteral("QODBC");
    // The database name carries a whole ODBC connection string whose file lies in the temporary
    // folder.
    p.databaseName =
        QStringLiteral("DRIVER={%1};Database=%2").arg(driver, dir.filePath(QStringLiteral("s.db")));
    // Opened as the SQL Server kind, so the library takes its SQL Server paths although SQLite
    // answers.
    TZbConnection c(p, TZbConnectionKind::SQLServer);
    ASSERT_NO_THROW(c.Open());
    {
        QSqlQuery q(c.database());
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE STOK (BLKODU INTEGER, ADI VARCHAR(20), DURUM INTEGER)")));
        // Two of the three rows have DURUM=1, which gives the count of 2 expected below.
        for (const char *row : {"(1,'Vida',1)", "(2,'Somun',0)", "(3,'Pul',1)"})
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO STOK VALUES ") + QLatin1String(row)));
    }
    zbtest::ScriptedContext genel;
    genel.context.setDatabaseType(dbtSQLServer);
    EXPECT_EQ(KayitSayisiAl2(genel.context, c, QStringLiteral("STOK"), QStringLiteral("BLKODU"),
                             QStringLiteral("DURUM=1"), -1),
              2);
    EXPECT_FALSE(c.Transaction().Active()); // SQL Server's commit ends the transaction
    QString error;
    EXPECT_EQ(
        SQLCalistir1(genel.context, c, QStringLiteral("SELECT ADI FROM STOK WHERE BLKODU=3"), {}, &error)
            .toString(),
        QStringLiteral("Pul"))
        << error.toStdString();
    // A missing table gives back the caller's default, and the driver's message, naming the table,
    // lands in error.
    EXPECT_EQ(SQLCalistir1(genel.context, c, QStringLiteral("SELECT ADI FROM YOK"),
                           QStringLiteral("varsayilan"), &error)
                  .toString(),
              QStringLiteral("varsayilan"));
    EXPECT_TRUE(error.contains(QStringLiteral("YOK"))) << error.toStdString();
    // Unlike SQLCalistir1, the record count does not fall back on a missing table: it throws
    // SqlQueryError.
    EXPECT_THROW(KayitSayisiAl2(genel.context, c, QStringLiteral("YOK"), QStringLiteral("ID"), {}, 0),
                 SqlQueryError);

    // A script's statements reach the driver with their comments blanked too (the driver counts a
    // "?" in a comment as a marker). Run one by one, as SQLite takes them.
    genel.context.setDatabaseType(dbtFirebird);
    // Both statements hold a question mark inside a comment; a driver that saw it would count a
    // parameter marker that nothing binds.
    QStringList script{QStringLiteral("UPDATE STOK SET DURUM=0 WHERE BLKODU=3 /* which one? */"),
                       QStringLiteral("UPDATE STOK SET ADI='Rondela' WHERE BLKODU=3 -- isn't it?")};
    EXPECT_TRUE(SQLCalistirScr(genel.context, c, {&script}, true));
    // A row with DURUM=0 and ADI='Rondela' exists only if both script statements ran.
    EXPECT_EQ(SQLCalistir1(genel.context, c,
                           QStringLiteral("SELECT ADI FROM STOK WHERE BLKODU=3 AND DURUM=0"), {}, &error)
                  .toString(),
              QStringLiteral("Rondela"))
        << error.toStdString();
}
