#pragma once

// The worker thread of every engine, and the program's end while engines may run.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <utility>

namespace zb::backup {

// Runs an engine's work on a thread of its own, one run at a time, and hands the result back on
// the thread of the engine (the owner) once the work's thread has ended. It holds the cancel flag
// the work polls. The owner calls stopAndWait() or wait() in its destructor, before anything the
// work uses is gone.
class EngineThread {
public:
    explicit EngineThread(QObject *owner) : m_owner(owner) {}
    ~EngineThread() { stopAndWait(); }
    EngineThread(const EngineThread &) = delete;
    EngineThread &operator=(const EngineThread &) = delete;

    bool isRunning() const { return m_thread != nullptr; }
    // Any thread: asks the work to stop. Once the program's end has begun (beginEnding), all work
    // is asked to stop.
    void cancel() { m_cancel.store(true); }
    bool cancelled() const { return m_cancel.load(); }
    const std::atomic_bool *cancelFlag() const { return &m_cancel; }
    // For work run on the calling thread: a cancel of an earlier run does not stop it.
    void resetCancel() { m_cancel.store(false); }

    // Clears the cancel flag and runs work() on a new thread; deliver(result) follows on the
    // owner's thread. False while a run is going on.
    template <typename Work, typename Deliver>
    bool start(Work work, Deliver deliver, const QString &threadName = {}) {
        if (m_thread)
            return false;
        m_cancel.store(false);
        track(true);
        m_thread = QThread::create([this, work = std::move(work), deliver = std::move(deliver)]() mutable {
            WorkCount counting;
            auto result = work();
            QMetaObject::invokeMethod(
                m_owner,
                [this, deliver, result = std::move(result)] {
                    release();
                    deliver(result);
                },
                Qt::QueuedConnection);
        });
        if (!threadName.isEmpty())
            m_thread->setObjectName(threadName);
        m_thread->start();
        return true;
    }

    // Waits for the running work's thread to end and releases it.
    void wait();
    // Cancels the running work, then waits for it.
    void stopAndWait();

    // Ending the program while work runs. Some work cannot be stopped from outside at once (a
    // Firebird login the server answers only after its failed-login delay), and a process must not
    // end its memory under a thread that still works in it. From beginEnding() on, a wait for work
    // lasts at most graceMs; work still running then calls onStuck, which ends the process at once
    // (every file the program keeps is replaced atomically, and a run's folder still carries its
    // temporary name, so nothing half-done looks finished). All work running or started from then
    // on is cancelled at once, so a run ends (and removes what it made) while the end begins, not
    // when its window or engine goes. Any thread.
    static void beginEnding(int graceMs, std::function<void()> onStuck);
    // Work of any engine running now (counted until its work function returns).
    static int workRunning();
    // Waits until no work runs, at most ms; true when none runs.
    static bool waitForAllWork(int ms);
    // Once the program's end has begun: waits for the work still running, at most until the end's
    // deadline, and returns true (also when some work still runs then). False at once while the
    // program is not ending.
    static bool waitForWorkAtEnd();

private:
    // Keeps the set of engine threads that may be running, for the cancel at the program's end.
    void track(bool running);
    // Releases the thread whose work has returned and posted its result: it ends at once, so the
    // end's deadline does not apply (a result taken just after it must not end the process before
    // it is logged).
    void release();

    struct WorkCount {
        WorkCount();
        ~WorkCount();
        WorkCount(const WorkCount &) = delete;
        WorkCount &operator=(const WorkCount &) = delete;
    };

    QObject *m_owner;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

// The program's end while backups may run, in two steps: beginProgramEnd() when the end is asked
// for (the Firebird client is shut down, so a call waiting for the server returns, and from then on
// no wait for an engine lasts longer than graceMs), finishProgramEnd() when the event loop has
// ended (work still running after graceMs ends the process at once instead of letting the
// program's memory go under it). Both are safe to call more than once.
void beginProgramEnd(int graceMs = 1500);
void finishProgramEnd(int graceMs = 1500);

} // namespace zb::backup
