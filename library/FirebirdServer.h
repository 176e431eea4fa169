#pragma once

// Routines for installations on a local Firebird server: its installation folder, copying
// user-defined-function libraries into its "UDF" folder, the client library's version, and new
// selectivity statistics for every index.

#include "RoutineContext.h"
#include "ZbConnection.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zb {

// A failure of the services manager (a wrong password, no server), with the server's text.
class FirebirdServiceError : public std::runtime_error {
public:
    explicit FirebirdServiceError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The server's installation folder with a closing "/", asked of the services manager as SYSDBA
// with FBPassword. Throws FirebirdServiceError when the login or the connection fails.
QString GetFirebirdPath(const QString &FBPassword, const QString &Server = QStringLiteral("127.0.0.1"));

// Copies each file into the server's "UDF" folder under its own name; a file already there is
// left as it is. Returns the names that could not be copied (a folder the user may not write
// into, a missing file), each with the reason; throws FirebirdServiceError like GetFirebirdPath.
QStringList FirebirdUDFKopyala(const QStringList &Files, const QString &FBPassword,
                               const QString &Server = QStringLiteral("127.0.0.1"));

// The client library's version as "major.minor.release.build" (from the library itself).
QString firebirdClientVersion();

// Supported client versions: 2.0.3, 2.1, 2.5 and the Firebird 3 client of this platform.
bool isSupportedFirebirdClient(const QString &version);

// True for a supported client library. Otherwise tells the user which version was found and
// which is needed, opens the installation guide "FIREBIRD2KURULUM.TXT" of the program folder
// through OpenFile (ShellExec by default), and returns false.
bool FirebirdSurumKontrol(RoutineContext &Genel, const QString &ClientVersion = firebirdClientVersion(),
                          const std::function<bool(const QString &path)> &OpenFile = {});

// The statement that recomputes every index's statistics; index names are quoted as identifiers.
QString indexStatisticsStatement();

// Has the server recompute the statistics of every user index, in a transaction of its own that
// it commits (the connection's own transaction is not touched); false on SQL Server or any failure
// (*Error then says why).
bool ReBuildIndexInFB(const RoutineContext &Genel, TZbConnection &Connection, QString *Error = nullptr);

} // namespace zb
