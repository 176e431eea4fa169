#pragma once

// What the backup and restore engines share: the texts and log lines they report with, the small
// file helpers, the steps of the server backups (Firebird, MS SQL) and the worker thread.

#include "Translator.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <utility>

namespace zb::backup {

// ---------------------------------------------------------------------------------------------
// Texts and log lines

// The status texts every engine reports with, untranslated (the folder backup adds its own to
// this namespace).
namespace status {
inline const QString kBasarili = QStringLiteral("Başarılı");
inline const QString kBasarisiz = QStringLiteral("Başarısız.");
inline const QString kHedefMevcut = QStringLiteral("Hedef dizin mevcut.");
inline const QString kHedefGecersiz = QStringLiteral("Hedef dizin geçersiz.");
} // namespace status

// One log line of a server backup or restore; the module, job name, date and time are the log
// writer's.
struct LogEntry {
    QString kaynak;
    QString hedef;
    QString durum; // translated
};
// A line whose status is "Başarılı" when ok, otherwise "Başarısız." followed directly by failure.
LogEntry statusLogEntry(const QString &kaynak, const QString &hedef, bool ok, const QString &failure,
                        const Translator &tr);

// ---------------------------------------------------------------------------------------------
// Files and folders

// How a failure with an errno value is worded: the Turkish statement of the common errors first,
// then the system's text (systemErrorText). Work on a worker thread passes no translator (the
// language lookup belongs to the GUI thread) and words it with the built-in Turkish statement.
QString systemMessage(int error, const Translator &tr = {});
// The zip library's text of one of its error codes; when the code carries a system error
// (systemError, as the library left it in errno) its statement leads, as with systemMessage.
QString zipLibraryMessage(int zipError, int systemError);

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

// Writes all of data to fd (retrying interrupted and partial writes); false with the system's
// message in *error.
bool writeAll(int fd, const char *data, qint64 size, QString *error);

// The processors this process may run on (a container or taskset may allow fewer than the machine
// has).
int availableProcessors();

// Creates a folder with its parents; false with "<path>: <reason>" when it does not exist
// afterwards.
bool makeFolderPath(const QString &path, QString *error);

// The path without trailing "/" (the root folder stays "/").
QString withoutTrailingSlash(const QString &path);

// Creates a folder with its missing parents. Each level created takes the permission bits of the
// folder it is made in, so that a database server running as another user may write where the
// user let it write into the parent (the server writes restored databases and MS SQL backup files
// itself). True when the folder exists afterwards; otherwise the reason in *error. `created`
// receives the levels this call made, outermost first.
bool makeServerFolder(const QString &path, QString *error = nullptr, QStringList *created = nullptr);

// Whether a target base folder (HEDEF_DIZIN, HEDEFDIZIN2) names a folder here: an empty or relative
// path (such as "D:\Yedek" from an old Windows job) would put run folders below whatever the
// working folder is.
bool isUsableTarget(const QString &baseFolder);

// What a run folder's name carries while its run works: a folder so named is no backup (its run
// did not end) and is removed at the job's next run.
inline const QString kPartialRunSuffix = QStringLiteral(".zbpart");

// The run folder of one run, and what its making created. A run that has not ended works in the
// folder under a temporary name (the run folder's name + ".zbpart", readable by the user alone)
// and commit() gives it the run folder's name once the run is done, so only a completed run ever
// carries a run folder's name. A run folder that exists already (a second run of the same minute
// that may overwrite) is worked in as it is. A run that made nothing leaves nothing behind:
// discard() removes the folder it worked in with everything in it when this run created it, and
// the parents it created when they are empty; a folder that existed before is never touched.
//
// A process that has to end at once while a run still works in its temporary folder (see
// EngineThread::beginEnding) removes that folder first: the temporary folders that exist are known
// until they are committed or discarded.
class RunFolder {
public:
    explicit RunFolder(QString path = {}) : m_path(std::move(path)) {}
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;
    const QString &path() const { return m_path; }
    // Where the run writes: the temporary folder until commit(), the run folder itself after it
    // (or when it existed, or for a server's folder).
    const QString &workPath() const { return m_work.isEmpty() ? m_path : m_work; }
    bool existed() const { return m_existed; }
    // Makes the folder with its parents; forServer: as makeServerFolder, under the run folder's
    // own name (a database server that runs as another user writes into it and names it), else
    // under the temporary name, readable by the user alone. A temporary folder of this name left
    // by a killed run is removed first.
    bool make(bool forServer, QString *error);
    // Gives the temporary folder the run folder's name; false with the reason when it cannot.
    bool commit(QString *error);
    void discard();

