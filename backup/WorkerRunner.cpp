#include "WorkerRunner.h"

#include <QMetaObject>

#include <stdexcept>

namespace zb::backup {

WorkerRunner::WorkerRunner(RunContext context, RunFunction run, QString notStarted, QString threadName,
                           QObject *parent)
    : BackupRunner(std::move(context), parent), m_run(std::move(run)), m_notStarted(std::move(notStarted)),
      m_threadName(std::move(threadName)) {}

WorkerRunner::~WorkerRunner() {
    // The work reads the context and posts to this runner: it ends before either goes. A report
    // it posted that has not been delivered goes with the runner.
    m_worker.stopAndWait();
}

RunEnvironment WorkerRunner::environment() {
    // Every report is posted to this runner's thread; the runner outlives the work (its destructor
    // waits for it), so `this` is valid whenever a report is made.
    const auto post = [this](auto emitting) {
        QMetaObject::invokeMethod(this, std::move(emitting), Qt::QueuedConnection);
    };
    RunEnvironment env;
    env.cancelFlag = m_worker.cancelFlag();
    env.progress = [this, post](int value, int maximum) {
        post([this, value, maximum] { emit progress(value, maximum); });
    };
    env.listed = [this, post](double folders, double files, double bytes) {
        post([this, folders, files, bytes] { emit listed(folders, files, bytes); });
    };
    env.received = [this, post](qint64 bytes) { post([this, bytes] { emit received(bytes); }); };
    env.targetChanged = [this, post](const QString &path) {
        post([this, path] { emit targetChanged(path); });
    };
    return env;
}

void WorkerRunner::start() {
    const bool started =
        m_worker.start([this, env = environment()] { return m_run(context(), env); },
                       [this](const RunResult &result) { emit finished(result); }, m_threadName);
    if (!started)
        throw std::runtime_error(translated(context().tr, m_notStarted).toStdString());
}

} // namespace zb::backup
