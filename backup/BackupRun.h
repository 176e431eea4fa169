#pragma once

#include "BackupRunner.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

namespace zb::backup {

struct CleanupJob;
struct HandOverArgs;

// One run of one job, from its start to the acknowledgement that its popup has closed. Widget-free:
// a window that shows the run calls attachView() when it is made, begin() when it is ready for the
// work, and acknowledgeClose() when it closes; it shows what the signals say. A run nobody shows
// begins at once and counts as closed when it has finished.
//
// At the close the run is done: a run that made a backup stores the job's last run (with the
// clock of the close) and saves the job file; after a whole backup the job's old backups are
// cleaned up by its rule; a backup that was made is handed to the chat program when the job asks
// for it. A run that still works when its popup closes (the program is ending) ends with it: it is
// logged as a failure and a result that still arrives is ignored.
class BackupRun : public QObject {
    Q_OBJECT
public:
    // runner may be empty (the kind has none): the run then reports that the kind is not available
    // here and logs itself as failed. The run owns the runner.
    BackupRun(RunContext context, std::unique_ptr<BackupRunner> runner, QObject *parent = nullptr);
    ~BackupRun() override;

    const RunContext &context() const { return m_context; }
    BackupRunner *runner() const { return m_runner; }

    void attachView() { m_viewAttached = true; }
    bool hasView() const { return m_viewAttached; }

    // Starts the runner (once).
    void begin();
    // The run's window has closed: the run ends (see above) and closed() follows.
    void acknowledgeClose();

    bool started() const { return m_started; }
    bool ended() const { return m_ended; }
    bool isClosed() const { return m_closed; }
    const RunResult &result() const { return m_result; }

    // A run that made a backup whose last-run time could not be written into the job file: that
    // time (kept in the table in memory meanwhile) and why; invalid and empty otherwise.
    QDateTime unsavedLastRun() const { return m_unsavedLastRun; }
    QString lastRunError() const { return m_lastRunError; }

    // The cleanup and hand-over data of the run's job.
    CleanupJob cleanupJob() const;
    HandOverArgs handOverArgs(const QString &backupFile) const;

signals:
    void progress(int value, int maximum);
    void listed(double folders, double files, double bytes);
    void received(qint64 bytes);
    void targetChanged(const QString &path);
    void finished(const zb::backup::RunResult &result);
    void closed();

private:
    void runFinished(const RunResult &result);
    void fail(const RunReason &reason);
    void logFailure(const RunReason &reason);
    void storeAndTidy();

    RunContext m_context;
    QPointer<BackupRunner> m_runner;
    // How the run's own lines name the job's source and target (BackupRunner::logSource).
    QString m_logSource;
    QString m_logTarget;
    RunResult m_result;
    QDateTime m_unsavedLastRun;
    QString m_lastRunError;
    bool m_viewAttached = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
};

} // namespace zb::backup
