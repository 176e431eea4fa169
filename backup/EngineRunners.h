#pragma once

#include "BackupRunner.h"
#include "EngineThread.h"

namespace zb::backup {

class RunQueue;

// A Firebird job: the server sends the backup through its services manager into the run folder.
class FirebirdRunner : public BackupRunner {
    Q_OBJECT
public:
    using BackupRunner::BackupRunner;
    void start() override;
};

// An MS SQL job: "BACKUP DATABASE" over ODBC.
class MSSQLRunner : public BackupRunner {
    Q_OBJECT
public:
    using BackupRunner::BackupRunner;
    void start() override;
};

// A folder job: copies or one password zip archive. The source tree is walked and then backed up
// by the folder engine, both on worker threads.
class FolderRunner : public BackupRunner {
    Q_OBJECT
public:
    explicit FolderRunner(RunContext context, QObject *parent = nullptr);
    ~FolderRunner() override;
    void start() override;

private:
    EngineThread m_walker{this};
};

// Gives the run queue the runners this program has.
void installRunners(RunQueue &queue);

} // namespace zb::backup
