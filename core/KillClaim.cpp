#include "KillClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zb {
namespace {

QMutex &machineIdLock() {
    static QMutex lock;
    return lock;
}

QString &machineIdFile() {
    static QString path = QStringLiteral("/etc/machine-id");
    return path;
}

QByteArray fileContents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QByteArray(name);
}

QByteArray machineId() {
    QString path;
    {
        const QMutexLocker guard(&machineIdLock());
        path = machineIdFile();
    }
    const QByteArray id = fileContents(path).trimmed();
    return id.isEmpty() ? hostName() : id;
}

QByteArray bootId() {
    return fileContents(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
}

// When a process started, in clock ticks after the boot (the 22nd field of its stat); empty when no
// such process runs.
QByteArray processStart(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return {};
    const QByteArray stat = fileContents(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')'); // the program's name may hold blanks and brackets
    if (end < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(end + 2).split(' '); // from the third field on
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

enum class Lock {
    Taken,   // this descriptor holds it now: no other does
    Busy,    // another holds it
    Unknown, // the file system took no lock (a network file system without locks, a read-only open)
};

std::atomic<ClaimLockCall> &claimLockCall() {
    static std::atomic<ClaimLockCall> call{nullptr};
    return call;
}

Lock lockAlone(int fd) {
    const ClaimLockCall call = claimLockCall().load();
    for (;;) {
        if ((call ? call(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB)) == 0)
            return Lock::Taken;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unknown;
    }
}

// The one rule for a claim's maker that is gone.
bool makerGone(const ClaimMaker &maker, Lock lock) {
    if (lock == Lock::Busy)
        return false;
    // Cut short while it was made: its maker, if it lives, has not locked it yet and makes it again
    // when it finds that the lock was taken or the name went.
    if (!maker.named())
        return lock == Lock::Taken;
    if (!maker.isThisComputer())
        return false; // that computer's program settles what its makers left
    if (maker.boot != bootId())
        return true;
    // The process is asked too: a lock may not reach every name of a file (letter case on exFAT).
    const QByteArray now = processStart(maker.pid);
    return now.isEmpty() || now != maker.start;
}

// Whether the file open as `fd` is on a disk of this computer's own: not on a network file system,
// nor on a user-space one (which may stand for a share, and whose locks may reach no further than
// this computer).
bool onLocalDisk(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x01021997UL: // 9P
    case 0x7461636FUL: // OCFS2
    case 0x01161970UL: // GFS2
    case 0x564CUL:     // NCP
        return false;
    default:
        return true;
    }
}

bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        done += wrote;
    }
    return true;
}

bool writeOnDisk(int fd, const QByteArray &bytes) {
    return writeAll(fd, bytes) && ::fdatasync(fd) == 0;
}

QByteArray readAllFrom(int fd) {
    QByteArray text;
    char buffer[8192];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, got);
        at += got;
    }
}

