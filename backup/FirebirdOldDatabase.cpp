#include "FirebirdOldDatabase.h"

#include "FbServices.h"
#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreWindow.h"
#include "FirebirdServerAccount.h"
#include "SystemErrorText.h"

#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <QThread>

#include <unistd.h>

#include <algorithm>

namespace zb::backup::fbrestore {

QString savedOldPath(const QString &recordFolder, QFile &out) {
    QTemporaryFile file(recordFolderOf(recordFolder) + QStringLiteral("zb-eski-veritabani-XXXXXX.fbk"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    file.close();
    out.setFileName(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.close();
        QFile::remove(path);
        return {};
    }
    return path;
}

// Backs the old database at the target up through the server into `out` (opened by savedOldPath);
// `old` is what this computer sees at the target. False with the failure in the result when it
// cannot be saved and may be there; true with *there false when there is no old database to keep.
// A database the server cannot read (a damaged file, one it may not open) is there: it is never
// replaced without a copy.
bool saveOldDatabase(const FirebirdRestoreJob &job, QFile &out, const FileIdentity &old, bool *there,
                     FirebirdRestoreResult &result) {
    *there = true;
    FbServices saver;
    bool ok = saver.attach(job.server, job.kullaniciAdi, job.kullaniciSifre);
    ok = ok && saver.backupToStream(job.hedefDosya, [&out](const char *data, qint64 size, QString *error) {
        if (out.write(data, size) != size) {
            *error = out.fileName() + QStringLiteral(": ") + fileErrorText(out);
            return false;
        }
        return true;
    });
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (ok)
        return true;
    // No database at the target: nothing to keep. On this computer the file tells; a server on
    // another computer says that it found no such file.
    if (saver.failureKind() == FbServices::FailureKind::DatabaseUnavailable &&
        ((isLocalServer(job.server) && old.known) ? !old.exists : saver.noSuchFile())) {
        *there = false;
        return true;
    }
    result.message = saver.errorText();
    result.statement = firebirdFailureStatement(saver.failureKind());
    return false;
}

bool dropThroughServer(const FirebirdRestoreJob &login) {
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        FbServices server;
        if (server.dropDatabase(login.server, login.hedefDosya, login.kullaniciAdi, login.kullaniciSifre))
            return true;
        if (server.noSuchFile())
            return true;
        if (!server.databaseBusy() || deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

QString restoreSavedOld(const FirebirdRestoreJob &login, RestorePlan &plan,
                        const std::function<void()> &save) {
    QFile in(plan.saved);
    if (!in.open(QIODevice::ReadOnly))
        return plan.saved + QStringLiteral(": ") + fileErrorText(in);
    QString error;
    const ServerClock clock = askServerClock(login, plan, save, &error);
    if (!clock.known())
        return error;
    // The restore back makes a database at the target from now on: its own window.
    WindowKeeper window(plan, clock, save);
    window.open();
    qint64 sent = 0;
    FbServices back;
    const bool ok = back.attach(login.server, login.kullaniciAdi, login.kullaniciSifre) &&
                    back.restoreFromStream(
                        [&](char *data, qint64 size, QString *readError) -> qint64 {
                            window.beforeRead(sent);
                            const qint64 got = in.read(data, size);
                            if (got < 0)
                                *readError = in.fileName() + QStringLiteral(": ") + fileErrorText(in);
                            sent += std::max<qint64>(got, 0);
                            return got;
                        },
                        login.hedefDosya, FbServices::RestoreMode::CreateOnly);
    if (ok)
        return {};
    back.detach();
    if (back.serviceStarted() && !back.refusedExistingDatabase())
        lookAtTarget(login, [&plan](const FbServices::DatabaseTimes &times) {
            return madeWhen(times.created, plan.serverBegan, plan.serverMadeBy) == MadeWhen::During;
        });
    return back.errorText();
}

} // namespace zb::backup::fbrestore
