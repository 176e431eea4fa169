#include "RunFolder.h"

#include "EngineTexts.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {

namespace {
// Removes a folder with everything in it, whatever the names inside (Qt's own removal passes over
// names that are not UTF-8 and leaves them, and their folders, behind). A removal that meets a name
// someone else removed meanwhile (a worker dropping its own unfinished copy) gives up there, so it
// is taken up again until nothing is left.
void removeTree(const QString &folder) {
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (!ec || !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            return;
    }
}

// Whether this program's user may give a folder of its own to the group.
bool mayGiveGroup(unsigned group) {
    if (::geteuid() == 0 || ::getegid() == gid_t(group))
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(size_t(count), 0);
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), gid_t(group)) !=
           groups.begin() + std::max(got, 0);
}

// Creates the missing levels of path; server (forServer): each level takes the permission bits of
// the folder it is made in, and the group of a folder of the server's (makeServerFolder).
bool makeLevels(const QString &path, const ServerAccount *server, QString *error, QStringList *created) {
    const bool forServer = server != nullptr;
    // The permission bits proper (Qt's "User" flags only describe the current user's access).
    constexpr QFileDevice::Permissions kModeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    if (path.isEmpty()) {
        if (error)
            *error = systemMessage(ENOENT);
        return false;
    }
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // The levels that are missing, outermost first.
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo(existing).exists()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    bool parentMadeSo = false; // the level made before took the server's group
    for (const QString &level : std::as_const(missing)) {
        const QString parent = QFileInfo(level).path();
        if (!QDir().mkdir(level)) {
            const int err = errno;
            if (!QFileInfo(level).isDir()) {
                if (error)
                    *error = level + QStringLiteral(": ") + targetErrorText(err, level);
                return false;
            }
            parentMadeSo = false;
            continue; // made by someone else meanwhile: not ours
        }
        if (created)
            created->append(level);
        if (!forServer)
            continue;
        struct stat up {};
        struct stat made {};
        const QByteArray native = QFile::encodeName(level);
        if (::stat(QFile::encodeName(parent).constData(), &up) != 0 ||
            ::stat(native.constData(), &made) != 0) {
            QFile::setPermissions(level, QFile::permissions(parent) & kModeBits);
            parentMadeSo = false;
            continue;
        }
        // The parent's bits, and the set-group-id bit the system gave the level from its parent.
        mode_t mode = (up.st_mode & 0777) | (made.st_mode & S_ISGID);
        parentMadeSo = takesServerGroup(*server, up.st_uid, up.st_gid, parentMadeSo) &&
                       ::chown(native.constData(), uid_t(-1), up.st_gid) == 0;
        if (parentMadeSo)
            mode |= S_IRWXG;
        ::chmod(native.constData(), mode);
    }
    if (!QFileInfo(absolute).isDir()) {
        if (error)
            *error = absolute + QStringLiteral(": ") + systemMessage(ENOTDIR);
        return false;
    }
    return true;
}
} // namespace

bool makeServerFolder(const QString &path, QString *error, QStringList *created,
                      const ServerAccount &server) {
    return makeLevels(path, &server, error, created);
}

bool takesServerGroup(const ServerAccount &server, unsigned parentOwner, unsigned parentGroup,
                      bool parentMadeSo) {
    return server.known && (parentOwner == server.uid || parentMadeSo) &&
           server.groups.contains(parentGroup) && mayGiveGroup(parentGroup);
}

bool isUsableTarget(const QString &baseFolder) {
    return !baseFolder.trimmed().isEmpty() && QDir::isAbsolutePath(baseFolder);
}

namespace {
// The temporary run folders that exist now, for an end that cannot wait for their runs. The lock
// also covers making, renaming and removing them, so none appears or takes its name unseen, and the
// commit state of every run folder.
struct UnfinishedFolders {
    std::mutex lock;
    std::multiset<QByteArray> paths;
    bool removed = false; // the process is ending: no run may commit any more
    // What the runs' workers make inside the folders holds this shared while the system makes it;
    // the end's removal sets `ending` and then takes it alone, so it removes the folders only when
    // no worker is making anything in them, and none does afterwards.
    std::shared_timed_mutex making;
    std::atomic_bool ending{false};
};
UnfinishedFolders &unfinishedFolders() {
    static UnfinishedFolders folders;
    return folders;
}

// A file system that does not answer keeps the end's removal waiting no longer than this for the
// workers' calls under way.
constexpr std::chrono::seconds kMakingPatience(2);

template <typename Call> int makeInRunFolder(Call call) {
    UnfinishedFolders &u = unfinishedFolders();
    std::shared_lock hold(u.making);
    if (u.ending.load()) {
        errno = ECANCELED;
        return -1;
    }
    const int result = call();
    const int err = errno;
    hold.unlock();
    errno = err;
    return result;
}

int openFolder(const QString &folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

int openInRunFolder(const char *path, int flags, mode_t mode) {
    return makeInRunFolder([&] { return ::open(path, flags, mode); });
}

int openAtInRunFolder(int folder, const char *name, int flags, mode_t mode) {
    return makeInRunFolder([&] { return ::openat(folder, name, flags, mode); });
}

int makeDirInRunFolder(const char *path, mode_t mode) {
    return makeInRunFolder([&] { return ::mkdir(path, mode); });
}

int makeTempInRunFolder(char *pattern, int flags) {
    return makeInRunFolder([&] { return ::mkostemp(pattern, flags); });
}

int renameInRunFolder(const char *from, const char *to, unsigned flags) {
    if (flags == RENAME_NOREPLACE)
        return makeInRunFolder([&] { return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to); });
    return makeInRunFolder([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); });
}

