#pragma once

// The old database of a replace through the server: saved into a backup file of this program's
// before the server may touch it, and restored back from there when the replace does not end whole.

#include "FirebirdRestoreFiles.h"
#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreTypes.h"

#include <QFile>
#include <QString>

#include <functional>

namespace zb::backup::fbrestore {

// A file in the record folder (the program folder, which no start of the system clears) for the
// old database's backup, 0600; empty when none can be made.
QString savedOldPath(const QString &recordFolder, QFile &out);

// Backs the old database at the target up through the server into `out` (opened by savedOldPath);
// `old` is what this computer sees at the target. False with the failure in the result when it
// cannot be saved and may be there; true with *there false when there is no old database to keep.
// A database the server cannot read (a damaged file, one it may not open) is there: it is never
// replaced without a copy.
bool saveOldDatabase(const FirebirdRestoreJob &job, QFile &out, const FileIdentity &old, bool *there,
                     FirebirdRestoreResult &result);

// Drops the database at the login's target through the server, asking again while the server still
// ends the restore that made it. True when nothing is left there.
bool dropThroughServer(const FirebirdRestoreJob &login);

// Restores the old database back from its saved backup (the plan's) under the target's name,
// writing the window in which the server makes it into the plan (`save` writes the record); the
// server's text on failure. A database the attempt made and left half goes again.
QString restoreSavedOld(const FirebirdRestoreJob &login, RestorePlan &plan,
                        const std::function<void()> &save);

} // namespace zb::backup::fbrestore
