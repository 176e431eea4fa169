#include "LanguageSearch.h"
#include "OdbcHelpers.h"
#include "SqlServerDiscovery.h"
#include "WidgetProbes.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <functional>

using namespace zb;
using zbtest::comboItems;

namespace {

// A reply as the SQL Server browser sends it: instances as key/value groups separated by ";;".
struct Instance {
    QByteArray server, instance;
};

QByteArray replyText(const QList<Instance> &instances) {
    QByteArray text;
    int port = 1433;
    for (const Instance &i : instances)
        text += "ServerName;" + i.server + ";InstanceName;" + i.instance +
                ";IsClustered;No;Version;15.0.2000.5;tcp;" + QByteArray::number(port++) + ";;";
    return text;
}

// The entry that an instance gives in the list.
QString entryOf(const Instance &i) {
    if (i.instance == "MSSQLSERVER")
        return QStringLiteral("(local)");
    return QString::fromLatin1(i.server).toUpper() + u'\\' + QString::fromLatin1(i.instance).toUpper();
}

// A small SQL Server browser on a loopback address: it answers every request with its replies,
// after letting beforeReply act (to have others send first).
class FakeBrowser {
public:
    explicit FakeBrowser(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                         quint16 port = 0) {
        bound = socket.bind(address, port);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                requests << d.data();
                if (beforeReply)
                    beforeReply(d.senderAddress(), quint16(d.senderPort()));
                for (const QByteArray &reply : replies)
                    socket.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    quint16 port() const { return socket.localPort(); }
    QHostAddress address() const { return socket.localAddress(); }

    bool bound = false;
    QUdpSocket socket;
    QList<QByteArray> replies;
    QList<QByteArray> requests;
    std::function<void(const QHostAddress &, quint16)> beforeReply;
};

// Runs a search and waits for its one finished() signal.
QStringList search(SqlServerDiscovery &discovery) {
    QSignalSpy finished(&discovery, &SqlServerDiscovery::finished);
    discovery.start();
    EXPECT_TRUE(discovery.isRunning()); // start() returns at once; the answer comes later
    EXPECT_TRUE(finished.wait(discovery.receiveTimeout() + 20000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(discovery.isRunning());
    return finished.isEmpty() ? QStringList() : finished.first().first().toStringList();
}

constexpr int kTestReceiveTimeoutMs = 1500;
// A wait that only a reply or an error ends within a test's run: the search's end without an
// error after it is a failure.
constexpr int kLongWaitMs = 20000;

} // namespace

// ---- replies ----

TEST(SqlServerDiscovery, ReplyParsing) {
    const Instance local{"PC1", "MSSQLSERVER"}, express{"pc1", "SQLEXPRESS"}, named{"Db-Srv", "Muhasebe2"};
    struct Case {
        const char *what;
        QList<Instance> instances;
    } cases[] = {
        {"default instance", {local}},
        {"named instance, lower case", {express}},
        {"two groups in reply order", {express, local}},
        {"three groups", {named, local, express}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (const Instance &i : c.instances)
            expected << entryOf(i);
        EXPECT_EQ(parseSqlBrowserReply(makeSqlBrowserReply(replyText(c.instances))), expected) << c.what;
    }
}

TEST(SqlServerDiscovery, ReplyParsingEdges) {
    struct Case {
        const char *what;
        QByteArray datagram;
        QStringList expected;
    } cases[] = {
        {"blank instance name adds nothing",
         makeSqlBrowserReply("ServerName;PC1;InstanceName; ;tcp;1433;;"),
         {}},
        {"blank server name adds nothing", makeSqlBrowserReply("ServerName;;InstanceName;X;;"), {}},
        // Only a-z are upper-cased; the name's byte 0xFE is the Turkish s-cedilla of the ANSI code page.
        {"letters beyond A-Z stay",
         makeSqlBrowserReply("ServerName;pc1;InstanceName;\xFE"
                             "ube;;"),
         {QStringLiteral("PC1\\\u015fUBE")}},
        {"other keys are ignored",
         makeSqlBrowserReply("Version;1;ServerName;A;tcp;1;InstanceName;B;np;x;;"),
         {QStringLiteral("A\\B")}},
        {"empty reply", makeSqlBrowserReply(""), {}},
        {"wrong type byte",
         QByteArray("\x04") + makeSqlBrowserReply(replyText({{"PC1", "SQLEXPRESS"}})).mid(1),
         {}},
        {"length says more", makeSqlBrowserReply(replyText({{"PC1", "SQLEXPRESS"}})).chopped(1), {}},
        {"length says less", makeSqlBrowserReply(replyText({{"PC1", "SQLEXPRESS"}})) + "X", {}},
        {"shorter than a header", QByteArray("\x05\x00", 2), {}},
        {"no header at all", replyText({{"PC1", "SQLEXPRESS"}}), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSqlBrowserReply(c.datagram), c.expected) << c.what;
}

// ---- discovery against a browser on loopback ----

TEST(SqlServerDiscovery, FakeBrowserGivesLocalAndExpress) {
    FakeBrowser browser;
    ASSERT_TRUE(browser.bound);
    browser.replies << makeSqlBrowserReply(replyText({{"PC1", "MSSQLSERVER"}, {"PC1", "SQLEXPRESS"}}));

    SqlServerDiscovery discovery;
    discovery.setTarget(browser.address(), browser.port());
    discovery.setReceiveTimeout(kTestReceiveTimeoutMs);
    QSignalSpy found(&discovery, &SqlServerDiscovery::serverFound);
    const QStringList list = search(discovery);

    EXPECT_EQ(list, (QStringList{QStringLiteral("(local)"), QStringLiteral("PC1\\SQLEXPRESS")}));
    EXPECT_EQ(found.count(), list.size());
    EXPECT_EQ(discovery.errorString(), QString());
    ASSERT_EQ(browser.requests.size(), 1);
    EXPECT_EQ(browser.requests.first(), QByteArray(1, '\x02'));
}

TEST(SqlServerDiscovery, GeneralComponentWaitsAndFillsTheList) {
    FakeBrowser browser;
    ASSERT_TRUE(browser.bound);
    browser.replies << makeSqlBrowserReply(replyText({{"PC1", "MSSQLSERVER"}, {"PC1", "SQLEXPRESS"}}));

    TZbGenelCmp cmp;
    QStringList list{QStringLiteral("eski kayıt")};
    cmp.FindSQLServers(list, browser.address(), browser.port(), kTestReceiveTimeoutMs);
    EXPECT_EQ(list, (QStringList{QStringLiteral("(local)"), QStringLiteral("PC1\\SQLEXPRESS")}));
}

TEST(SqlServerDiscovery, TwoRepliesInArrivalOrder) {
    const QList<Instance> first{{"PC1", "SQLEXPRESS"}}, second{{"PC1", "MSSQLSERVER"}, {"PC1", "YEDEK"}};
    FakeBrowser browser;
    ASSERT_TRUE(browser.bound);
    browser.replies << makeSqlBrowserReply(replyText(first)) << makeSqlBrowserReply(replyText(second));

    SqlServerDiscovery discovery;
    discovery.setTarget(browser.address(), browser.port());
    discovery.setReceiveTimeout(kTestReceiveTimeoutMs);
    QStringList expected;
    for (const Instance &i : first + second)
        expected << entryOf(i);
    EXPECT_EQ(search(discovery), expected);
}

TEST(SqlServerDiscovery, NoAnswerGivesAnEmptyListAfterOneWait) {
    FakeBrowser silent;
    ASSERT_TRUE(silent.bound);
    SqlServerDiscovery discovery;
    discovery.setTarget(silent.address(), silent.port());
    discovery.setReceiveTimeout(300);
    EXPECT_EQ(search(discovery), QStringList());
    EXPECT_EQ(discovery.errorString(), QString());
    EXPECT_EQ(silent.requests.size(), 1);
}

namespace {

// A loopback port where nothing listens: the system answers a datagram with "port unreachable".
quint16 closedUdpPort() {
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.localPort();
}

} // namespace

// The system reporting the browser's port as unreachable is a socket error: it ends the search at
// once (not after the wait) and reaches the caller of FindSQLServers, worded for the user.
TEST(SqlServerDiscovery, AnUnreachablePortIsASocketError) {
    const quint16 closedPort = closedUdpPort();
    ASSERT_NE(closedPort, 0);
    SqlServerDiscovery discovery;
    discovery.setTarget(QHostAddress(QHostAddress::LocalHost), closedPort);
    discovery.setReceiveTimeout(kLongWaitMs); // far longer than the error takes to come
    EXPECT_EQ(search(discovery), QStringList());
    EXPECT_TRUE(discovery.errorString().contains(QStringLiteral("Connection refused")))
        << discovery.errorString().toStdString();
    EXPECT_TRUE(discovery.errorString().contains(QStringLiteral("Bağlantı reddedildi")))
        << discovery.errorString().toStdString();

    TZbGenelCmp cmp;
    QStringList list{QStringLiteral("eski kayıt")};
    try {
        cmp.FindSQLServers(list, QHostAddress(QHostAddress::LocalHost), closedPort, kLongWaitMs);
        ADD_FAILURE() << "no error reached the caller";
    } catch (const SocketError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Connection refused"))) << e.what();
    }
    EXPECT_EQ(list, QStringList());
}

// Each datagram of the browser starts the wait again: a second reply that comes after the first
// wait would have ended (counted from the request) is still taken, and the search ends only with
// the first wait that brings nothing.
TEST(SqlServerDiscovery, EachReplyStartsTheWaitAgain) {
    constexpr int kWaitMs = 300;
    const QList<Instance> first{{"PC1", "SQLEXPRESS"}}, second{{"PC1", "MSSQLSERVER"}};
    FakeBrowser browser;
    ASSERT_TRUE(browser.bound);
    browser.replies << makeSqlBrowserReply(replyText(first));
    QHostAddress client;
    quint16 clientPort = 0;
    browser.beforeReply = [&](const QHostAddress &a, quint16 p) {
        client = a;
        clientPort = p;
    };

    SqlServerDiscovery discovery;
    discovery.setTarget(browser.address(), browser.port());
    discovery.setReceiveTimeout(kWaitMs);
    QElapsedTimer sinceStart;
    int secondSent = 0;
    QObject::connect(&discovery, &SqlServerDiscovery::serverFound, [&](const QString &entry) {
        if (entry != entryOf(first.first()))
            return;
        // The browser's second answer is held until the first one was received and more than one
        // wait has passed since the request; it is sent from the event loop after this reply.
        while (sinceStart.elapsed() <= 2 * kWaitMs)
            QThread::msleep(10);
        QTimer::singleShot(1, &browser.socket, [&] {
            ++secondSent;
            browser.socket.writeDatagram(makeSqlBrowserReply(replyText(second)), client, clientPort);
        });
    });
    sinceStart.start();
    EXPECT_EQ(search(discovery), (QStringList{entryOf(first.first()), entryOf(second.first())}));
    EXPECT_EQ(secondSent, 1);
    EXPECT_EQ(discovery.errorString(), QString());
}

TEST(SqlServerDiscovery, OnlyTheAskedBrowserIsHeard) {
    FakeBrowser browser;
    ASSERT_TRUE(browser.bound);
    // Others that answer first: another port of the same address, and another address (127.0.0.2)
    // on the browser's own port. Each sends a well-formed reply that must not count.
    QUdpSocket otherPort, otherAddress;
    ASSERT_TRUE(otherPort.bind(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(otherAddress.bind(QHostAddress(QStringLiteral("127.0.0.2")), browser.port()));
    const QByteArray intruderReply = makeSqlBrowserReply(replyText({{"EVIL", "INTRUDER"}}));
    browser.beforeReply = [&](const QHostAddress &client, quint16 clientPort) {
        otherPort.writeDatagram(intruderReply, client, clientPort);
        otherAddress.writeDatagram(intruderReply, client, clientPort);
    };
    const QList<Instance> real{{"PC1", "SQLEXPRESS"}};
    // The asked browser's own malformed datagram is dropped too; its real reply counts.
    browser.replies << QByteArray("\x05\x01\x00ServerName;X;InstanceName;Y;;")
                    << makeSqlBrowserReply(replyText(real));

    SqlServerDiscovery discovery;
    discovery.setTarget(browser.address(), browser.port());
    discovery.setReceiveTimeout(kTestReceiveTimeoutMs);
    EXPECT_EQ(search(discovery), QStringList{entryOf(real.first())});
}

TEST(SqlServerDiscovery, CancelEndsARunningSearchWithoutBlocking) {
    FakeBrowser silent;
    ASSERT_TRUE(silent.bound);
    SqlServerDiscovery discovery;
    discovery.setTarget(silent.address(), silent.port());
    discovery.setReceiveTimeout(600000); // would never end by itself within the test
    QSignalSpy finished(&discovery, &SqlServerDiscovery::finished);
    discovery.start();
    ASSERT_TRUE(discovery.isRunning());
    discovery.start(); // a second start while running changes nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.requests.isEmpty(); }, 20000));
    discovery.cancel();
    EXPECT_FALSE(discovery.isRunning());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toStringList(), QStringList());
    EXPECT_EQ(silent.requests.size(), 1);
}

TEST(SqlServerDiscovery, DefaultTargetIsTheComputersOwnAddress) {
    // Nothing answers on this computer's port 1434 in the test environment: the system reports the
    // port unreachable, and the list stays empty.
    SqlServerDiscovery discovery;
    EXPECT_TRUE(discovery.targetAddress().isNull());
    EXPECT_EQ(discovery.targetPort(), kSqlBrowserPort);
    discovery.setReceiveTimeout(kLongWaitMs);
    EXPECT_EQ(search(discovery), QStringList());
    EXPECT_TRUE(discovery.errorString().contains(QStringLiteral("Connection refused")))
        << discovery.errorString().toStdString();
}

// ---- computer name and address ----

TEST(SqlServerDiscovery, MachineNamePrefersTheStoredName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *what;
        const char *content; // nullptr: no file
        QString expected;
    } cases[] = {
        {"stored name wins", "YENI-PC\n", QStringLiteral("YENI-PC")},
        {"blanks and CR LF trimmed", "  muhasebe-01 \r\nikinci satir\r\n", QStringLiteral("muhasebe-01")},
        {"empty file", "", QSysInfo::machineHostName()},
        {"blank line", " \n", QSysInfo::machineHostName()},
        {"no file", nullptr, QSysInfo::machineHostName()},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("hostname%1").arg(n++));
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(machineName(path), c.expected) << c.what;
    }
    EXPECT_FALSE(TZbGenelCmp::GetMachine().isEmpty());
}

TEST(SqlServerDiscovery, LocalAddressIsOneOfTheHostsIPv4Addresses) {
    const QString ip = TZbGenelCmp::GetLocalIP();
    const QList<QHostAddress> addresses = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    if (ip.isEmpty()) {
        EXPECT_TRUE(std::none_of(addresses.begin(), addresses.end(), [](const QHostAddress &a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol;
        }));
        return;
    }
    const QHostAddress address(ip);
    EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_TRUE(addresses.contains(address));
}

// ---- database lists ----

namespace {

// A real database behind the ODBC driver, standing for SQL Server (the SQLite ODBC driver), with
// the connection in the SQL Server dialect: its attached schema "SYS" has a SYSDATABASES table, so
// the database-list statement runs as the MS SQL job editor writes it.
class DatabaseList : public ::testing::Test {
protected:
    struct Db {
        QString name;
        int id;
    };
    const QList<Db> databases{{"master", 1},   {"tempdb", 2}, {"model", 3}, {"msdb", 4},
                              {"Muhasebe", 5}, {"Stok", 6},   {"Arsiv", 7}, {"Bordro", 12}};
    static inline const QString kListSql =
        QStringLiteral("SELECT NAME FROM SYS.SYSDATABASES WHERE DBID>=5 ORDER BY 1");

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString driver = zbtest::sqliteOdbcDriver();
        ASSERT_FALSE(driver.isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        TZbConnectionParams p;
        p.qtDriver = QStringLiteral("QODBC");
        p.databaseName = QStringLiteral("DRIVER={%1};Database=%2")
                             .arg(driver, dir.filePath(QStringLiteral("main.sqlite")));
        db = std::make_unique<TZbConnection>(p, TZbConnectionKind::SQLServer);
        ASSERT_NO_THROW(db->Open());
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec(QStringLiteral("ATTACH DATABASE '%1' AS SYS").arg(dir.filePath("sys.sqlite"))));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE SYS.SYSDATABASES (NAME TEXT, DBID INTEGER)")));
        for (const Db &d : databases)
            ASSERT_TRUE(q.exec(
                QStringLiteral("INSERT INTO SYS.SYSDATABASES VALUES ('%1', %2)").arg(d.name).arg(d.id)));
    }

    // The user databases (id 5 and up) ordered by name, those whose name holds `part` when given.
    QStringList userDatabases(const QString &part = {}) const {
        QList<Db> out;
        std::copy_if(databases.begin(), databases.end(), std::back_inserter(out), [&part](const Db &d) {
            return d.id >= 5 && d.name.contains(part, Qt::CaseInsensitive);
        });
        std::sort(out.begin(), out.end(), [](const Db &a, const Db &b) { return a.name < b.name; });
        QStringList names;
        for (const Db &d : out)
            names << d.name;
        return names;
    }

    static QStringList columnOf(TZbAdQuery &q) {
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.field(0)->asString();
        return values;
    }

    QTemporaryDir dir;
    std::unique_ptr<TZbConnection> db;
    TZbGenelCmp cmp;
};

// The user databases whose name holds an "o", asked in the Firebird dialect: the SQL Server
// rewrite turns Firebird's one-row table RDB$DATABASE into a one-row select and the "#004" marks
// into "%"; run as written, the statement names a table the database does not have.
const QString kFirebirdDialectSql =
    QStringLiteral("SELECT NAME FROM SYS.SYSDATABASES WHERE DBID >= 5 * (SELECT COUNT(*) FROM RDB$DATABASE) "
                   "AND NAME LIKE '#004#004o#004#004' ORDER BY 1");

} // namespace

TEST_F(DatabaseList, QueryCreate) {
    const auto blank = cmp.QueryCreate(*db, QStringLiteral("  \r\n "), true);
    EXPECT_FALSE(blank->active());
    EXPECT_EQ(blank->Connection(), db.get());

    for (const bool oneWay : {true, false}) {
        const auto q = cmp.QueryCreate(*db, kListSql, oneWay);
        EXPECT_TRUE(q->active());
        EXPECT_EQ(columnOf(*q), userDatabases());
    }

    // The query rewrites for the connection's dialect before it opens, as every rewriting query.
    const auto rewritten = cmp.QueryCreate(*db, kFirebirdDialectSql, true);
    EXPECT_EQ(rewritten->SQL(), TranslateSQL(kDialectMSSQL, kFirebirdDialectSql));
    EXPECT_FALSE(rewritten->SQL().contains(QStringLiteral("RDB$DATABASE")));
    EXPECT_TRUE(rewritten->SQL().contains(QStringLiteral("LIKE '%o%'")));
    EXPECT_EQ(columnOf(*rewritten), userDatabases(QStringLiteral("o")));
    EXPECT_EQ(
        columnOf(*cmp.QueryCreate(db->database(), TZbConnectionKind::SQLServer, kFirebirdDialectSql, true)),
        userDatabases(QStringLiteral("o")));
    // Reopened on a text parameter, the parameter's value is rewritten too.
    rewritten->Close();
    rewritten->setSQL(
        QStringLiteral("SELECT NAME FROM SYS.SYSDATABASES WHERE DBID>=5 AND NAME LIKE :P ORDER BY 1"));
    rewritten->ParamByName(QStringLiteral("P")).setAsString(QStringLiteral("#004#004u#004#004"));
    rewritten->Open();
    EXPECT_EQ(columnOf(*rewritten), userDatabases(QStringLiteral("u")));

    EXPECT_THROW(cmp.QueryCreate(*db, QStringLiteral("SELECT FROM NOWHERE"), true), SqlQueryError);
    TZbConnection closed(db->Params(), TZbConnectionKind::SQLServer);
    EXPECT_THROW(cmp.QueryCreate(closed, kListSql, true), SqlQueryError);
}

TEST_F(DatabaseList, ComboVeriAktarSendsTheConnectionsDialect) {
    QComboBox combo;
    cmp.ComboVeriAktar(*db, kFirebirdDialectSql, {&combo}, false);
    EXPECT_EQ(comboItems(&combo), userDatabases(QStringLiteral("o")));
    QComboBox other;
    cmp.ComboVeriAktar(db->database(), TZbConnectionKind::SQLServer, kFirebirdDialectSql, {&other}, true);
    EXPECT_EQ(comboItems(&other), QStringList{" "} + userDatabases(QStringLiteral("o")));
}

TEST_F(DatabaseList, ComboVeriAktarFillsNamesAndValues) {
    const QStringList names = userDatabases();
    QStringList ids;
    for (const QString &name : names)
        for (const Db &d : databases)
            if (d.name == name)
                ids << QString::number(d.id);

    // The job editor's list: one combo box, no blank, no values.
    QComboBox combo;
    combo.addItem(QStringLiteral("eski"));
    cmp.ComboVeriAktar(*db, kListSql, {&combo}, false);
    EXPECT_EQ(comboItems(&combo), names);

    // With a value list it runs parallel to the items, after the blank.
    QStringList values{QStringLiteral("eski")};
    cmp.ComboVeriAktar(*db,
                       QStringLiteral("SELECT NAME, DBID FROM SYS.SYSDATABASES WHERE DBID>=5 ORDER BY 1"),
                       {&combo}, true, &values);
    EXPECT_EQ(comboItems(&combo), QStringList{" "} + names);
    EXPECT_EQ(values, QStringList{" "} + ids);

    // Two combo boxes each get every row; the value list gets one value per combo box and row.
    QComboBox second;
    cmp.ComboVeriAktar(*db,
                       QStringLiteral("SELECT NAME, DBID FROM SYS.SYSDATABASES WHERE DBID>=5 ORDER BY 1"),
                       {&combo, &second}, false, &values);
    EXPECT_EQ(comboItems(&combo), names);
    EXPECT_EQ(comboItems(&second), names);
    QStringList doubled;
    for (const QString &id : ids)
        doubled << id << id;
    EXPECT_EQ(values, doubled);
}

TEST_F(DatabaseList, ComboVeriAktarWithoutRowsLeavesTheBlank) {
    QComboBox a, b;
    a.addItems({"x", "y"});
    QStringList values{"v"};
    cmp.ComboVeriAktar(*db, QStringLiteral("SELECT NAME, DBID FROM SYS.SYSDATABASES WHERE DBID>1000"),
                       {&a, &b}, true, &values);
    EXPECT_EQ(comboItems(&a), QStringList{" "});
    EXPECT_EQ(comboItems(&b), QStringList{" "});
    EXPECT_EQ(values, QStringList{" "});
}

TEST_F(DatabaseList, ComboVeriAktarErrorsReachTheCaller) {
    struct Case {
        const char *what;
        QString sql;
        bool withValues;
    } cases[] = {
        {"statement the database refuses", QStringLiteral("SELECT NAME FROM SYS.YOK"), false},
        {"value list needs a second column", kListSql, true},
    };
    for (const Case &c : cases) {
        QComboBox combo;
        combo.addItem(QStringLiteral("eski"));
        QStringList values;
        try {
            cmp.ComboVeriAktar(*db, c.sql, {&combo}, true, c.withValues ? &values : nullptr);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SqlQueryError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
        EXPECT_EQ(comboItems(&combo), QStringList{" "}) << c.what; // emptied, then only the blank was added
    }
}
