#include "FirebirdRestore.h"

#include "FbServices.h"
#include "RunFolder.h"
#include "SystemErrorText.h"

#include "ProgramFolders.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// Drops a database the server made (or may have made) at `path`: the file is the server's user's,
// and a file removed behind the server's back stays in use by it until it lets go. A server still
// ending the restore it was cut off from is asked again for some seconds. On this computer the file
// goes directly, where this user may remove it, when the server cannot drop it (it cannot be
// reached, the program's end has closed the client) or does not let go in time; `before` is what
// was at the path before the restore, which stays (the server refused to touch it). True when
// nothing the restore made is left at the path.
bool dropHalfMadeDatabase(const FirebirdRestoreJob &job, const QString &path, const FileIdentity &before) {
    const bool local = isLocalServer(job.server) && before.known;
    const QByteArray name = QFile::encodeName(path);
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        if (local) {
            const FileIdentity now = fileIdentity(path);
            if (!now.exists || now.sameFileAs(before))
                return true;
        }
        FbServices server;
        if (server.dropDatabase(job.server, path, job.kullaniciAdi, job.kullaniciSifre))
            return true;
        if (!server.databaseBusy() || deadline.hasExpired()) {
            if (local) {
                ::unlink(name.constData());
                const FileIdentity now = fileIdentity(path);
                return now.known && (!now.exists || now.sameFileAs(before));
            }
            // A database the server cannot find is not there.
            return server.noSuchFile();
        }
        QThread::msleep(100);
    }
}

// Whether this program may give a file of the server's another name in `folder`: a folder of this
// computer it may write into, without the sticky bit that keeps other users' files (the server's)
// from being renamed.
bool canRenameIn(const QString &server, const QString &folder) {
    if (!isLocalServer(server))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(path.constData(), W_OK | X_OK) != 0)
        return false;
    return !(st.st_mode & S_ISVTX) || st.st_uid == ::geteuid() || ::geteuid() == 0;
}

// Whether the file system of `folder` has no room left for the server's next pages.
bool noRoomLeft(const QString &folder) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    constexpr quint64 kRoomForPages = 1024 * 1024;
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

// A name beside the target that no file has, for the database while it is restored.
QString temporaryDatabaseName(const QString &target) {
    for (;;) {
        const QString name = target + u'.' + QString::number(QRandomGenerator::global()->generate(), 16) +
                             QStringLiteral(".zbpart");
        if (!fileIdentity(name).exists)
            return name;
    }
}

// The record of one restore at work, a file in the record folder of "key=value" lines (values
// percent-encoded), locked while the restore works: a record nobody holds is one a killed program
// left. It is made under a name the settling does not look at, locked, written and then named, so
// no record is ever seen unlocked and empty.
constexpr auto kRecordSuffix = ".zbrestore";

QString recordFolderOf(const QString &folder) {
    return folder.isEmpty() ? programFolder() : withSlash(folder);
}

