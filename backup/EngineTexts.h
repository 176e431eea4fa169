#pragma once

// The texts and log lines every backup and restore engine reports with, and how they word the
// failures of the system and of the zip library.

#include "RunResult.h"
#include "Translator.h"

#include <QString>

namespace zb::backup {

// The status texts every engine reports with are in RunResult.h (namespace status).

// One log line of a server backup or restore; the module, job name, date and time are the log
// writer's.
struct LogEntry {
    QString kaynak;
    QString hedef;
    QString durum; // translated
};
// A line whose status is "Başarılı" when ok, otherwise "Başarısız." followed directly by failure.
LogEntry statusLogEntry(const QString &kaynak, const QString &hedef, bool ok, const QString &failure,
                        const Translator &tr);

// How a failure with an errno value is worded: the Turkish statement of the common errors first,
// then the system's text (systemErrorText). Work on a worker thread passes no translator (the
// language lookup belongs to the GUI thread) and words it with the built-in Turkish statement.
QString systemMessage(int error, const Translator &tr = {});
// The zip library's text of one of its error codes; when the code carries a system error
// (systemError, as the library left it in errno) its statement leads, as with systemMessage.
QString zipLibraryMessage(int zipError, int systemError);

} // namespace zb::backup
