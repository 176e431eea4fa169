#pragma once

#include <QString>

namespace zb::backup {

// The server that a Firebird job's database path goes to when it names none, and that restores
// go to by default.
inline const QString kLocalFirebirdServer = QStringLiteral("127.0.0.1");

} // namespace zb::backup
