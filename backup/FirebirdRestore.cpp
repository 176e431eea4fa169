#include "FirebirdRestore.h"

#include "FbServices.h"
#include "RunFolder.h"
#include "SystemErrorText.h"

#include "ProgramFolders.h"

#include <QDateTime>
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
// percent-encoded), 0600 and locked while the restore works: a record nobody holds is one a killed
// program left. It is made under a name the settling does not look at, locked, written and then
// named, so no record is ever seen unlocked and empty. A record through the server holds the
// server's login, so its bytes are overwritten before the file goes.
constexpr auto kRecordSuffix = ".zbrestore";

QString recordFolderOf(const QString &folder) {
    return folder.isEmpty() ? programFolder() : withSlash(folder);
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The states a restore passes through, each written into its record before what it names can
// happen; a kill leaves the last one written.
enum class RecordState {
    Unknown,   // a record a kill left unreadable
    Saving,    // SaveOldFirst: the old database is being backed up into the saved file; untouched
    Starting,  // SaveOldFirst: the server has not yet asked for the backup file
    Restoring, // the database being made may be half
    Whole,     // InFolder: the temporary database is whole; SaveOldFirst: the one at the target is
    Named,     // InFolder: the whole database has the target's name
};

struct StateName {
    RecordState state;
    const char *name;
};
constexpr StateName kStateNames[] = {{RecordState::Saving, "saving"},
                                     {RecordState::Starting, "starting"},
                                     {RecordState::Restoring, "restoring"},
                                     {RecordState::Whole, "whole"},
                                     {RecordState::Named, "named"}};

QString stateName(RecordState state) {
    for (const StateName &s : kStateNames)
        if (s.state == state)
            return QString::fromLatin1(s.name);
    return {};
}
RecordState stateNamed(const QString &name) {
    for (const StateName &s : kStateNames)
        if (name == QLatin1String(s.name))
            return s.state;
    return RecordState::Unknown;
}

const QString kWayInFolder = QStringLiteral("InFolder");
const QString kWaySaveOld = QStringLiteral("SaveOldFirst");

// What a record says of its restore.
struct RestorePlan {
    FirebirdRestoreWay way = FirebirdRestoreWay::Auto; // Auto: none a restore takes (unreadable)
    RecordState state = RecordState::Unknown;
    QString server;
    bool replace = false;
    QString backup;
    QString target;
    QString temp;  // InFolder: the temporary database's name
    QString saved; // SaveOldFirst: the old database's backup; empty: none
    // SaveOldFirst: the login the restore was given, to put a cut-short restore right through the
    // server without the user.
    QString user;
    QString password;
    // SaveOldFirst: the old database's creation time as the server told it (FbServices ticks);
    // empty when there was none or the server did not tell.
    QString oldCreated;
    // SaveOldFirst: this computer's clock (ms) just before the server was asked to make a database
    // at the target, and the latest moment that database can have been made (0: not yet known; the
    // first look after a kill sets it). Only a database made between the two is this restore's.
    qint64 began = 0;
    qint64 seen = 0;
    bool logged = false; // a start has logged it and it waits to be put right

    static RestorePlan read(const QMap<QString, QString> &fields) {
        RestorePlan plan;
        const QString way = fields.value(QStringLiteral("way"));
        plan.way = way == kWayInFolder  ? FirebirdRestoreWay::InFolder
                   : way == kWaySaveOld ? FirebirdRestoreWay::SaveOldFirst
                                        : FirebirdRestoreWay::Auto;
        plan.state = stateNamed(fields.value(QStringLiteral("state")));
        plan.server = fields.value(QStringLiteral("server"));
        plan.replace = fields.value(QStringLiteral("replace")) == QStringLiteral("1");
        plan.backup = fields.value(QStringLiteral("backup"));
        plan.target = fields.value(QStringLiteral("target"));
        plan.temp = fields.value(QStringLiteral("temp"));
        plan.saved = fields.value(QStringLiteral("saved"));
        plan.user = fields.value(QStringLiteral("user"));
        plan.password = fields.value(QStringLiteral("password"));
        plan.oldCreated = fields.value(QStringLiteral("oldCreated"));
        plan.began = fields.value(QStringLiteral("began")).toLongLong();
        plan.seen = fields.value(QStringLiteral("seen")).toLongLong();
        plan.logged = fields.value(QStringLiteral("logged")) == QStringLiteral("1");
        return plan;
    }
    QMap<QString, QString> fields() const {
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        return {{QStringLiteral("way"), way == FirebirdRestoreWay::InFolder ? kWayInFolder : kWaySaveOld},
                {QStringLiteral("state"), stateName(state)},
                {QStringLiteral("server"), server},
                {QStringLiteral("replace"), flag(replace)},
                {QStringLiteral("backup"), backup},
                {QStringLiteral("target"), target},
                {QStringLiteral("temp"), temp},
                {QStringLiteral("saved"), saved},
                {QStringLiteral("user"), user},
                {QStringLiteral("password"), password},
                {QStringLiteral("oldCreated"), oldCreated},
                {QStringLiteral("began"), QString::number(began)},
                {QStringLiteral("seen"), QString::number(seen)},
                {QStringLiteral("logged"), flag(logged)}};
    }
    // The job that reaches the record's target with its login (or `fallback`'s, for a record
    // without one).
    FirebirdRestoreJob login(const FirebirdRestoreJob *fallback = nullptr) const {
        FirebirdRestoreJob job = fallback ? *fallback : FirebirdRestoreJob{};
        job.server = server;
        job.hedefDosya = target;
        if (!user.isEmpty()) {
            job.kullaniciAdi = user;
            job.kullaniciSifre = password;
        }
        return job;
    }
};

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

void wipeBytes(QByteArray &bytes) {
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

// The new bytes are written over the old ones before the rest is cut off, so that a kill in between
// leaves a record that can still be read (the last lines of the old one after the new ones at
// worst: pieces of lines, whose keys are none of a record's, and whole lines that the new bytes
// have too), never an empty one.
bool writeRecord(int fd, const RestorePlan &plan) {
    QByteArray bytes = recordBytes(plan.fields());
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
                    ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fdatasync(fd) == 0;
    wipeBytes(bytes);
    return ok;
}

// Overwrites the record's bytes (the login among them) and removes it.
void wipeRecord(int fd, const QByteArray &path) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const QByteArray zeros(qsizetype(st.st_size), '\0');
        if (::pwrite(fd, zeros.constData(), size_t(zeros.size()), 0) == zeros.size())
            ::fdatasync(fd);
    }
    ::unlink(path.constData());
}