    // Removes every temporary run folder of this process that is neither committed nor discarded;
    // for the end of a process that cannot wait for its runs. Any thread; the folders' runs cannot
    // commit afterwards.
    static void removeUnfinished();

private:
    void forgetWork();

    QString m_path;
    QString m_work;
    QStringList m_created;
    bool m_existed = false;
};

// ---------------------------------------------------------------------------------------------
// Server backups (Firebird, MS SQL): the database server writes the backup file into the run
// folder, the engine copies it into the second run folder.

// The copy of the backup file into the second run folder.
struct SecondCopy {
    bool attempted = false; // a second target was set and the backup succeeded
    bool ok = false;
    QString target; // the copied file's path
    QString error;  // why it failed: a path and the system's message
};

// Copies the backup file into the second run folder, keeping its modification time; an existing
// copy is replaced only with overwrite. Nothing is attempted when secondFolder is empty; a relative
// secondFolder is refused ("Hedef dizin geçersiz."). A second run folder this call created is
// removed again when the copy failed.
SecondCopy copyToSecondFolder(const QString &file, const QString &secondFolder, bool overwrite);

enum class ServerBackupOutcome {
    Succeeded,       // the server made the backup without an error
    TargetExists,    // the run folder exists and overwriting is off: nothing done, nothing logged
    RunFolderFailed, // the run folder could not be created
    InvalidTarget,   // HEDEF_DIZIN is empty or relative: no folder made
    Failed,          // the server (or the connection to it) reported an error
    Cancelled,       // stopped on request (engines that can be cancelled)
};

struct ServerBackupResult {
    ServerBackupOutcome outcome = ServerBackupOutcome::Failed;
    QString database;   // the database: a path without the server part, or a name
    QString targetFile; // HedefDosya
    QString message;    // the failure's text (the server's or the driver's); empty on success
    SecondCopy secondCopy;

    // BackupComplete: a backup was made (the server's part succeeded), so the run is stamped in
    // the job and the next run comes at its normal time.
    bool ok() const { return outcome == ServerBackupOutcome::Succeeded; }
    // A whole backup: made and, when a second target is set, copied there. Only then do old
    // backups go; a partial one keeps them.
    bool whole() const { return ok() && (!secondCopy.attempted || secondCopy.ok); }
    // The popup's text: empty after a whole backup (the popup's own completion text), otherwise
    // why not ("Başarısız." and the reason of a failed second copy).
    QString statusText(const Translator &tr = {}) const;
    // The backup log lines of the run, in order: success and then the second copy's line (with
    // "Başarısız." and the reason when the copy failed); one failure line when the run folder or
    // the backup failed, the target was not usable or the run was cancelled; none when the run
    // folder existed.
    QList<LogEntry> logEntries(const Translator &tr = {}) const;
};

// The step before the backup is written: a run folder that names no folder here (made from an
// empty or relative base folder) gives InvalidTarget with the base folder as its message; a run folder that
// exists while overwriting is off gives TargetExists; otherwise the folder is made (forServer: as
// makeServerFolder makes it, since the server writes as another user), or the result is RunFolderFailed with
// the reason. False when the result is final.
bool prepareRunFolder(ServerBackupResult &result, const QString &baseFolder, RunFolder &runFolder,
                      bool overwrite, bool forServer);

// ---------------------------------------------------------------------------------------------
// The worker thread

// Runs an engine's work on a thread of its own, one run at a time, and hands the result back on
// the thread of the engine (the owner) once the work's thread has ended. It holds the cancel flag
// the work polls. The owner calls stopAndWait() or wait() in its destructor, before anything the
// work uses is gone.
class EngineThread {
public:
    explicit EngineThread(QObject *owner) : m_owner(owner) {}
    ~EngineThread() { stopAndWait(); }
    EngineThread(const EngineThread &) = delete;
    EngineThread &operator=(const EngineThread &) = delete;

