#include "RunQueue.h"

#include "BackupStamp.h"
#include "JobRecord.h"
#include "JobStore.h"
#include "RunFolderSteps.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "Schedule.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

#include <stdexcept>

namespace zb::backup {
namespace {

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

RunQueue::RunQueue(Translator translator, QObject *parent)
    : QObject(parent), clock([] { return QDateTime::currentDateTime(); }),
      m_translator(std::move(translator)) {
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

QStringList RunQueue::scanJobs(JobKind kind) const {
    QStringList names;
    TMemTable *table = tables ? tables(kind) : nullptr;
    if (!table || !table->active())
        return names;
    table->checkBrowseMode();
    for (table->first(); !table->eof(); table->next()) {
        const QString name = currentJobName(*table);
        // Each job is looked at once per scan.
        if (!names.contains(name))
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
        translated(m_translator, QStringLiteral("Yedekleme yapıldı, ancak yedekleme zamanı iş "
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
            m_scanJobs = scanJobs(m_scanKind);
            continue;
        }
        const QString name = m_scanJobs.takeFirst();
        // The tables may have been reloaded while the previous run worked: a job that is gone is
        // passed over. Whether a job is due is decided when the scan reaches it, by the clock of
        // that moment: a job whose time came while an earlier one ran starts in this scan.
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
    // Every target of both jobs counts: a job's second copies in a folder that is another job's
    // target carry that job's run-folder names just as well.
    const QStringList targets{ctx.job.targetFolder(), ctx.job.secondTargetFolder()};
    // A target whose file system folds letter case also takes names that differ only in case for one.
    // The names are compared first: only a job whose names can meet this one's costs a look at the
    // disks (a target on a network share that does not answer would hold every start up).
    const auto sharesATarget = [&targets, &name](const JobRecord &job) {
        if (!runFolderNamesMayMeet(name, job.name()))
            return false;
        for (const QString &mine : targets)
            for (const QString &theirs : {job.targetFolder(), job.secondTargetFolder()})
                if (sameTargetFolder(mine, theirs) && runFolderNamesMeet(name, job.name(), mine))
                    return true;
        return false;
    };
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
            if (sharesATarget(job))
                ctx.sharedBy << job.name();
        }
    }
    ctx.stamp = m_stamp;
    // The run's folders belong to the run: every kind's engine takes them from here.
    ctx.runFolders = RunFolderSteps::forRun(ctx.job, ctx.runFolderName(), ctx.sharedBy, mounts);
    QPointer<const RunQueue> self(this);
    ctx.clock = [self] { return self ? self->now() : QDateTime::currentDateTime(); };
    ctx.tr = m_translator;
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
