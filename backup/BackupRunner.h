#pragma once

#include "DataSet.h"
#include "JobTables.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace zb::backup {

// Everything a run of one job is given when its popup starts it.
struct RunContext {
    JobKind kind = JobKind::Folder;
    QString jobName;     // YEDEK_ADI
    bool manual = false; // started by hand rather than by the scheduler
    // The kind's main table, positioned on the job when the run starts. The tables can be reloaded
    // while a run works, so read the job from `job` (or read the table in start()), and never keep
    // a record position across the run.
    QPointer<TMemTable> table;
    QVariantMap job; // the job's fields by name when the run was started
    // The other jobs (of any kind) whose run folders carry this job's names in its HEDEF_DIZIN:
    // names with the same run-folder key and the same target. The cleanup then deletes nothing.
    QStringList sharedBy;
    // The run-folder stamp: one clock reading minus 5 seconds, date and time together.
    QDateTime stamp;
    std::function<QDateTime()> clock;           // the program's clock (tests install their own)
    std::function<QString(const QString &)> tr; // translation of the program's texts
    // Writes one line to the backup log for this job: the job name, and the date and time of one
    // clock reading, are filled in.
    std::function<void(const QString &Modul, const QString &Kaynak, const QString &Hedef,
                       const QString &Durum)>
        log;

    QString field(const QString &name) const { return job.value(name).toString(); }
    // The translated module text of this run's log lines; zip appends the translation of "(ZIP)".
    QString modulText(bool zip = false) const;
};

// The log module of a run, untranslated: "Otomatik Yedekleme", "Manuel FB Yedekleme", ...
QString runModule(JobKind kind, bool manual);

// The work of one backup run, hosted by the kind's popup.
//
// Contract for implementations:
// - start() is called once, when the popup has fully opened. It may finish at once or later (long
//   work belongs on a worker thread that reports back by signals); it may throw, and the popup then
//   logs the error as a failure.
// - finished() must be emitted exactly once at the end; later emissions are ignored. ok = the
//   backup was made: only then does the popup store SON_YEDEK_GUNU/SON_YEDEK_SAATI when it closes.
//   statusText is shown in the popup (empty: the popup's own completion text); targetPath is the
//   run folder or file that was written, shown as the target.
// - The runner writes its own log lines through context().log (it alone knows which lines a run
//   makes, such as a second target's line or none at all).
// - The runner belongs to its popup and is destroyed with it; one that is destroyed without having
//   finished counts as failed, so a popup always closes.
class BackupRunner : public QObject {
    Q_OBJECT
public:
    explicit BackupRunner(RunContext context, QObject *parent = nullptr);
    ~BackupRunner() override;

    const RunContext &context() const { return m_context; }
    virtual void start() = 0;

signals:
    void progress(int value, int maximum);                     // the popup's progress bar
    void labelText(const QString &label, const QString &text); // sets the popup label of that objectName
    void finished(bool ok, const QString &statusText, const QString &targetPath);

private:
    RunContext m_context;
};

using RunnerFactory = std::function<std::unique_ptr<BackupRunner>(const RunContext &)>;

// Stores the end of a successful run in its job: finds the job again by YEDEK_ADI (the table may
// have been reloaded and reordered while the run worked), sets SON_YEDEK_GUNU and SON_YEDEK_SAATI
// from the one reading `when`, and writes those two values into the job's record of the file at
// path, leaving every other record as it stands there. Returns false, changing nothing, when the
// job is no longer in the table or the file; throws FileError or DataSetError (the table then
// unchanged) when the record cannot be stored or the file cannot be read or written.
bool storeLastRun(TDataSet &table, const QString &jobName, const QDateTime &when, const QString &path);

} // namespace zb::backup
