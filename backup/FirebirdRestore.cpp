#include "FirebirdRestore.h"

#include "FbServices.h"

#include <QFileInfo>
#include <QThread>

namespace zb::backup {

FirebirdLogEntry FirebirdRestoreResult::logEntry(const FirebirdTranslator &tr) const {
    const auto translated = [&tr](const QString &text) { return tr ? tr(text) : text; };
    return {backupFile, database,
            ok() ? translated(fbstatus::kBasarili) : translated(fbstatus::kBasarisiz) + message};
}

FirebirdRestore::FirebirdRestore(const FirebirdRestoreJob &job, QObject *parent)
    : QObject(parent), m_job(job) {}

FirebirdRestore::~FirebirdRestore() {
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

FirebirdRestoreResult FirebirdRestore::run() {
    FirebirdRestoreResult result;
    result.backupFile = m_job.kaynakDosya;
    result.database = m_job.hedefDosya;

    // The server reports a folder it cannot write into; that text says more than ours would.
    makeServerFolder(QFileInfo(m_job.hedefDosya).path());

    FbServices services;
    services.setCancelFlag(&m_cancel);
    const auto onLine = [this, &result](const QString &text) {
        ++result.lineCount;
        emit line(text);
        emit progress(result.lineCount);
    };
    const auto mode = m_job.replace ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    const bool done = services.attach(m_job.server, m_job.kullaniciAdi, m_job.kullaniciSifre) &&
                      services.restore(m_job.kaynakDosya, m_job.hedefDosya, mode, onLine, m_job.verbose);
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
    if (m_thread)
        return false;
    m_cancel.store(false);
    m_thread = QThread::create([this] {
        const FirebirdRestoreResult result = run();
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (m_thread) {
                    m_thread->wait();
                    delete m_thread;
                    m_thread = nullptr;
                }
                m_result = result;
                emit finished(result.ok(), result.statusText(), result.database);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

} // namespace zb::backup
