#include "OdbcConnection.h"
#include "OdbcHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace zb;
using zbtest::BraceRule;
using zbtest::parseConnectionString;

namespace {

// Values that try to end their attribute early and add keys of their own.
const QStringList kHostileValues{
    QStringLiteral("p;UID=sa"),
    QStringLiteral("p};PWD={x"),
    QStringLiteral("}"),
    QStringLiteral("{"),
    QStringLiteral("}}};;{{"),
    QStringLiteral("a=b;DumpFile=/tmp/x"),
    QStringLiteral("  boşluklu  "),
    QStringLiteral("Şifre;ğ}"),
    QString(),
};

} // namespace

TEST(OdbcConnection, QuotesEveryValue) {
    struct Case {
        QString value, quoted;
    } cases[] = {
        {"abc", "{abc}"},  {"a}b", "{a}}b}"}, {"a;b", "{a;b}"},
        {"{x}", "{{x}}}"}, {"", "{}"},        {"}}", "{}}}}}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(odbcQuoteValue(c.value), c.quoted) << c.value.toStdString();
}

TEST(OdbcConnection, HostileValuesAddNoKeys) {
    for (const QString &v : kHostileValues) {
        const OdbcAttributes in{{"DRIVER", "FreeTDS"}, {"UID", v}, {"PWD", v}, {"DATABASE", "master"}};
        const QString s = odbcConnectionString(in);
        EXPECT_TRUE(s.endsWith(u';')) << s.toStdString();
        EXPECT_EQ(parseConnectionString(s), in) << s.toStdString();

        // Without doubling, a "}" is refused; every other value reads back the same by both rules.
        if (v.contains(u'}')) {
            EXPECT_THROW(odbcConnectionString(in, OdbcClosingBrace::Refused), OdbcConnectionError);
            continue;
        }
        const QString plain = odbcConnectionString(in, OdbcClosingBrace::Refused);
        EXPECT_EQ(plain, s);
        EXPECT_EQ(parseConnectionString(plain, BraceRule::FreeTds13), in) << plain.toStdString();
    }
}

TEST(OdbcConnection, UnsafeAttributesAreRefused) {
    const OdbcAttributes cases[] = {
        {{"", "x"}},
        {{"PWD;UID", "x"}},
        {{"A=B", "x"}},
        {{"{KEY}", "x"}},
        {{" UID", "x"}},
        {{"UID ", "x"}},
        {{QString::fromLatin1("U\0D", 3), "x"}},
        {{"PWD", QString::fromLatin1("a\0;UID=sa", 9)}},
    };
    for (const OdbcAttributes &c : cases)
        EXPECT_THROW(odbcConnectionString(c), OdbcConnectionError) << c.first().first.toStdString();
}

TEST(OdbcConnection, MsSqlAttributes) {
    struct Case {
        QString server, host;
    } servers[] = {
        {"(local)", "localhost"},
        {"(LOCAL)\\SQLEXPRESS", "localhost\\SQLEXPRESS"},
        {".", "localhost"},
        {".\\YEDEK", "localhost\\YEDEK"},
        {"PC1\\SQLEXPRESS", "PC1\\SQLEXPRESS"},
        {" db.example.com ", "db.example.com"},
    };
    for (const Case &c : servers)
        EXPECT_EQ(msSqlServerHost(c.server), c.host) << c.server.toStdString();

    for (const bool os : {false, true}) {
        for (const QString &v : kHostileValues) {
            MsSqlConnectionParams p;
            p.server = QStringLiteral("PC1\\SQLEXPRESS");
            p.userName = v;
            p.password = v;
            p.osAuthent = os;
            // The order the job editor gives its parameters in; user and password travel with the
            // system login too.
            const OdbcAttributes expected{{"DRIVER", "FreeTDS"},
                                          {"SERVER", "PC1\\SQLEXPRESS"},
                                          {"DATABASE", "master"},
                                          {"UID", v},
                                          {"PWD", v},
                                          {"Trusted_Connection", os ? "Yes" : "No"}};
            EXPECT_EQ(msSqlAttributes(p), expected);
            if (v.contains(u'}')) {
                EXPECT_THROW(msSqlConnectionString(p), OdbcConnectionError);
                continue;
            }
            for (const BraceRule rule : {BraceRule::Odbc, BraceRule::FreeTds13})
                EXPECT_EQ(parseConnectionString(msSqlConnectionString(p), rule), expected);
        }
    }
    MsSqlConnectionParams withPort;
    withPort.server = QStringLiteral("10.0.0.5");
    withPort.port = 1533;
    EXPECT_EQ(msSqlAttributes(withPort).at(2), (std::pair<QString, QString>{"PORT", "1533"}));
}

// Real connection attempts through the FreeTDS ODBC driver to a closed port. The driver writes a
// log file when the connection string has a "DumpFile" key: only a key of our own makes one, never
// a user name or password, however it is written.
TEST(OdbcConnection, FreeTdsReadsTheQuotedValues) {
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }

    MsSqlConnectionParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = closedPort;
    const QString connectionName = QStringLiteral("FreeTdsQuoting");

    auto attempt = [&](const QString &connectionString) {
        {
            QSqlDatabase db = msSqlDatabase(p, connectionName);
            db.setDatabaseName(connectionString);
            EXPECT_FALSE(db.open());
            EXPECT_FALSE(db.lastError().text().isEmpty());
        }
        QSqlDatabase::removeDatabase(connectionName);
    };

    // A "DumpFile" key smuggled in through the user name and the password.
    const QString smuggled = dir.filePath(QStringLiteral("smuggled.log"));
    const QStringList attacks{
        QStringLiteral("x;DumpFile=%1").arg(smuggled),     QStringLiteral("x;DumpFile={%1").arg(smuggled),
        QStringLiteral("x{;DumpFile={%1;").arg(smuggled),  QStringLiteral("x};DumpFile={%1").arg(smuggled),
        QStringLiteral("x}};DumpFile={%1}").arg(smuggled),
    };
    for (const QString &attack : attacks) {
        p.userName = attack;
        p.password = attack;
        if (attack.contains(u'}')) {
            EXPECT_THROW(msSqlConnectionString(p), OdbcConnectionError) << attack.toStdString();
            continue;
        }
        attempt(msSqlConnectionString(p));
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << attack.toStdString();
    }
    p.userName.clear();
    p.password.clear();

    // Our own key, last in the string, with ";" and "=" in its value: the file gets exactly the
    // name given. (The driver opens its log once per process, so this comes after the attempts
    // that must not open one.)
    const QString ownLog = dir.filePath(QStringLiteral("own;DebugFlags=0.log"));
    attempt(odbcConnectionString(msSqlAttributes(p) + OdbcAttributes{{"DumpFile", ownLog}},
                                 OdbcClosingBrace::Refused));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(ownLog).fileName()});

    // msSqlDatabase builds the same string, and gives the connection no separate user or password.
    {
        QSqlDatabase db = msSqlDatabase(p, connectionName);
        EXPECT_EQ(db.driverName(), QStringLiteral("QODBC"));
        EXPECT_EQ(db.databaseName(), msSqlConnectionString(p));
        EXPECT_TRUE(db.userName().isEmpty());
        EXPECT_TRUE(db.password().isEmpty());
    }
    QSqlDatabase::removeDatabase(connectionName);
}
