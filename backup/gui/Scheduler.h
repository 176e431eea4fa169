#pragma once

#include "BackupRunner.h"
#include "JobTables.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class TAnaFormF;

namespace zb::backup {

class RunnerPopup;

// The scheduler of the main form: every tick of TimerOTO scans the folder, Firebird and MS SQL job
// tables in turn and runs each due active job in its popup, one after another: it waits for each
// popup to close (in a local event loop that the popup's destruction ends, so the program stays
// responsive) before it looks at the next job. The same start routines serve manual starts, which
// do not wait.
class Scheduler : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit Scheduler(TAnaFormF *form);
    ~Scheduler() override;

    // The clock of every due check, stamp and log line; tests install their own.
    Clock clock;

    // The runner of a job kind. A kind without one still gets its popup, which reports that the
    // kind is not available and logs the run as failed.
    void setRunnerFactory(JobKind kind, RunnerFactory factory);
    bool hasRunner(JobKind kind) const;

    // The tick: refreshes today and the stamp, then scans the three tables unless a scan is
    // already running or any backup popup exists.
    void TimerOTOTimer();
    // Scans one table from its first record and runs every due active job.
    void TabloTara(JobKind kind);
    // Runs the job at the table's cursor and waits for its popup; then finds the job again (false
    // when it is gone, for example deleted while it ran).
    bool YedekCalistir(JobKind kind);

    // Starts the named job of the kind. While a popup of that kind exists the start is refused with
    // a message and a SilentAbort (callers are user-interface handlers or the scan, which it ends).
    // A name not in the table is ignored. Bekle waits until the popup has closed.
    void YedekBaslat(JobKind kind, const QString &name, bool Manuel, bool Bekle);
    void DosyaYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void FBYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void MSYedekBaslat(const QString &name, bool Manuel, bool Bekle);

    // The program is ending: no further job is started, by a tick or by a scan that is waiting
    // for a popup. A run in progress is cancelled by its popup when the program closes.
    void stop() { m_stopping = true; }
    // The program goes on after all (the end was refused): ticks run the due jobs again.
    void resume() { m_stopping = false; }
    bool stopping() const { return m_stopping; }

    // The run-folder stamp of the last tick or start: one clock reading minus 5 seconds. Its time
    // is also in YedekSaati.
    QDateTime stamp() const { return m_stamp; }

signals:
    // A popup was created for a run (after it has been stored in its global).
    void runStarted(zb::backup::JobKind kind, const QString &jobName, zb::backup::RunnerPopup *popup);

private:
    QDateTime now() const;
    void refreshTodayAndStamp(const QDateTime &reading);
    RunContext makeContext(JobKind kind, const QString &name, bool manual);
    QString tr(const QString &text) const;

    QPointer<TAnaFormF> m_form;
    std::map<JobKind, RunnerFactory> m_factories;
    QDateTime m_stamp;
    bool m_stopping = false;
};

} // namespace zb::backup
