#include "FirebirdRestore.h"

#include "FbServices.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace zb::backup {

LogEntry FirebirdRestoreResult::logEntry(const Translator &tr) const {
    return statusLogEntry(backupFile, database, ok(), message, tr);
}

FirebirdRestore::FirebirdRestore(const FirebirdRestoreJob &job, QObject *parent)
    : QObject(parent), m_job(job) {}

FirebirdRestore::~FirebirdRestore() {
    m_worker.stopAndWait();
}

FirebirdRestoreResult FirebirdRestore::run() {
    FirebirdRestoreResult result;
    result.backupFile = m_job.kaynakDosya;
    result.database = m_job.hedefDosya;

    QFile backup(m_job.kaynakDosya);
    if (!QFileInfo(m_job.kaynakDosya).isFile() || !backup.open(QIODevice::ReadOnly)) {
        const int err = QFileInfo::exists(m_job.kaynakDosya) ? EACCES : ENOENT;
        result.outcome = FirebirdRestoreOutcome::Failed;
        result.message =
            m_job.kaynakDosya + QStringLiteral(": ") +
            (backup.error() == QFileDevice::NoError ? systemMessage(err) : fileErrorText(backup));
        return result;
    }

    // The server reports a folder it cannot write into; that text says more than ours would.
    makeServerFolder(QFileInfo(m_job.hedefDosya).path());

    FbServices services;
    services.setCancelFlag(m_worker.cancelFlag());
    const auto onLine = [this, &result](const QString &text) {
        ++result.lineCount;
        emit line(text);
        emit progress(result.lineCount);
    };
    const auto source = [this, &backup, &result](char *data, qint64 size, QString *error) -> qint64 {
        const qint64 got = backup.read(data, size);
        if (got < 0) {
            *error = m_job.kaynakDosya + QStringLiteral(": ") + fileErrorText(backup);
            return -1;
        }
        result.bytes += got;
        emit sent(result.bytes);
        return got;
    };
    const auto mode = m_job.replace ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    const bool done = services.attach(m_job.server, m_job.kullaniciAdi, m_job.kullaniciSifre) &&
                      services.restoreFromStream(source, m_job.hedefDosya, mode, onLine, m_job.verbose);
    if (!done) {
        result.outcome =
            services.isCancelled() ? FirebirdRestoreOutcome::Cancelled : FirebirdRestoreOutcome::Failed;
        result.message = services.errorText();
        return result;
    }
    services.detach();
    result.outcome = FirebirdRestoreOutcome::Succeeded;
    return result;
}

bool FirebirdRestore::start() {
    return m_worker.start([this] { return run(); },
                          [this](const FirebirdRestoreResult &result) {
                              m_result = result;
                              emit finished(result.ok(), result.statusText(), result.database);
                          });
}

} // namespace zb::backup
