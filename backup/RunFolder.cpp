#include "RunFolder.h"

#include "EngineTexts.h"
#include "KillClaim.h"
#include "NativeFileName.h"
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
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

namespace {
// Whether this process now holds the lock of an open folder alone: Busy when another process (or
// another descriptor of this one) holds it, Unsupported where the file system has no locks.
enum class LockState { Held, Busy, Unsupported };
LockState lockAlone(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockState::Held;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? LockState::Busy : LockState::Unsupported;
    }
}

// Removes what a run that no longer lives left of the run folder's name: its unfinished folder,
// and the empty folder of the run folder's name it claimed the name with where the file system has
// no no-replace rename (killed between the two), unless a live run holds that folder.
void removeLeftParts(const QString &runFolder, QStringList *removed) {
    const QString work = runFolder + kPartialRunSuffix;
    const QByteArray native = QFile::encodeName(work);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        removeTree(work);
    else
        ::unlink(native.constData());
    if (removed && ::lstat(native.constData(), &st) != 0)
        *removed << work;
    FileDescriptor claimed;
    if (holdFolder(runFolder, claimed) == FolderHold::Held &&
        ::rmdir(QFile::encodeName(runFolder).constData()) == 0 && removed)
        *removed << runFolder;
}

// Takes the claim of a run folder's name (kRunClaimSuffix), after removing what a run that no
// longer lives left of the name (removed: the folders). Busy while a live run holds it; Failed with
// the errno in *err when the claim cannot be made. A claim taken is among this process's claims,
// which its end removes (forgetClaim lets it go again).
KillClaim::Outcome takeClaim(const QString &runFolder, KillClaim &claim, QStringList *removed, int *err);
void forgetClaim(KillClaim &claim);
} // namespace

FolderHold holdFolder(const QString &folder, FileDescriptor &held) {
    const QByteArray path = QFile::encodeName(folder);
    FileDescriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return FolderHold::Failed;
    if (lockAlone(fd.get()) == LockState::Busy || !pathNamesOpenFile(fd.get(), path, true))
        return FolderHold::Busy;
    held.reset(fd.release());
    return FolderHold::Held;
}

QStringList removeLeftRun(const QString &runFolder) {
    QStringList removed;
    KillClaim claim;
    int err = 0;
    if (takeClaim(runFolder, claim, &removed, &err) == KillClaim::Outcome::Taken)
        forgetClaim(claim);
    return removed;
}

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
    std::multiset<QByteArray> claims; // the claims of run folders' names this process holds
    bool removed = false;             // the process is ending: no run may commit any more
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

KillClaim::Outcome takeClaim(const QString &runFolder, KillClaim &claim, QStringList *removed, int *err) {
    UnfinishedFolders &u = unfinishedFolders();
    {
        const std::lock_guard guard(u.lock);
        if (u.removed) {
            *err = ECANCELED;
            return KillClaim::Outcome::Failed;
        }
    }
    // The claim is among this process's claims from the moment its file exists, so an end that
    // comes while it is being taken (and does not wait for the run) removes it too.
    KillClaim::Tracking tracking;
    tracking.created = [&u](const QByteArray &path) {
        const std::lock_guard guard(u.lock);
        if (u.removed) {
            errno = ECANCELED;
            return -1;
        }
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            u.claims.insert(path);
        return fd;
    };
    tracking.dropped = [&u](const QByteArray &path) {
        const std::lock_guard guard(u.lock);
        if (const auto it = u.claims.find(path); it != u.claims.end())
            u.claims.erase(it);
    };
    // What a run that no longer lives left of the name goes while its claim is held here.
    const KillClaim::Outcome taken = KillClaim::take(
        runFolder + kRunClaimSuffix, {}, claim, err,
        [&](FoundClaim &) { removeLeftParts(runFolder, removed); }, tracking);
    if (taken != KillClaim::Outcome::Taken)
        return taken;
    // A claim of the name that this run made itself may still stand there after a kill: the
    // unfinished folder and the claimed empty folder it left go as well.
    removeLeftParts(runFolder, removed);
    const std::lock_guard guard(u.lock);
    if (u.removed) { // the program's end came meanwhile (and removed the claim where it saw it)
        claim.release();
        *err = ECANCELED;
        return KillClaim::Outcome::Failed;
    }
    return taken;
}

