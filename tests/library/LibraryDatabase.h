#pragma once

// A Firebird database of its own for each library test, reached through a TZbConnection, and the
// routines' context (or, for the routines bound to widgets, the general component) whose prompts
// are scripted.

#include "FirebirdFixture.h"
#include "ScriptedContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace zbtest {

inline zb::TZbConnectionParams firebirdParams(const QString &path) {
    zb::TZbConnectionParams p;
    p.qtDriver = QStringLiteral("QIBASE");
    p.hostName = QStringLiteral("127.0.0.1");
    p.databaseName = path;
    p.userName = serverLogin().user;
    p.password = serverLogin().password;
    p.connectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    return p;
}

// The sample table KAYIT (ID, ADI) with its three rows, in a new database, and a connection.
template <class Scripted> class LibraryDatabaseT : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_FIREBIRD(); // under CI a missing server fails the test
        path = sampleDatabase(folder);
        db = std::make_unique<zb::TZbConnection>(firebirdParams(path), zb::TZbConnectionKind::Firebird);
        db->Open();
    }

    // Runs statements outside the routines under test, each committed.
    void exec(const QString &sql) {
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // The generator procedure the maker's databases carry; the Firebird rewrite of GEN_ID calls it.
    void addGenerators() {
        exec(QStringLiteral("CREATE GENERATOR GEN_KAYIT"));
        exec(QStringLiteral("CREATE PROCEDURE SP_GEN_ID (GEN_NAME VARCHAR(63), INCREMENT BIGINT) RETURNS "
                            "(GEN_VALUE BIGINT) AS "
                            "BEGIN EXECUTE STATEMENT 'SELECT GEN_ID(' || GEN_NAME || ', ' || INCREMENT || ') "
                            "FROM RDB$DATABASE' "
                            "INTO :GEN_VALUE; SUSPEND; END"));
    }

    // What another connection sees (only committed work).
    QVariant committedValue(const QString &sql) {
        zb::TZbConnection other(db->Params(), db->kind());
        other.Open();
        auto q = other.createQuery(sql);
        q->Open();
        return q->isEmpty() ? QVariant() : q->field(0)->value();
    }

    ServerFolder folder;
    QString path;
    std::unique_ptr<zb::TZbConnection> db;
    Scripted genel;
};

using LibraryDatabase = LibraryDatabaseT<ScriptedContext>;

} // namespace zbtest
