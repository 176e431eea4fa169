#include "SqlExecution.h"

#include "CaseFold.h"
#include "SqlValues.h"
#include "Transactions.h"
#include "ZbDateTime.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <optional>

namespace zb {

namespace {

// An integer value as a 64-bit integer, also when the driver gives it as text or a double.
std::optional<qint64> toLargeInt(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (ok)
        return v;
    const double d = value.toDouble(&ok);
    if (ok && d >= -9.2e18 && d <= 9.2e18)
        return qint64(d);
    return std::nullopt;
}

} // namespace

namespace {

const QString kStatementSavepoint = QStringLiteral("ZB_STATEMENT");

// Marks the point a failing statement is undone to. False when the database cannot mark it;
// the server's own undo of a failed statement is then all there is.
bool markStatement(TZbTransaction &tr) {
    try {
        tr.Savepoint(kStatementSavepoint);
        return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "No savepoint before the statement:" << e.what();
        return false;
    }
}

// Undoes the failed statement only; the caller's earlier work in the transaction stays.
void undoStatement(TZbTransaction &tr, bool marked) {
    if (!marked)
        return;
    try {
        tr.RollbackToSavepoint(kStatementSavepoint);
    } catch (const std::exception &e) {
        // The server may have ended the transaction itself (a lost connection, a deadlock victim).
        qWarning().noquote() << "The failed statement could not be undone to its savepoint:" << e.what();
    }
}

void tell(QString *Error, const QString &message, const char *what) {
    if (Error)
        *Error = message;
    else
        qWarning().noquote() << what << message;
}

} // namespace

QVariant SQLCalistir1(const RoutineContext &Genel, TZbConnection &Connection, const QString &SQLStr,
                      const QVariant &DefaultValue, QString *Error) {
    if (Error)
        Error->clear();
    if (!Connection.Connected())
        Connection.Open();
    TZbTransaction &tr = Connection.Transaction();
    if (!tr.Active())
        tr.StartTransaction();
    std::unique_ptr<TZbAdQuery> query = Connection.createQuery(SQLStr);
    const bool marked = markStatement(tr);
    QString failure;
    try {
        const QString lower = SQLStr.toLower();
        if (lower.left(11) == u"insert into")
            query->ExecSQL();
        else if (lower.contains(u"select"))
            query->Open();
        else
            query->ExecSQL();
    } catch (const std::exception &e) {
        // Only this statement is undone: the work the caller did in the transaction before it
        // stays, and is committed below like that of a statement that succeeded (callers rely on
        // this routine's commit).
        undoStatement(tr, marked);
        failure = QString::fromStdString(e.what());
    }
    try {
        TrsCommit(Genel, Connection);
    } catch (const std::exception &e) {
        // A failed commit leaves the transaction active with its work, for the caller to decide.
        const QString message = QString::fromStdString(e.what());
        tell(Error, failure.isEmpty() ? message : failure + u'\n' + message,
             "SQL statement could not be committed:");
        return DefaultValue;
    }
    if (!failure.isEmpty()) {
        tell(Error, failure, "SQL statement failed:");
        return DefaultValue;
    }
    QVariant result = DefaultValue;
    if (query->active() && query->fieldCount() > 0 && !query->isEmpty())
        result = query->field(0)->value();
    if (!result.isValid() || result.isNull())
        result = DefaultValue;
    return result;
}

bool SQLCalistir2(TZbAdQuery &Query, const QString &SQLStr) {
    if (TZbConnection *c = Query.Connection())
        if (!c->Transaction().Active())
            c->Transaction().StartTransaction();
    Query.Close();
    Query.setSQL(SQLStr);
    Query.Open();
    // Every row is read when the query opens, so the count is complete.
    return Query.recordCount() > 0;
}

static qint64 generatorValue(const RoutineContext &Genel, TZbConnection &Connection, const QString &sql) {
    try {
        QString error;
        const QVariant v = SQLCalistir1(Genel, Connection, sql, -1, &error);
        if (!error.isEmpty()) {
            qWarning().noquote() << "Generator failed:" << error;
            return -1;
        }
        return toLargeInt(v).value_or(-1);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Generator failed:" << e.what();
        return -1;
    }
}

static QString firebirdGenerator(int Step, const QString &GenName) {
    return QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(GenName).arg(Step);
}

static QString sqlServerGenerator(int Step, const QString &GenName) {
    return QStringLiteral("DECLARE @GEN_VALUE2 BIGINT EXECUTE SP_GEN_ID @GEN_NAME=%1,@INCREMENT=%2,"
                          "@GEN_VALUE=@GEN_VALUE2 OUTPUT SELECT @GEN_VALUE2")
        .arg(SQLQuoted(GenName))
        .arg(Step);
}

QString NewKoduStatement(const RoutineContext &Genel, int Step, const QString &GenName) {
    return Genel.DatabaseType() == dbtSQLServer ? sqlServerGenerator(Step, GenName)
                                                : firebirdGenerator(Step, GenName);
}

QString ServerDateStatement(const RoutineContext &Genel) {
    QString sql = QStringLiteral("SELECT CURRENT_TIMESTAMP");
    if (Genel.DatabaseType() == dbtFirebird)
        sql += QStringLiteral(" FROM RDB$DATABASE");
    return sql;
}

qint64 NewKoduFB(const RoutineContext &Genel, TZbConnection &Connection, int Step, const QString &GenName) {
    return generatorValue(Genel, Connection, firebirdGenerator(Step, GenName));
}

qint64 NewKoduMSSQL(const RoutineContext &Genel, TZbConnection &Connection, int Step,
                    const QString &GenName) {
    return generatorValue(Genel, Connection, sqlServerGenerator(Step, GenName));
}

qint64 NewKodu(const RoutineContext &Genel, TZbConnection &Connection, const QString &GeneratorName,
               int Step) {
    if (Genel.DatabaseType() == dbtSQLServer)
        return NewKoduMSSQL(Genel, Connection, Step, GeneratorName);
    return NewKoduFB(Genel, Connection, Step, GeneratorName);
}

bool NewKoduField(const RoutineContext &Genel, TZbConnection &Connection, TField &Field,
                  const QString &GeneratorName) {
    if (!Field.isNull())
        return true;
    const qint64 value = NewKodu(Genel, Connection, GeneratorName, 1);
    if (value < 0)
        return false;
    if (isIntegerType(Field.dataType()))
        Field.setAsLargeInt(value);
    else
        Field.setAsFloat(double(value));
    return true;
}

namespace {

// Whether the connection's own transaction wrote the record's current version (it then holds the
// record already, and no other transaction can).
bool heldByOwnTransaction(TZbConnection &Connection, const QString &TableName, const QString &KeyField,
                          qint64 KeyValue) {
    try {
        auto query = Connection.createQuery(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3 AND "
                                                           "RDB$RECORD_VERSION = CURRENT_TRANSACTION")
                                                .arg(TableName, KeyField)
                                                .arg(KeyValue));
        query->Open();
        return !query->isEmpty() && query->field(0)->asLargeInt() > 0;
    } catch (const std::exception &) {
        return false; // a view or an older server: the record is tried like any other
    }
}

void runPlain(TZbConnection &Connection, const QString &sql) {
    QSqlQuery query(Connection.database());
    if (!query.exec(sql))
        throw SqlQueryError(queryErrorText(query));
}

} // namespace

