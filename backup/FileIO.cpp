#include "FileIO.h"

#include "EngineTexts.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zb::backup {

void FileDescriptor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int openFolderStepwise(int root, QByteArrayView relative, int flags) {
    std::vector<QByteArray> levels;
    for (qsizetype at = 0; at <= relative.size();) {
        qsizetype slash = relative.indexOf('/', at);
        if (slash < 0)
            slash = relative.size();
        const QByteArrayView level = relative.sliced(at, slash - at);
        at = slash + 1;
        if (level.isEmpty() || level == ".")
            continue;
        if (level == "..") {
            errno = EXDEV; // never above the root
            return -1;
        }
        levels.push_back(level.toByteArray());
    }
    const int openFlags = flags | O_DIRECTORY | O_CLOEXEC;
    if (levels.empty())
        return ::openat(root, ".", openFlags);
    int current = root;
    FileDescriptor held;
    for (size_t i = 0; i < levels.size(); ++i) {
        // The levels above the last only lead the way: a path descriptor is enough for them.
        const bool last = i + 1 == levels.size();
        const int next = ::openat(current, levels[i].constData(),
                                  (last ? openFlags : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW);
        if (next < 0) {
            if (errno == ELOOP)
                errno = ENOTDIR; // a link where a folder was listed: no folder
            return -1;
        }
        held.reset(next);
        current = next;
    }
    return held.release();
}

int openFolderBeneath(int root, QByteArrayView relative, int flags) {
    // Whether the kernel knows openat2 (since Linux 5.6; a container's filter may refuse it).
    static std::atomic<int> kernelResolves{1};
    if (!relative.isEmpty() && kernelResolves.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = std::uint64_t(flags | O_DIRECTORY | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const QByteArray path = relative.toByteArray();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const long fd = ::syscall(SYS_openat2, root, path.constData(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            if (errno == EAGAIN) // a rename or mount raced with the walk: once more
                continue;
            if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
                kernelResolves = 0;
                break;
            }
            if (errno == ELOOP)
                errno = ENOTDIR; // a link where a folder was listed: no folder
            return -1;
        }
    }
    return openFolderStepwise(root, relative, flags);
}

int openSourceFile(int folder, const char *name, bool followLink, struct stat *st, QString *reason) {
    const int nofollow = followLink ? 0 : O_NOFOLLOW;
    FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | nofollow));
    if (!fd.valid() && errno == EWOULDBLOCK) {
        // A regular file another program holds a lease on (a file server's oplock): without
        // O_NONBLOCK the open waits, bounded by the kernel, for the holder to let go. The file
        // found is opened again through its descriptor, so nothing put under the name meanwhile
        // (a FIFO) is opened instead.
        FileDescriptor found(::openat(folder, name, O_PATH | O_CLOEXEC | nofollow));
        struct stat seen {};
        const bool known = found.valid() && ::fstat(found.get(), &seen) == 0;
        if (known && !S_ISREG(seen.st_mode)) {
            *reason = notRegularFileReason(seen.st_mode); // put there meanwhile
            return -1;
        }
        if (known) {
            const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(found.get());
            fd.reset(::open(byDescriptor.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        } else {
            errno = EWOULDBLOCK;
        }
    }
    if (!fd.valid()) {
        const int err = errno;
        struct stat link {};
        // O_NOFOLLOW refuses a link with ELOOP: say what the name now is.
        if (!followLink && err == ELOOP && ::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode))
            *reason = notRegularFileReason(link.st_mode);
        else
            *reason = systemMessage(err);
        return -1;
    }
    if (::fstat(fd.get(), st) != 0) {
        *reason = systemMessage(errno);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        *reason = notRegularFileReason(st->st_mode);
        return -1;
    }
    // Reads of a regular file wait for the disk as they should; nothing else changes.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status >= 0 && (status & O_NONBLOCK))
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return fd.release();
}

QString notRegularFileReason(mode_t mode) {
    const char *kind = S_ISFIFO(mode)   ? "fifo"
                       : S_ISSOCK(mode) ? "socket"
                       : S_ISLNK(mode)  ? "symbolic link"
                       : S_ISDIR(mode)  ? "directory"
                       : S_ISCHR(mode)  ? "character special file"
                       : S_ISBLK(mode)  ? "block special file"
                                        : "unknown";
    return statementWithSystemText(kNotRegularFileStatement, QString::fromLatin1(kind));
}

bool writeAll(int fd, const char *data, qint64 size, QString *error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = systemMessage(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 at, QString *error) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemMessage(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

bool makeFolderPath(const QString &path, QString *error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (QFileInfo(path).isDir())
        return true;
    *error = path + QStringLiteral(": ") + (ec ? systemErrorText(ec) : systemMessage(ENOTDIR));
    return false;
}

QString withoutTrailingSlash(const QString &path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed;
}

namespace {

// How many letters of two names of one length differ (in letter case).
qsizetype differingLetters(const QString &a, const QString &b) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

} // namespace

QString existingFileIgnoringCase(const QString &path) {
    const QFileInfo wanted(path);
    if (wanted.fileName().isEmpty() || wanted.exists())
        return path;
    return fileIgnoringCase(path, wanted.dir().entryList(QDir::Files | QDir::Hidden, QDir::NoSort));
}

QString fileIgnoringCase(const QString &path, const QStringList &names) {
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || names.contains(name))
        return path;
    QString best;
    qsizetype bestDistance = 0;
    for (const QString &candidate : names) {
        if (candidate.size() != name.size() || candidate.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype distance = differingLetters(candidate, name);
        if (best.isEmpty() || distance < bestDistance || (distance == bestDistance && candidate < best)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    if (best.isEmpty())
        return path;
    // The folder as given, only the name replaced.
    return path.left(path.size() - name.size()) + best;
}

QString resolvedPath(const QString &path) {
    if (path.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The levels still to walk, first one first; a link's target takes the link's place in it.
    QStringList pending = absolute.split(u'/', Qt::SkipEmptyParts);
    QString done = QStringLiteral("/");
    const auto below = [](const QString &folder, const QString &name) {
        return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
    };
    // Past the first level that is not there, the rest is taken as written.
    bool missing = false;
    // As the kernel does, a chain of more links than this is taken for a loop.
    int linksLeft = 40;
    while (!pending.isEmpty()) {
        const QString level = pending.takeFirst();
        if (level == u".")
            continue;
        if (level == u"..") {
            done = done == u"/" ? done : QFileInfo(done).path();
            continue;
        }
        const QString next = below(done, level);
        struct stat st {};
        if (missing || ::lstat(QFile::encodeName(next).constData(), &st) != 0) {
            missing = true;
            done = next;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        // A link is followed also when what it names is not there (a disk's folder while the disk
        // is away): the folder would be made where it points, not in the link's place.
        std::error_code error;
        const std::filesystem::path target =
            std::filesystem::read_symlink(QFile::encodeName(next).toStdString(), error);
        if (error || --linksLeft < 0)
            return absolute;
        const QString targetText = QFile::decodeName(QByteArray::fromStdString(target.string()));
        if (targetText.startsWith(u'/'))
            done = QStringLiteral("/");
        pending = targetText.split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return done;
}

} // namespace zb::backup
