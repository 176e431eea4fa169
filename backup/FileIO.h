#pragma once

// The small file and folder helpers of the engines: an owned file descriptor, whole writes, folder
// paths.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

#include <sys/stat.h>

namespace zb::backup {

// Owns one open file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd;
};

// Opens the folder at `relative` ("a/b/c", the file system's bytes; empty: `root` itself) below the
// open folder `root` without ever following a symbolic link on the way, nor leaving `root` by "..":
// a level that has become a link (to "/", to any other folder) is not entered. `flags` are added to
// O_DIRECTORY | O_CLOEXEC (O_RDONLY or O_PATH). The kernel resolves the whole path at once where it
// can (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS); elsewhere the path is opened one level
// at a time. A new descriptor, or -1 with errno set; a level that is a link or no folder gives
// ENOTDIR ("a name in the path is not a folder").
int openFolderBeneath(int root, QByteArrayView relative, int flags);
// The same one level at a time with openat and O_NOFOLLOW, as where the kernel has no openat2.
int openFolderStepwise(int root, QByteArrayView relative, int flags);

// Opens a file of a source for reading without ever waiting: a FIFO or a device put where a file
// was is opened without blocking (O_NONBLOCK) and refused by its type. `folder`: an open folder or
// AT_FDCWD; with followLink false a symbolic link under `name` is refused too (O_NOFOLLOW). The
// descriptor of a regular file, read as any other (O_NONBLOCK cleared), with its state in *st; -1
// with the reason (without the file's path) in *reason.
int openSourceFile(int folder, const char *name, bool followLink, struct stat *st, QString *reason);
// The reason a file that is not a regular file (a FIFO, a socket, a link, a folder, a device) is
// not read: "normal bir dosya değil", with the kind of file in brackets as the system names it.
QString notRegularFileReason(mode_t mode);

// Writes all of data to fd (retrying interrupted and partial writes); false with the system's
// message in *error.
bool writeAll(int fd, const char *data, qint64 size, QString *error);
// The same at the offset `at` of fd (pwrite); a write that takes nothing counts as a full disk.
bool writeAllAt(int fd, const char *data, qint64 size, qint64 at, QString *error);

// Creates a folder with its parents; false with "<path>: <reason>" when it does not exist
// afterwards.
bool makeFolderPath(const QString &path, QString *error);

// The path without trailing "/" (the root folder stays "/").
QString withoutTrailingSlash(const QString &path);

// The file `path` names as a user who does not tell letter case apart means it: `path` itself when
// it exists or when its folder holds no file whose name differs from its name only in letter case;
// otherwise that file. Names compare as Qt's case-blind comparison does (Unicode case folding: "Ş"
// and "ş", "I" and "i" are one letter; "ı" and "İ" only themselves, as the exFAT disks of this
// system keep them apart). Of several such files the one whose name differs from `path`'s in the
// fewest letters is taken, and of those the first in the order of their characters' codes.
QString existingFileIgnoringCase(const QString &path);
// The same, with `names` (the files of the folder of `path`) as the folder's list.
QString fileIgnoringCase(const QString &path, const QStringList &names);

// The absolute path with every symbolic link resolved, also a link whose target is not there (a
// link into the folder of a disk that is away); from the first level that is not there on, the rest
// is appended as written. A loop of links, or a link that cannot be read, gives the path cleaned
// but not resolved.
QString resolvedPath(const QString &path);

} // namespace zb::backup
