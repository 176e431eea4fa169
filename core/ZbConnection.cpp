#include "ZbConnection.h"

#include <QSqlError>
#include <QUuid>

namespace zb {

namespace {

QString driverMessage(const QSqlDatabase &db, const char *what) {
    const QString text = db.lastError().text().trimmed();
    return text.isEmpty() ? QString::fromLatin1(what) : text;
}

} // namespace

// ---- transaction ----

void TZbTransaction::StartTransaction() {
    if (m_active)
        return;
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        throw SqlQueryError(QStringLiteral("Veritabanı bağlantısı açık değil."));
    if (!db.transaction())
        throw SqlQueryError(driverMessage(db, "The transaction could not be started"));
    m_active = true;
}

void TZbTransaction::Commit() {
    if (!m_active)
        return;
    QSqlDatabase db = m_connection.database();
    if (!db.commit())
        throw SqlQueryError(driverMessage(db, "The transaction could not be committed"));
    m_active = false;
}

void TZbTransaction::CommitRetaining() {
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
    Rollback();
    StartTransaction();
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
    setConnected(false);
    m_params = params;
}

QSqlDatabase TZbConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool TZbConnection::Connected() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void TZbConnection::setConnected(bool connected) {
    if (!connected) {
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            QSqlDatabase db = database();
            if (m_transaction.m_active && db.isOpen())
                db.rollback();
            m_transaction.m_active = false;
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        return;
    }
    if (Connected())
        return;
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_params.qtDriver, m_name);
    db.setHostName(m_params.hostName);
    db.setDatabaseName(m_params.databaseName);
    db.setUserName(m_params.userName);
    db.setPassword(m_params.password);
    db.setConnectOptions(m_params.connectOptions);
    if (m_params.port > 0)
        db.setPort(m_params.port);
    m_transaction.m_active = false;
    if (!db.open())
        throw SqlQueryError(driverMessage(db, "The database could not be opened"));
}

std::unique_ptr<TZbAdQuery> TZbConnection::createQuery(const QString &sql) const {
    auto query = std::make_unique<TZbAdQuery>(database(), m_kind);
    query->setSQL(sql);
    return query;
}

} // namespace zb