namespace {
// Where the file system has no no-replace rename (exFAT and NTFS through FUSE, NFS), the kernel
// answers the flag at once, without asking the file system: trying it first costs one call.
bool refusedNoReplace(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// The no-replace rename without RENAME_NOREPLACE.
int renameByClaim(int fromFolder, const char *from, int toFolder, const char *to, const ClaimSteps &steps) {
    struct stat source {};
    if (::fstatat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (S_ISDIR(source.st_mode)) {
        // mkdir fails where the name exists; a rename over an empty folder replaces it at once.
        if (::mkdirat(toFolder, to, 0700) != 0)
            return -1;
        if (::renameat(fromFolder, from, toFolder, to) == 0)
            return 0;
        const int err = errno;
        ::unlinkat(toFolder, to, AT_REMOVEDIR); // only while it is empty: then it is still the claim
        errno = err;
        return -1;
    }
    // A second link fails where the name exists and leaves the file whole under either name.
    if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
        ::unlinkat(fromFolder, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK && errno != EXDEV)
        return -1;
    // No links here (exFAT, FAT): an empty file claims the name, and the rename replaces it.
    if (steps.before)
        steps.before();
    const int claim = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return -1;
    struct stat claimed {};
    const bool known = ::fstat(claim, &claimed) == 0;
    ::close(claim);
    if (steps.made)
        steps.made();
    if (::renameat(fromFolder, from, toFolder, to) == 0)
        return 0;
    const int err = errno;
    struct stat now {};
    if (known && ::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == claimed.st_dev &&
        now.st_ino == claimed.st_ino && now.st_size == 0)
        ::unlinkat(toFolder, to, 0);
    errno = err;
    return -1;
}
} // namespace

int renameNoReplaceAt(int fromFolder, const char *from, int toFolder, const char *to,
                      const ClaimSteps &steps) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (!refusedNoReplace(errno))
        return -1;
    return renameByClaim(fromFolder, from, toFolder, to, steps);
}

RunFolder::~RunFolder() {
    forgetWork();
}

void RunFolder::forgetWork() {
    if (m_work.isEmpty())
        return;
    UnfinishedFolders &u = unfinishedFolders();
    const std::lock_guard guard(u.lock);
    if (const auto it = u.paths.find(QFile::encodeName(m_work)); it != u.paths.end())
        u.paths.erase(it);
}

void RunFolder::removeUnfinished() {
    UnfinishedFolders &u = unfinishedFolders();
    const std::lock_guard guard(u.lock);
    u.removed = true;
    // The workers still going make nothing more; what they are making now is made before the
    // folders go, so nothing of it is left behind them.
    u.ending.store(true);
    std::unique_lock quiet(u.making, std::defer_lock);
    (void)quiet.try_lock_for(kMakingPatience);
    for (const QByteArray &path : u.paths)
        removeTree(QFile::decodeName(path));
    u.paths.clear();
}

bool RunFolder::make(bool forServer, QString *error) {
    forgetWork();
    m_created.clear();
    m_work.clear();
    m_folderFile.reset();
    m_made = false;
    m_flushed = false;
    m_forServer = forServer;
    m_existed = QFileInfo::exists(m_path);
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    const auto refuseShared = [&] {
        if (error)
            *error = m_path + QStringLiteral(": ") + kRunFolderOfAnotherJob;
        return false;
    };
    if (m_nameShared && !m_path.isEmpty()) {
        struct stat st {};
        if (m_existed || ::lstat(QFile::encodeName(absolute + kPartialRunSuffix).constData(), &st) == 0)
            return refuseShared();
    }
    const ServerAccount unknownServer;
    if (m_existed || forServer || m_path.isEmpty()) {
        if (!makeLevels(m_path, forServer ? &unknownServer : nullptr, error, &m_created))
            return false;
        // A folder another job made between the look above and the making is not this run's either.
        if (m_nameShared && !m_path.isEmpty() && (m_created.isEmpty() || m_created.last() != absolute))
            return refuseShared();
        m_folderFile.reset(openFolder(m_path));
        m_made = true;
        return true;
    }
    if (!makeLevels(QFileInfo(absolute).path(), nullptr, error, &m_created))
        return false;
    const QString work = absolute + kPartialRunSuffix;
    const QByteArray native = QFile::encodeName(work);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        // Left by a run of this minute that was killed: nothing in it is a backup.
        if (S_ISDIR(st.st_mode))
            removeTree(work);
        else
            ::unlink(native.constData());
    }
    {
        UnfinishedFolders &u = unfinishedFolders();
        const std::lock_guard guard(u.lock);
        if (u.removed || ::mkdir(native.constData(), 0700) != 0) {
            const int err = u.removed ? ECANCELED : errno;
            if (error)
                *error = m_path + QStringLiteral(": ") + targetErrorText(err, m_path);
            return false;
        }
        u.paths.insert(native);
    }
    m_work = work;
    m_created.append(work);
    m_folderFile.reset(openFolder(work));
    m_made = true;
    return true;
}

