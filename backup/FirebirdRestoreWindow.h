#pragma once

// Whether a database the server tells of at a restore's target is the one that restore made: the
// server's creation time of it against the window, in the server's own clock, in which the restore
// can have made it. The window never depends on this computer's clock, which may be set otherwise
// by the next start (set right by the network, kept in local time by another system).

#include "FbServices.h"
#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreTypes.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <utility>

namespace zb::backup::fbrestore {

// This computer's clock, in milliseconds: only the time between two of its readings in one run of
// the program counts (unset hook: the system's monotonic clock).
qint64 hereMs();

// The server's clock as it told it once, carried on by this computer's clock since (in FbServices'
// ticks): a window is written in it while the restore works.
class ServerClock {
public:
    ServerClock() = default;
    explicit ServerClock(qint64 serverNow) : m_told(serverNow), m_toldHere(hereMs()) {}
    bool known() const { return m_told > 0; }
    qint64 now() const { return m_told + (hereMs() - m_toldHere) * FbServices::kTicksPerMs; }

private:
    qint64 m_told = 0;
    qint64 m_toldHere = 0;
};

// How long after the server has accepted the restore's first data it may still be making the
// database at the target (it reads the backup's header first), and how much of the backup it has
// surely taken in once the database is made.
constexpr qint64 kMakingSlackMs = 5000;
constexpr qint64 kMadeWithinBytes = 256 * 1024;

// When the server made a database (its creation time, in the server's ticks), against a restore's
// window: before it began (the old database), while it could make one (the database it made), or
// since (the user's own). Unknown without a window.
enum class MadeWhen { Unknown, Before, During, After };
MadeWhen madeWhen(qint64 created, qint64 began, qint64 madeBy);

// What the server says of the database at a login's target.
struct TargetLook {
    enum Kind {
        Absent,     // no such file
        Found,      // a database, with its times
        Busy,       // held by the server still (a restore ending) after some seconds
        Unreadable, // a file the server cannot read as a database
        NotReached, // the server could not be reached or refused the login
    } kind = NotReached;
    FbServices::DatabaseTimes times;
    bool dropped = false; // Found, and dropped as `dropIt` said
    QString dropError;    // the server's text when it was to be dropped and was not
};

// Looks at the database at the login's target; a database the server still holds (a restore
// ending) is asked after again for some seconds. With `dropIt`, a database it says so of is dropped
// on the same attachment as the look, so nothing can take the target's place in between.
TargetLook lookAtTarget(const FirebirdRestoreJob &login,
                        const std::function<bool(const FbServices::DatabaseTimes &)> &dropIt = {});

// The server's clock, asked of the database at the login's target, or (none there) of a database
// the server makes for the question at `scratch` and drops again. Unknown, with the server's text in
// *error, when it cannot tell, or when the database it made cannot be dropped (*leftBehind).
ServerClock askServerClock(const FirebirdRestoreJob &login, const QString &scratch, QString *error,
                           bool *leftBehind);
// The same for a restore whose record is `plan`: the database made for the question is named in
// the record (written by `save`) while it is there, so a kill, or a drop the server refused, leaves
// it named for the next start.
ServerClock askServerClock(const FirebirdRestoreJob &login, RestorePlan &plan,
                           const std::function<void()> &save, QString *error);

// Writes the window in which the server may make the database at the target into the record's plan
// as a restore streams: it opens just before the server is asked to make the database, and its end
// follows each portion the server takes in, with some slack, until it has surely made it.
class WindowKeeper {
public:
    WindowKeeper(RestorePlan &plan, const ServerClock &clock, std::function<void()> save)
        : m_plan(plan), m_clock(clock), m_save(std::move(save)) {}
    // Opens the window and writes it.
    void open();
    // Before the portion of the stream after `sent` bytes goes: the server has taken in the ones
    // before.
    void beforeRead(qint64 sent);

private:
    RestorePlan &m_plan;
    ServerClock m_clock;
    std::function<void()> m_save;
};

} // namespace zb::backup::fbrestore
