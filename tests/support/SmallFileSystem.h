#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "FirebirdFixture.h" // realPartsRequired

#include <gtest/gtest.h>

namespace zbtest {

// A real, tiny file system for one test: a tmpfs of the given size mounted on a fresh folder
// (the tests run as root; CI does), unmounted again when the object goes. fill() takes every free
// block, so the next write fails with "no space" as on a full disk.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes = 64);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path(const QString &relative = {}) const; // the mount point, or a path below it

    // Writes a filler file until the file system is full, then gives back `leave` bytes (whole
    // pages), so that small files (a run's claim of its folder's name) still fit and a large write
    // is the one that meets the full disk.
    void fill(qint64 leave = 0);
    // Removes the filler file again.
    void drain();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// Reads a whole file; an empty array when it cannot be read.
QByteArray fileBytes(const QString &path);

} // namespace zbtest

// Skips a test that needs a small file system when none can be mounted; under CI it fails.
#define REQUIRE_SMALL_FILE_SYSTEM(fs)                                                                        \
    do {                                                                                                     \
        if (!(fs).mounted()) {                                                                               \
            if (zbtest::realPartsRequired())                                                                 \
                GTEST_FAIL() << "CI needs a small file system: " << (fs).skipReason().toStdString();         \
            GTEST_SKIP() << (fs).skipReason().toStdString();                                                 \
        }                                                                                                    \
    } while (0)
