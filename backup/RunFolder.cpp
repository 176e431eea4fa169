#include "RunFolder.h"

#include "EngineTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {

namespace {
// Removes a folder with everything in it, whatever the names inside (Qt's own removal passes over
// names that are not UTF-8 and leaves them, and their folders, behind).
void removeTree(const QString &folder) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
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
                    *error = level + QStringLiteral(": ") + systemMessage(err);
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
// also covers making, renaming and removing them, so none appears or takes its name unseen.
struct UnfinishedFolders {
    std::mutex lock;
    std::multiset<QByteArray> paths;
    bool removed = false; // the process is ending: no run may commit any more
};
UnfinishedFolders &unfinishedFolders() {
    static UnfinishedFolders folders;
    return folders;
}
} // namespace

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
    for (const QByteArray &path : u.paths)
        QDir(QFile::decodeName(path)).removeRecursively();
    u.paths.clear();
}

bool RunFolder::make(bool forServer, QString *error) {
    forgetWork();
    m_created.clear();
    m_work.clear();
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
            if (error)
                *error = m_path + QStringLiteral(": ") + systemMessage(u.removed ? ECANCELED : errno);
            return false;
        }
        u.paths.insert(native);
    }
    m_work = work;
    m_created.append(work);
    return true;
}

bool RunFolder::commit(QString *error) {
    if (m_work.isEmpty())
        return true;
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    {
        UnfinishedFolders &u = unfinishedFolders();
        const std::lock_guard guard(u.lock);
        // Never over a run folder that appeared meanwhile, nor once the process is ending.
        if (u.removed || ::renameat2(AT_FDCWD, QFile::encodeName(m_work).constData(), AT_FDCWD,
                                     QFile::encodeName(absolute).constData(), RENAME_NOREPLACE) != 0) {
            if (error)
                *error = m_path + QStringLiteral(": ") + systemMessage(u.removed ? ECANCELED : errno);
            return false;
        }
        if (const auto it = u.paths.find(QFile::encodeName(m_work)); it != u.paths.end())
            u.paths.erase(it);
    }
    if (!m_created.isEmpty() && m_created.last() == m_work)
        m_created.last() = absolute;
    m_work.clear();
    return true;
}

void RunFolder::discard() {
    if (m_created.isEmpty())
        return;
    // The innermost level is the folder the run worked in when this run made it.
    const QString inner = m_work.isEmpty() ? QDir::cleanPath(QDir(m_path).absolutePath()) : m_work;
    if (m_created.last() == inner) {
        removeTree(inner);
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
