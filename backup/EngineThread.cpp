#include "EngineThread.h"

#include "FbServices.h"
#include "RunFolder.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace zb::backup {

namespace {
std::atomic_int runningWork{0};
// The moment by which the program's end must be done (steady-clock milliseconds; -1 while the
// program is not ending), and what ends the process when it is not.
std::atomic<qint64> endingDeadlineMs{-1};
std::function<void()> onStuckAtEnd; // set once, before endingDeadlineMs

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left until the end's deadline; -1 while the program is not ending.
int msLeftToEnd() {
    const qint64 deadline = endingDeadlineMs.load();
    return deadline < 0 ? -1 : int(qMax<qint64>(0, deadline - steadyMs()));
}
} // namespace

namespace {
// The engine threads that may be running, and whether the program's end has begun (all of them
// are then cancelled, and so is any started afterwards).
struct EngineThreads {
    std::mutex lock;
    std::set<EngineThread *> threads;
    bool ending = false;
};
EngineThreads &engineThreads() {
    static EngineThreads all;
    return all;
}
} // namespace

void EngineThread::track(bool running) {
    EngineThreads &all = engineThreads();
    const std::lock_guard guard(all.lock);
    if (!running) {
        all.threads.erase(this);
        return;
    }
    all.threads.insert(this);
    if (all.ending)
        m_cancel.store(true);
}

EngineThread::WorkCount::WorkCount() {
    runningWork.fetch_add(1);
}

EngineThread::WorkCount::~WorkCount() {
    runningWork.fetch_sub(1);
}

void EngineThread::beginEnding(int graceMs, std::function<void()> onStuck) {
    if (endingDeadlineMs.load() >= 0)
        return;
    onStuckAtEnd = std::move(onStuck);
    endingDeadlineMs.store(steadyMs() + qMax(0, graceMs));
    EngineThreads &all = engineThreads();
    const std::lock_guard guard(all.lock);
    all.ending = true;
    for (EngineThread *thread : all.threads)
        thread->cancel();
}

int EngineThread::workRunning() {
    return runningWork.load();
}

bool EngineThread::waitForAllWork(int ms) {
    QDeadlineTimer deadline(ms);
    while (runningWork.load() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool EngineThread::waitForWorkAtEnd() {
    const int left = msLeftToEnd();
    if (left < 0)
        return false;
    waitForAllWork(left);
    return true;
}

void EngineThread::wait() {
    if (!m_thread)
        return;
    const int left = msLeftToEnd();
    if (left >= 0 && !m_thread->wait(QDeadlineTimer(left)) && onStuckAtEnd)
        onStuckAtEnd();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    track(false);
}

void EngineThread::release() {
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    track(false);
}

void EngineThread::stopAndWait() {
    if (!m_thread)
        return;
    cancel();
    wait();
}

namespace {
[[noreturn]] void endProcessNow() {
    // A run that could not end in time leaves nothing that its next run would have to remove.
    RunFolder::removeUnfinished();
    std::fflush(nullptr);
    std::_Exit(0);
}

std::atomic_bool clientShutDown{false};

bool waitForClientShutdown(int ms) {
    QDeadlineTimer deadline(ms);
    while (!clientShutDown.load()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
} // namespace

void beginProgramEnd(int graceMs) {
    static std::atomic_bool begun{false};
    if (begun.exchange(true))
        return;
    EngineThread::beginEnding(graceMs, [] { endProcessNow(); });
    // The client's shutdown releases calls waiting for the server, but it waits itself for a login
    // the server delays (several seconds after failed logins), whatever its time-out: it runs on a
    // thread of its own, and the end does not wait for it longer than the grace.
    std::thread([] {
        FbServices::shutdownClient();
        clientShutDown.store(true);
    }).detach();
    waitForClientShutdown(msLeftToEnd());
}

void finishProgramEnd(int graceMs) {
    beginProgramEnd(graceMs);
    // Memory goes when main returns: nothing of the client library or of an engine may still run.
    if (!waitForClientShutdown(msLeftToEnd()) || !EngineThread::waitForAllWork(msLeftToEnd()))
        endProcessNow();
}

} // namespace zb::backup
