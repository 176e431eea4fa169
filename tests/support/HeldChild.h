#pragma once

// The test's side of a helper program held at a chosen step by a named pipe (helpers/FifoHold.h):
// the line the program wrote when it got there, and letting it go on. The limits only end a wait
// for a program that never gets there; nothing waits for a moment to pass.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zbtest {

// What the held program wrote into `fifo` (without its line end); empty when it ended first.
inline QString heldChildSays(const QByteArray &fifo, QProcess &child, int guardMs) {
    const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray got;
    QElapsedTimer guard;
    guard.start();
    while (!got.endsWith('\n') && guard.elapsed() < guardMs) {
        if (child.waitForFinished(1))
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
    }
    ::close(fd);
    return got.endsWith('\n') ? QString::fromUtf8(got.chopped(1)) : QString();
}

// Lets the held program go on: it reads the pipe to its end once a writer has come and gone.
inline bool letHeldChildGo(const QByteArray &fifo, QProcess &child, int guardMs) {
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < guardMs) {
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != ENXIO || child.waitForFinished(10))
            return false;
    }
    return false;
}

} // namespace zbtest