bool RunFolder::flush(QString *error) {
    if (!m_made || m_flushed)
        return true;
    if (!m_folderFile.valid())
        m_folderFile.reset(openFolder(workPath()));
    if (!m_folderFile.valid() && m_forServer && errno == EACCES) {
        // A folder made for a database server that this user may not read: what is in it is the
        // server's, which puts its own files on the disk.
        m_flushed = true;
        return true;
    }
    if (!m_folderFile.valid() || ::syncfs(m_folderFile.get()) != 0) {
        if (error)
            *error = m_path + QStringLiteral(": ") + systemMessage(errno);
        return false;
    }
    m_flushed = true;
    return true;
}

bool RunFolder::refuseLateCommit() {
    UnfinishedFolders &u = unfinishedFolders();
    const std::lock_guard guard(u.lock);
    if (m_committed)
        return true;
    m_refused = true;
    return false;
}

bool RunFolder::commit(QString *error) {
    if (!m_made)
        return true;
    const auto fail = [&](int err) {
        if (error)
            *error = m_path + QStringLiteral(": ") + targetErrorText(err, m_path);
        return false;
    };
    if (!flush(error))
        return false;
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    const bool renaming = !m_work.isEmpty();
    {
        UnfinishedFolders &u = unfinishedFolders();
        const std::lock_guard guard(u.lock);
        // Never over a run folder that appeared meanwhile, nor once the process is ending or the
        // run's result has been logged without it.
        if (u.removed || m_refused)
            return fail(ECANCELED);
        if (renaming) {
            // Never over a run folder of the name, also where the file system has no rename that
            // refuses to replace one (exFAT and NTFS through FUSE, NFS): the name is then claimed
            // first.
            if (renameNoReplaceAt(AT_FDCWD, QFile::encodeName(m_work).constData(), AT_FDCWD,
                                  QFile::encodeName(absolute).constData()) != 0)
                return fail(errno);
            if (const auto it = u.paths.find(QFile::encodeName(m_work)); it != u.paths.end())
                u.paths.erase(it);
        }
        m_committed = true;
    }
    if (renaming) {
        if (!m_created.isEmpty() && m_created.last() == m_work)
            m_created.last() = absolute;
        m_work.clear();
        // The new name goes on the disk with the folder it is in (or, where that cannot be read,
        // with the whole file system again).
        const FileDescriptor parent(openFolder(QFileInfo(absolute).path()));
        if ((parent.valid() ? ::fsync(parent.get()) : ::syncfs(m_folderFile.get())) != 0)
            return fail(errno);
    }
    m_made = false;
    m_folderFile.reset();
    return true;
}

void RunFolder::discard() {
    m_folderFile.reset();
    m_made = false;
    m_flushed = false;
    if (m_created.isEmpty())
        return;
    // The innermost level is the folder the run worked in when this run made it.
    const QString inner = m_work.isEmpty() ? QDir::cleanPath(QDir(m_path).absolutePath()) : m_work;
    if (m_created.last() == inner) {
        if (m_work.isEmpty()) {
            removeTree(inner);
        } else {
            // Removed here or by the program's end, never by both at once: each of two removals of
            // one tree gives up where the other took something from under it, and leaves folders.
            UnfinishedFolders &u = unfinishedFolders();
            const std::lock_guard guard(u.lock);
            if (const auto it = u.paths.find(QFile::encodeName(m_work)); it != u.paths.end()) {
                removeTree(m_work);
                u.paths.erase(it);
            }
            m_work.clear(); // nothing left to forget
        }
        m_created.removeLast();
    }
    forgetWork();
    // Parents made for it go only when nothing else has come into them.
    for (auto it = m_created.crbegin(); it != m_created.crend(); ++it)
        QDir().rmdir(*it);
    m_created.clear();
    m_work.clear();
}

} // namespace zb::backup
