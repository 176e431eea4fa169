/*
 * Builds a small file system image for tests: a file of the requested size is formatted by a
 * system tool, attached to a loop device and mounted on a folder inside a temporary directory.
 * Each failed step records its reason in m_reason and stops. mount, unmount and remount reuse that
 * device and folder, so a test can remount to see what reached the disk. The destructor unmounts
 * and detaches. A parameterised fixture makes one image per kind in SetUp and drops it in
 * TearDown.
 */
#include "DiskImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>

namespace zbtest {
namespace {

// A tool of the system, also where root's tools are not on the path.
QString tool(const QString &name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                      QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found;
}

// Runs a tool to its end (a minute at most); its trimmed standard output, or an empty text with the
// reason in *error.
bool runTool(const QString &name, const QStringList &args, QString *output, QString *error) {
    const QString program = tool(name);
    // An empty path means no tool was found anywhere, so nothing is started.
    if (program.isEmpty()) {
        *error = name + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QProcess p;
    // With standard input on the null device, a tool that asks a question reads end of file at
    // once instead of waiting out the minute.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // On timeout the tool is killed and given five more seconds to end, so no process outlives the
    // call.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        *error = name + QStringLiteral(" did not finish");
        return false;
    }
    // A crash and a nonzero exit code both fail; the message carries the command line and the
    // tool's trimmed standard error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = name + u' ' + args.join(u' ') + QStringLiteral(": ") +
                 QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

QString mountPointOf(const QTemporaryDir &dir) {
    return dir.path() + QStringLiteral("/disk");
}

// A folder is a mount point when it lies on another device than its parent; a failed stat of
// either counts as not mounted.
bool isMountPoint(const QString &path) {
    struct stat here {};
    struct stat up {};
    return ::stat(QFile::encodeName(path).constData(), &here) == 0 &&
           ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &up) == 0 &&
           here.st_dev != up.st_dev;
}

// Whether the process of a FUSE file system mounted on the folder still runs: its command line
// names the mount point.
bool fileSystemProcessRuns(const QByteArray &mountPoint) {
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // Only numeric entries of /proc are processes; entries such as "self" are skipped.
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The command line is split at its NUL separators, so the mount point must match one whole
        // argument.
        if (cmdline.readAll().split('\0').contains(mountPoint))
            return true;
    }
    return false;
}

} // namespace

QString DiskImage::name(Kind kind) {
    switch (kind) {
    case Kind::ExFat:
        return QStringLiteral("exFAT");
    case Kind::Ntfs:
        return QStringLiteral("NTFS");
    case Kind::Ext4SmallInodes:
        return QStringLiteral("ext4 (-I 128)");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

DiskImage::DiskImage(Kind kind, int megabytes) : m_kind(kind) {
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("disk.img"));
    {
        QFile f(image);
        // Megabytes shifted by 20 bits give bytes, e.g. 64 gives 67108864; widening to qint64
        // first keeps large sizes from overflowing. The inner block closes the file before the
        // formatting tool opens it.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(megabytes) << 20)) {
            m_reason = QStringLiteral("cannot make the image: ") + f.errorString();
            return;
        }
    }
    QString error;
    if (kind == Kind::ExFat) {
        if (!runTool(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("USBYEDEK"), image},
                     nullptr, &error)) {
            m_reason = error;
            return;
        }
    } else if (kind == Kind::Ext4SmallInodes) {
        // "-I 128" asks for 128-byte inodes, the small-inode case this kind is named for.
        if (!runTool(QStringLiteral("mkfs.ext4"),
                     {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"), QStringLiteral("128"),
                      QStringLiteral("-L"), QStringLiteral("VERI"), image},
                     nullptr, &error)) {
            m_reason = error;
            return;
        }
    } else if (!runTool(QStringLiteral("mkntfs"),
                        {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-L"),
                         QStringLiteral("YEDEK"), image},
                        nullptr, &error)) {
        m_reason = error;
        return;
    }
    if (!QDir().mkpath(mountPointOf(m_dir))) {
        m_reason = QStringLiteral("cannot make the mount point");
        return;
    }
    // losetup -f --show attaches the image to a free loop device and prints its name, which mount
    // and the destructor use.
    if (!runTool(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image},
                 &m_device, &error)) {
        m_reason = error;
        return;
    }
    // The result is not checked here; a failure leaves m_mounted false with its reason.
    mount();
}

bool DiskImage::mount() {
    QString error;
    const QString point = mountPointOf(m_dir);
    bool ok = false;
    switch (m_kind) {
    case Kind::ExFat:
        ok = runTool(QStringLiteral("mount.exfat-fuse"), {m_device, point}, nullptr, &error);
        break;
    case Kind::Ntfs:
        ok = runTool(QStringLiteral("ntfs-3g"),
                     {QStringLiteral("-o"), QStringLiteral("windows_names"), m_device, point}, nullptr,
                     &error);
        break;
    case Kind::Ext4SmallInodes:
        ok = runTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ext4"), m_device, point},
                     nullptr, &error);
        break;
    }
    // A tool that exits 0 but leaves the folder unmounted still fails.
    m_mounted = ok && isMountPoint(point);
    if (!m_mounted)
        m_reason = ok ? point + QStringLiteral(" is not mounted") : error;
    return m_mounted;
}

void DiskImage::unmount() {
    // A second call returns here, so unmounting twice does nothing.
    if (!m_mounted)
        return;
    const QByteArray point = QFile::encodeName(mountPointOf(m_dir));
    // A FUSE file system is busy for a moment after the last file on it was closed.
    bool gone = false;
    for (int attempt = 0; attempt < 50 && !gone; ++attempt) {
        // EINVAL means the folder is no longer a mount point, which counts as gone; 50 tries 100
        // ms apart allow about five seconds.
        gone = ::umount2(point.constData(), 0) == 0 || errno == EINVAL;
        if (!gone)
            QThread::msleep(100);
    }
    // When the retries run out, a lazy detach takes the folder out of the tree anyway.
    if (!gone)
        ::umount2(point.constData(), MNT_DETACH);
    // The file system's process writes what it kept and ends; the disk is only whole after that.
    for (int attempt = 0; attempt < 100 && fileSystemProcessRuns(point); ++attempt)
        QThread::msleep(100);
    m_mounted = false;
}

bool DiskImage::remount() {
    // unmount waits for the FUSE process to end, so the new mount reads what reached the image.
    unmount();
    return mount();
}

DiskImage::~DiskImage() {
    unmount();
    // m_device is empty when construction stopped before losetup; a failure to detach is ignored.
    if (!m_device.isEmpty()) {
        QString error;
        // A device still held is let go by the kernel once its last user closes it.
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device}, nullptr, &error);
    }
}

QString DiskImage::path(const QString &relative) const {
    const QString point = mountPointOf(m_dir);
    // An empty relative path gives the mount point itself.
    return relative.isEmpty() ? point : point + u'/' + relative;
}

void DiskImageTest::SetUp() {
    m_disk = std::make_unique<DiskImage>(GetParam());
}

void DiskImageTest::TearDown() {
    // Resetting here unmounts and detaches before the next test makes its image.
    m_disk.reset();
}

std::string diskKindName(const testing::TestParamInfo<DiskImage::Kind> &info) {
    // Test parameter names may hold only letters, digits and underscores, so the small-inode kind
    // gets "ext4" rather than the text from name().
    return info.param == DiskImage::Kind::ExFat  ? "exFAT"
           : info.param == DiskImage::Kind::Ntfs ? "NTFS"
                                                 : "ext4";
}

} // namespace zbtest
