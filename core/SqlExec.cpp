#include "SqlExec.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

namespace zb {

namespace {

// The driver's own prepare, which QSqlResult keeps for its subclasses and QSqlQuery: named through
// a class derived from QSqlResult, it may be called on the driver's result object.
struct DriverPrepare : QSqlResult {
    static bool call(QSqlResult &result, const QString &text) {
        bool (QSqlResult::*prepare)(const QString &) = &DriverPrepare::prepare;
        return (result.*prepare)(text);
    }
};

} // namespace

bool prepareAsWritten(QSqlQuery &query, const QString &text) {
    // QSqlQuery hands out its result only as const; the object itself is the driver's, not const.
    auto *result = const_cast<QSqlResult *>(query.result());
    if (!result || !query.driver() || !query.driver()->isOpen())
        return false;
    return DriverPrepare::call(*result, text);
}

bool drainResults(QSqlQuery &query, QString *error) {
    do {
        // Only a result with columns has rows to read (Firebird's driver fails on fetching from
        // a statement that returns none, such as an EXECUTE BLOCK without output).
        if (query.isSelect() && query.record().count() > 0)
            while (query.next()) {
            }
        if (query.lastError().isValid())
            break;
    } while (query.nextResult());
    if (query.lastError().isValid()) {
        if (error)
            *error = queryErrorText(query);
        return false;
    }
    return true;
}

QString queryErrorText(const QSqlQuery &query) {
    // The connection's own last error is not asked: it may tell of an earlier failure.
    const QSqlError error = query.lastError();
    const QString text = error.text().trimmed();
    if (!text.isEmpty())
        return text;
    const QString code = error.nativeErrorCode().trimmed();
    const QString statement =
        QStringLiteral("Sorgu çalıştırılamadı; veritabanı sürücüsü bir hata metni vermedi.");
    return code.isEmpty() ? statement : statement + QStringLiteral(" (") + code + u')';
}

} // namespace zb
