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

} // namespace zbtest