void forgetClaim(KillClaim &claim) {
    if (!claim.held())
        return;
    UnfinishedFolders &u = unfinishedFolders();
    const std::lock_guard guard(u.lock);
    const auto it = u.claims.find(QFile::encodeName(claim.path()));
    if (it == u.claims.end()) {
        claim.forget(); // removed by the program's end
        return;
    }
    u.claims.erase(it);
    claim.release();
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
        // The empty folder is held until it is replaced: a run of another program that found it
        // first and works in it as it stands keeps it, and this rename does not happen.
        const FileDescriptor claim(::openat(toFolder, to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!claim.valid() || lockAlone(claim.get()) == LockState::Busy) {
            errno = EEXIST;
            return -1;
        }
        if (!pathNamesOpenFile(claim.get(), toFolder, to)) {
            errno = EEXIST;
            return -1;
        }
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
    dropClaim();
}

void RunFolder::dropClaim() {
    forgetClaim(m_claim);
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
    // The claims of their names go with them (the process holds them until it ends).
    for (const QByteArray &claim : u.claims)
        ::unlink(claim.constData());
    u.claims.clear();
    u.paths.clear();
}

bool RunFolder::refuseShared(QString *error) const {
    if (error)
        *error = m_path + QStringLiteral(": ") + kRunFolderOfAnotherJob;
    return false;
}

bool RunFolder::make(bool forServer, QString *error) {
    forgetWork();
    dropClaim();
    m_created.clear();
    m_work.clear();
    m_folderFile.reset();
    m_made = false;
    m_flushed = false;
    m_forServer = forServer;
    m_existed = QFileInfo::exists(m_path);
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    if (m_nameShared && !m_path.isEmpty()) {
        struct stat st {};
        if (m_existed || ::lstat(QFile::encodeName(absolute + kPartialRunSuffix).constData(), &st) == 0)
            return refuseShared(error);
    }
    // Found there now though the run looked for it before and may not overwrite: another run gave it
    // its name meanwhile, and what is in it is that run's backup.
    if (m_existed && !m_mayReuse && !m_path.isEmpty())
        return refuseShared(error);
    // Below the empty mount folder of a disk that is not there, the folder would be made on the
    // system disk.
    if (!m_path.isEmpty()) {
        if (const QString absent = absentDiskOf(absolute, m_mounts); !absent.isEmpty()) {
            if (error)
                *error = m_path + QStringLiteral(": ") + kTargetDiskAbsent + u' ' + absent;
            return false;
        }
    }
    if (m_existed || forServer || m_path.isEmpty())
        return makeUnderItsName(absolute, error);
    return makeUnfinished(absolute, error);
}

bool RunFolder::makeUnderItsName(const QString &absolute, QString *error) {
    const ServerAccount unknownServer;
    if (!makeLevels(m_path, m_forServer ? &unknownServer : nullptr, error, &m_created))
        return false;
    const bool madeHere = !m_created.isEmpty() && m_created.last() == absolute;
    // A folder another job made between the look above and the making is not this run's either,
    // nor is one that a run of another program made meanwhile.
    if ((m_nameShared || !m_existed) && !madeHere)
        return refuseShared(error);
    // Held from here on; one that a live run of another program holds (it works in it, or is
    // giving it its name) is not worked in, and not removed when this run makes nothing.
    if (holdFolder(m_path, m_folderFile) == FolderHold::Busy) {
        if (madeHere)
            m_created.removeLast();
        return refuseShared(error);
    }
    // What copies cut short left in it goes now that no other run can be making it.
    if (m_existed && m_leftTemporaries != LeftTemporaries::None)
        removeLeftTemporaries(absolute, m_leftTemporaries == LeftTemporaries::Tree);
    m_made = true;
    return true;
}

bool RunFolder::makeUnfinished(const QString &absolute, QString *error) {
    if (!makeLevels(QFileInfo(absolute).path(), nullptr, error, &m_created))
        return false;
    // The name is claimed first, and what a run that no longer lives left of it goes (a run of
    // this minute that was killed: nothing in its unfinished folder is a backup).
    int claimError = 0;
    switch (takeClaim(absolute, m_claim, nullptr, &claimError)) {
    case KillClaim::Outcome::Busy:
        return refuseShared(error);
    case KillClaim::Outcome::Failed:
        if (error)
            *error = m_path + QStringLiteral(": ") + targetErrorText(claimError, m_path);
        return false;
    case KillClaim::Outcome::Taken:
        break;
    }
    const QString work = absolute + kPartialRunSuffix;
    const QByteArray native = QFile::encodeName(work);
    int madeError = 0;
    {
        UnfinishedFolders &u = unfinishedFolders();
        const std::lock_guard guard(u.lock);
        if (u.removed || ::mkdir(native.constData(), 0700) != 0)
            madeError = u.removed ? ECANCELED : errno;
        else
            u.paths.insert(native);
    }
    if (madeError != 0) {
        dropClaim();
        if (madeError == EEXIST) // made by a program that does not claim names
            return refuseShared(error);
        if (error)
            *error = m_path + QStringLiteral(": ") + targetErrorText(madeError, m_path);
        return false;
    }
    m_work = work;
    m_created.append(work);
    m_folderFile.reset(openFolder(work));
    // Held as well, so that once it has the run folder's name no run of another program works in
    // it before this run is done with it.
    if (m_folderFile.valid())
        (void)lockAlone(m_folderFile.get());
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
                                  QFile::encodeName(absolute).constData()) != 0) {
                // A folder that took the name while the run worked is another run's.
                const int err = errno;
                return err == EEXIST || err == ENOTEMPTY ? refuseShared(error) : fail(err);
            }
            if (const auto it = u.paths.find(QFile::encodeName(m_work)); it != u.paths.end())
                u.paths.erase(it);
        }
        m_committed = true;
    }
    if (renaming) {
        // The name is the run's own now; the folder stays held until the run is done with it.
        dropClaim();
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
    // Held until what this run made is gone, so no run of another program takes it meanwhile.
    const FileDescriptor held(m_folderFile.release());
    m_made = false;
    m_flushed = false;
    if (m_created.isEmpty()) {
        dropClaim();
        return;
    }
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
    dropClaim();
    // Parents made for it go only when nothing else has come into them.
    for (auto it = m_created.crbegin(); it != m_created.crend(); ++it)
        QDir().rmdir(*it);
    m_created.clear();
    m_work.clear();
}

