#pragma once

#include "BackupRunner.h"

#include <QPointer>

namespace zb::backup {

class Scheduler;
struct CleanupJob;
struct HandOverArgs;

// The part every runner shares once its backup has ended: the log lines were written by the
// runner; after a successful run the old backups of the job are cleaned up by its rule and the
// file is handed to the chat program when the job asks for it. Failed runs do neither.
class EngineRunner : public BackupRunner {
    Q_OBJECT
public:
    using BackupRunner::BackupRunner;

    // The cleanup and hand-over data of the run's job.
    CleanupJob cleanupJob() const;
    HandOverArgs handOverArgs(const QString &backupFile) const;

protected:
    // Called by the concrete runner when its engine has finished, after its log lines.
    void completeRun(bool ok, const QString &statusText, const QString &targetPath, bool cleanUp = true,
                     bool handOver = true);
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
// The engine itself cleans up old backups after a successful run.
class FolderRunner : public EngineRunner {
    Q_OBJECT
public:
    using EngineRunner::EngineRunner;
    void start() override;
};

// Gives the scheduler the runners this program has.
void installRunners(Scheduler &scheduler);

} // namespace zb::backup
