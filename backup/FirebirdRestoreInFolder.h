#pragma once

// The way InFolder (FirebirdRestoreWay): the server restores under a temporary name beside the
// target, which only a whole database leaves for the target's name.

#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreWork.h"

namespace zb::backup::fbrestore {

// Restores the work's job this way; the outcome in the work's result.
void restoreInFolder(RestoreWork &work);

// A record this way left: its temporary database goes, or takes the target's name when it is whole
// and nothing has that name.
void settleLeftInFolder(LeftRecord &record, LeftRestore &restore);

} // namespace zb::backup::fbrestore
