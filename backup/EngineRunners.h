#pragma once

// The run function of every job kind, and the runners of this program.

#include "BackupRunner.h"
#include "RunEnvironment.h"
#include "RunResult.h"
#include "WorkerRunner.h"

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

} // namespace zb::backup
