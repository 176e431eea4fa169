#pragma once

// How the backup and restore engines word the failures of the system and of the zip library. The
// status texts and the log line every engine reports with (status, RunLogEntry) are RunResult.h's.

#include "RunResult.h"
#include "Translator.h"

#include <QString>

namespace zb::backup {

// How a failure with an errno value is worded: the Turkish statement of the common errors first,
// then the system's text (systemErrorText). Work on a worker thread passes no translator (the
// language lookup belongs to the GUI thread) and words it with the built-in Turkish statement.
QString systemMessage(int error, const Translator &tr = {});
// The zip library's text of one of its error codes; when the code carries a system error
// (systemError, as the library left it in errno) its statement leads, as with systemMessage.
QString zipLibraryMessage(int zipError, int systemError);

} // namespace zb::backup
