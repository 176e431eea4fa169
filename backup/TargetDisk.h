#pragma once

// Whether the disk a target folder lies on is there: a folder below a mount point that the system
// lists (fstab) or below a removable disk's folder (/media/<user>/<disk>) is on that disk only while
// it is mounted; otherwise it is an empty folder of the system disk, and a backup made there would
// fill the system disk while the user believes it is on the external one.

#include <QString>
#include <QStringList>

namespace zb::backup {

// Where the system says what is mounted and what it mounts.
struct MountTables {
    QString mountInfo = QStringLiteral("/proc/self/mountinfo"); // what is mounted now
    QString fstab = QStringLiteral("/etc/fstab");               // the disks the system mounts
    // The folders below which desktops mount removable disks, each at <root>/<user>/<disk>.
    QStringList mediaRoots{QStringLiteral("/media"), QStringLiteral("/run/media")};
};

// What a target on a disk that is not there fails with, followed by the disk's mount point.
inline const QString kTargetDiskAbsent = QStringLiteral("Hedef disk bağlı değil:");

// The mount point of the disk that `folder` (an absolute path) would lie on and that is not
// mounted: a mount point listed in the fstab, or a removable disk's folder <media root>/<user>/<disk>,
// that covers the folder while the file system the folder now falls on is mounted above it. The
// folder, the listed mount points and the media roots are compared resolved through their symbolic
// links (resolvedPath); a listed disk is named as the fstab names it. Empty when the disk is there,
// when the folder lies on no such disk, or when the mount table cannot be read.
QString absentDiskOf(const QString &folder, const MountTables &tables = {});

} // namespace zb::backup
