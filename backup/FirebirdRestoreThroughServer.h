#pragma once

// The way SaveOldFirst (FirebirdRestoreWay): a replace first saves the old database through the
// server; the server restores under the target's name itself, and what a restore that did not end
// whole left is put right through the server.

#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreWork.h"

namespace zb::backup::fbrestore {

// Restores the work's job this way; the outcome in the work's result.
void restoreThroughServer(RestoreWork &work);

// A record this way left, put right through the server with the record's login (or, for a record
// without one, `fallback`'s). False when nothing could be done (no login, no server): the record
// waits. The record goes once what it names is settled; the old database's backup goes with it
// unless it is all that is left of the old database.
bool settleLeftThroughServer(LeftRecord &record, LeftRestore &restore, const FirebirdRestoreJob *fallback);

// Records of restores through the server on this job's server that are still left (a start could
// not reach the server, or had no login for a record without one), tried again with this restore.
void repairLeftThroughServer(const FirebirdRestoreJob &job);

} // namespace zb::backup::fbrestore
