/*
 * Helpers for tests against the local Firebird server. The login is read once from the environment
 * or the password file and checked by a probe attach. Databases are created and dropped through
 * the C client API, while rows are written and read through Qt's QIBASE driver over short-lived
 * named connections. The create, fill and drop helpers return an empty string on success and the
 * server's error text otherwise, so a test can assert on it and print it.
 */
#include "FirebirdFixture.h"

#include "FbServices.h"
#include "FirebirdBackup.h"
#include "FirebirdPasswordFile.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <algorithm>

using namespace zb;
using namespace zb::backup;

namespace zbtest {

// ---------------------------------------------------------------------------------------------
// The local server and its SYSDBA login

bool realPartsRequired() {
    // Any non-empty CI variable turns a missing server, disk or tool into a failure instead of a
    // skip.
    return !qEnvironmentVariableIsEmpty("CI");
}

const ServerLogin &serverLogin() {
    // Worked out once, on the first call, and kept for every later one: the environment variable
    // comes first, then the password file, and the user defaults to SYSDBA. An empty skipReason
    // means the probe attach with this login succeeded.
    static const ServerLogin login = [] {
        ServerLogin l;
        l.user = qEnvironmentVariable("ISC_USER", zbtest::passwordFileValue(QStringLiteral("ISC_USER")));
        if (l.user.isEmpty())
            l.user = QStringLiteral("SYSDBA");
        l.password =
            qEnvironmentVariable("ISC_PASSWORD", zbtest::passwordFileValue(QStringLiteral("ISC_PASSWORD")));
        if (l.password.isEmpty()) {
            l.skipReason =
                QStringLiteral("no SYSDBA password (ISC_PASSWORD or /etc/firebird/3.0/SYSDBA.password)");
            return l;
        }
        FbServices probe;
        if (!probe.attach(kLocalFirebirdServer, l.user, l.password))
            l.skipReason = QStringLiteral("no usable Firebird server on 127.0.0.1: ") + probe.errorText();
        return l;
    }();
    return login;
}

ServerFolder::ServerFolder() {
    // 0x7777 sets every read, write and execute flag Qt has for owner, user, group and others, so
    // the folder is open to every user, the server's included.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
}

static QString sqlText(const QString &text) {
    // Makes a SQL string literal by doubling each quote: it's becomes 'it''s'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Creates a database on the local server through the client API.
QString createDatabase(const QString &path) {
    const ServerLogin &login = serverLogin();
    const QByteArray statement =
        (QStringLiteral("CREATE DATABASE ") + sqlText(kLocalFirebirdServer + u':' + path) +
         QStringLiteral(" USER ") + sqlText(login.user) + QStringLiteral(" PASSWORD ") +
         sqlText(login.password) + QStringLiteral(" DEFAULT CHARACTER SET UTF8"))
            .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With a zero database handle, CREATE DATABASE in dialect 3 creates the database and leaves it
    // attached to db, which is detached below.
    isc_dsql_execute_immediate(status, &db, &tr, 0, statement.constData(), 3, nullptr);
    // A status vector that holds an error has 1 in its first slot and a non-zero code in the
    // second. fb_interpret walks it one message per call, and the messages are joined into the
    // returned text.
    if (status[0] == 1 && status[1] != 0) {
        const ISC_STATUS *cursor = status;
        char buffer[512];
        QStringList parts;
        while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
            parts << QString::fromUtf8(buffer);
        return parts.join(u' ');
    }
    isc_detach_database(status, &db);
    return {};
}

// A UUID names the Qt connection, so several connections, to one database or to many, can exist at
// once.
Connection::Connection(const QString &path) : m_name(QUuid::createUuid().toString()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    db.setHostName(kLocalFirebirdServer);
    db.setDatabaseName(path);
    db.setUserName(serverLogin().user);
    db.setPassword(serverLogin().password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        m_error = db.lastError().text();
}

Connection::~Connection() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::db() const {
    return QSqlDatabase::database(m_name, false);
}

const Rows &sampleRows() {
    static const Rows rows = {{1, QStringLiteral("Muhasebe")},
                              {2, QStringLiteral("Şube İzmir")},
                              {3, QStringLiteral("Çağrı Öğüt")}};
    return rows;
}

QString fillDatabase(const QString &path, const Rows &rows) {
    Connection connection(path);
    if (!connection.error().isEmpty())
        return connection.error();
    QSqlDatabase db = connection.db();
    QSqlQuery query(db);
    // The CREATE TABLE is committed before any insert, since Firebird needs DDL committed before
    // the table takes rows. The inserts then share one transaction that is committed at the end.
    if (!query.exec(QStringLiteral("CREATE TABLE KAYIT (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40))")))
        return query.lastError().text();
    db.commit();
    db.transaction();
    query.prepare(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (?, ?)"));
    for (const auto &[id, name] : rows) {
        query.addBindValue(id);
        query.addBindValue(name);
        if (!query.exec())
            return query.lastError().text();
    }
    return db.commit() ? QString() : db.lastError().text();
}

// error must point to a string; it is written only when the connection or the query fails. The
// rows come back sorted by ID.
Rows readRows(const QString &path, QString *error) {
    Rows rows;
    Connection connection(path);
    if (!connection.error().isEmpty()) {
        *error = connection.error();
        return rows;
    }
    QSqlQuery query(connection.db());
    if (!query.exec(QStringLiteral("SELECT ID, ADI FROM KAYIT ORDER BY ID"))) {
        *error = query.lastError().text();
        return rows;
    }
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString()});
    return rows;
}

QString fillLargeTable(const QString &path, int rows) {
    Connection connection(path);
    if (!connection.error().isEmpty())
        return connection.error();
    QSqlDatabase db = connection.db();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE BUYUK (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(100), "
                                   "B DOUBLE PRECISION, C VARCHAR(200))")))
        return query.lastError().text();
    db.commit();
    // Rows go in blocks of 50000, each an EXECUTE BLOCK in its own committed transaction. For
    // 120000 rows the blocks are 0..49999, 50000..99999 and 100000..119999, the last one cut short
    // by std::min.
    constexpr int kBlock = 50000;
    for (int first = 0; first < rows; first += kBlock) {
        db.transaction();
        const QString block =
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                           "INSERT INTO BUYUK VALUES (:I, UUID_TO_CHAR(GEN_UUID()) || ' ' || "
                           "UUID_TO_CHAR(GEN_UUID()), RAND() * 1e6, UUID_TO_CHAR(GEN_UUID()) || ' kayit ' || "
                           ":I || ' ' || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID())); "
                           "I = I + 1; END END")
                .arg(first)
                .arg(std::min(rows, first + kBlock));
        if (!query.exec(block))
            return query.lastError().text();
        if (!db.commit())
            return db.lastError().text();
    }
    return {};
}