QStringList removeLeftTemporaries(const QString &runFolder, bool subFolders) {
    QStringList removed;
    if (runFolder.isEmpty() || !QDir::isAbsolutePath(runFolder))
        return removed;
    // Walked on the file system's own bytes: a copy cut short keeps the source's name, and a name
    // that is not UTF-8 could not be found again through decoded text.
    namespace fs = std::filesystem;
    static constexpr std::string_view mark = ".zbtmp-";
    const auto isLeftTemporary = [](const std::string &name) {
        const std::size_t letters = 6;
        if (name.size() <= mark.size() + letters)
            return false;
        const std::size_t at = name.size() - mark.size() - letters;
        if (std::string_view(name).substr(at, mark.size()) != mark)
            return false;
        return std::all_of(name.end() - letters, name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    };
    const auto take = [&](const fs::directory_entry &entry) {
        std::error_code ec;
        if (entry.is_symlink(ec) || !entry.is_regular_file(ec))
            return;
        if (!isLeftTemporary(entry.path().filename().native()))
            return;
        if (fs::remove(entry.path(), ec))
            removed << fileNameFromNative(entry.path().native());
    };
    const fs::path root(nativeFileName(runFolder).toStdString());
    std::error_code ec;
    if (subFolders) {
        // Folder links are not followed: what they point at is not this run's.
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            take(*it);
    } else {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            take(*it);
    }
    return removed;
}

} // namespace zb::backup
