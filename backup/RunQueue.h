#pragma once

#include "BackupRun.h"
#include "BackupRunner.h"
#include "JobTables.h"
#include "TargetDisk.h"
#include "Translator.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>

namespace zb::backup {

class RunLogBook;

// The run sequence of the service, without any window. At a tick it scans the folder, Firebird
// and MS SQL job tables in turn and runs each due active job, one after another: the next job
// starts when the previous run has closed. Manual starts run beside the scan, one run per kind at
// a time; a start with `wait` holds the scan until its run has closed. Windows subscribe to
// runStarted() and show the run.
class RunQueue : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using TableLookup = std::function<TMemTable *(JobKind)>;

    enum class StartOutcome {
        Started,
        Busy,     // a run of the kind is on: refused
        NotFound, // no such job in the table: ignored
    };

    // translator: the translation of the program's texts, which every run is handed; the windows
    // give theirs (none leaves texts in Turkish).
    explicit RunQueue(Translator translator = {}, QObject *parent = nullptr);
    ~RunQueue() override;

    Clock clock;        // the clock of every due check, stamp and log line
    TableLookup tables; // the main table of each kind
    MountTables mounts; // where the runs find which disks are mounted (the system's own tables)

    const Translator &translator() const { return m_translator; }

    // The runner of a job kind. A kind without one still gets its run, which reports that the kind
    // is not available and logs the run as failed.
    void setRunnerFactory(JobKind kind, RunnerFactory factory);
    bool hasRunner(JobKind kind) const;

    // Where the run's log lines go (a book of its own when none is set).
    void setLogBook(RunLogBook *book);
    RunLogBook *logBook() const { return m_log; }

    // The tick: refreshes today and the stamp, then starts a scan unless one is going on or any run
    // is on.
    void tick();
    // Scans the tables of the kinds in turn, one due job after another; nothing while a scan or a
    // run is going on. Each job is judged due by the clock when the scan reaches it.
    void scan(const QList<JobKind> &kinds);
    // Starts the named job of the kind.
    StartOutcome start(JobKind kind, const QString &name, bool manual, bool wait);

    // No further job is started, by a tick or by a scan that is waiting for a run. A run in
    // progress ends with its popup when the program closes.
    void stop();
    void resume() { m_stopping = false; }
    bool stopping() const { return m_stopping; }

    bool scanning() const { return m_scanning; }
    bool busy(JobKind kind) const;
    BackupRun *activeRun(JobKind kind) const;
    // No scan and no run.
    bool idle() const;

    // The run-folder stamp of the last tick or start: one clock reading minus 5 seconds.
    QDateTime stamp() const { return m_stamp; }

    // Last-run times of runs that could not be written into their job files (a full disk): the
    // queue keeps them, so the job is not due again before its time, and writes them at every tick
    // until that succeeds. How many are still unwritten.
    int unsavedLastRunCount() const { return int(m_unsavedLastRuns.size()); }

signals:
    void todayChanged(const QDate &today); // a tick or start read the clock
    void stampChanged(const QDateTime &stamp);
    void scanningChanged(bool scanning);
    void runStarted(zb::backup::BackupRun *run);
    void runClosed(zb::backup::JobKind kind, const QString &jobName);
    // The scan reached a due job whose kind is busy with a manual run: the scan ends here.
    void scanRefused(zb::backup::JobKind kind, const QString &jobName);
    void becameIdle();
    // A run's last-run time could not be written into its job file. Emitted once, until every kept
    // time has been written; text (translated) says which job and why, for the tray's message: the
    // run log may not be writable either.
    void lastRunNotSaved(const QString &text);

private:
    QDateTime now() const;
    void refreshStamp(const QDateTime &reading);
    RunContext makeContext(JobKind kind, const QString &name, bool manual) const;
    BackupRun *launch(JobKind kind, const QString &name, bool manual, bool wait, const QDateTime &reading);
    void runClosedSlot(BackupRun *run);
    void scheduleAdvance();
    void advance();
    void endScan();
    // The jobs of the kind's table in its order, each name once: the scan's walk over the table.
    QStringList scanJobs(JobKind kind) const;
    // The due rules for the table's current record, with a last-run time kept in memory in place
    // of the stored one.
    bool jobDue(JobKind kind, const TMemTable &table, const QDateTime &reading) const;
    void noteLastRun(const BackupRun *run);
    void writeUnsavedLastRuns();

    Translator m_translator;
    std::map<JobKind, RunnerFactory> m_factories;
    std::map<JobKind, QPointer<BackupRun>> m_active;
    QSet<BackupRun *> m_waited; // runs the scan waits for
    RunLogBook *m_log = nullptr;
    QDateTime m_stamp;
    bool m_stopping = false;
    bool m_scanning = false;
    bool m_advancePending = false;
    QList<JobKind> m_scanKinds;
    JobKind m_scanKind = JobKind::Folder;
    QStringList m_scanJobs;
    std::map<std::pair<JobKind, QString>, QDateTime> m_unsavedLastRuns;
    bool m_toldUnsaved = false;
};

} // namespace zb::backup
