#pragma once

// Turkish explanations of database and platform errors for the user.

#include "RoutineContext.h"
#include "ZbConnection.h"

#include <functional>
#include <optional>

namespace zb {

// Explains an error message: lost connections, deadlocks, wrong logins, missing database files,
// low system resources, missing internet, missing rights, a column made too small, and (through
// UNIQUEMesajBul) a duplicate value; any other message is shown after a general sentence. Every
// text passes through the component's translation. The Firebird client's own wording of a dropped
// attachment ("Error reading data from the connection", "connection shutdown"), of a missing
// database file (I/O error during "open" operation for file ...) and of a lock refused without
// waiting are recognised beside the classic phrases.
//
// ZbQSG stands for the caller's application framework: nullopt when there is none, otherwise
// whether the application stays open after the network connection to the server is lost. When
// the application is to close, CloseMainForm is called (by default the application quits once
// control returns to its event loop).
QString HataMesajBul(RoutineContext &Genel, TZbConnection *MasterDB, std::optional<bool> ZbQSG,
                     const QString &Mesaj, const std::function<void()> &CloseMainForm = {});

// Explains a violated unique or primary key: the table and the column (by its shown name) of the
// constraint, looked up in the server's catalogue with the name bound as a parameter. Empty when
// the message is not about a duplicate value. Errors of the look-up are thrown.
QString UNIQUEMesajBul(RoutineContext &Genel, TZbConnection *MasterDB, const QString &Mesaj);

} // namespace zb
