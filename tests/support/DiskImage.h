#pragma once

// A real disk of a foreign file system for one test: a small image in a temporary folder, formatted
// exFAT or NTFS, attached to a loop device and mounted through FUSE (exfat-fuse, ntfs-3g) as a
// desktop mounts an external disk; or ext4 with 128-byte inodes (no birth times, as on ext3 or an
// old ext4), mounted by the kernel. The tests run as root (CI does); without the tools, the loop
// devices or FUSE the disk is not mounted and says why, and a test needing it fails under CI
// (REQUIRE_DISK_IMAGE) and is skipped elsewhere.

#include "FirebirdFixture.h" // realPartsRequired

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zbtest {

class DiskImage {
public:
    enum class Kind {
        ExFat,           // mkfs.exfat, mount.exfat-fuse
        Ntfs,            // mkntfs, ntfs-3g with "windows_names", as desktops mount NTFS disks
        Ext4SmallInodes, // mkfs.ext4 -I 128: files have no birth time, inodes are reused
    };

    explicit DiskImage(Kind kind, int megabytes = 32);
    // Unmounts the file system and detaches the loop device, also after a failed test.
    ~DiskImage();
    DiskImage(const DiskImage &) = delete;
    DiskImage &operator=(const DiskImage &) = delete;

    Kind kind() const { return m_kind; }
    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path(const QString &relative = {}) const; // the mount point, or a path below it
    // Unmounts and mounts the disk again, so what is read afterwards comes from the disk, not from
    // a cache. False with the reason in skipReason() when it cannot.
    bool remount();
    // Unmounts the disk as when it is unplugged (its mount folder stays, empty), and mounts it again.
    void unmount();
    bool mount();

    static QString name(Kind kind); // "exFAT", "NTFS", "ext4 (-I 128)"

private:
    Kind m_kind;
    QTemporaryDir m_dir; // the image and the mount point
    QString m_device;    // the loop device
    bool m_mounted = false;
    QString m_reason;
};

// A test of a file system of each kind: the disk is mounted in SetUp and goes in TearDown, whatever
// the test did.
class DiskImageTest : public testing::TestWithParam<DiskImage::Kind> {
protected:
    void SetUp() override;
    void TearDown() override;
    DiskImage &disk() { return *m_disk; }

private:
    std::unique_ptr<DiskImage> m_disk;
};

// The parameter's name in the test's name.
std::string diskKindName(const testing::TestParamInfo<DiskImage::Kind> &info);

} // namespace zbtest

// Skips a test whose disk could not be mounted; under CI it fails.
#define REQUIRE_DISK_IMAGE(disk)                                                                             \
    do {                                                                                                     \
        if (!(disk).mounted()) {                                                                             \
            if (zbtest::realPartsRequired())                                                                 \
                GTEST_FAIL() << "CI needs an " << zbtest::DiskImage::name((disk).kind()).toStdString()       \
                             << " disk image: " << (disk).skipReason().toStdString();                        \
            GTEST_SKIP() << (disk).skipReason().toStdString();                                               \
        }                                                                                                    \
    } while (0)
