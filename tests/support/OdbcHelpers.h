#pragma once

// ODBC as the tests see it: the SQLite ODBC driver that stands in for a database server, and
// connection strings read back the way a driver reads them.

#include "OdbcConnection.h"
#include "QtPrinters.h"

#include <QString>

namespace zbtest {

// The SQLite ODBC driver library; "" when it is not installed (the project's setup installs it).
QString sqliteOdbcDriver();

// How a braced value ends: by the ODBC rule, at the "}" that is not doubled ("}}" standing for
// "}"); by the rule of the FreeTDS 1.3 driver, at the first "};" (or the end), taken as it stands.
enum class BraceRule { Odbc, FreeTds13 };

// Reads a connection string back as an ODBC driver does: a key runs to "=", a value that is not
// in braces to the next ";", a braced one as the rule says.
zb::OdbcAttributes parseConnectionString(const QString &s, BraceRule rule = BraceRule::Odbc);

} // namespace zbtest
