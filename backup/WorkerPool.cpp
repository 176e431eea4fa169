/*
 * Starts up to `count` threads that each run the shared work function. A counter under the mutex
 * tracks the threads still running, and the last one to finish wakes waitFor(). The destructor
 * calls stop before joining every thread.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <system_error>

#include <sched.h>

namespace zb::backup {

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask is used when it can be read. hardware_concurrency() may return 0, hence
    // the minimum of 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int count, std::function<void()> work, std::function<void()> stop)
    : m_work(std::move(work)), m_stop(std::move(stop)) {
    const int wanted = std::max(0, count);
    m_threads.reserve(size_t(wanted));
    {
        const std::lock_guard guard(m_lock);
        // The counter is set before any thread starts, so a thread that finishes quickly counts
        // down from the full number.
        m_running = wanted;
    }
    for (int t = 0; t < wanted; ++t) {
        try {
            m_threads.emplace_back([this] {
                m_work();
                const std::lock_guard guard(m_lock);
                if (--m_running == 0)
                    m_allDone.notify_all();
            });
        } catch (const std::system_error &) {
            // No more threads to be had: the ones that started share the work.
            const std::lock_guard guard(m_lock);
            // For example, if wanted is 8 and the sixth start (t=5) throws, the 3 threads that
            // never started are removed from the count.
            m_running -= wanted - t;
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    // stop is called first, so work that waits for more is told to return before join() blocks on
    // it.
    if (m_stop)
        m_stop();
    for (std::thread &t : m_threads)
        t.join();
}

bool WorkerPool::finished() {
    const std::lock_guard guard(m_lock);
    return m_running == 0;
}

bool WorkerPool::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock wait(m_lock);
    return m_allDone.wait_for(wait, timeout, [this] { return m_running == 0; });
}

} // namespace zb::backup