    bool isRunning() const { return m_thread != nullptr; }
    // Any thread: asks the work to stop. Once the program's end has begun (beginEnding), all work
    // is asked to stop.
    void cancel() { m_cancel.store(true); }
    bool cancelled() const { return m_cancel.load(); }
    const std::atomic_bool *cancelFlag() const { return &m_cancel; }
    // For work run on the calling thread: a cancel of an earlier run does not stop it.
    void resetCancel() { m_cancel.store(false); }

    // Clears the cancel flag and runs work() on a new thread; deliver(result) follows on the
    // owner's thread. False while a run is going on.
    template <typename Work, typename Deliver>
    bool start(Work work, Deliver deliver, const QString &threadName = {}) {
        if (m_thread)
            return false;
        m_cancel.store(false);
        track(true);
        m_thread = QThread::create([this, work = std::move(work), deliver = std::move(deliver)]() mutable {
            WorkCount counting;
            auto result = work();
            QMetaObject::invokeMethod(
                m_owner,
                [this, deliver, result = std::move(result)] {
                    wait();
                    deliver(result);
                },
                Qt::QueuedConnection);
        });
        if (!threadName.isEmpty())
            m_thread->setObjectName(threadName);
        m_thread->start();
        return true;
    }

    // Waits for the running work's thread to end and releases it.
    void wait();
    // Cancels the running work, then waits for it.
    void stopAndWait();

    // Ending the program while work runs. Some work cannot be stopped from outside at once (a
    // Firebird login the server answers only after its failed-login delay), and a process must not
    // end its memory under a thread that still works in it. From beginEnding() on, a wait for work
    // lasts at most graceMs; work still running then calls onStuck, which ends the process at once
    // (every file the program keeps is replaced atomically, and a run's folder still carries its
    // temporary name, so nothing half-done looks finished). All work running or started from then
    // on is cancelled at once, so a run ends (and removes what it made) while the end begins, not
    // when its window or engine goes. Any thread.
    static void beginEnding(int graceMs, std::function<void()> onStuck);
    // Work of any engine running now (counted until its work function returns).
    static int workRunning();
    // Waits until no work runs, at most ms; true when none runs.
    static bool waitForAllWork(int ms);
    // Once the program's end has begun: waits for the work still running, at most until the end's
    // deadline; true when none runs. False at once while the program is not ending.
    static bool waitForWorkAtEnd();

private:
    // Keeps the set of engine threads that may be running, for the cancel at the program's end.
    void track(bool running);

    struct WorkCount {
        WorkCount();
        ~WorkCount();
        WorkCount(const WorkCount &) = delete;
        WorkCount &operator=(const WorkCount &) = delete;
    };

    QObject *m_owner;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

// The program's end while backups may run, in two steps: beginProgramEnd() when the end is asked
// for (the Firebird client is shut down, so a call waiting for the server returns, and from then on
// no wait for an engine lasts longer than graceMs), finishProgramEnd() when the event loop has
// ended (work still running after graceMs ends the process at once instead of letting the
// program's memory go under it). Both are safe to call more than once.
void beginProgramEnd(int graceMs = 1500);
void finishProgramEnd(int graceMs = 1500);

} // namespace zb::backup
