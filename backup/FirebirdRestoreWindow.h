#pragma once

// Whether a database the server tells of at a restore's target is the one that restore made: the
// server's creation time of it against the window in which the restore can have made it.

#include "FbServices.h"
#include "FirebirdRestoreTypes.h"

#include <QtGlobal>

namespace zb::backup::fbrestore {

// This computer's clock, in milliseconds since the epoch.
qint64 nowMs();

// What the server says of the database at a record's target.
struct TargetLook {
    enum Kind {
        Absent,     // no such file
        Found,      // a database, with its times
        Busy,       // held by the server still (a restore ending) after some seconds
        Unreadable, // a file the server cannot read as a database
        NotReached, // the server could not be reached or refused the login
    } kind = NotReached;
    FbServices::DatabaseTimes times;
    qint64 ourNow = 0; // this computer's clock (ms) when the server told its times
};
// What the server says of the database at the login's target; a database the server still holds
// (a restore ending) is asked after again for some seconds.
TargetLook lookAtTarget(const FirebirdRestoreJob &login);

// When the server made the database it told of, against a restore that began at `began` and
// cannot have made a database after `seen` (this computer's clock): before it (the old database),
// while it worked (the database it made), or since (the user's own). The server's clock is set
// against this computer's by the time it told along.
enum class MadeWhen { Unknown, Before, During, After };
MadeWhen madeWhen(const TargetLook &look, qint64 began, qint64 seen);

} // namespace zb::backup::fbrestore
