#pragma once

#include "DataSet.h"
#include "JobRecord.h"
#include "JobTables.h"
#include "RunResult.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace zb::backup {

class RunFolderSteps;

// A target base folder (HEDEF_DIZIN or HEDEFDIZIN2) of a job, with the job's name.
struct JobTarget {
    QString jobName;
    QString folder;
};

// Everything a run of one job is given when the run queue starts it.
struct RunContext {
    // The job as it was stored when the run was started: everything after the start (the runner,
    // its engine, the log lines, the cleanup, the hand-over) reads the job from here, never from
    // the table, which can be reloaded, reordered or edited while the run works.
    JobRecord job;
    bool manual = false; // started by hand rather than by the scheduler
    // The kind's main table, for the job store alone: whether the job is still stored when its
    // run begins (tableHasJob), and its last run when the run is done (storeLastRun); both find
    // the job by name. Never keep a record position in it.
    QPointer<TMemTable> table;
    // The other jobs (of any kind) whose run folders carry this job's names in one of its target
    // folders: names with the same run-folder key and a target (HEDEF_DIZIN or HEDEFDIZIN2) in
    // common. The cleanup then deletes nothing, and a run folder of the name that exists already
    // is never worked in.
    QStringList sharedBy;
    // The target base folders of every other job of the three tables: a folder job whose source
    // holds some of them leaves them out, so that jobs backing up one tree into folders inside it
    // never back up each other's backups.
    QList<JobTarget> otherTargets;
    // The run-folder stamp: one clock reading minus 5 seconds, date and time together.
    QDateTime stamp;
    // The run's folders (named by runFolderName() in the job's target base folders), made by the
    // run queue for every run: the engine removes what killed runs left, makes them, works inside
    // them and gives them their names through these steps, and the run removes them when its
    // result made nothing. Every engine works in these alone: a context for an engine always has
    // them.
    std::shared_ptr<RunFolderSteps> runFolders;
    std::function<QDateTime()> clock; // the program's clock (tests install their own)
    Translator tr;                    // translation of the program's texts
    // Writes one line to the backup log for this job: the job name, and the date and time of one
    // clock reading, are filled in. The run writes its lines through it; runners do not.
    std::function<void(const QString &Modul, const QString &Kaynak, const QString &Hedef,
                       const QString &Durum)>
        log;

    JobKind kind() const { return job.kind(); }
    const QString &jobName() const { return job.name(); } // YEDEK_ADI
    // The translated module text of this run's log lines: a zip folder job's gets the translation
    // of "(ZIP)" appended.
    QString modulText() const;
    // The run folder's name of this run: the job's prefix and the stamp.
    QString runFolderName() const;
};

// The log module of a run, untranslated: "Otomatik Yedekleme", "Manuel FB Yedekleme", ...
QString runModule(JobKind kind, bool manual);

// The work of one backup run, as the run queue starts it: an engine behind one contract. Every job
// kind of the program runs through one runner type, WorkerRunner (WorkerRunner.h), which runs the
// kind's run function on a worker thread; other runners stand in where no such run is made (a
// factory that failed, tests).
//
// - start() is called once, when the run's popup has fully opened (at once when nothing shows the
//   run). It may finish at once or later (long work belongs on a worker thread that reports back
//   by signals); it may throw, and the run then logs the error as a failure.
// - finished() must be emitted exactly once at the end; later emissions are ignored. Its log
//   entries are written by the run, which alone also logs what happens around the runner (no
//   runner, an error thrown, the popup closed while it works).
// - The runner belongs to its run and is destroyed with it; one that is destroyed without having
//   finished counts as failed, so a run always ends.
class BackupRunner : public QObject {
    Q_OBJECT
public:
    explicit BackupRunner(RunContext context, QObject *parent = nullptr);
    ~BackupRunner() override;

    const RunContext &context() const { return m_context; }
    virtual void start() = 0;

    // How the lines the run writes itself (a run that ends before the runner's result) name the
    // job's source and target: as the engine's own lines name them. The job's source and its target
    // base folder unless the runner's maker names others.
    const QString &logSource() const { return m_logSource; }
    const QString &logTarget() const { return m_logTarget; }
    void setLogNames(const QString &source, const QString &target) {
        m_logSource = source;
        m_logTarget = target;
    }

signals:
    void progress(int value, int maximum); // the popup's progress bar
    // What a folder run found to back up: sub-folders, files and their bytes.
    void listed(double folders, double files, double bytes);
    void received(qint64 bytes);             // bytes of the backup file that have arrived so far
    void targetChanged(const QString &path); // where the run writes
    void finished(const zb::backup::RunResult &result);

private:
    RunContext m_context;
    QString m_logSource;
    QString m_logTarget;
};

using RunnerFactory = std::function<std::unique_ptr<BackupRunner>(const RunContext &)>;

} // namespace zb::backup
