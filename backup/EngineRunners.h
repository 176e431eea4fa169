#pragma once

// The run function of every job kind, and the runners of this program.

#include "BackupRunner.h"
#include "FirebirdRestore.h"
#include "FolderRestore.h"
#include "RunEnvironment.h"
#include "RunResult.h"
#include "WorkerRunner.h"
#include "ZipRestore.h"

#include <memory>

namespace zb::backup {

class RunQueue;

// A folder job: copies or one password zip archive. The source tree is walked (the plan), its
// target and what was found are reported, and the folder engine backs the plan up with its
// progress.
RunResult runFolderJob(const RunContext &context, const RunEnvironment &env);
// A Firebird job: the backup comes as a stream into the run folder, its bytes reported as they
// arrive.
RunResult runFirebirdJob(const RunContext &context, const RunEnvironment &env);
// An MS SQL job: "BACKUP DATABASE" over ODBC.
RunResult runMSSQLJob(const RunContext &context, const RunEnvironment &env);

// The runner of the context's kind: its run function on a worker thread.
std::unique_ptr<WorkerRunner> makeRunner(const RunContext &context);

// Gives the run queue the runners this program has.
void installRunners(RunQueue &queue);

// The restores run as the jobs do, each with its run function; what they restore comes from the
// restore dialog, not from a job, so each run function is given it besides the environment.
//
// A folder restore: the listed files of the backup folder copied back, each file reported.
RunResult runFolderRestore(const FolderRestorePlan &plan, const RunEnvironment &env);
// A zip restore: the archive's entries extracted into the target folder, each entry reported.
RunResult runZipRestore(const ZipRestoreJob &job, const RunEnvironment &env);
// A Firebird restore: the backup file streamed to the local server's restore service.
RunResult runFirebirdRestore(const FirebirdRestoreJob &job, const RunEnvironment &env);

// The runner of a restore: its run function on a worker thread, with context's clock and
// translation. A line the restore's run writes itself (a restore cut short) names its source and
// target as the restore's own line does.
std::unique_ptr<WorkerRunner> makeRestoreRunner(std::shared_ptr<const FolderRestorePlan> plan,
                                                const RunContext &context);
std::unique_ptr<WorkerRunner> makeRestoreRunner(const ZipRestoreJob &job, const RunContext &context);
std::unique_ptr<WorkerRunner> makeRestoreRunner(const FirebirdRestoreJob &job, const RunContext &context);

} // namespace zb::backup