// A record a killed program left, locked while it is looked at.
struct LeftRecord {
    QByteArray path;
    RestorePlan plan;
    int fd = -1;
    void rewrite() { writeRecord(fd, plan); }
    void remove() { wipeRecord(fd, path); }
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
            if (file.open(record.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                QByteArray bytes = file.readAll();
                record.plan = RestorePlan::read(parseRecord(bytes));
                wipeBytes(bytes);
            }
            file.close();
            visit(record);
        }
        ::close(record.fd);
    }
}

// Removes the records a program was killed while making (RestoreRecord::create); their bytes, which
// may hold a login, are overwritten first.
void removeLeftMakings(const QString &folder) {
    removeLeftRecordMakings(folder, QStringLiteral("FirebirdRestore-*.making"), wipeRecord);
}

// The record of this program's own restore at work.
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
    void create(const QString &folder, const RestorePlan &plan) {
        m_plan = plan;
        const QString base = recordFolderOf(folder) + QStringLiteral("FirebirdRestore-") +
                             QString::number(::getpid()) + u'-' +
                             QString::number(QRandomGenerator::global()->generate(), 16);
        const QByteArray making = QFile::encodeName(base + QStringLiteral(".making"));
        m_fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        m_path = QFile::encodeName(base + QLatin1String(kRecordSuffix));
        if (::fchmod(m_fd, 0600) != 0 || ::flock(m_fd, LOCK_EX) != 0 || !save() ||
            ::rename(making.constData(), m_path.constData()) != 0) {
            wipeRecord(m_fd, making);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        syncFolderOf(QFile::decodeName(m_path));
    }
    RestorePlan &plan() { return m_plan; }
    // Writes the state before what it names can happen.
    void enter(RecordState state) {
        m_plan.state = state;
        save();
    }
    bool save() { return m_fd >= 0 && writeRecord(m_fd, m_plan); }
    void remove() {
        if (m_fd < 0)
            return;
        wipeRecord(m_fd, m_path);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
    RestorePlan m_plan;
};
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

namespace {
// What the note of a line says of the old database.
QString fateNote(OldDatabaseFate fate) {
    switch (fate) {
    case OldDatabaseFate::Kept:
        return fbrestorestatus::kEskiKorundu;
    case OldDatabaseFate::BroughtBack:
        return fbrestorestatus::kEskiGeriYuklendi;
    case OldDatabaseFate::LeftAlone:
        return fbrestorestatus::kBaskaVeritabani;
    case OldDatabaseFate::None:
    case OldDatabaseFate::SavedOnly:
        break;
    }
    return {};
}
} // namespace

RunLogEntry FirebirdRestoreResult::logEntry() const {
    if (ok())
        return {backupFile, database, true, {}, {}};
    return {backupFile, database, false,
            statement,  message,  tryAgain ? fbrestorestatus::kYenidenDenenecek : fateNote(old)};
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
            env.reportSending(result.bytes);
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

// A file in the record folder (the program folder, which no start of the system clears) for the
// old database's backup, 0600; empty when none can be made.
QString savedOldPath(const QString &recordFolder, QFile &out) {
    QTemporaryFile file(recordFolderOf(recordFolder) + QStringLiteral("zb-eski-veritabani-XXXXXX.fbk"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    file.close();
    out.setFileName(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.close();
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
    ok = ok && saver.backupToStream(job.hedefDosya, [&out](const char *data, qint64 size, QString *error) {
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

// What the server says of the database at a record's target.
struct TargetLook {
    enum Kind {
        Absent,     // no such file
        Found,      // a database, with its times
        Busy,       // held by the server still (a restore ending) after some seconds
        Unreadable, // a file the server cannot read as a database
        NotReached, // the server could not be reached or refused the login
    } kind = NotReached;
    FbServices::DatabaseTimes times;
    qint64 ourNow = 0; // this computer's clock (ms) when the server told its times
};

TargetLook lookAtTarget(const FirebirdRestoreJob &login) {
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        TargetLook look;
        FbServices server;
        if (server.databaseTimes(login.server, login.hedefDosya, login.kullaniciAdi, login.kullaniciSifre,
                                 &look.times)) {
            look.ourNow = nowMs();
            look.kind = TargetLook::Found;
            return look;
        }
        if (server.databaseBusy() && !deadline.hasExpired()) {
            QThread::msleep(100);
            continue;
        }
        const FbServices::FailureKind kind = server.failureKind();
        look.kind = server.databaseBusy() ? TargetLook::Busy
                    : server.noSuchFile() ? TargetLook::Absent
                    : kind == FbServices::FailureKind::Login ||
                            kind == FbServices::FailureKind::Unreachable ||
                            kind == FbServices::FailureKind::None
                        ? TargetLook::NotReached
                        : TargetLook::Unreadable;
        return look;
    }
}

// When the server made the database it told of, against a restore that began at `began` and
// cannot have made a database after `seen` (this computer's clock): before it (the old database),
// while it worked (the database it made), or since (the user's own). The server's clock is set
// against this computer's by the time it told along.
enum class MadeWhen { Unknown, Before, During, After };
MadeWhen madeWhen(const TargetLook &look, qint64 began, qint64 seen) {
    constexpr qint64 kSlackMs = 1000;
    if (look.kind != TargetLook::Found || began <= 0 || seen < began)
        return MadeWhen::Unknown;
    const qint64 offsetMs = look.times.serverNow / FbServices::kTicksPerMs - look.ourNow;
    const qint64 madeAt = look.times.created / FbServices::kTicksPerMs - offsetMs;
    if (madeAt < began - kSlackMs)
        return MadeWhen::Before;
    return madeAt <= seen + kSlackMs ? MadeWhen::During : MadeWhen::After;
}

// Drops the database at the login's target through the server, asking again while the server still
// ends the restore that made it. True when nothing is left there.
bool dropThroughServer(const FirebirdRestoreJob &login) {
    QDeadlineTimer deadline(kReleaseMs);
    for (;;) {
        FbServices server;
        if (server.dropDatabase(login.server, login.hedefDosya, login.kullaniciAdi, login.kullaniciSifre))
            return true;
        if (server.noSuchFile())
            return true;
        if (!server.databaseBusy() || deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

// Restores the saved old database back under the target's name; the server's text on failure. A
// database the attempt made and left half goes again.
QString restoreSavedOld(const FirebirdRestoreJob &login, const QString &saved) {
    QFile in(saved);
    if (!in.open(QIODevice::ReadOnly))
        return saved + QStringLiteral(": ") + fileErrorText(in);
    const qint64 began = nowMs();
    FbServices back;
    const bool ok = back.attach(login.server, login.kullaniciAdi, login.kullaniciSifre) &&
                    back.restoreFromStream(
                        [&in](char *data, qint64 size, QString *error) -> qint64 {
                            const qint64 got = in.read(data, size);
                            if (got < 0)
                                *error = in.fileName() + QStringLiteral(": ") + fileErrorText(in);
                            return got;
                        },
                        login.hedefDosya, FbServices::RestoreMode::CreateOnly);
    if (ok)
        return {};
    back.detach();
    if (back.serviceStarted() && !back.refusedExistingDatabase() &&
        madeWhen(lookAtTarget(login), began, nowMs()) == MadeWhen::During)
        dropThroughServer(login);
    return back.errorText();
}

// How a restore through the server (SaveOldFirst) that did not end whole was put right.
enum class ServerRepair {
    Untouched,   // the old database, if any, was never touched
    Whole,       // the database under the target's name is whole
    OldStayed,   // the old database is at the target as it was
    BroughtBack, // the half database went and the old one was restored back from its backup
    NothingLeft, // a new database: the half one went
    LeftAlone,   // the database at the target is not this restore's (or cannot be shown to be): it stays
    OldNotBack,  // the half database went, but the old one could not be restored back
    NotReached,  // the server could not be reached, or still held the database: tried again later
};

// Whether a restore through the server may have left something other than the old database at the
// target: it had asked the server to replace it, or the server had begun to make a database there.
// Saving: the old database was being backed up, untouched. Starting a new database: the server
// had not yet been given a byte. Whole: what is at the target is whole.
bool touchedTheTarget(const RestorePlan &plan) {
    switch (plan.state) {
    case RecordState::Saving:
    case RecordState::Whole:
    case RecordState::Named:
        return false;
    case RecordState::Starting:
        return plan.replace;
    case RecordState::Restoring:
    case RecordState::Unknown:
        break;
    }
    return true;
}

// Puts right what a restore through the server left, by what its record says and what the server
// tells of the database at the target: only a database the server made between the restore's
// beginning and `seen` is dropped; the old database is known by its creation time. `save` writes
// the record again when the plan changes before the old database is restored back (a kill there
// leaves a record whose window opens anew).
ServerRepair putRightThroughServer(RestorePlan &plan, qint64 seen, const FirebirdRestoreJob &login,
                                   const std::function<void()> &save, QString *error) {
    if (!touchedTheTarget(plan))
        return plan.state == RecordState::Whole || plan.state == RecordState::Named ? ServerRepair::Whole
                                                                                    : ServerRepair::Untouched;
    const TargetLook look = lookAtTarget(login);
    switch (look.kind) {
    case TargetLook::NotReached:
    case TargetLook::Busy:
        return ServerRepair::NotReached;
    case TargetLook::Unreadable:
        return ServerRepair::LeftAlone;
    case TargetLook::Found:
        if (!plan.oldCreated.isEmpty() && QString::number(look.times.created) == plan.oldCreated)
            return ServerRepair::OldStayed;
        switch (madeWhen(look, plan.began, seen)) {
        case MadeWhen::Before:
            // Older than the restore: the old database itself, where the server did not tell its
            // creation time when it was saved; another one stays too.
            return plan.oldCreated.isEmpty() && plan.replace ? ServerRepair::OldStayed
                                                             : ServerRepair::LeftAlone;
        case MadeWhen::Unknown:
        case MadeWhen::After:
            return ServerRepair::LeftAlone;
        case MadeWhen::During:
            break;
        }
        if (!dropThroughServer(login))
            return ServerRepair::NotReached;
        break;
    case TargetLook::Absent:
        break;
    }
    if (plan.saved.isEmpty())
        return ServerRepair::NothingLeft;
    if (!QFileInfo::exists(plan.saved)) {
        *error = plan.saved + QStringLiteral(": ") + systemMessage(ENOENT);
        return ServerRepair::OldNotBack;
    }
    // The restore back makes a database at the target from now on.
    plan.began = nowMs();
    plan.seen = 0;
    save();
    *error = restoreSavedOld(login, plan.saved);
    return error->isEmpty() ? ServerRepair::BroughtBack : ServerRepair::OldNotBack;
}
} // namespace

namespace {
// One restore at work, shared by its two ways.
struct RestoreWork {
    const FirebirdRestoreJob &job;
    const RunEnvironment &env;
    FirebirdRestoreResult &result;
    QFile &backup;
    FbServices &services;
    QString folder;   // the target's folder
    QStringList made; // the folders this restore made, the first the highest
    FileIdentity old; // what this computer saw at the target before the restore

    // The failure of `failed` as the result's statement and message.
    void fail(const FbServices &failed) {
        result.outcome =
            failed.isCancelled() ? FirebirdRestoreOutcome::Cancelled : FirebirdRestoreOutcome::Failed;
        if (failed.isCancelled()) {
            result.statement = status::kIptal;
            return;
        }
        result.message = failed.errorText();
        result.statement = firebirdFailureStatement(failed.failureKind());
        // A write that failed on a disk of this computer with no room left is a full disk (looked
        // at before the half database goes and gives its room back).
        if (failed.failureKind() == FbServices::FailureKind::WriteFailed && isLocalServer(job.server) &&
            noRoomLeft(folder))
            result.statement = serverstatus::kDiskDolu;
    }
    // What this restore made goes again when it fails: everything in it is the failed restore's.
    void removeMade() {
        if (!made.isEmpty())
            QDir(made.first()).removeRecursively();
    }
    // Streams the backup file into the server's restore of `database`; `firstRead` is called
    // before the server gets the first bytes.
    bool stream(const QString &database, FbServices::RestoreMode mode,
                const std::function<void()> &firstRead) {
        const auto onLine = [this](const QString &) {
            ++result.lineCount;
            env.reportProgress(result.lineCount, 0);
        };
        BackupSource source(backup, env, result);
        bool begun = false;
        const FbServices::DataSource read = source.source();
        const auto tracked = [&](char *data, qint64 size, QString *error) -> qint64 {
            if (!begun) {
                begun = true;
                if (firstRead)
                    firstRead();
            }
            return read(data, size, error);
        };
        const bool done = services.restoreFromStream(tracked, database, mode, onLine, job.verbose);
        source.finish();
        services.detach();
        return done;
    }
    RestorePlan plan(FirebirdRestoreWay way, RecordState state) const {
        RestorePlan plan;
        plan.way = way;
        plan.state = state;
        plan.server = job.server;
        plan.replace = job.replace;
        plan.backup = job.kaynakDosya;
        plan.target = job.hedefDosya;
        return plan;
    }
};

// Drops the old database at the target through the server once the new one is whole; one in use
// stays (the server says so) after some tries.
bool dropOldDatabase(RestoreWork &work) {
    FbServices dropper;
    QDeadlineTimer deadline(3000);
    while (!dropper.dropDatabase(work.job.server, work.job.hedefDosya, work.job.kullaniciAdi,
                                 work.job.kullaniciSifre)) {
        if (!dropper.openedByAnotherEngine() || deadline.hasExpired()) {
            work.fail(dropper);
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// The server may refuse the database it is making as opened by another engine instance: it opens
// the new database again during the restore, and the handle of its previous open may still be
// being let go (the moment a backup meets just after a database's last attachment). Such a
// restore is made again from the start under a new temporary name, a few times.
constexpr int kEngineAttempts = 3;
constexpr int kEnginePauseMs = 300;

// Streams the backup into a new temporary database beside the target, with the record naming it;
// false, with the failure in the result and nothing of the restore left, when it is not whole.
bool restoreIntoTemporary(RestoreWork &work, RestoreRecord &record, QString &temp) {
    const FirebirdRestoreJob &job = work.job;
    for (int attempt = 1;; ++attempt) {
        temp = temporaryDatabaseName(job.hedefDosya);
        RestorePlan plan = work.plan(FirebirdRestoreWay::InFolder, RecordState::Restoring);
        plan.temp = temp;
        record.create(job.recordFolder, plan);
        if (work.stream(temp, FbServices::RestoreMode::CreateOnly, {}))
            return true;
        const bool again = attempt < kEngineAttempts && !work.services.isCancelled() &&
                           work.services.openedByAnotherEngine() && work.backup.seek(0);
        if (!again)
            work.fail(work.services);
        // Restoring: the temporary database goes; the old database was never touched.
        dropHalfMadeDatabase(job, temp, FileIdentity{true, false});
        record.remove();
        if (!again)
            return false;
        if (!work.env.waitUnlessCancelled(kEnginePauseMs)) {
            work.result.outcome = FirebirdRestoreOutcome::Cancelled;
            work.result.statement = status::kIptal;
            return false;
        }
        work.result.bytes = 0;
        work.result.lineCount = 0;
    }
}

// The way InFolder: the server restores under a temporary name beside the target, which only a
// whole database leaves for the target's name. The old database is never touched before then.
void restoreInFolder(RestoreWork &work) {
    const FirebirdRestoreJob &job = work.job;
    QString temp;
    RestoreRecord record;
    const bool hadOld = work.old.exists && job.replace;
    if (!restoreIntoTemporary(work, record, temp)) {
        work.removeMade();
        work.result.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        return;
    }
    record.enter(RecordState::Whole);
    // The old database goes only now that the new one is whole. A database that appeared meanwhile
    // at a target that was not to be replaced stays: the naming below refuses it.
    if (job.replace && fileIdentity(job.hedefDosya).exists && !dropOldDatabase(work)) {
        // Back to restoring: the whole temporary database goes, the old one stays.
        record.enter(RecordState::Restoring);
        dropHalfMadeDatabase(job, temp, FileIdentity{true, false});
        record.remove();
        work.result.old = OldDatabaseFate::Kept;
        return;
    }
    if (renameNoReplaceAt(AT_FDCWD, QFile::encodeName(temp).constData(), AT_FDCWD,
                          QFile::encodeName(job.hedefDosya).constData()) != 0) {
        // Whole, and keeping its temporary name: the line names it.
        work.result.message = job.hedefDosya + QStringLiteral(": ") + systemMessage(errno) + u'\n' + temp;
        record.remove();
        return;
    }
    syncFolderOf(job.hedefDosya);
    record.enter(RecordState::Named);
    record.remove();
    work.result.outcome = FirebirdRestoreOutcome::Succeeded;
}

// Saving: backs the old database up into the record folder and keeps its creation time; false
// (the restore over, everything of it gone) when it cannot be kept.
bool saveOld(RestoreWork &work, RestoreRecord &record, QFile &savedFile) {
    RestorePlan &plan = record.plan();
    bool there = true;
    if (!saveOldDatabase(work.job, savedFile, work.old, &there, work.result)) {
        QFile::remove(plan.saved);
        record.remove();
        work.removeMade();
        return false;
    }
    if (!there) {
        QFile::remove(plan.saved);
        plan.saved.clear();
        return true;
    }
    // What tells the old database from any made later at its name; when the server does not tell,
    // a failed replace brings the old database back from its backup.
    FbServices::DatabaseTimes times;
    if (FbServices().databaseTimes(work.job.server, work.job.hedefDosya, work.job.kullaniciAdi,
                                   work.job.kullaniciSifre, &times))
        plan.oldCreated = QString::number(times.created);
    return true;
}

// A failed restore through the server: the old database is kept, brought back or named; the
// record and the saved backup stay only while something is left to put right.
void settleFailedThroughServer(RestoreWork &work, RestoreRecord &record) {
    RestorePlan &plan = record.plan();
    FirebirdRestoreResult &result = work.result;
    const bool hadOld = !plan.saved.isEmpty();
    QString error;
    ServerRepair repair = ServerRepair::Untouched;
    // Refused before it began (the database in use, one not to be replaced): nothing was touched.
    if (work.services.serviceStarted() && !work.services.databaseBusy() &&
        !work.services.refusedExistingDatabase())
        repair = putRightThroughServer(
            plan, nowMs(), plan.login(&work.job), [&record] { record.save(); }, &error);
    switch (repair) {
    case ServerRepair::Untouched:
    case ServerRepair::OldStayed:
    case ServerRepair::Whole:
        result.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        break;
    case ServerRepair::BroughtBack:
        result.old = OldDatabaseFate::BroughtBack;
        break;
    case ServerRepair::NothingLeft:
        break;
    case ServerRepair::LeftAlone:
        // Not this restore's: it stays, the saved backup stays and the line names it.
        result.old = hadOld ? OldDatabaseFate::LeftAlone : OldDatabaseFate::None;
        if (hadOld) {
            result.statement = fbrestorestatus::kEskiGeriYuklenemedi;
            result.message = plan.saved + u'\n' + result.message;
            result.savedOld = plan.saved;
        }
        record.remove();
        return;
    case ServerRepair::OldNotBack:
    case ServerRepair::NotReached:
        // Its backup is all that is left of the old database: it stays with the record (for the
        // next start and restore), and the line says where.
        result.old = hadOld ? OldDatabaseFate::SavedOnly : OldDatabaseFate::None;
        result.tryAgain = repair == ServerRepair::NotReached;
        result.savedOld = plan.saved;
        if (hadOld) {
            result.statement = fbrestorestatus::kEskiGeriYuklenemedi;
            result.message =
                plan.saved + u'\n' + result.message + (error.isEmpty() ? QString() : u'\n' + error);
        }
        return;
    }
    if (hadOld)
        QFile::remove(plan.saved);
    record.remove();
    work.removeMade();
}

// The way SaveOldFirst: a replace first saves the old database through the server; the server
// restores under the target's name itself.
void restoreThroughServer(RestoreWork &work) {
    const FirebirdRestoreJob &job = work.job;
    QFile savedFile;
    RestorePlan plan = work.plan(FirebirdRestoreWay::SaveOldFirst,
                                 job.replace ? RecordState::Saving : RecordState::Starting);
    plan.user = job.kullaniciAdi;
    plan.password = job.kullaniciSifre;
    if (job.replace) {
        plan.saved = savedOldPath(job.recordFolder, savedFile);
        if (plan.saved.isEmpty()) {
            work.result.message =
                recordFolderOf(job.recordFolder) + QStringLiteral(": ") + fileErrorText(savedFile);
            work.removeMade();
            return;
        }
    }
    // The record is there before the old database is saved, so that a saved file a kill leaves
    // half-written is found and removed again.
    RestoreRecord record;
    record.create(job.recordFolder, plan);
    if (job.replace && !saveOld(work, record, savedFile))
        return;
    // Starting: from here on the server may make a database at the target.
    record.plan().began = nowMs();
    record.enter(RecordState::Starting);
    const auto mode = job.replace ? FbServices::RestoreMode::Replace : FbServices::RestoreMode::CreateOnly;
    if (!work.stream(job.hedefDosya, mode, [&record] { record.enter(RecordState::Restoring); })) {
        work.fail(work.services);
        settleFailedThroughServer(work, record);
        return;
    }
    // Whole, before the old database's backup goes: a kill from here on leaves a whole restore.
    record.enter(RecordState::Whole);
    if (!record.plan().saved.isEmpty())
        QFile::remove(record.plan().saved);
    record.remove();
    work.result.outcome = FirebirdRestoreOutcome::Succeeded;
}

// A record the way InFolder left: its temporary database goes, or takes the target's name when it
// is whole and nothing has that name.
void settleLeftInFolder(LeftRecord &record, LeftRestore &restore) {
    const RestorePlan &plan = record.plan;
    const QByteArray tempPath = QFile::encodeName(plan.temp);
    const bool tempThere = !plan.temp.isEmpty() && fileIdentity(plan.temp).exists;
    if (plan.state == RecordState::Named || (plan.state == RecordState::Whole && !tempThere)) {
        restore.whole = true;
    } else if (plan.state == RecordState::Whole && !fileIdentity(plan.target).exists &&
               renameNoReplaceAt(AT_FDCWD, tempPath.constData(), AT_FDCWD,
                                 QFile::encodeName(plan.target).constData()) == 0) {
        // Killed between the old database's drop and the new one's naming.
        syncFolderOf(plan.target);
        restore.whole = true;
    } else {
        if (tempThere)
            ::unlink(tempPath.constData());
        restore.old =
            plan.replace && fileIdentity(plan.target).exists ? OldDatabaseFate::Kept : OldDatabaseFate::None;
    }
    record.remove();
}

// A record the way SaveOldFirst left, put right through the server with the record's login (or, for
// a record without one, `fallback`'s). False when nothing could be done (no login): the record
// waits. The record goes once what it names is settled; the old database's backup goes with it
// unless it is all that is left of the old database.
bool settleLeftThroughServer(LeftRecord &record, LeftRestore &restore, const FirebirdRestoreJob *fallback) {
    RestorePlan &plan = record.plan;
    if (touchedTheTarget(plan) && plan.user.isEmpty() && !fallback) {
        restore.tryAgain = true;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        return false;
    }
    // The first look after the kill: no database this restore made can be younger.
    if (plan.seen <= 0) {
        plan.seen = nowMs();
        record.rewrite();
    }
    const bool hadOld = plan.replace && !plan.saved.isEmpty();
    QString error;
    const ServerRepair repair = putRightThroughServer(
        plan, plan.seen, plan.login(fallback), [&record] { record.rewrite(); }, &error);
    switch (repair) {
    case ServerRepair::Whole:
        restore.whole = true;
        break;
    case ServerRepair::Untouched:
    case ServerRepair::OldStayed:
        restore.old = hadOld ? OldDatabaseFate::Kept : OldDatabaseFate::None;
        break;
    case ServerRepair::BroughtBack:
        restore.old = OldDatabaseFate::BroughtBack;
        break;
    case ServerRepair::NothingLeft:
        break;
    case ServerRepair::LeftAlone:
        // Not shown to be this restore's: the database stays, and so does the old one's backup.
        restore.old = OldDatabaseFate::LeftAlone;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        qWarning().noquote() << "The database" << plan.target
                             << "is not shown to be the one a cut-short restore made; it is left as it is.";
        record.remove();
        return true;
    case ServerRepair::OldNotBack:
        restore.old = OldDatabaseFate::SavedOnly;
        if (!QFileInfo::exists(plan.saved)) {
            // Its backup is gone (cleared, or taken by the user after the line named it): nothing
            // is left to bring back, and nothing to try again.
            record.remove();
            return true;
        }
        restore.savedOld = plan.saved;
        return false;
    case ServerRepair::NotReached:
        restore.tryAgain = true;
        restore.savedOld = QFileInfo::exists(plan.saved) ? plan.saved : QString();
        return false;
    }
    if (!plan.saved.isEmpty())
        QFile::remove(plan.saved);
    record.remove();
    return true;
}

// Records of restores through the server on this job's server that are still left (a start could
// not reach the server, or had no login for a record without one), tried again with this restore.
void repairLeftThroughServer(const FirebirdRestoreJob &job) {
    forEachLeftRecord(recordFolderOf(job.recordFolder), [&job](LeftRecord &record) {
        if (record.plan.way != FirebirdRestoreWay::SaveOldFirst || record.plan.server != job.server ||
            !record.plan.logged || record.plan.target.isEmpty())
            return;
        LeftRestore ignored;
        settleLeftThroughServer(record, ignored, &job);
    });
}
} // namespace

FirebirdRestoreResult restoreFirebird(const FirebirdRestoreJob &given, const RunEnvironment &env) {
    // A server named by no address would be the client library's embedded engine, which opens the
    // database file in this process: never beside the server that restores it.
    FirebirdRestoreJob job = given;
    if (job.server.isEmpty())
        job.server = kLocalFirebirdServer;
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
    RestoreWork work{job, env, result, backup, services, QFileInfo(job.hedefDosya).path(), {}, {}};
    if (!services.attach(job.server, job.kullaniciAdi, job.kullaniciSifre)) {
        work.fail(services);
        return result;
    }
    // The folder is made once the server has let this user in, so that levels made in the
    // server's own folders take its group (makeServerFolder). The server reports a folder it
    // cannot write into; that text says more than ours would.
    repairLeftThroughServer(job);
    makeServerFolder(work.folder, nullptr, &work.made, attachedServerAccount(services, job.server));

    result.way = job.way;
    if (result.way == FirebirdRestoreWay::Auto)
        result.way = canRenameIn(job.server, work.folder) ? FirebirdRestoreWay::InFolder
                                                          : FirebirdRestoreWay::SaveOldFirst;
    // A database that is there and may not be replaced is left to the server to refuse under the
    // target's own name, which it does without touching it, saying why.
    work.old = fileIdentity(job.hedefDosya);
    if (result.way == FirebirdRestoreWay::InFolder && work.old.exists && !job.replace)
        result.way = FirebirdRestoreWay::SaveOldFirst;
    if (result.way == FirebirdRestoreWay::InFolder)
        restoreInFolder(work);
    else
        restoreThroughServer(work);
    return result;
}

RunLogEntry LeftRestore::logEntry() const {
    if (whole)
        return {backupFile, database, true, {}, {}};
    const QString note = tryAgain ? fbrestorestatus::kYenidenDenenecek : fateNote(old);
    if (!savedOld.isEmpty())
        return {backupFile, database, false, fbrestorestatus::kYarimEskiYedekte, savedOld, note};
    return {backupFile, database, false, fbrestorestatus::kYarimKaldi, {}, note};
}

QList<LeftRestore> settleCutShortFirebirdRestores(const QString &recordFolder) {
    QList<LeftRestore> left;
    const QString folder = recordFolderOf(recordFolder);
    removeLeftMakings(folder);
    forEachLeftRecord(folder, [&left](LeftRecord &record) {
        RestorePlan &plan = record.plan;
        LeftRestore restore;
        restore.backupFile = plan.backup;
        restore.database = plan.target;
        if (plan.way == FirebirdRestoreWay::Auto || plan.target.isEmpty()) {
            // Nothing a restore could be put right by (a record a kill left unreadable).
            record.remove();
            return;
        }
        if (plan.way == FirebirdRestoreWay::InFolder) {
            settleLeftInFolder(record, restore);
            left << restore;
            return;
        }
        const bool loggedBefore = plan.logged;
        if (!settleLeftThroughServer(record, restore, nullptr)) {
            // Kept for the next start and restore; told once.
            plan.logged = true;
            record.rewrite();
        }
        // Told once; told again when a record told before is settled and something is to be said
        // of the old database.
        if (!loggedBefore || (restore.old != OldDatabaseFate::None && !restore.tryAgain))
            left << restore;
    });
    return left;
}

} // namespace zb::backup
