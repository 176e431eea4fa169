#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zb {

// A thin connection to a Firebird server's services manager through the client library: attach
// with a user and password, run one backup or restore to the end of its output, detach.
//
// Every failure is reported as the text the server (or the client library) gives for it, the
// messages of its status vector one per line; user names and passwords never appear in it, and
// the password is wiped from the parameter buffer as soon as the attach has used it.
//
// One object belongs to one thread; only cancel() may be called from another. The output of a
// running service is read with a short time-out, so a cancel is seen within about a second: the
// call then detaches and reports the cancel, never a success. A Firebird 3 server finishes a
// backup or restore it has started on its own even after the detach, so a cancel ends the wait,
// not the server's work; what the server leaves behind is not to be trusted.
class FbServices {
public:
    // Receives each output line of a running service (verbose backup or restore), without its
    // line break and trailing blanks. Called on the thread that runs the service.
    using LineHandler = std::function<void(const QString &line)>;
    // Receives the next block of a backup stream; false (with the reason in *error) stops the
    // service, for example when the file it goes to cannot be written.
    using DataSink = std::function<bool(const char *data, qint64 size, QString *error)>;
    // Fills data with at most size bytes of a restore stream: the number of bytes given, 0 at its
    // end, -1 (with the reason in *error) when it cannot be read.
    using DataSource = std::function<qint64(char *data, qint64 size, QString *error)>;

    enum class RestoreMode {
        CreateOnly, // the target database must not exist yet
        Replace,    // an existing target database is replaced, a missing one created
    };

    FbServices();
    ~FbServices(); // detaches
    FbServices(const FbServices &) = delete;
    FbServices &operator=(const FbServices &) = delete;

    // Attaches to "<server>:service_mgr"; an empty server means the services manager the client
    // library reaches without a host (the local server or the embedded engine). A server may carry
    // a port as "host/3051". An existing attachment is detached first.
    bool attach(const QString &server, const QString &userName, const QString &password);
    bool isAttached() const;
    // Detaches. Safe when not attached.
    void detach();

    // Has the server write a backup of `database` (a path as the server sees it) into `backupFile`
    // (also on the server's side) and reads the service's output to its end. With `verbose` the
    // server reports each step as a line. True only when the service ended without an error.
    bool backup(const QString &database, const QString &backupFile, const LineHandler &onLine = {},
                bool verbose = true);
    // Has the server restore `backupFile` into `database` and reads the output to its end.
    bool restore(const QString &backupFile, const QString &database, RestoreMode mode,
                 const LineHandler &onLine = {}, bool verbose = false);

    // The backup as a stream: the server reads `database` and sends the backup file ("stdout" on
    // its side) to this program, block by block into `sink`, until the service's output ends. So
    // the file is written by this program, wherever its user may write, whoever the server runs
    // as. Verbose output is not available in this mode. True only when the whole stream arrived
    // and the service ended without an error.
    bool backupToStream(const QString &database, const DataSink &sink);
    // The restore from a stream: the server asks for the backup file ("stdin" on its side) and
    // this program sends it from `source` in the portions the server asks for, so any backup file
    // this program's user can read restores. True only when the service ended without an error.
    bool restoreFromStream(const DataSource &source, const QString &database, RestoreMode mode,
                           const LineHandler &onLine = {}, bool verbose = false);

    // Drops a database of a server: attaches to "<server>:<database>" with the user and password
    // (an empty server as attach() takes it) and has the server remove the file, whoever owns it.
    // Fails, with the server's text, while another attachment holds the database. Needs no
    // services attachment and leaves an existing one as it is.
    bool dropDatabase(const QString &server, const QString &database, const QString &userName,
                      const QString &password);

    // When a database was created and what the server's clock reads now, in the server's clock and
    // time zone (tenths of a millisecond): what tells a database from another made later under the
    // same name, whatever file system it lies on. Attaches to "<server>:<database>" as dropDatabase
    // does; fails like it while the database is held (a restore still making it).
    struct DatabaseTimes {
        qint64 created = 0;
        qint64 serverNow = 0;
    };
    static constexpr qint64 kTicksPerMs = 10;
    bool databaseTimes(const QString &server, const QString &database, const QString &userName,
                       const QString &password, DatabaseTimes *times);
    // The same, then, on the same attachment (so nothing can take the database's place between the
    // look and the drop), drops the database when `dropIt` says so; *dropped tells whether it did.
    // False, with the server's text, when the look or the drop failed.
    bool databaseTimesThenDrop(const QString &server, const QString &database, const QString &userName,
                               const QString &password, DatabaseTimes *times,
                               const std::function<bool(const DatabaseTimes &)> &dropIt, bool *dropped);
    // What the server's clock reads now (DatabaseTimes' ticks), asked through a database the server
    // makes at `scratchDatabase` for the question: for a server with no database at hand to ask.
    // The database is left there (*made) for the caller to drop (dropDatabase), so that one the
    // server refuses to drop is known to be left.
    bool serverClock(const QString &server, const QString &scratchDatabase, const QString &userName,
                     const QString &password, qint64 *now, bool *made);

