/*
 * Wraps a named Qt SQL connection together with a transaction object and, for Firebird, also calls
 * the client library directly. TZbTransaction keeps its own active flag and drives begin, commit,
 * rollback and dialect-specific savepoint statements through the connection's QSqlDatabase.
 * setConnected registers or removes the named Qt connection and resets that flag, rolling back any
 * open work on disconnect. executeApart borrows the attachment held by Qt's driver to run one
 * statement in a separate transaction. describeColumns uses a second attachment that
 * attachForDescribe opens lazily and detachDescribe closes on disconnect or destruction.
 */
#include "ZbConnection.h"

#include "SqlExec.h"

#include <ibase.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <cstdlib>

namespace zb {

struct TZbConnection::DescribeAttachment {
    // Set by attachForDescribe once the attach succeeds, and passed by address to
    // isc_detach_database in detachDescribe.
    isc_db_handle handle = 0;
};

namespace {

// Prefers the driver's last error text; falls back to the fixed message when that text is empty or
// only whitespace.
QString driverMessage(const QSqlDatabase &db, const char *what) {
    const QString text = db.lastError().text().trimmed();
    return text.isEmpty() ? QString::fromLatin1(what) : text;
}

} // namespace

// ---- transaction ----

void TZbTransaction::StartTransaction() {
    // Starting while already active does nothing, so a second call never nests transactions.
    if (m_active)
        return;
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        throw SqlQueryError(QStringLiteral("Veritabanı bağlantısı açık değil."));
    if (!db.transaction())
        throw SqlQueryError(driverMessage(db, "The transaction could not be started"));
    // Set only after the driver confirmed the begin, so a failed start leaves Active() false.
    m_active = true;
}

void TZbTransaction::Commit() {
    if (!m_active)
        return;
    QSqlDatabase db = m_connection.database();
    // The throw comes before m_active is cleared, so after a failed commit the transaction still
    // counts as active and Rollback will still reach the driver.
    if (!db.commit())
        throw SqlQueryError(driverMessage(db, "The transaction could not be committed"));
    m_active = false;
}

void TZbTransaction::CommitRetaining() {
    // If Commit throws, no new transaction is started; if the commit succeeds but the new start
    // fails, Active() ends up false.
    Commit();
    StartTransaction();
}

void TZbTransaction::Rollback() {
    if (!m_active)
        return;
    QSqlDatabase db = m_connection.database();
    m_active = false; // whatever the driver says, the work of this transaction is gone
    if (!db.rollback())
        throw SqlQueryError(driverMessage(db, "The transaction could not be rolled back"));
}

void TZbTransaction::RollbackRetaining() {
    // As with CommitRetaining, a failed rollback throws before any new transaction is started.
    Rollback();
    StartTransaction();
}

namespace {

// Runs one statement on the connection and turns a failed exec into SqlQueryError carrying
// queryErrorText.
void runTransactionStatement(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw SqlQueryError(queryErrorText(query));
}

} // namespace

void TZbTransaction::Savepoint(const QString &name) {
    // The name is appended to the SQL text unquoted, so it must already be a valid identifier for
    // the dialect.
    if (!m_active)
        StartTransaction();
    // SQL Server knows a savepoint only inside a transaction it has already begun; before the
    // first statement of an implicit transaction there is nothing to protect.
    runTransactionStatement(m_connection.database(),
                            m_connection.kind() == TZbConnectionKind::SQLServer
                                ? QStringLiteral("IF @@TRANCOUNT > 0 SAVE TRANSACTION ") + name
                                : QStringLiteral("SAVEPOINT ") + name);
}

void TZbTransaction::RollbackToSavepoint(const QString &name) {
    // Without an active transaction there is nothing to return to, so nothing runs and no error is
    // raised.
    if (!m_active)
        return;
    runTransactionStatement(m_connection.database(),
                            m_connection.kind() == TZbConnectionKind::SQLServer
                                ? QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION ") + name
                                : QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

void TZbTransaction::ReleaseSavepoint(const QString &name) {
    if (!m_active || m_connection.kind() == TZbConnectionKind::SQLServer)
        return; // SQL Server's savepoints end with their transaction
    runTransactionStatement(m_connection.database(),
                            QStringLiteral("RELEASE SAVEPOINT ") + name + QStringLiteral(" ONLY"));
}

// ---- connection ----

TZbConnection::TZbConnection(TZbConnectionKind kind, QObject *parent)
    : QObject(parent),
      m_name(QStringLiteral("zbconnection-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_kind(kind), m_transaction(*this) {}

TZbConnection::TZbConnection(const TZbConnectionParams &params, TZbConnectionKind kind, QObject *parent)
    : TZbConnection(kind, parent) {
    m_params = params;
}

TZbConnection::~TZbConnection() {
    // The inner block destroys the local QSqlDatabase copy before removeDatabase, because Qt
    // expects no copies of the connection to be alive when it is removed.
    detachDescribe();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_transaction.m_active)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

void TZbConnection::setParams(const TZbConnectionParams &params) {
    // Closing first (and rolling back open work) means the new parameters are used only by the
    // next connect.
    setConnected(false);
    m_params = params;
}

QSqlDatabase TZbConnection::database() const {
    // Passing false never opens the connection implicitly; when the name is not registered, the
    // result is an invalid database.
    return QSqlDatabase::database(m_name, false);
}

bool TZbConnection::Connected() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void TZbConnection::setConnected(bool connected) {
    if (!connected) {
        detachDescribe();
        // A connection that was never registered has nothing to roll back or close.
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            QSqlDatabase db = database();
            // Rollback is attempted only on an open connection; either way the flag is cleared,
            // because closing ends any transaction.
            if (m_transaction.m_active && db.isOpen())
                db.rollback();
            m_transaction.m_active = false;
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        return;
    }
    // Already open means no reconnect happens, so the current parameters stay in use.
    if (Connected())
        return;
    // A registered but closed connection is removed and rebuilt, so the current m_params always
    // apply.
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_params.qtDriver, m_name);
    db.setHostName(m_params.hostName);
    db.setDatabaseName(m_params.databaseName);
    db.setUserName(m_params.userName);
    db.setPassword(m_params.password);
    db.setConnectOptions(m_params.connectOptions);
    // A port of zero or less leaves the driver's default port.
    if (m_params.port > 0)
        db.setPort(m_params.port);
    // A fresh connection starts outside any transaction, even if the open below fails.
    m_transaction.m_active = false;
    if (!db.open())
        throw SqlQueryError(driverMessage(db, "The database could not be opened"));
}

namespace {

QString statusText(const ISC_STATUS *status) {
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    // fb_interpret advances vector through the status array and returns the length of each message
    // it writes, so the loop collects one line per message until the array is used up.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines.append(QString::fromUtf8(buffer));
    return lines.join(QStringLiteral("\n"));
}

} // namespace

bool TZbConnection::executeApart(const QString &sql, bool Commit, bool Wait, QString *error) {
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Only a connected Firebird connection through QIBASE has an isc_db_handle to borrow.
    if (m_kind != TZbConnectionKind::Firebird || m_params.qtDriver != u"QIBASE" || !Connected())
        return fail(QStringLiteral("Veritabanı bağlantısı açık değil."));
    // The attachment Qt's driver holds; the statement runs beside the connection's transaction.
    const QVariant handle = database().driver()->handle();
    // The size check guards reading the variant's bytes as an isc_db_handle.
    if (!handle.isValid() || handle.metaType().sizeOf() != qsizetype(sizeof(isc_db_handle)))
        return fail(QStringLiteral("The attachment of the connection is not available"));
    isc_db_handle dbh = *static_cast<const isc_db_handle *>(handle.constData());
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    // Write access in read committed record-version mode; the last byte chooses between waiting on
    // a locked record and failing at once.
    char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                  Wait ? char(isc_tpb_wait) : char(isc_tpb_nowait)};
    if (isc_start_transaction(status, &tr, 1, &dbh, short(sizeof tpb), tpb))
        return fail(statusText(status));
    const QByteArray text = sql.toUtf8();
    const bool ran =
        !isc_dsql_execute_immediate(status, &dbh, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    if (ran && Commit) {
        // On a failed commit the message is taken first, and the rollback reports into its own
        // status array so that message survives.
        if (isc_commit_transaction(status, &tr)) {
            const QString message = statusText(status);
            ISC_STATUS_ARRAY rollbackStatus{};
            isc_rollback_transaction(rollbackStatus, &tr);
            return fail(message);
        }
    } else {
        // This branch covers both a failed statement and a trial run (ran without Commit); a trial
        // is rolled back and still returns true.
        const QString message = ran ? QString() : statusText(status);
        ISC_STATUS_ARRAY rollbackStatus{};
        isc_rollback_transaction(rollbackStatus, &tr);
        if (!ran)
            return fail(message);
    }
    if (error)
        error->clear();
    return true;
}

// Asks the Firebird client what a statement's columns are: the table and column each comes from
// and the characters a text column holds. Qt's driver does not tell either. Nothing on failure.
QList<ColumnOrigin> TZbConnection::describeColumns(const QString &sql) {
    QList<ColumnOrigin> out;
    if (m_kind != TZbConnectionKind::Firebird || !Connected())
        return out;
    DescribeAttachment *attachment = attachForDescribe();
    if (!attachment)
        return out;
    isc_db_handle dbh = attachment->handle;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    // A read-only transaction is enough, because the statement is only prepared and never
    // executed.
    static char readOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    if (isc_start_transaction(status, &tr, 1, &dbh, short(sizeof readOnly), readOnly))
        return out;
    isc_stmt_handle stmt = 0;
    // The descriptor starts with one column slot; prepare still reports the real column count in
    // sqld.
    XSQLDA *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(1)));
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    const QByteArray text = positionalPlaceholders(sql, TZbConnectionKind::Firebird).toUtf8();
    bool ok = !isc_dsql_allocate_statement(status, &dbh, &stmt) &&
              !isc_dsql_prepare(status, &tr, &stmt, 0, text.constData(), SQL_DIALECT_V6, da);
    // With more columns than slots, the descriptor is rebuilt at the reported size and described
    // again; for example, five columns give sqld 5 after the first prepare, so a five-slot
    // descriptor is allocated.
    if (ok && da->sqld > da->sqln) {
        const short n = da->sqld;
        std::free(da);
        da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = n;
        ok = !isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, da);
    }
    if (ok) {
        // Both bounds hold the loop to slots that were actually filled.
        for (short i = 0; i < da->sqld && i < da->sqln; ++i) {
            const XSQLVAR &v = da->sqlvar[i];
            ColumnOrigin c;
            const QString rel = QString::fromUtf8(v.relname, v.relname_length).trimmed();
            const QString col = QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed();
            // Computed columns have no relation name, so they keep an empty origin.
            if (!rel.isEmpty() && !col.isEmpty())
                c.origin = rel + u'.' + col;
            // The low bit of sqltype marks a nullable column; clearing it leaves the base type.
            const int type = v.sqltype & ~1;
            // CHAR values come padded to their byte length: only VARCHAR tells the characters.
            if (type == SQL_VARYING) {
                const int charset = v.sqlsubtype & 0xff;
                const int bytesPerChar = charset == 4 ? 4 : charset == 3 ? 3 : 1; // UTF8, UNICODE_FSS
                // For example, a VARCHAR(10) in character set 4 reports sqllen 40, giving a size
                // of 40 / 4 = 10.
                c.size = v.sqllen / bytesPerChar;
            }
            out.append(c);
        }
    }
    // The statement, the transaction and the descriptor are released on every path that got past
    // starting the transaction.
    if (stmt)
        isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_rollback_transaction(status, &tr);
    std::free(da);
    return out;
}

TZbConnection::DescribeAttachment *TZbConnection::attachForDescribe() {
    // The attachment is reused until detachDescribe releases it.
    if (m_describe)
        return m_describe.get();
    // The parameter block: version, then user, password and character set, each as tag, length
    // and bytes (the lengths fit one byte).
    QByteArray dpb(1, char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray &value) {
        dpb += tag;
        // Each length is one byte, so longer values are cut to 255 bytes.
        dpb += char(std::min<qsizetype>(value.size(), 255));
        dpb += value.left(255);
    };
    add(char(isc_dpb_user_name), m_params.userName.toUtf8());
    add(char(isc_dpb_password), m_params.password.toUtf8());
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    // With a host, the target becomes host, optional "/port", then ":" and the database; for
    // example, host db, port 3050 and database /data/x.fdb give "db/3050:/data/x.fdb".
    QString target = m_params.databaseName;
    if (!m_params.hostName.isEmpty())
        target = m_params.hostName + (m_params.port > 0 ? u'/' + QString::number(m_params.port) : QString()) +
                 u':' + target;
    const QByteArray name = target.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    // On failure m_describe stays empty, so the next describeColumns call tries to attach again.
    if (isc_attach_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()),
                            dpb.constData()))
        return nullptr;
    m_describe = std::make_unique<DescribeAttachment>();
    m_describe->handle = handle;
    return m_describe.get();
}

void TZbConnection::detachDescribe() {
    // Safe to call repeatedly: without an attachment it returns at once, and after detaching the
    // pointer is cleared.
    if (!m_describe)
        return;
    ISC_STATUS_ARRAY status{};
    isc_detach_database(status, &m_describe->handle);
    m_describe.reset();
}

} // namespace zb
