#pragma once

// The worker threads of the folder backup's copy and zip: a few threads started together for one
// piece of work, each running the same function, and joined together when the work is done.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zb::backup {

// The processors this process may run on (a container or taskset may allow fewer than the machine
// has).
int availableProcessors();

// Up to `count` threads that each run work() once, for one piece of work (the copy of a listing,
// one zip archive). The threads belong to the work alone and end with it, so a run's memory goes
// with its threads and two runs at once never wait for each other's workers. A system that gives
// fewer threads than asked for (a process or container limit) is no failure: the work goes on with
// the threads that started, and when none did (empty()) the owner runs it on its own thread.
class WorkerPool {
public:
    // `stop` (optional) tells work() to return; it is called before the threads are joined when the
    // pool goes, for work that waits for more until told to end.
    WorkerPool(int count, std::function<void()> work, std::function<void()> stop = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // The threads that started.
    int size() const { return int(m_threads.size()); }
    bool empty() const { return m_threads.empty(); }

    // True once every thread's work() has returned (at once when none started).
    bool finished();
    // Waits until every thread's work() has returned, at most `timeout`; true when they have.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::function<void()> m_work;
    std::function<void()> m_stop;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_allDone;
    int m_running = 0;
};

} // namespace zb::backup
