#include "EngineSupport.h"

#include "FbServices.h"
#include "FolderBackup.h" // copyFileKeepingTime
#include "ProgramFolders.h"
#include "SystemErrorText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zb::backup {

// ---------------------------------------------------------------------------------------------
// Texts and log lines

QString translated(const Translator &tr, const QString &text) {
    return tr ? tr(text) : text;
}

LogEntry statusLogEntry(const QString &kaynak, const QString &hedef, bool ok, const QString &failure,
                        const Translator &tr) {
    return {kaynak, hedef,
            ok ? translated(tr, status::kBasarili)
               : translated(tr, status::kBasarisiz) + translateSystemStatements(failure, tr)};
}

// ---------------------------------------------------------------------------------------------
// Files and folders

QString systemMessage(int error, const Translator &tr) {
    return systemErrorText(error, tr);
}

QString zipLibraryMessage(int zipError, int systemError) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, zipError);
    const bool system = zip_error_system_type(&ze) == ZIP_ET_SYS && systemError != 0;
    if (system)
        ze.sys_err = systemError;
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return system ? systemErrorText(systemError, text) : text;
}

void FileDescriptor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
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

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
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
// Removes a folder with everything in it, whatever the names inside (Qt's own removal passes over
// names that are not UTF-8 and leaves them, and their folders, behind).
void removeTree(const QString &folder) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
}

// Creates the missing levels of path; forServer: each level takes the permission bits of the
// folder it is made in.
bool makeLevels(const QString &path, bool forServer, QString *error, QStringList *created) {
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
    for (const QString &level : std::as_const(missing)) {
        const QString parent = QFileInfo(level).path();
        if (!QDir().mkdir(level)) {
            const int err = errno;
            if (!QFileInfo(level).isDir()) {
                if (error)
                    *error = level + QStringLiteral(": ") + systemMessage(err);
                return false;
            }
            continue; // made by someone else meanwhile: not ours
        }
        if (created)
            created->append(level);
        if (forServer)
            QFile::setPermissions(level, QFile::permissions(parent) & kModeBits);
    }
    if (!QFileInfo(absolute).isDir()) {
        if (error)
            *error = absolute + QStringLiteral(": ") + systemMessage(ENOTDIR);
        return false;
    }
    return true;
}
} // namespace

