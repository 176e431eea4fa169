#include "DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zb {

namespace {
UrlOpener &urlOpener() {
    static UrlOpener opener;
    return opener;
}
ProgramStarter &programStarter() {
    static ProgramStarter starter;
    return starter;
}

// Waits, without blocking, for the exit code that the go-between process of a watched hand-off
// writes into a pipe, reaps the go-between and tells a failure. Deletes itself then.
class HandOffWatch : public QObject {
public:
    HandOffWatch(int readEnd, pid_t goBetween, OpenFailedLater failedLater)
        : QObject(QCoreApplication::instance()), m_fd(readEnd), m_pid(goBetween),
          m_failedLater(std::move(failedLater)), m_notifier(readEnd, QSocketNotifier::Read, this) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { finish(); });
    }
    ~HandOffWatch() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void finish() {
        m_notifier.setEnabled(false);
        int code = -1;
        ssize_t n;
        do
            n = ::read(m_fd, &code, sizeof code);
        while (n < 0 && errno == EINTR);
        // The go-between ends right after it wrote.
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (n != ssize_t(sizeof code) || code != 0) {
            if (m_failedLater)
                m_failedLater();
        }
        deleteLater();
    }

    int m_fd;
    pid_t m_pid;
    OpenFailedLater m_failedLater;
    QSocketNotifier m_notifier;
};

// Runs program with its argument as a grandchild that belongs to no one here (a browser that the
// opener runs in its place lives on after this program ends), while a go-between child waits for
// it and writes its exit code into a pipe. Between fork and exec only async-signal-safe calls run.
bool runWatched(const QString &program, const QString &argument, OpenFailedLater failedLater) {
    const QByteArray path = QFile::encodeName(program);
    const QByteArray arg = QFile::encodeName(argument);
    std::vector<char *> argv{const_cast<char *>(path.constData()), const_cast<char *>(arg.constData()),
                             nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t goBetween = ::fork();
    if (goBetween < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (goBetween == 0) {
        ::close(fds[0]);
        ::setsid();
        int code = 127;
        const pid_t opener = ::fork();
        if (opener == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (opener > 0) {
            int status = 0;
            pid_t r;
            do
                r = ::waitpid(opener, &status, 0);
            while (r < 0 && errno == EINTR);
            code = r == opener && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        ssize_t n;
        do
            n = ::write(fds[1], &code, sizeof code);
        while (n < 0 && errno == EINTR);
        ::_exit(0);
    }
    ::close(fds[1]);
    new HandOffWatch(fds[0], goBetween, std::move(failedLater));
    return true;
}
} // namespace

bool openUrl(const QUrl &url, OpenFailedLater failedLater) {
    if (!url.isValid())
        return false;
    if (const UrlOpener &opener = urlOpener())
        return opener(url);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty() || !QCoreApplication::instance())
        return QDesktopServices::openUrl(url);
    // QDesktopServices hands the address to the same opener but cannot tell whether it found a
    // program for it.
    return runWatched(xdgOpen, url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded),
                      std::move(failedLater));
}

bool startProgram(const QString &program, const QStringList &arguments, QString *error) {
    if (const ProgramStarter &starter = programStarter())
        return starter(program, arguments, error);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

UrlOpener setUrlOpener(UrlOpener opener) {
    UrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(opener);
    return previous;
}

ProgramStarter setProgramStarter(ProgramStarter starter) {
    ProgramStarter previous = std::move(programStarter());
    programStarter() = std::move(starter);
    return previous;
}

} // namespace zb