QString dropDatabase(const QString &path) {
    const ServerLogin &login = serverLogin();
    const QByteArray name = (kLocalFirebirdServer + u':' + path).toUtf8();
    // The attach parameter buffer is a version byte, then for the user and the password a tag, a
    // one-byte length and the bytes.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    for (const auto &[tag, value] : {std::pair{isc_dpb_user_name, login.user.toUtf8()},
                                     std::pair{isc_dpb_password, login.password.toUtf8()}}) {
        dpb.append(char(tag));
        dpb.append(char(value.size()));
        dpb.append(value);
    }
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()),
                        dpb.constData());
    // The drop runs only when the attach succeeded; an error from either call lands in the same
    // status vector.
    if (!(status[0] == 1 && status[1] != 0))
        isc_drop_database(status, &db);
    if (status[0] == 1 && status[1] != 0) {
        const ISC_STATUS *cursor = status;
        char buffer[512];
        QStringList parts;
        while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
            parts << QString::fromUtf8(buffer);
        return parts.join(u' ');
    }
    return {};
}

// A database with the sample rows, made for one test.
QString sampleDatabase(const ServerFolder &folder, const QString &name) {
    const QString path = folder.path(name);
    const QString created = createDatabase(path);
    // EXPECT rather than ASSERT: a failure is recorded and the path is still returned.
    EXPECT_TRUE(created.isEmpty()) << created.toStdString();
    const QString filled = fillDatabase(path, sampleRows());
    EXPECT_TRUE(filled.isEmpty()) << filled.toStdString();
    return path;
}

QString uniqueName(const QString &prefix) {
    // Prefix, process id, '_' and a random 32-bit number in hex, so "db_" in process 4242 may give
    // "db_4242_9f3c01a". Runs side by side are unlikely to collide.
    return prefix + QString::number(QCoreApplication::applicationPid()) + u'_' +
           QString::number(QRandomGenerator::global()->generate(), 16);
}

} // namespace zbtest