    // Takes a failure of the error `code` (one without arguments) as the server's last answer,
    // detached: the seam through which a test brings on a refusal the server cannot be made to give
    // at will. Returns false.
    bool takeFailure(long code);
    // The error code of the server's refusal of a database held by another engine instance.
    static long anotherEngineCode();

    // The server's installation folder (its $FIREBIRD), as the server gives it; empty and false on
    // failure.
    bool serverRootFolder(QString *folder);
    // The server's version text, such as "LI-V3.0.11.33637 Firebird 3.0".
    bool serverVersion(QString *version);
    // The path of the server's security database, such as
    // "/var/lib/firebird/3.0/system/security3.fdb".
    bool securityDatabase(QString *path);
    // The folder of the server's lock files, such as "/tmp/firebird/" (made by the server, as the
    // user it runs as).
    bool lockFolder(QString *folder);

    // Asks a running service to stop; any thread. The running call returns false with the
    // client library's text for a cancelled operation. Stays set until the next attach.
    void cancel() { m_cancel.store(true); }
    bool isCancelled() const;
    // A flag of the caller's that cancels like cancel() while it is set (null: none). It must
    // outlive this object.
    void setCancelFlag(const std::atomic_bool *flag) { m_externalCancel = flag; }

    // Whether the last backup or restore was started on the server: a failure before it (no
    // attachment, a refused start) left every database as it was.
    bool serviceStarted() const { return m_started; }

    // The text of the last failure (empty after a success) and its first error code (0 when the
    // failure did not come from the client library).
    QString errorText() const { return m_errorText; }
    long errorCode() const { return m_errorCode; }
    // Whether the last failure says the database file is held by another engine instance. The
    // server says so too while it still releases a database whose last attachment has just gone
    // (a backup right after another backup of the same database): worth another try shortly.
    bool openedByAnotherEngine() const;
    // Whether the last failure says the database is busy: in use by another attachment, or shut
    // down for one (as a restore keeps the database it makes until it ends).
    bool databaseBusy() const;
    // Whether the last failure is a restore that refused to create a database that exists (it was
    // not to replace one): the existing database was not touched.
    bool refusedExistingDatabase() const;
    // Whether the last failure says the database file is not there: its status carries the system
    // error "no such file". A server over the network sends its system error as text only; then
    // whether the server could not open the file at all (rather than open one that is no database
    // or could not be read), as a file it may not open, which it cannot replace either, also says.
    bool noSuchFile() const;
    // What the last failure was, told by the error codes of the server's status, never by its
    // wording: None after a success and for a failure of this program's own (a file that could not
    // be written, an answer that could not be read), whose text says it; Other for a server error
    // of any other kind.
    // DiskFull: the server could not write for want of space (its system error is "no space" or
    // "quota exceeded"), whatever file operation the server names first. WriteFailed: the server
    // could not write into a file and its system error did not come as a code (a server over the
    // network sends it as text); the caller may tell a full disk by looking at it.
    enum class FailureKind {
        None,
        Login,
        DatabaseUnavailable,
        Unreachable,
        Cancelled,
        DiskFull,
        WriteFailed,
        Other
    };
    FailureKind failureKind() const;

    // Shuts the client library down before the program ends: every attachment of the process is
    // closed (a call waiting in another thread, for a login the server delays or for service
    // output, returns with an error) and the library's own threads are stopped, so none of them
    // runs while the program's memory goes. Waits at most timeoutMs. Any thread; call it once, at
    // the end. True when the library reported a clean shutdown.
    static bool shutdownClient(unsigned timeoutMs = 1500);
    // The client library's text for one error code, such as isc_login's; for tests and callers
    // that compare a failure with a known cause.
    static QString messageForCode(long code);
    // The client library's text for a cancelled operation.
    static QString cancelledText();

private:
    bool runService(const QByteArray &startBuffer, const LineHandler &onLine);
    bool startService(const QByteArray &startBuffer);
    bool cancelledFail();
    static QByteArray restoreStart(const QString &backupFile, const QString &database, RestoreMode mode,
                                   bool verbose, bool *fits);
    bool queryText(char item, QString *text);
    bool attachDatabase(const QString &server, const QString &database, const QString &userName,
                        const QString &password, void *handle);
    // One query for a running service's output (send: what goes with it, such as the time-out);
    // false, with the server's text, when the query or the service failed.
    bool queryOutput(const QByteArray &send, QByteArrayView request, QByteArray &response);
    // Forgets the failure of an earlier call.
    void clearFailure();
    bool failFromStatus(const void *status);
    bool queryTimes(void *handle, const char *query, DatabaseTimes *times);
    bool fail(const QString &text);

    struct Handle;
    std::unique_ptr<Handle> m_svc; // the client library's service handle
    std::atomic_bool m_cancel{false};
    bool m_started = false;
    const std::atomic_bool *m_externalCancel = nullptr;
    QString m_errorText;
    long m_errorCode = 0;
    std::vector<long> m_errorCodes;   // every error code of the last failure's status
    std::vector<long> m_systemErrors; // every system error (errno) the last failure's status carries
};

} // namespace zb
