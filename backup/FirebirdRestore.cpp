#include "FirebirdRestore.h"

#include "FbServices.h"
#include "RunFolder.h"
#include "SystemErrorText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <vector>

#include <fcntl.h>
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

namespace {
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

// What tells one file from another under the same name: a database the server drops and makes anew
// is another file, even where it gets the old one's inode number back (its birth time differs,
// where the file system keeps one).
struct FileIdentity {
    bool known = false; // the file was seen, or seen not to be there
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool birthKnown = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;

    bool sameFileAs(const FileIdentity &other) const {
        if (!exists || !other.exists || device != other.device || inode != other.inode)
            return false;
        if (birthKnown && other.birthKnown)
            return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
        return true;
    }
};

FileIdentity fileIdentity(const QString &path) {
    FileIdentity identity;
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0) {
        identity.known = errno == ENOENT || errno == ENOTDIR;
        return identity;
    }
    identity.known = true;
    identity.exists = true;
    identity.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    identity.birthKnown = (st.stx_mask & STATX_BTIME) != 0;
    identity.birthSeconds = st.stx_btime.tv_sec;
    identity.birthNanoseconds = st.stx_btime.tv_nsec;
    return identity;
}

// How long a restore cut short waits for the server to let go of the database it was making: the
// server ends a restore whose stream stopped on its own, shortly after.
constexpr int kReleaseMs = 10000;

// Removes the database file a restore that did not end whole left at the target: a file that was
// not there before the restore, or that is no longer the one that was (a replace drops the old
// database as it starts, so a failed replace has lost it already). A file the server did not touch
// (it refused to drop a database in use, or never began) stays.
//
// The server drops it: the file is the server's user's, and a file removed behind the server's back
// stays in use by it until it lets go. A server still ending the restore it was cut off from is
// asked again for some seconds. The file goes directly, where this user may remove it, when the
// server cannot drop it (it cannot be reached, the program's end has closed the client) or does
// not let go in time.
void removeHalfMadeDatabase(const FirebirdRestoreJob &job, const FileIdentity &before) {
    // A path on another computer is not this computer's file of that name; what could not be
    // looked at before is not known to be new.
    if (!isLocalServer(job.server) || !before.known)
        return;
    const QByteArray path = QFile::encodeName(job.hedefDosya);
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        const FileIdentity now = fileIdentity(job.hedefDosya);
        if (!now.exists || now.sameFileAs(before))
            return;
        FbServices server;
        if (server.dropDatabase(job.server, job.hedefDosya, job.kullaniciAdi, job.kullaniciSifre))
            return;
        if (!server.databaseBusy() || deadline.hasExpired()) {
            ::unlink(path.constData());
            return;
        }
        QThread::msleep(100);
    }
}
} // namespace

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

RunLogEntry FirebirdRestoreResult::logEntry() const {
    if (ok())
        return {backupFile, database, true, {}, {}};
    return {backupFile, database, false, statement, message};
}

RunResult restoreRunResult(const FirebirdRestoreResult &result) {
    RunResult run;
    run.targetPath = result.database;
    run.handOver = false; // a restore hands nothing over
    if (result.ok()) {
        run.outcome = RunOutcome::Whole;
        run.status = fbrestorestatus::kTamamlandi;
    } else {
        run.status = status::kBasarisiz;
        run.reason = result.logEntry().why();
    }
    run.logEntries << result.logEntry();
    return run;
}

FirebirdRestoreResult restoreFirebird(const FirebirdRestoreJob &job, const RunEnvironment &env) {
    FirebirdRestoreResult result;
    result.backupFile = job.kaynakDosya;
    result.database = job.hedefDosya;

    QFile backup(job.kaynakDosya);
    if (!QFileInfo(job.kaynakDosya).isFile() || !backup.open(QIODevice::ReadOnly)) {
        const int err = QFileInfo::exists(job.kaynakDosya) ? EACCES : ENOENT;
        result.outcome = FirebirdRestoreOutcome::Failed;
        result.message =
            job.kaynakDosya + QStringLiteral(": ") +
            (backup.error() == QFileDevice::NoError ? systemMessage(err) : fileErrorText(backup));
        return result;
    }

    // What is at the target now, so that what the restore leaves there can be told from it.
    const FileIdentity before = fileIdentity(job.hedefDosya);
    FbServices services;
    services.setCancelFlag(env.cancelFlag);
    bool done = services.attach(job.server, job.kullaniciAdi, job.kullaniciSifre);

    // The folder is made once the server has let this user in, so that levels made in the
    // server's own folders take its group (makeServerFolder). The server reports a folder it
    // cannot write into; that text says more than ours would.
    QStringList made;
    if (done)
        makeServerFolder(QFileInfo(job.hedefDosya).path(), nullptr, &made,
                         attachedServerAccount(services, job.server));
    // What this restore made goes again when it fails: everything in it is the failed restore's.
    const auto removeMade = [&made] {
        if (!made.isEmpty())
            QDir(made.first()).removeRecursively();
    };

    const auto onLine = [&env, &result](const QString &) {
        ++result.lineCount;
        env.reportProgress(result.lineCount, 0);
    };
    // A popup needs no more than ten reports a second, however small the portions the server asks.
    QElapsedTimer sinceReport;
    sinceReport.start();
    qint64 reported = 0;
    const auto source = [&job, &env, &backup, &result, &sinceReport, &reported](char *data, qint64 size,
                                                                                QString *error) -> qint64 {
        const qint64 got = backup.read(data, size);
        if (got < 0) {
            *error = job.kaynakDosya + QStringLiteral(": ") + fileErrorText(backup);
            return -1;
        }
        result.bytes += got;
        if (sinceReport.elapsed() >= 100) {
            sinceReport.restart();
            reported = result.bytes;
            env.reportReceived(result.bytes);
        }
        return got;
    };
    const auto mode = job.replace ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    done = done && services.restoreFromStream(source, job.hedefDosya, mode, onLine, job.verbose);
    if (result.bytes != reported) // the last figure is what was sent in all
        env.reportReceived(result.bytes);
    if (!done) {
        result.outcome =
            services.isCancelled() ? FirebirdRestoreOutcome::Cancelled : FirebirdRestoreOutcome::Failed;
        if (services.isCancelled()) {
            result.statement = status::kIptal;
        } else {
            result.message = services.errorText();
            result.statement = firebirdFailureStatement(services.failureKind());
        }
        services.detach();
        removeHalfMadeDatabase(job, before);
        removeMade();
        return result;
    }
    services.detach();
    result.outcome = FirebirdRestoreOutcome::Succeeded;
    return result;
}

} // namespace zb::backup
