#include "BackupRun.h"

#include "BackupStamp.h"
#include "ChatHandOver.h"
#include "EngineThread.h"
#include "JobRecord.h"
#include "JobStore.h"
#include "JobTables.h"
#include "RunFolderSteps.h"
#include "SilentAbort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include <malloc.h>

namespace zb::backup {
namespace {

// A run that ended without its runner's result.
const QString kCutShort = QStringLiteral("Yedekleme sonuçlanmadan sona erdi.");

// How long a run whose folder has taken its name is waited for when its window goes: only the
// second folder's name is left of its work, which takes moments.
constexpr int kKeptRunPatienceMs = 5000;

} // namespace

BackupRun::BackupRun(RunContext context, std::unique_ptr<BackupRunner> runner, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_logSource(m_context.job.source()),
      m_logTarget(m_context.job.targetFolder()) {
    if (!runner)
        return;
    m_logSource = runner->logSource();
    m_logTarget = runner->logTarget();
    m_runner = runner.release();
    m_runner->setParent(this);
    connect(m_runner, &BackupRunner::progress, this, &BackupRun::progress);
    connect(m_runner, &BackupRunner::listed, this, &BackupRun::listed);
    connect(m_runner, &BackupRunner::received, this, &BackupRun::received);
    connect(m_runner, &BackupRunner::targetChanged, this, &BackupRun::targetChanged);
    connect(m_runner, &BackupRunner::finished, this, &BackupRun::runFinished);
    // A runner that goes away without a result must not leave its run open for ever.
    connect(m_runner, &QObject::destroyed, this, [this] {
        if (m_started)
            fail({kCutShort, {}});
    });
}

BackupRun::~BackupRun() {
    if (m_runner) {
        QObject::disconnect(m_runner, nullptr, this, nullptr);
        delete m_runner;
    }
    // The run's plan, listing and buffers went with its runner: what they held goes back to the
    // system now, not at some later allocation (a service idles long between its runs).
    ::malloc_trim(0);
}

void BackupRun::begin() {
    if (m_started || m_closed)
        return;
    m_started = true;
    if (!m_runner) {
        fail({QStringLiteral("Bu yedekleme türü bu sürümde henüz yok."), {}});
        return;
    }
    // The job was read when the run was started; one removed since then is not run.
    if (m_context.table && !tableHasJob(*m_context.table, m_context.jobName())) {
        fail({QStringLiteral("Yedekleme kaydı bulunamadı."), {}});
        return;
    }
    // A target on a disk that is not there (unplugged, unmounted) would be made below its empty
    // mount folder on the system disk: nothing is made, and the job stays due as for a missing
    // target.
    if (m_context.runFolders) {
        if (const QString absent = m_context.runFolders->absentDisk(); !absent.isEmpty()) {
            fail({kTargetDiskAbsent, absent});
            return;
        }
    }
    try {
        m_runner->start();
    } catch (const SilentAbort &) {
        // The runner has already told the user; the run simply ends.
        runFinished({});
    } catch (const std::exception &e) {
        fail({{}, QString::fromUtf8(e.what())});
    } catch (...) {
        fail({{}, QStringLiteral("?")});
    }
}

void BackupRun::runFinished(const RunResult &result) {
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    // The engine's work is over: a run that made nothing leaves no run folder of its own behind,
    // whatever ended it.
    if (m_context.runFolders)
        m_context.runFolders->settle(m_result.made());
    if (m_context.log)
        for (const RunLogEntry &e : result.logEntries)
            m_context.log(m_context.modulText(), e.source, e.target, e.statusText(m_context.tr));
    emit finished(m_result);
    if (!m_viewAttached)
        acknowledgeClose();
}

void BackupRun::fail(const RunReason &reason) {
    if (m_ended)
        return;
    logFailure(reason);
    RunResult result;
    result.status = status::kBasarisiz;
    result.reason = reason;
    runFinished(result);
}

void BackupRun::logFailure(const RunReason &reason) {
    if (!m_context.log)
        return;
    const RunLogEntry line{m_logSource, m_logTarget, false, reason.text, reason.detail};
    m_context.log(m_context.modulText(), line.source, line.target, line.statusText(m_context.tr));
}

CleanupJob BackupRun::cleanupJob() const {
    return m_context.job.cleanupJob(m_context.sharedBy);
}

HandOverArgs BackupRun::handOverArgs(const QString &backupFile) const {
    return m_context.job.handOverArgs(backupFile);
}

void BackupRun::storeAndTidy() {
    if (!m_result.made())
        return;
    const QDateTime when = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    if (m_context.table) {
        try {
            if (!storeLastRun(*m_context.table, m_context.jobName(), when, jobFilePath(m_context.kind())))
                qWarning().noquote() << "The job" << m_context.jobName()
                                     << "was removed during its run; its last run is not stored.";
        } catch (const std::exception &e) {
            // The backup exists: the job must not run again at every tick. The time is kept in the
            // table in memory, and the queue writes it into the file at the next chance.
            m_unsavedLastRun = when;
            m_lastRunError = QString::fromUtf8(e.what());
            setLastRunInTable(*m_context.table, m_context.jobName(), when);
            logFailure({QStringLiteral("Yedekleme zamanı iş dosyasına yazılamadı: "), m_lastRunError});
        }
    }
    const CleanupJob cleanup = cleanupJob();
    if (m_result.whole() && cleanup.hasRule()) {
        if (cleanup.sharedBy.isEmpty()) {
            // The backup this run made is never old, also when the clock has been set back since
            // earlier runs: what they stamped later than now does not decide what is old.
            QStringList later;
            EskiYedekleriSil(cleanup, {TarihSaatCevir(m_context.stamp.date(), m_context.stamp.time()), when},
                             &later);
            if (!later.isEmpty() && m_context.log)
                m_context.log(m_context.modulText(), cleanup.hedefDizin, m_result.targetPath,
                              cleanup.laterText(later, m_context.tr));
        } else if (m_context.log) {
            m_context.log(m_context.modulText(), cleanup.hedefDizin, m_result.targetPath,
                          cleanup.sharedText(m_context.tr));
        }
    }
    if (m_result.handOver && m_context.job.handOverWanted()) {
        QString reason;
        if (!MesajciyaGonder(handOverArgs(m_result.targetPath), &reason))
            qInfo().noquote() << "Hand-over to the chat program did not happen:" << reason;
    }
}

void BackupRun::acknowledgeClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_started && !m_ended && EngineThread::waitForWorkAtEnd()) {
        // The program is ending and its engines were cancelled. One may have finished its backup
        // (and given its run folder its name) just before the cancel came; its result is posted
        // to this thread once its work returns. Every result that has arrived is taken now (also
        // when another run's work is still stuck), so a whole backup is logged as made, not as one
        // that brought no result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    if (m_started && !m_ended && m_context.runFolders && m_context.runFolders->refuseLateKeep()) {
        // The run's folder took its name before the window went: the backup is made, and the log
        // says so with the run's own lines, not that it brought no result. (A folder that has not
        // taken its name never takes it now, so a run logged below leaves no backup behind.)
        QDeadlineTimer patience(kKeptRunPatienceMs);
        while (!m_ended && !patience.hasExpired()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            if (!m_ended)
                QThread::msleep(5);
        }
    }
    if (m_started && !m_ended) {
        // Closed while the runner still works (the program is ending): the run goes with its
        // window, and the log says that it brought no result; a result that still arrives is
        // ignored.
        m_ended = true;
        logFailure({kCutShort, {}});
    }
    storeAndTidy();
    emit closed();
}

} // namespace zb::backup