QMap<QString, QString> parseRecord(const QByteArray &bytes) {
    QMap<QString, QString> fields;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            fields.insert(QString::fromUtf8(line.left(eq)),
                          QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return fields;
}

QByteArray recordBytes(const QMap<QString, QString> &fields) {
    QByteArray bytes;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8().toPercentEncoding() + '\n';
    return bytes;
}

// The new bytes are written over the old ones before the rest is cut off, so that a kill in between
// leaves a record that can still be read (the last lines of the old one after the new ones at
// worst: pieces of lines, whose keys are none of a record's, and whole lines that the new bytes
// have too), never an empty one.
bool writeRecord(int fd, const QMap<QString, QString> &fields) {
    const QByteArray bytes = recordBytes(fields);
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
           ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fdatasync(fd) == 0;
}

// A record a killed program left, locked while it is looked at.
struct LeftRecord {
    QByteArray path;
    QMap<QString, QString> fields;
    int fd = -1;
    bool removed = false;
    void rewrite() { writeRecord(fd, fields); }
    void remove() {
        ::unlink(path.constData());
        removed = true;
    }
};

// Calls `visit` for each record in the folder whose restore no longer works (nobody holds its
// lock), in the order of their names.
void forEachLeftRecord(const QString &folder, const std::function<void(LeftRecord &)> &visit) {
    const QStringList names =
        QDir(folder).entryList(QStringList{QStringLiteral("*") + QLatin1String(kRecordSuffix)},
                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        LeftRecord record;
        record.path = QFile::encodeName(folder + name);
        record.fd = ::open(record.path.constData(), O_RDWR | O_CLOEXEC);
        if (record.fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Otherwise its restore still works, or the record went (another start settled it) or
        // another file has its name now, while this waited for it.
        if (::flock(record.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(record.fd, &opened) == 0 &&
            opened.st_nlink > 0 && ::lstat(record.path.constData(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            QFile file;
            if (file.open(record.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                record.fields = parseRecord(file.readAll());
            file.close();
            visit(record);
        }
        ::close(record.fd);
    }
}

// Removes the records a program was killed while making (RestoreRecord::create): a name only a
// program that no longer runs can have left, which nobody holds.
void removeLeftMakings(const QString &folder) {
    const QStringList names = QDir(folder).entryList(QStringList{QStringLiteral("FirebirdRestore-*.making")},
                                                     QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        bool isNumber = false;
        const qint64 pid = name.section(u'-', 1, 1).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || ::kill(pid_t(pid), 0) == 0 ||
            errno != ESRCH)
            continue;
        const QByteArray path = QFile::encodeName(folder + name);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

class RestoreRecord {
public:
    RestoreRecord() = default;
    RestoreRecord(const RestoreRecord &) = delete;
    RestoreRecord &operator=(const RestoreRecord &) = delete;
    ~RestoreRecord() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Without a record folder that can be written the restore still keeps its guarantees; only the
    // clean-up after a killed program is lost.
    void create(const QString &folder, const QMap<QString, QString> &fields) {
        m_fields = fields;
        const QString base = recordFolderOf(folder) + QStringLiteral("FirebirdRestore-") +
                             QString::number(::getpid()) + u'-' +
                             QString::number(QRandomGenerator::global()->generate(), 16);
        const QByteArray making = QFile::encodeName(base + QStringLiteral(".making"));
        m_fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        m_path = base + QLatin1String(kRecordSuffix);
        if (::flock(m_fd, LOCK_EX) != 0 || !write() ||
            ::rename(making.constData(), QFile::encodeName(m_path).constData()) != 0) {
            ::unlink(making.constData());
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        syncFolderOf(m_path);
    }
    void set(const QString &key, const QString &value) {
        m_fields.insert(key, value);
        write();
    }
    void remove() {
        if (m_fd < 0)
            return;
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    bool write() { return m_fd >= 0 && writeRecord(m_fd, m_fields); }

    int m_fd = -1;
    QString m_path;
    QMap<QString, QString> m_fields;
};

const QString kWayInFolder = QStringLiteral("InFolder");
const QString kWaySaveOld = QStringLiteral("SaveOldFirst");
// Under the target's name (SaveOldFirst): the old database is being backed up into the saved file;
// it is untouched, and the saved file is not yet a whole backup.
const QString kSaving = QStringLiteral("saving");
// Under the target's name (SaveOldFirst): the server has not yet begun to read the backup file, so
// a database that was not to be replaced is as it was.
const QString kStarting = QStringLiteral("starting");
const QString kRestoring = QStringLiteral("restoring"); // the database being made may be half
// InFolder: the temporary database is whole; SaveOldFirst: the database under the target's name is.
const QString kWhole = QStringLiteral("whole");
const QString kNamed = QStringLiteral("named"); // the whole database has the target's name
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

namespace {
// Reads a backup file into the server's restore, reporting the bytes sent at most ten times a
// second.
struct BackupSource {
    QFile &file;
    const RunEnvironment &env;
    FirebirdRestoreResult &result;
    QElapsedTimer sinceReport;
    qint64 reported = 0;

    BackupSource(QFile &f, const RunEnvironment &e, FirebirdRestoreResult &r) : file(f), env(e), result(r) {
        sinceReport.start();
    }
    FbServices::DataSource source() {
        return [this](char *data, qint64 size, QString *error) -> qint64 {
            const qint64 got = file.read(data, size);
            if (got < 0) {
                *error = file.fileName() + QStringLiteral(": ") + fileErrorText(file);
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
    }
    // The last figure is what was sent in all.
    void finish() {
        if (result.bytes != reported)
            env.reportReceived(result.bytes);
    }
};

// A file of this user's own temporary folder for the old database's backup; empty when none can
// be made.
QString savedOldPath(QFile &out) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zb-eski-veritabani-XXXXXX.fbk"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    file.close();
    out.setFileName(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

// Backs the old database at the target up through the server into `out` (opened by savedOldPath);
// `old` is what this computer sees at the target. False with the failure in the result when it
// cannot be saved and may be there; true with *there false when there is no old database to keep.
// A database the server cannot read (a damaged file, one it may not open) is there: it is never
// replaced without a copy.
bool saveOldDatabase(const FirebirdRestoreJob &job, QFile &out, const FileIdentity &old, bool *there,
                     FirebirdRestoreResult &result) {
    *there = true;
    FbServices saver;
    bool ok = saver.attach(job.server, job.kullaniciAdi, job.kullaniciSifre);
    QString writeError;
    ok = ok && saver.backupToStream(
                   job.hedefDosya, [&out, &writeError](const char *data, qint64 size, QString *error) {
                       if (out.write(data, size) != size) {
                           *error = out.fileName() + QStringLiteral(": ") + fileErrorText(out);
                           return false;
                       }
                       return true;
                   });
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (ok)
        return true;
    // No database at the target: nothing to keep. On this computer the file tells; a server on
    // another computer says that it found no such file.
    if (saver.failureKind() == FbServices::FailureKind::DatabaseUnavailable &&
        ((isLocalServer(job.server) && old.known) ? !old.exists : saver.noSuchFile())) {
        *there = false;
        return true;
    }
    result.message = saver.errorText();
    result.statement = firebirdFailureStatement(saver.failureKind());
    return false;
}

// Restores the saved old database back under the target's name; the server's text on failure.
QString restoreSavedOld(const FirebirdRestoreJob &job, const QString &saved) {
    QFile in(saved);
    if (!in.open(QIODevice::ReadOnly))
        return saved + QStringLiteral(": ") + fileErrorText(in);
    FbServices back;
    const bool ok = back.attach(job.server, job.kullaniciAdi, job.kullaniciSifre) &&
                    back.restoreFromStream(
                        [&in](char *data, qint64 size, QString *error) -> qint64 {
                            const qint64 got = in.read(data, size);
                            if (got < 0)
                                *error = in.fileName() + QStringLiteral(": ") + fileErrorText(in);
                            return got;
                        },
                        job.hedefDosya, FbServices::RestoreMode::CreateOnly);
    return ok ? QString() : back.errorText();
}
// Whether a restore under the target's name that a killed program left may have touched what is
// there: one that was to replace it, or one the server had begun.
bool mayHaveTouched(const QMap<QString, QString> &fields) {
    const QString state = fields.value(QStringLiteral("state"));
    if (state == kSaving)
        return false;
    return fields.value(QStringLiteral("replace")) == QStringLiteral("1") || state != kStarting;
}

// What restores under the target's name (SaveOldFirst) of a killed program left on this job's
// server, once their lines are in the restore log: with the login of this restore, the half
// database is dropped and the old one restored back from its saved backup. A record whose old
// database could not come back stays for another try.
void repairLeftThroughServer(const FirebirdRestoreJob &job) {
    forEachLeftRecord(recordFolderOf(job.recordFolder), [&job](LeftRecord &record) {
        const QMap<QString, QString> &fields = record.fields;
        if (fields.value(QStringLiteral("way")) != kWaySaveOld ||
            fields.value(QStringLiteral("server")) != job.server ||
            fields.value(QStringLiteral("logged")) != QStringLiteral("1"))
            return;
        FirebirdRestoreJob left = job;
        left.hedefDosya = fields.value(QStringLiteral("target"));
        if (left.hedefDosya.isEmpty())
            return;
        const QString saved = fields.value(QStringLiteral("saved"));
        const QString state = fields.value(QStringLiteral("state"));
        if (state == kWhole || state == kSaving) {
            // The database under the target's name is whole, or the old one was never touched.
            if (!saved.isEmpty())
                QFile::remove(saved);
            record.remove();
            return;
        }
        if (!saved.isEmpty() && !QFileInfo::exists(saved)) {
            // The old database's backup is gone (the temporary folder was cleared, or the user
            // restored it by hand after the line named it): what is at the target may be the old
            // database or the user's own restore, and stays.
            qWarning().noquote() << "The saved backup" << saved << "of the database" << left.hedefDosya
                                 << "is gone; the database is left as it is.";
            record.remove();
            return;
        }
        if (mayHaveTouched(fields))
            dropHalfMadeDatabase(left, left.hedefDosya, FileIdentity{});
        if (!saved.isEmpty()) {
            if (!restoreSavedOld(left, saved).isEmpty())
                return;
            QFile::remove(saved);
        }
        record.remove();
    });
}
} // namespace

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

    FbServices services;
    services.setCancelFlag(env.cancelFlag);
    bool done = services.attach(job.server, job.kullaniciAdi, job.kullaniciSifre);

    // The folder is made once the server has let this user in, so that levels made in the
    // server's own folders take its group (makeServerFolder). The server reports a folder it
    // cannot write into; that text says more than ours would.
    QStringList made;
    const QString folder = QFileInfo(job.hedefDosya).path();
    if (done) {
        repairLeftThroughServer(job);
        makeServerFolder(folder, nullptr, &made, attachedServerAccount(services, job.server));
    }
    // What this restore made goes again when it fails: everything in it is the failed restore's.
    const auto removeMade = [&made] {
        if (!made.isEmpty())
            QDir(made.first()).removeRecursively();
    };

    result.way = job.way;
    if (result.way == FirebirdRestoreWay::Auto)
        result.way =
            canRenameIn(job.server, folder) ? FirebirdRestoreWay::InFolder : FirebirdRestoreWay::SaveOldFirst;
    // A database that is there and may not be replaced is left to the server to refuse under the
    // target's own name, which it does without touching it, saying why.
    const FileIdentity old = fileIdentity(job.hedefDosya);
    if (result.way == FirebirdRestoreWay::InFolder && old.exists && !job.replace)
        result.way = FirebirdRestoreWay::SaveOldFirst;
    const bool inFolder = result.way == FirebirdRestoreWay::InFolder;

    const auto fail = [&](const FbServices &failed) {
        result.outcome =
            failed.isCancelled() ? FirebirdRestoreOutcome::Cancelled : FirebirdRestoreOutcome::Failed;
        if (failed.isCancelled()) {
            result.statement = status::kIptal;
        } else {
            result.message = failed.errorText();
            result.statement = firebirdFailureStatement(failed.failureKind());
            // A write that failed on a disk of this computer with no room left is a full disk
            // (looked at before the half database goes and gives its room back).
            if (failed.failureKind() == FbServices::FailureKind::WriteFailed && isLocalServer(job.server) &&
                noRoomLeft(folder))
                result.statement = serverstatus::kDiskDolu;
        }
    };
    if (!done) {
        fail(services);
        removeMade();
        return result;
    }

    RestoreRecord record;
    QString saved; // SaveOldFirst: the old database's backup in this user's temporary folder
    QFile savedFile;
    const bool saveOld = !inFolder && job.replace;
    if (saveOld) {
        saved = savedOldPath(savedFile);
        if (saved.isEmpty()) {
            result.message = QDir::tempPath() + QStringLiteral(": ") + fileErrorText(savedFile);
            removeMade();
            return result;
        }
    }
    const QString restoredName = inFolder ? temporaryDatabaseName(job.hedefDosya) : job.hedefDosya;
    // The record is there before the old database is saved, so that a saved file a kill leaves
    // half-written is found and removed again.
    record.create(job.recordFolder,
                  {{QStringLiteral("way"), inFolder ? kWayInFolder : kWaySaveOld},
                   {QStringLiteral("state"), inFolder ? kRestoring : (saveOld ? kSaving : kStarting)},
                   {QStringLiteral("server"), job.server},
                   {QStringLiteral("replace"), job.replace ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("backup"), job.kaynakDosya},
                   {QStringLiteral("target"), job.hedefDosya},
                   {QStringLiteral("temp"), inFolder ? restoredName : QString()},
                   {QStringLiteral("saved"), saved}});
    if (saveOld) {
        bool there = true;
        if (!saveOldDatabase(job, savedFile, old, &there, result)) {
            QFile::remove(saved);
            record.remove();
            removeMade();
            return result;
        }
        if (!there) {
            QFile::remove(saved);
            saved.clear();
            record.set(QStringLiteral("saved"), saved);
        }
        record.set(QStringLiteral("state"), kStarting);
    }

    const auto onLine = [&env, &result](const QString &) {
        ++result.lineCount;
        env.reportProgress(result.lineCount, 0);
    };
    BackupSource source(backup, env, result);
    // Under a temporary name the server only ever creates; under the target's name (SaveOldFirst)
    // it replaces as the user asked.
    const auto mode =
        (job.replace && !inFolder) ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    // The server asks for the backup file once it has made the database: from then on what is under
    // the target's name may be half.
    bool begun = inFolder;
    const FbServices::DataSource read = source.source();
    const auto tracked = [&begun, &record, &read](char *data, qint64 size, QString *error) -> qint64 {
        if (!begun) {
            begun = true;
            record.set(QStringLiteral("state"), kRestoring);
        }
        return read(data, size, error);
    };
    done = services.restoreFromStream(tracked, restoredName, mode, onLine, job.verbose);
    source.finish();
    services.detach();

    if (!done) {
        fail(services);
        // Whether the target is as it was before, or has nothing: otherwise the record stays (its
        // lock goes with this restore), so that the next start logs it with the old database's
        // backup and the next restore on this server drops the half database and brings the old
        // one back.
        bool putRight = true;
        if (inFolder) {
            dropHalfMadeDatabase(job, restoredName, FileIdentity{true, false});
        } else if (services.serviceStarted() && !services.databaseBusy() &&
                   !services.refusedExistingDatabase()) {
            // The server drops the old database as a replace starts: what is at the target now is
            // the failed restore's, and the old database comes back from its backup. A database in
            // use, or one that was not to be replaced, was refused and stays as it was. Only on
            // this computer does the file at the target tell whether the old database stayed.
            const bool local = isLocalServer(job.server);
            putRight = dropHalfMadeDatabase(job, job.hedefDosya, local ? old : FileIdentity{});
            const bool oldStayed = local && old.exists && fileIdentity(job.hedefDosya).sameFileAs(old);
            if (!saved.isEmpty() && !oldStayed) {
                const QString backError = restoreSavedOld(job, saved);
                if (!backError.isEmpty()) {
                    // Its backup is all that is left of the old database: it stays, and the line
                    // says where.
                    result.statement = fbrestorestatus::kEskiGeriYuklenemedi;
                    result.message = saved + u'\n' + result.message + u'\n' + backError;
                    putRight = false;
                }
            }
        }
        if (putRight) {
            if (!saved.isEmpty())
                QFile::remove(saved);
            record.remove();
        }
        removeMade();
        return result;
    }

    if (inFolder) {
        record.set(QStringLiteral("state"), kWhole);
        // The old database goes only now that the new one is whole; one in use stays untouched. A
        // database that appeared meanwhile at a target that was not to be replaced stays: the
        // naming below refuses it and names the whole restore's file.
        if (job.replace && fileIdentity(job.hedefDosya).exists) {
            FbServices dropper;
            QDeadlineTimer deadline(3000);
            bool dropped = false;
            while (!(dropped = dropper.dropDatabase(job.server, job.hedefDosya, job.kullaniciAdi,
                                                    job.kullaniciSifre)) &&
                   dropper.openedByAnotherEngine() && !deadline.hasExpired())
                QThread::msleep(100);
            if (!dropped) {
                fail(dropper);
                record.set(QStringLiteral("state"), kRestoring);
                dropHalfMadeDatabase(job, restoredName, FileIdentity{true, false});
                record.remove();
                return result;
            }
        }
        if (renameNoReplaceAt(AT_FDCWD, QFile::encodeName(restoredName).constData(), AT_FDCWD,
                              QFile::encodeName(job.hedefDosya).constData()) != 0) {
            // The new database is whole but keeps its temporary name: the line names it.
            result.message =
                job.hedefDosya + QStringLiteral(": ") + systemMessage(errno) + u'\n' + restoredName;
            record.remove();
            return result;
        }
        syncFolderOf(job.hedefDosya);
        record.set(QStringLiteral("state"), kNamed);
    } else {
        // Before its old database's backup goes: a kill from here on leaves a whole restore.
        record.set(QStringLiteral("state"), kWhole);
    }
    if (!saved.isEmpty())
        QFile::remove(saved);
    record.remove();
    result.outcome = FirebirdRestoreOutcome::Succeeded;
    return result;
}

RunLogEntry LeftRestore::logEntry() const {
    if (whole)
        return {backupFile, database, true, {}, {}};
    if (!savedOld.isEmpty())
        return {backupFile, database, false, fbrestorestatus::kYarimEskiYedekte, savedOld};
    return {backupFile, database, false, fbrestorestatus::kYarimKaldi, {}};
}

QList<LeftRestore> settleCutShortFirebirdRestores(const QString &recordFolder) {
    QList<LeftRestore> left;
    const QString folder = recordFolderOf(recordFolder);
    removeLeftMakings(folder);
    forEachLeftRecord(folder, [&left](LeftRecord &record) {
        const QMap<QString, QString> &fields = record.fields;
        LeftRestore restore;
        restore.backupFile = fields.value(QStringLiteral("backup"));
        restore.database = fields.value(QStringLiteral("target"));
        const QString state = fields.value(QStringLiteral("state"));
        const QString way = fields.value(QStringLiteral("way"));
        if ((way != kWayInFolder && way != kWaySaveOld) || restore.database.isEmpty()) {
            // Nothing a restore could be put right by (a record a kill left unreadable).
            record.remove();
            return;
        }
        if (way == kWayInFolder) {
            const QString temp = fields.value(QStringLiteral("temp"));
            const QByteArray tempPath = QFile::encodeName(temp);
            const bool tempThere = !temp.isEmpty() && fileIdentity(temp).exists;
            if (state == kNamed || (state == kWhole && !tempThere)) {
                restore.whole = true;
            } else if (state == kWhole && !fileIdentity(restore.database).exists &&
                       renameNoReplaceAt(AT_FDCWD, tempPath.constData(), AT_FDCWD,
                                         QFile::encodeName(restore.database).constData()) == 0) {
                // Killed between the old database's drop and the new one's naming.
                syncFolderOf(restore.database);
                restore.whole = true;
            } else if (tempThere) {
                ::unlink(tempPath.constData());
            }
            record.remove();
        } else {
            // Logged once; the record stays until a restore with the server's login has dropped
            // the half database and brought the old one back (repairLeftThroughServer).
            if (fields.value(QStringLiteral("logged")) == QStringLiteral("1"))
                return;
            const QString saved = fields.value(QStringLiteral("saved"));
            if (state == kWhole || state == kSaving) {
                // Whole under the target's name, or killed while the old database, untouched, was
                // being saved: the saved file is of no more use.
                restore.whole = state == kWhole;
                if (!saved.isEmpty())
                    QFile::remove(saved);
                record.remove();
            } else if (mayHaveTouched(fields)) {
                if (!saved.isEmpty() && QFileInfo::exists(saved))
                    restore.savedOld = saved;
                record.fields.insert(QStringLiteral("logged"), QStringLiteral("1"));
                record.rewrite();
            } else {
                record.remove();
            }
        }
        if (!restore.database.isEmpty())
            left << restore;
    });
    return left;
}

} // namespace zb::backup
