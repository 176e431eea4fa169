#include "RunQueue.h"

#include "BackupStamp.h"
#include "ChatHandOver.h"
#include "EngineThread.h"
#include "JobRecord.h"
#include "JobStore.h"
#include "RunFolderSteps.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "Schedule.h"
#include "SilentAbort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <stdexcept>

namespace zb::backup {
namespace {

// A run that ended without its runner's result.
const QString kCutShort = QStringLiteral("Yedekleme sonuçlanmadan sona erdi.");

// How long a run whose folder has taken its name is waited for when its window goes: only the
// second folder's name is left of its work, which takes moments.
constexpr int kKeptRunPatienceMs = 5000;

// Stands in for a runner whose factory failed, so that the failure is logged like any other error
// of a run.
class FailedRunner : public BackupRunner {
public:
    FailedRunner(const RunContext &context, QString error)
        : BackupRunner(context), m_error(std::move(error)) {}
    void start() override { throw std::runtime_error(m_error.toStdString()); }

private:
    QString m_error;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// One run

BackupRun::BackupRun(RunContext context, std::unique_ptr<BackupRunner> runner, QObject *parent)
    : QObject(parent), m_context(std::move(context)) {
    if (!runner)
        return;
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
    const RunLogEntry line{m_context.job.source(), m_context.job.targetFolder(), false, reason.text,
                           reason.detail};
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
    if (m_context.table) {
        const QDateTime when = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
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
        if (cleanup.sharedBy.isEmpty())
            EskiYedekleriSil(cleanup);
        else if (m_context.log)
            m_context.log(m_context.modulText(), cleanup.hedefDizin, m_result.targetPath,
                          cleanup.sharedText(m_context.tr));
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

// ---------------------------------------------------------------------------------------------
// The queue

RunQueue::RunQueue(QObject *parent) : QObject(parent), clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("RunQueue"));
    qRegisterMetaType<RunResult>();
}

RunQueue::~RunQueue() {
    // Runs that still exist go with the queue; nothing of theirs may reach it any more.
    for (auto &[kind, run] : m_active)
        if (run)
            disconnect(run, nullptr, this, nullptr);
}

void RunQueue::setRunnerFactory(JobKind kind, RunnerFactory factory) {
    if (factory)
        m_factories[kind] = std::move(factory);
    else
        m_factories.erase(kind);
}

bool RunQueue::hasRunner(JobKind kind) const {
    return m_factories.count(kind) != 0;
}

void RunQueue::setLogBook(RunLogBook *book) {
    m_log = book;
}

QDateTime RunQueue::now() const {
    return clock ? clock() : QDateTime::currentDateTime();
}

void RunQueue::refreshStamp(const QDateTime &reading) {
    // Date and time from the same reading, so that a tick just after midnight cannot pair
    // yesterday's time with today's date.
    m_stamp = reading.addSecs(-5);
    emit todayChanged(reading.date());
    emit stampChanged(m_stamp);
}

bool RunQueue::busy(JobKind kind) const {
    const auto it = m_active.find(kind);
    return it != m_active.end() && it->second;
}

BackupRun *RunQueue::activeRun(JobKind kind) const {
    const auto it = m_active.find(kind);
    return it == m_active.end() ? nullptr : it->second.data();
}

bool RunQueue::idle() const {
    if (m_scanning)
        return false;
    for (const auto &[kind, run] : m_active)
        if (run)
            return false;
    return true;
}

void RunQueue::stop() {
    m_stopping = true;
}

void RunQueue::tick() {
    refreshStamp(now());
    writeUnsavedLastRuns();
    scan({JobKind::Folder, JobKind::Firebird, JobKind::MSSQL});
}

void RunQueue::scan(const QList<JobKind> &kinds) {
    if (m_stopping || !idle())
        return;
    m_scanning = true;
    emit scanningChanged(true);
    m_scanKinds = kinds;
    m_scanJobs.clear();
    advance();
}

QStringList RunQueue::dueJobs(JobKind kind) const {
    QStringList names;
    TMemTable *table = tables ? tables(kind) : nullptr;
    if (!table || !table->active())
        return names;
    table->checkBrowseMode();
    const QDateTime reading = now();
    for (table->first(); !table->eof(); table->next()) {
        const QString name = currentJobName(*table);
        // Each job is looked at once per scan.
        if (!names.contains(name) && jobDue(kind, *table, reading))
            names << name;
    }
    return names;
}

bool RunQueue::jobDue(JobKind kind, const TMemTable &table, const QDateTime &reading) const {
    JobSchedule schedule = scheduleOf(table);
    if (!m_unsavedLastRuns.empty()) {
        const auto kept = m_unsavedLastRuns.find({kind, currentJobName(table)});
        if (kept != m_unsavedLastRuns.end()) {
            schedule.sonYedekGunu = kept->second.date();
            schedule.sonYedekSaati = kept->second.time();
        }
    }
    return isDue(schedule, reading.date(), reading.time());
}

void RunQueue::noteLastRun(const BackupRun *run) {
    if (!run->result().made())
        return;
    const auto key = std::make_pair(run->context().kind(), run->context().jobName());
    if (!run->unsavedLastRun().isValid()) {
        m_unsavedLastRuns.erase(key);
        if (m_unsavedLastRuns.empty())
            m_toldUnsaved = false;
        return;
    }
    m_unsavedLastRuns[key] = run->unsavedLastRun();
    const QString text =
        zb::backup::translated(translator, QStringLiteral("Yedekleme yapıldı, ancak yedekleme zamanı iş "
                                                          "dosyasına yazılamadı. Zaman program açık "
                                                          "kaldıkça hatırlanır ve yeniden yazılmaya "
                                                          "çalışılır:")) +
        QStringLiteral("\r\n") + run->context().jobName() + QStringLiteral(": ") + run->lastRunError();
    qWarning().noquote() << text;
    if (m_toldUnsaved)
        return;
    m_toldUnsaved = true;
    emit lastRunNotSaved(text);
}

void RunQueue::writeUnsavedLastRuns() {
    for (auto it = m_unsavedLastRuns.begin(); it != m_unsavedLastRuns.end();) {
        const auto &[kind, name] = it->first;
        TMemTable *table = tables ? tables(kind) : nullptr;
        bool done = true; // a job that is gone has nothing left to write
        if (table) {
            try {
                storeLastRun(*table, name, it->second, jobFilePath(kind));
            } catch (const std::exception &) {
                done = false; // still not writable: tried again at the next tick
            }
        }
        it = done ? m_unsavedLastRuns.erase(it) : std::next(it);
    }
    if (m_unsavedLastRuns.empty())
        m_toldUnsaved = false;
}

void RunQueue::scheduleAdvance() {
    if (m_advancePending)
        return;
    m_advancePending = true;
    QTimer::singleShot(0, this, [this] {
        m_advancePending = false;
        advance();
    });
}

void RunQueue::advance() {
    if (!m_scanning || !m_waited.isEmpty())
        return;
    while (!m_stopping) {
        if (m_scanJobs.isEmpty()) {
            if (m_scanKinds.isEmpty())
                break;
            m_scanKind = m_scanKinds.takeFirst();
            m_scanJobs = dueJobs(m_scanKind);
            continue;
        }
        const QString name = m_scanJobs.takeFirst();
        // The tables may have been reloaded while the previous run worked: a job that is gone or
        // no longer due is passed over.
        TMemTable *table = tables ? tables(m_scanKind) : nullptr;
        if (!table || !table->active() || !locateJob(*table, name))
            continue;
        if (!jobDue(m_scanKind, *table, now()))
            continue;
        if (busy(m_scanKind)) {
            endScan();
            emit scanRefused(m_scanKind, name);
            return;
        }
        launch(m_scanKind, name, false, true, now());
        return;
    }
    endScan();
}

void RunQueue::endScan() {
    m_scanKinds.clear();
    m_scanJobs.clear();
    if (!m_scanning)
        return;
    m_scanning = false;
    emit scanningChanged(false);
    if (idle())
        emit becameIdle();
}

RunContext RunQueue::makeContext(JobKind kind, const QString &name, bool manual) const {
    // The job is read here, once, from its stored record: the run reads nothing of the table
    // afterwards.
    TMemTable *table = tables(kind);
    const QList<JobRecord> ownJobs = JobRecord::readAll(kind, *table);
    qsizetype own = -1; // the job itself: the first record of its name, as the start found it
    for (qsizetype i = 0; i < ownJobs.size() && own < 0; ++i)
        if (ownJobs[i].name() == name)
            own = i;
    RunContext ctx;
    ctx.job = own >= 0 ? ownJobs[own] : JobRecord::named(kind, name);
    ctx.manual = manual;
    ctx.table = table;
    // Stored names that clash (reported at start) must not cost one job the other's backups, also
    // when the shared target is written another way (a symbolic link to it, "..", a slash more).
    const auto cleanTarget = [](const QString &folder) {
        return folder.trimmed().isEmpty() ? QString() : QDir::cleanPath(folder);
    };
    const QString key = runFolderKey(name);
    const QString target = ctx.job.targetFolder();
    for (JobKind other : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
        const TMemTable *t = tables(other);
        if (!t || !t->active())
            continue;
        const QList<JobRecord> jobs = t == table ? ownJobs : JobRecord::readAll(other, *t);
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            if (t == table && i == own)
                continue; // the job itself
            const JobRecord &job = jobs[i];
            for (const QString &folder : {job.targetFolder(), job.secondTargetFolder()}) {
                const QString otherTarget = cleanTarget(folder);
                if (!otherTarget.isEmpty())
                    ctx.otherTargets.append({job.name(), otherTarget});
            }
            if (runFolderKey(job.name()) == key && sameTargetFolder(job.targetFolder(), target))
                ctx.sharedBy << job.name();
        }
    }
    ctx.stamp = m_stamp;
    // The run's folders belong to the run: every kind's engine takes them from here.
    ctx.runFolders = RunFolderSteps::forRun(ctx.job, ctx.runFolderName(), ctx.sharedBy);
    QPointer<const RunQueue> self(this);
    ctx.clock = [self] { return self ? self->now() : QDateTime::currentDateTime(); };
    ctx.tr = translator;
    QPointer<RunLogBook> book(m_log);
    ctx.log = [book, name, clock = ctx.clock](const QString &Modul, const QString &Kaynak,
                                              const QString &Hedef, const QString &Durum) {
        const QDateTime reading = clock();
        if (book) {
            book->write(true, Modul, name, Kaynak, Hedef, runLogDate(reading.date()),
                        runLogTime(reading.time()), Durum);
            return;
        }
        QStringList backupLines, restoreLines;
        LogYaz(backupLines, restoreLines, true, Modul, name, Kaynak, Hedef, runLogDate(reading.date()),
               runLogTime(reading.time()), Durum);
    };
    return ctx;
}

RunQueue::StartOutcome RunQueue::start(JobKind kind, const QString &name, bool manual, bool wait) {
    const QDateTime reading = now();
    emit todayChanged(reading.date());
    if (busy(kind))
        return StartOutcome::Busy;
    TMemTable *table = tables ? tables(kind) : nullptr;
    if (!table || !table->active() || !locateJob(*table, name))
        return StartOutcome::NotFound;
    launch(kind, name, manual, wait, reading);
    return StartOutcome::Started;
}

BackupRun *RunQueue::launch(JobKind kind, const QString &name, bool manual, bool wait,
                            const QDateTime &reading) {
    refreshStamp(reading);
    const RunContext ctx = makeContext(kind, name, manual);
    std::unique_ptr<BackupRunner> runner;
    if (auto it = m_factories.find(kind); it != m_factories.end()) {
        try {
            runner = it->second(ctx);
        } catch (const std::exception &e) {
            runner = std::make_unique<FailedRunner>(ctx, QString::fromUtf8(e.what()));
        }
    }
    auto *run = new BackupRun(ctx, std::move(runner), this);
    m_active[kind] = run;
    if (wait)
        m_waited.insert(run);
    connect(run, &BackupRun::closed, this, [this, run] { runClosedSlot(run); });
    emit runStarted(run);
    // Nobody shows the run: it begins at once (after the caller has returned, like a popup's).
    if (!run->hasView())
        QTimer::singleShot(0, run, &BackupRun::begin);
    return run;
}

void RunQueue::runClosedSlot(BackupRun *run) {
    const JobKind kind = run->context().kind();
    if (const auto it = m_active.find(kind); it != m_active.end() && it->second == run)
        m_active.erase(it);
    m_waited.remove(run);
    disconnect(run, nullptr, this, nullptr);
    noteLastRun(run);
    if (run->parent() == this)
        run->deleteLater();
    emit runClosed(kind, run->context().jobName());
    if (m_scanning)
        scheduleAdvance();
    else if (idle())
        emit becameIdle();
}

} // namespace zb::backup
