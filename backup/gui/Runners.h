#pragma once

#include "BackupRunner.h"

#include <QPointer>

namespace zb::backup {

class Scheduler;
struct CleanupJob;
struct HandOverArgs;

// The part every runner shares once its backup has ended: the log lines were written by the
// runner. One outcome rule for every kind: a run that made a backup is stamped (finished with ok),
// also when it is not a whole one (a failed second copy, files that could not be read), so the
// job's next run comes at its normal time; only after a whole backup are the old backups of the
// job cleaned up by its rule, so older whole backups stay beside a partial one. A backup that was
// made is handed to the chat program when the job asks for it. A run that made nothing is not
// stamped and the job stays due.
class EngineRunner : public BackupRunner {
    Q_OBJECT
public:
    using BackupRunner::BackupRunner;

    // The cleanup and hand-over data of the run's job.
    CleanupJob cleanupJob() const;
    HandOverArgs handOverArgs(const QString &backupFile) const;

protected:
    // Called by the concrete runner when its engine has finished, after its log lines. made: a
    // backup exists (the run is stamped); whole: and it is complete (the cleanup may run).
    void completeRun(bool made, bool whole, const QString &statusText, const QString &targetPath,
                     bool cleanUp = true, bool handOver = true);
    QString runFolderName() const;
};

// A Firebird job: the server makes the backup file through its services manager.
class FirebirdRunner : public EngineRunner {
    Q_OBJECT
public:
    using EngineRunner::EngineRunner;
    void start() override;
};

// An MS SQL job: "BACKUP DATABASE" over ODBC.
class MSSQLRunner : public EngineRunner {
    Q_OBJECT
public:
    using EngineRunner::EngineRunner;
    void start() override;
};

// A folder job: copies or one password zip archive, made by the folder engine on a worker thread.
// The engine itself cleans up old backups after a whole backup.
class FolderRunner : public EngineRunner {
    Q_OBJECT
public:
    using EngineRunner::EngineRunner;
    void start() override;
};

// Gives the scheduler the runners this program has.
void installRunners(Scheduler &scheduler);

} // namespace zb::backup
