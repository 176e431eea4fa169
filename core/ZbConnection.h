#pragma once

#include "SqlDialect.h"
#include "SqlServerDiscovery.h" // SqlQueryError

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace zb {

class TZbAdQuery;
class TZbConnection;

// The transaction of a connection. Qt's drivers know a plain commit and rollback only; the
// retaining forms (the work is made permanent or undone and the transaction goes on) are a plain
// one followed at once by a new transaction, so that Active() stays true as callers expect.
class TZbTransaction {
public:
    explicit TZbTransaction(TZbConnection &connection) : m_connection(connection) {}

    bool Active() const { return m_active; }
    // Each throws SqlQueryError with the driver's message; on a failed commit the transaction
    // stays active, so the caller can still roll it back.
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();

    // A savepoint inside the active transaction, so that one statement's failure can be undone
    // without the work before it. Each throws SqlQueryError with the driver's message.
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);

private:
    friend class TZbConnection;
    TZbConnection &m_connection;
    bool m_active = false;
};

// What a connection is opened with; copied as a whole between connections.
struct TZbConnectionParams {
    QString qtDriver = QStringLiteral("QIBASE"); // the Qt SQL driver: QIBASE, QODBC, QSQLITE
    QString hostName;
    QString databaseName;
    QString userName;
    QString password;
    QString connectOptions;
    int port = -1;
};

// A database connection with its transaction, for the routines that run statements, scripts and
// cached updates. It owns a Qt connection of a name of its own. The dialect (Firebird or SQL
// Server) is stated by whoever makes it, as for TZbAdQuery.
class TZbConnection : public QObject {
    Q_OBJECT
public:
    explicit TZbConnection(TZbConnectionKind kind = TZbConnectionKind::Firebird, QObject *parent = nullptr);
    TZbConnection(const TZbConnectionParams &params, TZbConnectionKind kind, QObject *parent = nullptr);
    ~TZbConnection() override;

    TZbConnectionKind kind() const { return m_kind; }
    void setKind(TZbConnectionKind kind) { m_kind = kind; }
    QString DriverName() const { return dialectName(m_kind); } // "IB" or "MSSQL"

    const TZbConnectionParams &Params() const { return m_params; }
    // Takes effect on the next connect; a connected connection is closed first.
    void setParams(const TZbConnectionParams &params);

    QSqlDatabase database() const;
    bool Connected() const;
    // Connects (throws SqlQueryError with the driver's message) or disconnects. Disconnecting
    // rolls back a transaction that is still active.
    void setConnected(bool connected);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    TZbTransaction &Transaction() { return m_transaction; }

    // Firebird: runs a statement in a short transaction of its own on this attachment (read
    // committed), beside the connection's transaction, which it does not touch. With Wait false a
    // record another transaction holds is a conflict at once instead of a wait. With Commit the
    // work is committed, otherwise it is rolled back (a trial). True when it ran (and committed);
    // false with the server's message otherwise. Other databases: false.
    bool executeApart(const QString &sql, bool Commit, bool Wait, QString *error);

    // A query on this connection (the caller owns it). Made where the query is known
    // (ZbAdQuery.cpp): the connection itself needs no query, so it does not depend on one.
    std::unique_ptr<TZbAdQuery> createQuery(const QString &sql = {}) const;

    // Firebird: the table and column each column of a statement comes from and the size of text
    // columns, asked of the client library (Qt's driver tells neither) over an attachment of its
    // own, made on first use. Empty for other databases or when the statement cannot be prepared.
    QList<ColumnOrigin> describeColumns(const QString &sql);

private:
    struct DescribeAttachment;
    DescribeAttachment *attachForDescribe();
    void detachDescribe();
    std::unique_ptr<DescribeAttachment> m_describe;

    QString m_name;
    TZbConnectionKind m_kind;
    TZbConnectionParams m_params;
    TZbTransaction m_transaction;
};

} // namespace zb
