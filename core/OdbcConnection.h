#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <stdexcept>
#include <utility>

namespace zb {

// A connection-string attribute that cannot be written safely (a key with "=", ";", braces or
// blanks at its ends, a NUL anywhere, or a "}" in a value for a driver that cannot read one).
class OdbcConnectionError : public std::invalid_argument {
public:
    explicit OdbcConnectionError(const QString &message) : std::invalid_argument(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// One value of an ODBC connection string, always in braces with every "}" doubled, so that ";",
// "=" or "}" inside it can never end it early and add a key of its own.
QString odbcQuoteValue(const QString &value);

using OdbcAttributes = QList<std::pair<QString, QString>>;

// How a "}" inside a value is handled. The ODBC rule doubles it. The FreeTDS driver of this
// platform (1.3) does not read doubled braces: it ends a braced value at the first "};" and keeps
// "}}" as it stands, so a value holding "};" could still add keys and a value holding "}" arrives
// changed. For such a driver a "}" is refused.
enum class OdbcClosingBrace { Doubled, Refused };

// "KEY={value};KEY={value};" in the given order. Throws OdbcConnectionError for an attribute that
// cannot be written safely.
QString odbcConnectionString(const OdbcAttributes &attributes,
                             OdbcClosingBrace closingBrace = OdbcClosingBrace::Doubled);

// What a job or the job editor names for a connection to MS SQL Server.
struct MsSqlConnectionParams {
    QString server; // "(local)", "HOST" or "HOST\INSTANCE"
    QString database = QStringLiteral("master");
    QString userName;
    QString password;
    bool osAuthent = false;                     // the system's own login instead of the user
    int port = 0;                               // 0: the default port or the instance's port
    QString driver = QStringLiteral("FreeTDS"); // the ODBC driver's registered name
};

// The server as the ODBC driver knows it: "(local)" and "." stand for this computer.
QString msSqlServerHost(const QString &server);

// The attributes in the order DRIVER, SERVER, [PORT,] DATABASE, UID, PWD, Trusted_Connection.
// User and password are sent with the system login too, as the job holds them.
OdbcAttributes msSqlAttributes(const MsSqlConnectionParams &params);
// The connection string for the FreeTDS driver: a value holding "}" is refused (see above).
QString msSqlConnectionString(const MsSqlConnectionParams &params);

// A QODBC connection (not opened) named connectionName that carries everything in its connection
// string. User and password are never given to QSqlDatabase separately: its ODBC driver would
// append them to the string unquoted. (That driver also reads the whole string as a file DSN when
// it contains ".dsn" anywhere; such a connection fails instead of opening elsewhere.) Throws
// OdbcConnectionError when connectionName already names a connection of another driver.
QSqlDatabase msSqlDatabase(const MsSqlConnectionParams &params, const QString &connectionName);

} // namespace zb
