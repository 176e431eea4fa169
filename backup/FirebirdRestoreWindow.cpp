#include "FirebirdRestoreWindow.h"

#include "FirebirdRestoreFiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

namespace zb::backup::fbrestore {

qint64 nowMs() {
    const FirebirdRestoreTestHooks &hooks = firebirdRestoreTestHooks();
    return hooks.clock ? hooks.clock() : QDateTime::currentMSecsSinceEpoch();
}

TargetLook lookAtTarget(const FirebirdRestoreJob &login) {
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        TargetLook look;
        FbServices server;
        if (server.databaseTimes(login.server, login.hedefDosya, login.kullaniciAdi, login.kullaniciSifre,
                                 &look.times)) {
            look.ourNow = nowMs();
            look.kind = TargetLook::Found;
            return look;
        }
        if (server.databaseBusy() && !deadline.hasExpired()) {
            QThread::msleep(100);
            continue;
        }
        const FbServices::FailureKind kind = server.failureKind();
        look.kind = server.databaseBusy() ? TargetLook::Busy
                    : server.noSuchFile() ? TargetLook::Absent
                    : kind == FbServices::FailureKind::Login ||
                            kind == FbServices::FailureKind::Unreachable ||
                            kind == FbServices::FailureKind::None
                        ? TargetLook::NotReached
                        : TargetLook::Unreadable;
        return look;
    }
}

MadeWhen madeWhen(const TargetLook &look, qint64 began, qint64 seen) {
    constexpr qint64 kSlackMs = 1000;
    if (look.kind != TargetLook::Found || began <= 0 || seen < began)
        return MadeWhen::Unknown;
    const qint64 offsetMs = look.times.serverNow / FbServices::kTicksPerMs - look.ourNow;
    const qint64 madeAt = look.times.created / FbServices::kTicksPerMs - offsetMs;
    if (madeAt < began - kSlackMs)
        return MadeWhen::Before;
    return madeAt <= seen + kSlackMs ? MadeWhen::During : MadeWhen::After;
}

} // namespace zb::backup::fbrestore
