#include "FirebirdRestoreWork.h"

#include "EngineTexts.h"
#include "FirebirdServerAccount.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>

namespace zb::backup::fbrestore {
namespace {
// Reads a backup file into the server's restore, reporting the bytes sent at most ten times a
// second.
struct BackupSource {
    QFile &file;
    const RunEnvironment &env;
    FirebirdRestoreResult &result;
    QElapsedTimer sinceReport;
    qint64 reported = 0;

    BackupSource(QFile &f, const RunEnvironment &e, FirebirdRestoreResult &r) : file(f), env(e), result(r) {
        sinceReport.start();
    }
    FbServices::DataSource source() {
        return [this](char *data, qint64 size, QString *error) -> qint64 {
            env.reportSending(result.bytes);
            const qint64 got = file.read(data, size);
            if (got < 0) {
                *error = file.fileName() + QStringLiteral(": ") + fileErrorText(file);
                return -1;
            }
            result.bytes += got;
            if (sinceReport.elapsed() >= 100) {
                sinceReport.restart();
                reported = result.bytes;
                env.reportReceived(result.bytes);
            }
            return got;
        };
    }
    // The last figure is what was sent in all.
    void finish() {
        if (result.bytes != reported)
            env.reportReceived(result.bytes);
    }
};
} // namespace

void RestoreWork::fail(const FbServices &failed) {
    result.outcome =
        failed.isCancelled() ? FirebirdRestoreOutcome::Cancelled : FirebirdRestoreOutcome::Failed;
    if (failed.isCancelled()) {
        result.statement = status::kIptal;
        return;
    }
    result.message = failed.errorText();
    result.statement = firebirdFailureStatement(failed.failureKind());
    // A write that failed on a disk of this computer with no room left is a full disk (looked
    // at before the half database goes and gives its room back).
    if (failed.failureKind() == FbServices::FailureKind::WriteFailed && isLocalServer(job.server) &&
        noRoomLeft(folder))
        result.statement = serverstatus::kDiskDolu;
}
void RestoreWork::removeMade() {
    if (!made.isEmpty())
        QDir(made.first()).removeRecursively();
}
bool RestoreWork::stream(const QString &database, FbServices::RestoreMode mode,
                         const std::function<void(qint64 sent)> &beforeRead) {
    const auto onLine = [this](const QString &) {
        ++result.lineCount;
        env.reportProgress(result.lineCount, 0);
    };
    BackupSource source(backup, env, result);
    qint64 sent = 0;
    const FbServices::DataSource read = source.source();
    const auto tracked = [&](char *data, qint64 size, QString *error) -> qint64 {
        if (beforeRead)
            beforeRead(sent);
        const qint64 got = read(data, size, error);
        sent += std::max<qint64>(got, 0);
        return got;
    };
    // Each attempt has an attachment of its own: the one before ended with its restore.
    if (!services.isAttached() && !services.attach(job.server, job.kullaniciAdi, job.kullaniciSifre))
        return false;
    const bool done = services.restoreFromStream(tracked, database, mode, onLine, job.verbose);
    source.finish();
    services.detach();
    return done;
}
RestorePlan RestoreWork::plan(FirebirdRestoreWay way, RecordState state) const {
    RestorePlan plan;
    plan.way = way;
    plan.state = state;
    plan.server = job.server;
    plan.replace = job.replace;
    plan.backup = job.kaynakDosya;
    plan.target = job.hedefDosya;
    return plan;
}
} // namespace zb::backup::fbrestore