// Puts the names in the folder of `path` on the disk.
void syncFolderOf(const QString &path) {
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ClaimMaker

ClaimMaker ClaimMaker::self() {
    ClaimMaker maker;
    maker.computer = hostName();
    maker.machine = machineId();
    maker.boot = bootId();
    maker.pid = qint64(::getpid());
    maker.start = processStart(maker.pid);
    return maker;
}

QList<std::pair<QByteArray, QByteArray>> claimLines(const QByteArray &text) {
    QList<std::pair<QByteArray, QByteArray>> out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

ClaimMaker ClaimMaker::read(const QByteArray &text) {
    ClaimMaker maker;
    bool number = false;
    for (const auto &[key, value] : claimLines(text)) {
        if (key == "computer")
            maker.computer = value;
        else if (key == "machine")
            maker.machine = value;
        else if (key == "boot")
            maker.boot = value;
        else if (key == "pid") {
            const qint64 pid = value.toLongLong(&number);
            maker.pid = number ? pid : -1;
        } else if (key == "start")
            maker.start = value;
    }
    return maker;
}

QByteArray ClaimMaker::lines() const {
    return "computer=" + computer + "\nmachine=" + machine + "\nboot=" + boot +
           "\npid=" + QByteArray::number(pid) + "\nstart=" + start + "\n";
}

bool ClaimMaker::isThisComputer() const {
    // A claim of an older version names its computer by the host name alone.
    return machine.isEmpty() ? computer == hostName() : machine == machineId();
}

void setClaimLockCall(ClaimLockCall call) {
    claimLockCall().store(call);
}

void setMachineIdFile(const QString &path) {
    const QMutexLocker guard(&machineIdLock());
    machineIdFile() = path;
}

bool pathNamesOpenFile(int fd, int folder, const char *name) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool pathNamesOpenFile(int fd, const QByteArray &path, bool followLink) {
    if (!followLink)
        return pathNamesOpenFile(fd, AT_FDCWD, path.constData());
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// ---------------------------------------------------------------------------------------------
// FoundClaim

FoundClaim FoundClaim::judge(const QString &path, Rule rule) {
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        FoundClaim found;
        found.m_path = path;
        // Opened for writing: a network file system may refuse a lock on a file opened only for
        // reading. Never waiting: something other than a file under the name is not opened.
        constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(native.constData(), O_RDWR | kOpen);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(native.constData(), O_RDONLY | kOpen);
        if (fd < 0) {
            found.m_state = errno == ENOENT ? State::Absent : State::Live;
            return found;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            found.m_state = State::Live;
            return found;
        }
        found.m_fd = fd;
        const Lock lock = lockAlone(fd);
        if (lock != Lock::Busy && !pathNamesOpenFile(fd, native))
            continue; // removed or replaced meanwhile: judged again
        found.m_text = readAllFrom(fd);
        found.m_maker = ClaimMaker::read(found.m_text);
        const bool lockTells = rule == Rule::ByLockOnLocalDisk && lock == Lock::Taken && onLocalDisk(fd);
        found.m_state = lockTells || makerGone(found.m_maker, lock) ? State::Gone : State::Live;
        if (found.m_state == State::Live) {
            // Not kept locked: its maker lives.
            ::close(std::exchange(found.m_fd, -1));
        }
        return found;
    }
    FoundClaim busy;
    busy.m_path = path;
    busy.m_state = State::Live;
    return busy;
}

FoundClaim::~FoundClaim() {
    if (m_fd >= 0)
        ::close(m_fd);
}

FoundClaim::FoundClaim(FoundClaim &&other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_state(other.m_state),
      m_maker(std::move(other.m_maker)), m_text(std::move(other.m_text)) {}

FoundClaim &FoundClaim::operator=(FoundClaim &&other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_state = other.m_state;
        m_maker = std::move(other.m_maker);
        m_text = std::move(other.m_text);
    }
    return *this;
}

bool FoundClaim::append(const QByteArray &bytes) {
    if (m_state != State::Gone || m_fd < 0)
        return false;
    if (::lseek(m_fd, 0, SEEK_END) < 0 || !writeOnDisk(m_fd, bytes))
        return false;
    m_text += bytes;
    return true;
}

bool FoundClaim::remove() {
    if (m_state != State::Gone || m_fd < 0)
        return false;
    const QByteArray native = QFile::encodeName(m_path);
    return pathNamesOpenFile(m_fd, native) && ::unlink(native.constData()) == 0;
}

// ---------------------------------------------------------------------------------------------
// KillClaim

KillClaim::Outcome KillClaim::take(const QString &path, const QByteArray &text, KillClaim &claim, int *error,
                                   const std::function<void(FoundClaim &)> &settleLeft,
                                   const Tracking &tracking, FoundClaim::Rule rule) {
    const QByteArray native = QFile::encodeName(path);
    const auto create = [&] {
        if (tracking.created)
            return tracking.created(native);
        return ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    const auto drop = [&] {
        if (tracking.dropped)
            tracking.dropped(native);
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = create();
        if (fd >= 0) {
            // A finder that came before the lock took the empty claim for one a kill left and
            // removes it: the name is taken again.
            if (lockAlone(fd) == Lock::Busy || !pathNamesOpenFile(fd, native)) {
                drop();
                ::close(fd);
                continue;
            }
            if (!writeOnDisk(fd, text + ClaimMaker::self().lines())) {
                if (error)
                    *error = errno;
                drop();
                if (pathNamesOpenFile(fd, native))
                    ::unlink(native.constData());
                ::close(fd);
                return Outcome::Failed;
            }
            claim.reset(fd, path);
            return Outcome::Taken;
        }
        if (errno != EEXIST) {
            if (error)
                *error = errno;
            return Outcome::Failed;
        }
        FoundClaim found = FoundClaim::judge(path, rule);
        if (found.state() == FoundClaim::State::Live)
            return Outcome::Busy;
        if (found.state() == FoundClaim::State::Gone) {
            if (settleLeft)
                settleLeft(found);
            found.remove();
        }
    }
    return Outcome::Busy;
}

KillClaim::Outcome KillClaim::make(const QString &making, const QString &path, const QByteArray &text,
                                   KillClaim &claim, int *error) {
    const QByteArray native = QFile::encodeName(making);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const auto fail = [&] {
        if (error)
            *error = errno;
        if (fd >= 0) {
            const int err = errno;
            if (pathNamesOpenFile(fd, native))
                ::unlink(native.constData());
            ::close(fd);
            errno = err;
        }
        return Outcome::Failed;
    };
    if (fd < 0)
        return fail();
    if (lockAlone(fd) == Lock::Busy) {
        errno = EBUSY;
        return fail();
    }
    if (!writeOnDisk(fd, ClaimMaker::self().lines() + text) ||
        ::rename(native.constData(), QFile::encodeName(path).constData()) != 0)
        return fail();
    syncFolderOf(path);
    claim.reset(fd, path);
    return Outcome::Taken;
}

void KillClaim::removeLeftMakings(const QString &folder, const QString &pattern,
                                  const std::function<void(int fd, const QByteArray &path)> &remove) {
    const QStringList names =
        QDir(folder).entryList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        // A claim this program (another thread) or another live process is making now carries its
        // maker's number, and may not be locked yet.
        bool isNumber = false;
        const qint64 pid = name.section(u'-', 1, 1).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || ::kill(pid_t(pid), 0) == 0 ||
            errno != ESRCH)
            continue;
        const QString path = QDir(folder).filePath(name);
        FoundClaim found = FoundClaim::judge(path);
        if (found.state() == FoundClaim::State::Gone)
            remove(found.fd(), QFile::encodeName(path));
    }
}

KillClaim::~KillClaim() {
    release();
}

KillClaim::KillClaim(KillClaim &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

KillClaim &KillClaim::operator=(KillClaim &&other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void KillClaim::reset(int fd, const QString &path) {
    release();
    m_fd = fd;
    m_path = path;
}

bool KillClaim::append(const QByteArray &bytes) {
    return m_fd >= 0 && writeOnDisk(m_fd, bytes);
}

void KillClaim::release() {
    if (m_fd < 0)
        return;
    const QByteArray native = QFile::encodeName(m_path);
    if (pathNamesOpenFile(m_fd, native))
        ::unlink(native.constData());
    forget();
}

void KillClaim::forget() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace zb