bool KayitKilitle(const RoutineContext &Genel, const QString &TableName, const QString &FieldName,
                  const QString &KeyField, qint64 KeyValue, TZbConnection &Connection, QString *Error) {
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2=%2 WHERE %3=%4").arg(TableName, FieldName, KeyField).arg(KeyValue);
    if (Error)
        Error->clear();
    TZbTransaction &tr = Connection.Transaction();
    if (!Connection.Connected())
        Connection.Open();
    if (!tr.Active())
        tr.StartTransaction();
    const auto refuse = [Error](const QString &message) {
        if (Error)
            *Error = message;
        return false;
    };
    // A lock that is not taken still commits the caller's earlier work, as a lock that is taken
    // does (the lock's own statement was undone, or never ran in this transaction).
    const auto commitAndRefuse = [&](const QString &message) {
        try {
            TrsCommit(Genel, Connection);
        } catch (const std::exception &e) {
            return refuse(message + u'\n' + QString::fromStdString(e.what()));
        }
        return refuse(message);
    };
    const bool sqlServer = Connection.kind() == TZbConnectionKind::SQLServer;
    // A record another user holds is reported at once instead of waiting until that user ends.
    // Firebird: the update is tried first in a transaction that does not wait, then made in the
    // connection's own one (whose snapshot still decides whether the record changed meanwhile).
    if (!sqlServer && !heldByOwnTransaction(Connection, TableName, KeyField, KeyValue)) {
        QString conflict;
        if (!Connection.executeApart(sql, false, false, &conflict))
            return commitAndRefuse(conflict);
    }
    const bool marked = markStatement(tr);
    QString error;
    try {
        if (sqlServer)
            runPlain(Connection, QStringLiteral("SET LOCK_TIMEOUT 0"));
        auto query = Connection.createQuery(sql);
        try {
            query->ExecSQL();
        } catch (...) {
            if (sqlServer)
                runPlain(Connection, QStringLiteral("SET LOCK_TIMEOUT -1"));
            throw;
        }
        if (sqlServer)
            runPlain(Connection, QStringLiteral("SET LOCK_TIMEOUT -1"));
        if (query->RowsAffected() == 0)
            error = QStringLiteral("Kilitlenecek kayıt bulunamadı.");
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (!error.isEmpty()) {
        undoStatement(tr, marked); // the caller's own work stays, and is committed
        return commitAndRefuse(error);
    }
    try {
        TrsCommit(Genel, Connection);
    } catch (const std::exception &e) {
        return refuse(QString::fromStdString(e.what()));
    }
    return true;
}

QDateTime GetServerDate(const RoutineContext &Genel, TZbConnection &Connection, QString *Error) {
    const QString sql = ServerDateStatement(Genel);
    QString error;
    QVariant v;
    try {
        v = SQLCalistir1(Genel, Connection, sql, QVariant(), &error);
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (Error)
        *Error = error;
    if (!error.isEmpty() || !v.isValid())
        return {};
    // The data set keeps a time stamp as its day count.
    bool ok = false;
    const double days = v.toDouble(&ok);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (!ok)
        return {};
    return valueToDateTime(days);
}

TZbParam &TZbParamList::add(const QString &name, TZbParamType type) {
    m_items.append(TZbParam{name, type, QVariant()});
    return m_items.last();
}

TZbParam *TZbParamList::FindParam(const QString &name) {
    for (TZbParam &p : m_items)
        if (equalsAZ(p.name, name))
            return &p;
    return nullptr;
}

TZbParam &TZbParamList::ParamByName(const QString &name) {
    if (TZbParam *p = FindParam(name))
        return *p;
    throw DataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TZbParam &ParamByName(const RoutineContext &Genel, TZbParamList &Proc, const QString &ParamName) {
    return Proc.ParamByName(Genel.DatabaseType() == dbtSQLServer ? u'@' + ParamName : ParamName);
}

} // namespace zb
