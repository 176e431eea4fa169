#pragma once

#include "FirebirdRestoreTypes.h"
#include "FirebirdServerAccount.h"
#include "RunEnvironment.h"

namespace zb::backup {

// Runs one Firebird restore on the calling thread, without any window: opens the backup file,
// attaches to the server, creates the folder of the database (with its parents, as
// makeServerFolder makes them for the server's user; a failure shows in the server's answer), then
// sends the file to the server's restore service, which reads it as its standard input. Any backup
// file this program's user can read restores, whoever the server runs as.
//
// A database that looks whole under the target's name is whole: the restore takes one of the ways
// above (FirebirdRestoreWay), and a replace keeps the old database until the new one is whole; an
// old database in use stays untouched and the restore fails. A restore that fails or is cancelled
// removes the database it made and the folders it made. While it works, a record in the record
// folder says what it is doing, so that what a killed program left is put right afterwards.
// Each output line of the server is reported as env's progress (the lines so far, no maximum), the
// bytes of the backup file sent so far as env's received (at most ten times a second, and once at
// the end); the restore stops once env's cancel flag is set.
FirebirdRestoreResult restoreFirebird(const FirebirdRestoreJob &job, const RunEnvironment &env = {});

// Puts right what restores of killed programs left in the record folder (empty: the program
// folder): a temporary database in the target's folder is removed, a whole one that had not yet
// taken the target's name takes it when nothing has it. Each such restore is given once. A record
// whose restore still works (in this or another program) is left alone.
QList<LeftRestore> settleCutShortFirebirdRestores(const QString &recordFolder = {});

} // namespace zb::backup
