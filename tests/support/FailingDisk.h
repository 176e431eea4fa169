#pragma once

// A disk whose chosen files cannot be read, for one test: a real folder served read-only through
// FUSE (the kernel's own FUSE protocol on /dev/fuse, answered by a thread of the test), in which
// every read of the chosen files fails with EIO ("Input/output error") as a bad sector of a failing
// disk makes it fail; everything else (names, sizes, times, the other files' data) reads as the
// folder holds it. The tests run as root (CI does); without /dev/fuse the disk is not mounted and
// says why, and a test needing it fails under CI (REQUIRE_FAILING_DISK) and is skipped elsewhere.

#include "FirebirdFixture.h" // realPartsRequired

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zbtest {

class FailingDisk {
public:
    // Serves `folder` at path(); reads of the files at `unreadable` (paths relative to the folder)
    // fail with EIO.
    FailingDisk(const QString &folder, const QStringList &unreadable);
    // Unmounts the disk and ends its thread, also after a failed test.
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path(const QString &relative = {}) const; // the mount point, or a path below it
    // Reads of the unreadable files answered with EIO so far.
    int failedReads() const { return m_failedReads.load(); }

private:
    void serve();

    QString m_folder;
    QSet<QString> m_unreadable;
    QTemporaryDir m_mountPoint;
    int m_device = -1;
    bool m_mounted = false;
    QString m_reason;
    std::atomic<int> m_failedReads{0};
    std::atomic_bool m_stop{false};
    std::thread m_server;
};

} // namespace zbtest

// Skips a test whose failing disk could not be mounted; under CI it fails.
#define REQUIRE_FAILING_DISK(disk)                                                                           \
    do {                                                                                                     \
        if (!(disk).mounted()) {                                                                             \
            if (zbtest::realPartsRequired())                                                                 \
                GTEST_FAIL() << "CI needs a FUSE disk: " << (disk).skipReason().toStdString();               \
            GTEST_SKIP() << (disk).skipReason().toStdString();                                               \
        }                                                                                                    \
    } while (0)
