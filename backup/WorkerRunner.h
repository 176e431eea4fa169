#pragma once

// The one runner of every job kind: the kind's run function on a worker thread.

#include "BackupRunner.h"
#include "EngineThread.h"
#include "RunEnvironment.h"
#include "RunResult.h"

#include <QString>

#include <functional>

namespace zb::backup {

// What a run of one kind does, from the start to its result, on its worker thread: the job is in
// the context, which stays as it is while the run works; the cancel flag and the reports are in the
// environment. It must not throw: what goes wrong is told in the result it returns.
using RunFunction = std::function<RunResult(const RunContext &context, const RunEnvironment &env)>;

// Runs a run function on an engine thread of its own. The environment's reports come back as this
// runner's signals, queued to the thread the runner lives on (the interface thread), in the order
// the work made them; the result follows as finished() once the work's thread has ended. The
// runner's destruction cancels the work and waits for it, as the program's end does for every
// engine thread (EngineThread.h).
class WorkerRunner : public BackupRunner {
    Q_OBJECT
public:
    // notStarted: the failure, untranslated, when the worker thread cannot be started; threadName
    // names the worker thread.
    WorkerRunner(RunContext context, RunFunction run, QString notStarted, QString threadName = {},
                 QObject *parent = nullptr);
    ~WorkerRunner() override;

    void start() override;
    // Any thread: asks the work to stop.
    void cancel() { m_worker.cancel(); }
    // From start() until the work's thread has ended.
    bool isRunning() const { return m_worker.isRunning(); }

private:
    // The environment of the work: the worker's cancel flag, every report posted to this runner.
    RunEnvironment environment();

    RunFunction m_run;
    QString m_notStarted;
    QString m_threadName;
    EngineThread m_worker{this};
};

} // namespace zb::backup
