/*
 * Turns MS SQL Server connection parameters into an ODBC connection string and a QODBC connection
 * that carries it. msSqlAttributes lists the parameters as ordered key-value pairs,
 * odbcConnectionString checks each pair and writes it with its value quoted, and msSqlDatabase
 * hands the finished string to QSqlDatabase as its database name.
 */
#include "OdbcConnection.h"

namespace zb {

// Each character is copied and a "}" is written twice, so "a}b" becomes "{a}}b}"; an empty value
// gives "{}".
QString odbcQuoteValue(const QString &value) {
    QString out;
    out.reserve(value.size() + 2);
    out += u'{';
    for (const QChar c : value) {
        out += c;
        if (c == u'}')
            out += u'}';
    }
    out += u'}';
    return out;
}

namespace {

void checkAttribute(const QString &key, const QString &value, OdbcClosingBrace closingBrace) {
    if (key.isEmpty() || key.trimmed() != key)
        throw OdbcConnectionError(QStringLiteral("Geçersiz bağlantı anahtarı: \"%1\"").arg(key));
    for (const QChar c : key)
        if (c == u'=' || c == u';' || c == u'{' || c == u'}' || c.unicode() == 0)
            throw OdbcConnectionError(QStringLiteral("Geçersiz bağlantı anahtarı: \"%1\"").arg(key));
    // A NUL would end the string for the driver wherever it stands.
    if (value.contains(QChar(0)) || (closingBrace == OdbcClosingBrace::Refused && value.contains(u'}')))
        throw OdbcConnectionError(QStringLiteral("Bağlantı değeri geçersiz karakter içeriyor: %1").arg(key));
}

} // namespace

QString odbcConnectionString(const OdbcAttributes &attributes, OdbcClosingBrace closingBrace) {
    // Every attribute ends with ";", the last one too: the FreeTDS driver keeps the closing brace of
    // a braced value that ends the string as part of the value.
    QString out;
    // The first attribute that fails its check throws, so a partial string is never returned.
    for (const auto &[key, value] : attributes) {
        checkAttribute(key, value, closingBrace);
        out += key + u'=' + odbcQuoteValue(value) + u';';
    }
    return out;
}

QString msSqlServerHost(const QString &server) {
    const QString s = server.trimmed();
    const qsizetype slash = s.indexOf(u'\\');
    const QString host = slash < 0 ? s : s.left(slash);
    const QString instance = slash < 0 ? QString() : s.mid(slash);
    // Only the host part is replaced: "(LOCAL)\SQLEXPRESS" gives "localhost\SQLEXPRESS", and "" or
    // "." gives "localhost"; any other server is returned trimmed but otherwise unchanged.
    if (host.compare(u"(local)", Qt::CaseInsensitive) == 0 || host == u"." || host.isEmpty())
        return QStringLiteral("localhost") + instance;
    return s;
}

OdbcAttributes msSqlAttributes(const MsSqlConnectionParams &params) {
    OdbcAttributes a;
    a.append({QStringLiteral("DRIVER"), params.driver});
    a.append({QStringLiteral("SERVER"), msSqlServerHost(params.server)});
    // A port of 0 or below leaves PORT out, so the driver uses the default port or the instance's
    // port.
    if (params.port > 0)
        a.append({QStringLiteral("PORT"), QString::number(params.port)});
    a.append({QStringLiteral("DATABASE"), params.database});
    a.append({QStringLiteral("UID"), params.userName});
    a.append({QStringLiteral("PWD"), params.password});
    a.append({QStringLiteral("Trusted_Connection"),
              params.osAuthent ? QStringLiteral("Yes") : QStringLiteral("No")});
    return a;
}

QString msSqlConnectionString(const MsSqlConnectionParams &params) {
    return odbcConnectionString(msSqlAttributes(params), OdbcClosingBrace::Refused);
}

QSqlDatabase msSqlDatabase(const MsSqlConnectionParams &params, const QString &connectionName) {
    const QString connectionString = msSqlConnectionString(params);
    // An existing connection is fetched without opening it; an open one is closed so that the new
    // string is used on its next open.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    if (db.driverName() != u"QODBC")
        throw OdbcConnectionError(
            QStringLiteral("\"%1\" bağlantısı ODBC bağlantısı değil.").arg(connectionName));
    if (db.isOpen())
        db.close();
    // Cleared so that values set earlier on a reused connection are not added to the string.
    db.setUserName({});
    db.setPassword({});
    db.setDatabaseName(connectionString);
    return db;
}

} // namespace zb
