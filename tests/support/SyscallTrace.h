#pragma once

// The system calls this test process makes, as strace sees them: a test attaches strace to itself
// (every thread, and every thread started afterwards), does the real work, and reads back the
// calls in the order they were made, with the paths of their file descriptors. Under CI a missing
// strace fails the test; elsewhere the test is skipped.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace zbtest {

// One traced call: its name, the paths it names (the quoted ones and those of its file
// descriptors, in order) and whether it succeeded.
struct TracedCall {
    QString name;
    QStringList paths;
    bool ok = false;
};

class SyscallTrace {
public:
    SyscallTrace();
    ~SyscallTrace();
    SyscallTrace(const SyscallTrace &) = delete;
    SyscallTrace &operator=(const SyscallTrace &) = delete;

    // Attaches strace to this process for the named calls; false with the reason in error() when it
    // cannot (not installed, not permitted).
    bool start(const QStringList &calls);
    // Detaches and returns every traced call since start(), in order.
    QList<TracedCall> stop();
    const QString &error() const { return m_error; }

    // Whether strace is installed.
    static bool available();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_strace;
    QString m_error;
};

// Why what a run wrote into `runFolder` was not on the disk before the folder took its name (the
// rename of "<runFolder>.zbpart" among `calls`), or its name not on the disk after; empty when both
// were. On the disk before: a syncfs through a path on the folder's file system, or an fsync of
// every file and folder of it as it now stands (under their unfinished names). After: an fsync of
// the parent folder, or a syncfs of that file system.
QString namedRunFolderFlushFault(const QList<TracedCall> &calls, const QString &runFolder);

// Why `file`, written by someone else into `folder` (a run folder made under its own name), was
// not on the disk when the run ended, or the folder's entry in its parent; empty when both were.
// The file: a syncfs on its file system or an fsync of it; the entry: an fsync of the parent
// folder or a syncfs.
QString writtenFolderFlushFault(const QList<TracedCall> &calls, const QString &folder, const QString &file);

} // namespace zbtest

// Skips (or, under CI, fails) the test when strace cannot trace this process.
#define START_SYSCALL_TRACE(trace, calls)                                                                    \
    do {                                                                                                     \
        if (!(trace).start(calls)) {                                                                         \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                          \
                GTEST_FAIL() << "CI needs strace: " << (trace).error().toStdString();                        \
            GTEST_SKIP() << (trace).error().toStdString();                                                   \
        }                                                                                                    \
    } while (0)
