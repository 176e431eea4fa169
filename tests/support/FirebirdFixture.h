#pragma once

// A real Firebird server for the tests: its SYSDBA login, folders the server may write into, and
// small databases made and read through the client API and Qt's QIBASE driver. Tests call
// SKIP_WITHOUT_FIREBIRD() first: without a usable server they are skipped with the reason, except
// under CI (the variable CI set), where a missing server fails them: CI never passes with the
// database tests left out.

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace zbtest {

constexpr int kGuardMs = 120000; // keeps a stuck server from hanging a test program

struct ServerLogin {
    QString user;
    QString password;
    QString skipReason; // empty when the server answers
};
const ServerLogin &serverLogin();

// Whether a test's real part must be there: under CI it must.
bool realPartsRequired();

#define SKIP_WITHOUT_FIREBIRD()                                                                              \
    do {                                                                                                     \
        if (!zbtest::serverLogin().skipReason.isEmpty()) {                                                   \
            if (zbtest::realPartsRequired())                                                                 \
                GTEST_FAIL() << "CI needs the Firebird server: "                                             \
                             << zbtest::serverLogin().skipReason.toStdString();                              \
            GTEST_SKIP() << zbtest::serverLogin().skipReason.toStdString();                                  \
        }                                                                                                    \
    } while (0)

// A temporary folder the server (user "firebird") may write into.
struct ServerFolder {
    QTemporaryDir dir;
    ServerFolder();
    QString path(const QString &name = {}) const { return name.isEmpty() ? dir.path() : dir.filePath(name); }
};

// Creates a database on the local server; the server's message on failure, else "".
QString createDatabase(const QString &path);

// An open QIBASE connection to a database of the local server, removed when it goes away.
class Connection {
public:
    explicit Connection(const QString &path);
    ~Connection();
    QString error() const { return m_error; }
    QSqlDatabase db() const;

private:
    QString m_name;
    QString m_error;
};

using Rows = QList<std::pair<int, QString>>;
const Rows &sampleRows();
// Creates table KAYIT (ID, ADI) and fills it; the error text or "".
QString fillDatabase(const QString &path, const Rows &rows);
Rows readRows(const QString &path, QString *error);
// Adds a table BUYUK of `rows` rows of about 300 bytes of varied text each (about 60 MB of
// database per 200000 rows), written by the server in blocks of inserts; the error text or "".
QString fillLargeTable(const QString &path, int rows);
// Drops a database of the local server (a file this user may not be able to delete); "" or the error.
QString dropDatabase(const QString &path);
// A database with the sample rows, made for one test.
QString sampleDatabase(const ServerFolder &folder, const QString &name = QStringLiteral("Muhasebe.fdb"));
// A name no other test (of this run, another run or another checkout on this machine) takes in a
// folder they share, such as the server's own database folder: the prefix, this process's number
// and a random part (a process number alone comes back once its process has gone).
QString uniqueName(const QString &prefix);

} // namespace zbtest
