/*
 * Tells files apart by device, inode and birth time, and uses that to decide when a database the
 * server made at a path has gone, through the server or by unlinking it on this computer. The
 * other helpers answer local file-system questions that the restore ways ask before they act:
 * whether a server's file may be renamed in a folder, whether the disk is nearly full, and which
 * unused name the temporary database can take. They also make a folder's entries durable.
 */
#include "FirebirdRestoreFiles.h"

#include "FbServices.h"
#include "FirebirdServerAccount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zb::backup::fbrestore {

FileIdentity fileIdentity(const QString &path) {
    FileIdentity identity;
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0) {
        // A failed statx still counts as known when the error says nothing is at the path; other
        // errors, such as a denied search, leave the identity unknown.
        identity.known = errno == ENOENT || errno == ENOTDIR;
        return identity;
    }
    identity.known = true;
    identity.exists = true;
    // Major and minor are packed into one value: major in the high 32 bits, minor in the low 32.
    identity.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    identity.birthKnown = (st.stx_mask & STATX_BTIME) != 0;
    identity.birthSeconds = st.stx_btime.tv_sec;
    identity.birthNanoseconds = st.stx_btime.tv_nsec;
    return identity;
}

bool dropHalfMadeDatabase(const FirebirdRestoreJob &job, const QString &path, const FileIdentity &before) {
    // Without a known identity from before the restore, nothing local can tell the old file from
    // the new one, so only the server is asked.
    const bool local = isLocalServer(job.server) && before.known;
    const QByteArray name = QFile::encodeName(path);
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        if (local) {
            const FileIdentity now = fileIdentity(path);
            // Nothing at the path, or the file that was there before, means nothing the restore
            // made is left.
            if (!now.exists || now.sameFileAs(before))
                return true;
        }
        FbServices server;
        if (server.dropDatabase(job.server, path, job.kullaniciAdi, job.kullaniciSifre))
            return true;
        // Asking again only helps while the server still holds the database and the deadline has
        // not passed.
        if (!server.databaseBusy() || deadline.hasExpired()) {
            if (local) {
                ::unlink(name.constData());
                const FileIdentity now = fileIdentity(path);
                // True only if, after the unlink, the path is seen empty or holds the file from
                // before; an unreadable path counts as failure.
                return now.known && (!now.exists || now.sameFileAs(before));
            }
            // A database the server cannot find is not there.
            return server.noSuchFile();
        }
        QThread::msleep(100);
    }
}

bool canRenameIn(const QString &server, const QString &folder) {
    if (!isLocalServer(server))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(path.constData(), W_OK | X_OK) != 0)
        return false;
    // In a sticky folder the code allows the rename only when this user owns the folder or is
    // root.
    return !(st.st_mode & S_ISVTX) || st.st_uid == ::geteuid() || ::geteuid() == 0;
}

bool noRoomLeft(const QString &folder) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    constexpr quint64 kRoomForPages = 1024 * 1024;
    // For example, 200 free blocks of 4096 bytes give 819200, which is below 1048576, so the
    // result is true.
    return quint64(fs.f_bavail) * quint64(fs.f_frsize) < kRoomForPages;
}

void syncFolderOf(const QString &path) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString temporaryDatabaseName(const QString &target) {
    for (;;) {
        const QString name = target + u'.' + QString::number(QRandomGenerator::global()->generate(), 16) +
                             QStringLiteral(".zbpart");
        // A name looks like target.<hex>.zbpart; a taken name draws again.
        if (!fileIdentity(name).exists)
            return name;
    }
}

} // namespace zb::backup::fbrestore