bool makeServerFolder(const QString &path, QString *error, QStringList *created) {
    return makeLevels(path, true, error, created);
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
    if (m_existed || forServer || m_path.isEmpty())
        return makeLevels(m_path, forServer, error, &m_created);
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    if (!makeLevels(QFileInfo(absolute).path(), false, error, &m_created))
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

// ---------------------------------------------------------------------------------------------
// Server backups

SecondCopy copyToSecondFolder(const QString &file, const QString &secondFolder, bool overwrite) {
    SecondCopy copy;
    if (secondFolder.isEmpty())
        return copy;
    copy.attempted = true;
    copy.target = withSlash(secondFolder) + QFileInfo(file).fileName();
    if (!QDir::isAbsolutePath(secondFolder)) {
        copy.error = status::kHedefGecersiz + u' ' + secondFolder;
        return copy;
    }
    // A server on another computer writes the file there; there is then nothing here to copy.
    if (!QFileInfo(file).isFile()) {
        copy.error = file + QStringLiteral(": ") + systemMessage(ENOENT);
        return copy;
    }
    QString error;
    RunFolder folder(secondFolder);
    if (!folder.make(false, &error)) {
        copy.error = error;
        folder.discard();
        return copy;
    }
    const QString working = withSlash(folder.workPath()) + QFileInfo(file).fileName();
    switch (copyFileKeepingTime(file, working, overwrite, &error)) {
    case CopyOutcome::Copied:
        copy.ok = folder.commit(&error);
        if (!copy.ok) {
            copy.error = error;
            folder.discard();
        }
        break;
    case CopyOutcome::Kept:
        copy.error = copy.target + QStringLiteral(": ") + systemMessage(EEXIST);
        break;
    case CopyOutcome::Failed:
        copy.error = error;
        folder.discard(); // a copy that failed leaves nothing in a folder made for it
        break;
    }
    return copy;
}

QString ServerBackupResult::statusText(const Translator &tr) const {
    switch (outcome) {
    case ServerBackupOutcome::Succeeded:
        return whole() ? QString()
                       : translated(tr, status::kBasarisiz) + translateSystemStatements(secondCopy.error, tr);
    case ServerBackupOutcome::TargetExists:
        return translated(tr, status::kHedefMevcut);
    case ServerBackupOutcome::InvalidTarget:
        return translated(tr, status::kBasarisiz) + translated(tr, status::kHedefGecersiz) + u' ' + message;
    default:
        return translateSystemStatements(message, tr);
    }
}

QList<LogEntry> ServerBackupResult::logEntries(const Translator &tr) const {
    QList<LogEntry> entries;
    switch (outcome) {
    case ServerBackupOutcome::TargetExists:
        break;
    case ServerBackupOutcome::Succeeded:
        entries.append(statusLogEntry(database, targetFile, true, {}, tr));
        if (secondCopy.attempted)
            entries.append(
                statusLogEntry(targetFile, secondCopy.target, secondCopy.ok, secondCopy.error, tr));
        break;
    case ServerBackupOutcome::InvalidTarget:
        entries.append(statusLogEntry(database, targetFile, false,
                                      translated(tr, status::kHedefGecersiz) + u' ' + message, tr));
        break;
    default:
        entries.append(statusLogEntry(database, targetFile, false, message, tr));
        break;
    }
    return entries;
}

bool prepareRunFolder(ServerBackupResult &result, const QString &baseFolder, RunFolder &runFolder,
                      bool overwrite, bool forServer) {
    if (!isUsableTarget(runFolder.path())) {
        result.outcome = ServerBackupOutcome::InvalidTarget;
        result.message = baseFolder;
        return false;
    }
    if (QFileInfo::exists(runFolder.path()) && !overwrite) {
        result.outcome = ServerBackupOutcome::TargetExists;
        return false;
    }
    QString error;
    if (!runFolder.make(forServer, &error)) {
        result.outcome = ServerBackupOutcome::RunFolderFailed;
        result.message = error;
        runFolder.discard();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The worker thread

namespace {
std::atomic_int runningWork{0};
// The moment by which the program's end must be done (steady-clock milliseconds; -1 while the
// program is not ending), and what ends the process when it is not.
std::atomic<qint64> endingDeadlineMs{-1};
std::function<void()> onStuckAtEnd; // set once, before endingDeadlineMs

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left until the end's deadline; -1 while the program is not ending.
int msLeftToEnd() {
    const qint64 deadline = endingDeadlineMs.load();
    return deadline < 0 ? -1 : int(qMax<qint64>(0, deadline - steadyMs()));
}
} // namespace

namespace {
// The engine threads that may be running, and whether the program's end has begun (all of them
// are then cancelled, and so is any started afterwards).
struct EngineThreads {
    std::mutex lock;
    std::set<EngineThread *> threads;
    bool ending = false;
};
EngineThreads &engineThreads() {
    static EngineThreads all;
    return all;
}
} // namespace

void EngineThread::track(bool running) {
    EngineThreads &all = engineThreads();
    const std::lock_guard guard(all.lock);
    if (!running) {
        all.threads.erase(this);
        return;
    }
    all.threads.insert(this);
    if (all.ending)
        m_cancel.store(true);
}

EngineThread::WorkCount::WorkCount() {
    runningWork.fetch_add(1);
}

EngineThread::WorkCount::~WorkCount() {
    runningWork.fetch_sub(1);
}

void EngineThread::beginEnding(int graceMs, std::function<void()> onStuck) {
    if (endingDeadlineMs.load() >= 0)
        return;
    onStuckAtEnd = std::move(onStuck);
    endingDeadlineMs.store(steadyMs() + qMax(0, graceMs));
    EngineThreads &all = engineThreads();
    const std::lock_guard guard(all.lock);
    all.ending = true;
    for (EngineThread *thread : all.threads)
        thread->cancel();
}

int EngineThread::workRunning() {
    return runningWork.load();
}

bool EngineThread::waitForAllWork(int ms) {
    QDeadlineTimer deadline(ms);
    while (runningWork.load() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool EngineThread::waitForWorkAtEnd() {
    const int left = msLeftToEnd();
    return left >= 0 && waitForAllWork(left);
}

void EngineThread::wait() {
    if (!m_thread)
        return;
    const int left = msLeftToEnd();
    if (left >= 0 && !m_thread->wait(QDeadlineTimer(left)) && onStuckAtEnd)
        onStuckAtEnd();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    track(false);
}

void EngineThread::stopAndWait() {
    if (!m_thread)
        return;
    cancel();
    wait();
}

namespace {
[[noreturn]] void endProcessNow() {
    // A run that could not end in time leaves nothing that its next run would have to remove.
    RunFolder::removeUnfinished();
    std::fflush(nullptr);
    std::_Exit(0);
}

std::atomic_bool clientShutDown{false};

bool waitForClientShutdown(int ms) {
    QDeadlineTimer deadline(ms);
    while (!clientShutDown.load()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
} // namespace

void beginProgramEnd(int graceMs) {
    static std::atomic_bool begun{false};
    if (begun.exchange(true))
        return;
    EngineThread::beginEnding(graceMs, [] { endProcessNow(); });
    // The client's shutdown releases calls waiting for the server, but it waits itself for a login
    // the server delays (several seconds after failed logins), whatever its time-out: it runs on a
    // thread of its own, and the end does not wait for it longer than the grace.
    std::thread([] {
        FbServices::shutdownClient();
        clientShutDown.store(true);
    }).detach();
    waitForClientShutdown(msLeftToEnd());
}

void finishProgramEnd(int graceMs) {
    beginProgramEnd(graceMs);
    // Memory goes when main returns: nothing of the client library or of an engine may still run.
    if (!waitForClientShutdown(msLeftToEnd()) || !EngineThread::waitForAllWork(msLeftToEnd()))
        endProcessNow();
}

} // namespace zb::backup
