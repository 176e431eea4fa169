#include "FirebirdServerAccount.h"

#include "FbServices.h"
#include "LocalFirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {

QString localServerDataFolder() {
    QDir base(QStringLiteral("/var/lib/firebird"));
    const QStringList versions =
        base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &version : versions) {
        if (!version.front().isDigit())
            continue;
        return base.filePath(version) + QStringLiteral("/data");
    }
    return {};
}

QString serverDataFolder(const QString &securityDatabase) {
    if (securityDatabase.isEmpty() || !QDir::isAbsolutePath(securityDatabase))
        return {};
    const QFileInfo database(securityDatabase);
    const QString folder = database.path();
    if (QFileInfo(folder).fileName() == QStringLiteral("system"))
        return QFileInfo(folder).path() + QStringLiteral("/data");
    return folder;
}

ServerAccount serverAccountOf(const QString &folderMadeByServer) {
    ServerAccount account;
    struct stat st {};
    if (folderMadeByServer.isEmpty() || ::stat(QFile::encodeName(folderMadeByServer).constData(), &st) != 0)
        return account;
    account.known = true;
    account.uid = st.st_uid;
    account.gid = st.st_gid;
    account.groups << unsigned(st.st_gid);
    account.name = QString::number(st.st_uid);
    if (const passwd *user = ::getpwuid(st.st_uid)) {
        account.name = QString::fromLocal8Bit(user->pw_name);
        int count = 64;
        std::vector<gid_t> groups(size_t(count), 0);
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0 && count > 64) {
            groups.resize(size_t(count));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        for (int i = 0; i < count && i < int(groups.size()); ++i)
            if (!account.groups.contains(unsigned(groups[size_t(i)])))
                account.groups << unsigned(groups[size_t(i)]);
    }
    return account;
}

namespace {
// Whether the account has the permission bits `want` (of r=4, w=2, x=1) on an entry of this owner,
// group and mode.
bool permits(const ServerAccount &account, unsigned owner, unsigned group, mode_t mode, unsigned want) {
    if (account.uid == 0)
        return true;
    unsigned bits = mode & 07;
    if (owner == account.uid)
        bits = (mode >> 6) & 07;
    else if (account.groups.contains(group))
        bits = (mode >> 3) & 07;
    return (bits & want) == want;
}
} // namespace

ServerAccess serverCanWrite(const QString &folder, const ServerAccount &account) {
    if (!account.known || folder.isEmpty())
        return ServerAccess::Unknown;
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    // The levels from the root down to the folder.
    QStringList levels;
    for (QString level = absolute;; level = QFileInfo(level).path()) {
        levels.prepend(level);
        if (QFileInfo(level).path() == level)
            break;
    }
    struct stat parent {};
    bool haveParent = false;
    bool parentMadeSo = false; // a level still to be made that takes the server's group
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const bool last = i + 1 == levels.size();
        struct stat st {};
        if (::stat(QFile::encodeName(levels.at(i)).constData(), &st) != 0) {
            if (errno != ENOENT || !haveParent)
                return ServerAccess::Unknown;
            // Made by this program: its owner, the parent's group when the parent passes its group
            // on, the parent's permission bits; the group of a folder of the server's, with group
            // access (makeServerFolder).
            st = parent;
            st.st_uid = ::geteuid();
            if (!(parent.st_mode & S_ISGID))
                st.st_gid = ::getegid();
            parentMadeSo = takesServerGroup(account, parent.st_uid, parent.st_gid, parentMadeSo);
            if (parentMadeSo) {
                st.st_gid = parent.st_gid;
                st.st_mode |= S_IRWXG;
            }
        } else if (!S_ISDIR(st.st_mode)) {
            return ServerAccess::No;
        }
        if (!permits(account, st.st_uid, st.st_gid, st.st_mode, last ? 3 : 1))
            return ServerAccess::No;
        parent = st;
        haveParent = true;
    }
    return ServerAccess::Yes;
}

bool isLocalServer(const QString &server) {
    return server.isEmpty() || server == kLocalFirebirdServer ||
           server.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

// The user an attached server runs as; unknown for a server on another computer, whose lock folder
// is not here (it is judged by itself).
ServerAccount attachedServerAccount(FbServices &services, const QString &server) {
    QString lockFolder;
    if (!isLocalServer(server) || !services.lockFolder(&lockFolder))
        return {};
    return serverAccountOf(lockFolder);
}

ServerTargetCheck checkServerTarget(const QString &server, const QString &userName, const QString &password,
                                    const QString &folder) {
    ServerTargetCheck check;
    FbServices services;
    if (!services.attach(server, userName, password))
        return check;
    QString security;
    if (services.securityDatabase(&security))
        check.dataFolder = serverDataFolder(security);
    const ServerAccount account = attachedServerAccount(services, server);
    if (!account.known)
        return check;
    check.accountName = account.name;
    // A way this program's user cannot look along is left to the server to judge.
    check.access = serverCanWrite(folder, account);
    if (check.access == ServerAccess::Unknown)
        return check;
    // The folder is judged as it is once made, as the restore makes it; what this made goes again
    // (the restore makes it anew and removes it when it fails).
    QStringList made;
    QString error;
    if (!makeServerFolder(folder, &error, &made, account)) {
        check.access = ServerAccess::No;
        check.makeError = error;
    } else {
        check.access = serverCanWrite(folder, account);
    }
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
    return check;
}

} // namespace zb::backup
