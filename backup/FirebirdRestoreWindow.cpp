/*
 * Decides, in the server's own clock, whether a database at a restore's target was made by that
 * restore. It reads this computer's monotonic clock, which carries a once-told server time
 * forward. It sorts a creation time against a window and looks at the target, waiting while the
 * server still holds it. The server's clock comes from the target, or from a scratch database that
 * is named in the record before it exists. WindowKeeper moves the window's end forward while the
 * first bytes stream.
 */
#include "FirebirdRestoreWindow.h"

#include "FirebirdRestoreFiles.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <time.h>

namespace zb::backup::fbrestore {

// A clock set by a test replaces the system clock.
qint64 hereMs() {
    const FirebirdRestoreTestHooks &hooks = firebirdRestoreTestHooks();
    if (hooks.clock)
        return hooks.clock();
    timespec ts{};
    // Counts on through a suspend, as the server's clock does.
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // For example, 12 s and 345678901 ns give 12345 ms; the sub-millisecond part is cut off.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

MadeWhen madeWhen(qint64 created, qint64 began, qint64 madeBy) {
    // The server's timestamps are whole milliseconds or coarser.
    constexpr qint64 kRoundingTicks = 1000 * FbServices::kTicksPerMs;
    // Without a window (nothing began, or its end lies before its start) no verdict can be given.
    if (began <= 0 || madeBy < began)
        return MadeWhen::Unknown;
    // A creation time up to kRoundingTicks before the start still counts as inside the window,
    // because the server may have rounded it down.
    if (created < began - kRoundingTicks)
        return MadeWhen::Before;
    return created <= madeBy ? MadeWhen::During : MadeWhen::After;
}

namespace {
TargetLook::Kind failedLook(const FbServices &server) {
    const FbServices::FailureKind kind = server.failureKind();
    // The checks run in order: busy, then missing file, then login, unreachable or no recorded
    // failure (NotReached); anything else is Unreadable.
    return server.databaseBusy() ? TargetLook::Busy
           : server.noSuchFile() ? TargetLook::Absent
           : kind == FbServices::FailureKind::Login || kind == FbServices::FailureKind::Unreachable ||
                   kind == FbServices::FailureKind::None
               ? TargetLook::NotReached
               : TargetLook::Unreadable;
}
} // namespace

TargetLook lookAtTarget(const FirebirdRestoreJob &login,
                        const std::function<bool(const FbServices::DatabaseTimes &)> &dropIt) {
    // One deadline covers all the retries, not each attempt.
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        TargetLook look;
        bool toDrop = false;
        // Records whether a drop was asked for, so a failed call can still be told apart from a
        // failed look.
        const auto decide = [&](const FbServices::DatabaseTimes &times) {
            toDrop = dropIt && dropIt(times);
            if (toDrop && firebirdRestoreTestHooks().beforeDrop)
                firebirdRestoreTestHooks().beforeDrop(login.hedefDosya);
            return toDrop;
        };
        FbServices server;
        const bool told =
            server.databaseTimesThenDrop(login.server, login.hedefDosya, login.kullaniciAdi,
                                         login.kullaniciSifre, &look.times, decide, &look.dropped);
        if (told) {
            look.kind = TargetLook::Found;
            return look;
        }
        // Retried every 100 ms until kReleaseMs has passed.
        if (server.databaseBusy() && !deadline.hasExpired()) {
            QThread::msleep(100);
            continue;
        }
        // The times were read but the drop failed, so the target is reported as found together
        // with the server's reason.
        if (toDrop) {
            // Told, and not dropped: the reason stays with it.
            look.kind = TargetLook::Found;
            look.dropError = server.errorText();
            return look;
        }
        look.kind = failedLook(server);
        return look;
    }
}

ServerClock askServerClock(const FirebirdRestoreJob &login, const QString &scratch, QString *error,
                           bool *leftBehind) {
    const TargetLook look = lookAtTarget(login);
    if (look.kind == TargetLook::Found)
        return ServerClock(look.times.serverNow);
    FbServices server;
    qint64 now = 0;
    bool made = false;
    const bool told =
        server.serverClock(login.server, scratch, login.kullaniciAdi, login.kullaniciSifre, &now, &made);
    // *error is set only when the clock could not be read.
    if (!told)
        *error = server.errorText();
    if (made) {
        FbServices dropper;
        const FirebirdRestoreTestHooks &hooks = firebirdRestoreTestHooks();
        const bool dropped =
            hooks.refuseClockDrop && hooks.refuseClockDrop()
                ? dropper.takeFailure(FbServices::anotherEngineCode())
                : dropper.dropDatabase(login.server, scratch, login.kullaniciAdi, login.kullaniciSifre);
        // A scratch database left in place makes the clock unknown even if it was read.
        if (!dropped) {
            // Left there: the record keeps its name, so the next start drops it.
            *leftBehind = true;
            // If the clock was not read, the server's first failure text is kept instead of the
            // drop's.
            if (told)
                *error = dropper.errorText();
            return {};
        }
    }
    return told ? ServerClock(now) : ServerClock();
}

ServerClock askServerClock(const FirebirdRestoreJob &login, RestorePlan &plan,
                           const std::function<void()> &save, QString *error) {
    // The random hex suffix keeps the scratch name apart from the target; it is saved before the
    // server makes the database, so a kill leaves it named.
    plan.clock = login.hedefDosya + u'.' + QString::number(QRandomGenerator::global()->generate(), 16) +
                 QStringLiteral(".zbclock");
    save();
    bool leftBehind = false;
    const ServerClock clock = askServerClock(login, plan.clock, error, &leftBehind);
    // The name stays in the record only while the scratch database may still exist.
    if (!leftBehind) {
        plan.clock.clear();
        save();
    }
    return clock;
}

void WindowKeeper::open() {
    // The window starts at the server's present time and ends kMakingSlackMs later, in the
    // server's ticks.
    m_plan.serverBegan = m_clock.now();
    m_plan.serverMadeBy = m_plan.serverBegan + kMakingSlackMs * FbServices::kTicksPerMs;
    m_save();
}

void WindowKeeper::beforeRead(qint64 sent) {
    // Once the server has taken in this much, it has made the database: the end stays.
    if (sent > kMadeWithinBytes)
        return;
    m_plan.serverMadeBy = m_clock.now() + kMakingSlackMs * FbServices::kTicksPerMs;
    m_save();
}

} // namespace zb::backup::fbrestore
