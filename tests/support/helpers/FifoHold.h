#pragma once

// A helper program held at a chosen step by its test: it writes a line into the test's named pipe
// (what it is about to do), then waits until the test has opened the pipe for writing and closed it
// again. Nothing is timed: the step goes on exactly when the test lets it.

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace zbtest {

inline void sayAndHold(const QByteArray &fifo, const QByteArray &line) {
    const QByteArray said = line + '\n';
    int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::write(fd, said.constData(), size_t(said.size())) != said.size()) {
        ::close(fd);
        return;
    }
    ::close(fd);
    fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char c = 0;
    while (::read(fd, &c, 1) > 0) {
    }
    ::close(fd);
}

} // namespace zbtest
