#pragma once

#include "BackupRunner.h"
#include "JobTables.h"
#include "Translator.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

namespace zb::backup {

class BackupRun;
class RunLogBook;
class RunQueue;
class RunnerPopup;

// The scheduler of the main form: the routines the rest of the program knows, over the widget-free
// run queue that owns the run sequence. It shows each run the queue starts in its kind's popup,
// keeps the stamp time and run markers in step with the queue, and turns a refused start into the
// user's message. Whoever keeps copies of the logs or today's date follows logBook() and queue().
class Scheduler : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // tables: the main job table of each kind, which the scans read and the runs stamp.
    // translator: the user's language, for the runs' texts and the scheduler's own messages.
    Scheduler(QObject *parent, std::function<TMemTable *(JobKind)> tables, Translator translator);
    ~Scheduler() override;

    // The clock of every due check, stamp and log line; tests install their own.
    Clock clock;

    RunQueue *queue() const { return m_queue; }
    RunLogBook *logBook() const { return m_log; }

    void setRunnerFactory(JobKind kind, RunnerFactory factory);
    bool hasRunner(JobKind kind) const;

    // The tick of TimerOTO: the queue refreshes today and the stamp and scans the three tables
    // unless a scan or a run is going on.
    void TimerOTOTimer();
    // Scans one table: its due active jobs run one after another.
    void TabloTara(JobKind kind);

    // Starts the named job of the kind. While a run of that kind is on the start is refused with a
    // message and a SilentAbort (callers are user-interface handlers). A name not in the table is
    // ignored. Bekle: a scan waits for this run to close before it goes on; the call itself never
    // waits.
    void YedekBaslat(JobKind kind, const QString &name, bool Manuel, bool Bekle);
    void DosyaYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void FBYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void MSYedekBaslat(const QString &name, bool Manuel, bool Bekle);

    // The program is ending: no further job is started, by a tick or by a scan that is waiting
    // for a run. A run in progress is cancelled by its popup when the program closes.
    void stop();
    // The program goes on after all (the end was refused): ticks run the due jobs again.
    void resume();
    bool stopping() const;

    // The run-folder stamp of the last tick or start: one clock reading minus 5 seconds. Its time
    // is also in YedekSaati.
    QDateTime stamp() const;

signals:
    // A popup was created for a run (after it has been stored in its global).
    void runStarted(zb::backup::JobKind kind, const QString &jobName, zb::backup::RunnerPopup *popup);

private:
    void showRun(BackupRun *run);
    QString busyText() const;

    RunQueue *m_queue = nullptr;
    RunLogBook *m_log = nullptr;
};

} // namespace zb::backup
