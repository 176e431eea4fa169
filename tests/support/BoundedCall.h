#pragma once

// A call that may block for good on a FIFO, made so that a regression fails the test instead of
// hanging the test program.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace zbtest {

// Runs work on a thread of its own and waits for it at most `seconds`. True when it finished in
// time. A call still blocked in an open of one of the FIFOs is then released by giving each FIFO a
// writer that goes at once, so the thread can always be joined.
inline bool finishesInTime(const std::function<void()> &work, const QStringList &fifos, int seconds = 10) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        for (const QString &fifo : fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    worker.join();
    return inTime;
}

// The same for work that must run on the calling thread (widgets, the general component): a
// watcher gives each FIFO a writer that goes at once when the work has not finished after
// `seconds`, so a call blocked in an open returns. True when it finished in time.
inline bool finishesInTimeHere(const std::function<void()> &work, const QStringList &fifos,
                               int seconds = 10) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::promise<bool> timedOut;
    std::future<bool> late = timedOut.get_future();
    std::thread watcher([&] {
        const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
        timedOut.set_value(!inTime);
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            for (const QString &fifo : fifos) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
    });
    try {
        work();
    } catch (...) {
        finished.set_value();
        watcher.join();
        throw;
    }
    finished.set_value();
    watcher.join();
    return !late.get();
}

} // namespace zbtest
