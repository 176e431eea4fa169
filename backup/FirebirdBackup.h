#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>

class QThread;

namespace zb::backup {

// The server that a Firebird job's database path goes to when it names none.
inline const QString kLocalFirebirdServer = QStringLiteral("127.0.0.1");

// Where the database of a KAYNAK_DOSYA lives. The text before the first ":" names the server only
// when it has at least two characters and contains a "." (an address such as 10.0.0.5 or a dotted
// host name, optionally with "/port"); the database is then the text after that ":". Anything
// else goes whole to the local server: a plain path, a Windows drive letter ("D:\Veri\X.GDB"), or
// a prefix without a dot.
struct FirebirdSource {
    QString server;
    QString database;
};
FirebirdSource splitFirebirdSource(const QString &kaynakDosya);

// The backup file's name for a KAYNAK_DOSYA: its last part (after the last "\", "/" or ":") with
// the extension (from the part's last ".") replaced by ".fbk"; a part without an extension gets
// ".fbk" appended, so a backup is never named like its database.
QString firebirdBackupFileName(const QString &kaynakDosya);
// HedefDosya: the run folder (a "/" is added when missing) + firebirdBackupFileName.
QString firebirdBackupTarget(const QString &runFolder, const QString &kaynakDosya);

// Creates a folder with its missing parents. Each level created takes the permission bits of the
// folder it is made in, so that a database server running as another user may write where the
// user let it write into the parent (the server writes backup files and restored databases
// itself). True when the folder exists afterwards; otherwise the reason in *error.
bool makeServerFolder(const QString &path, QString *error = nullptr);

using FirebirdTranslator = std::function<QString(const QString &)>;

// The status texts of the Firebird log lines and of the popup, untranslated.
namespace fbstatus {
inline const QString kBasarili = QStringLiteral("Başarılı");
inline const QString kBasarisiz = QStringLiteral("Başarısız.");
inline const QString kHedefMevcut = QStringLiteral("Hedef dizin mevcut.");
} // namespace fbstatus

// What one Firebird backup run is given.
struct FirebirdBackupJob {
    QString kaynakDosya;     // KAYNAK_DOSYA as stored, with any server part
    QString userName;        // USERNAME
    QString password;        // USERPWD: goes to the server only, never into a text of the run
    QString hedefDizin;      // the run folder
    QString hedefDizin2;     // the second run folder; empty when there is no second target
    bool uzerineYaz = false; // UZERINE_YAZ: reuse an existing run folder, overwrite the second copy

    // The job's fields (by name, as a job record holds them) with the run folders made from
    // HEDEF_DIZIN and HEDEFDIZIN2 and the run-folder name of this run.
    static FirebirdBackupJob fromFields(const QVariantMap &fields, const QString &runFolderName);
};

enum class FirebirdBackupOutcome {
    Succeeded,       // the server ran the backup to the end of its output without an error
    TargetExists,    // the run folder exists and overwriting is off: nothing done, nothing logged
    RunFolderFailed, // the run folder could not be created
    Failed,          // the server (or the connection to it) reported an error
    Cancelled,
};

// The copy of the backup file into the second run folder.
struct FirebirdSecondCopy {
    bool attempted = false; // a second target was set and the backup succeeded
    bool ok = false;
    QString target; // the copied file's path
    QString error;  // why it failed: a path and the system's message
};

// One backup log line; the module, job name, date and time are the log writer's.
struct FirebirdLogEntry {
    QString kaynak;
    QString hedef;
    QString durum; // translated
};

struct FirebirdBackupResult {
    FirebirdBackupOutcome outcome = FirebirdBackupOutcome::Failed;
    QString server;     // the server the backup went to
    QString database;   // the database path without the server part
    QString targetFile; // HedefDosya
    QString message;    // the failure's text (the server's for a failed backup); empty on success
    int lineCount = 0;  // output lines the server sent
    FirebirdSecondCopy secondCopy;

    // BackupComplete: only then is the run stored in the job and the cleanup run.
    bool ok() const { return outcome == FirebirdBackupOutcome::Succeeded; }
    // The popup's text: empty on success (the popup's own completion text), otherwise why.
    QString statusText(const FirebirdTranslator &tr = {}) const;
    // The backup log lines of the run, in order: success and then the second copy's line (with
    // "Başarısız." and the reason when the copy failed); one failure line when the run folder or
    // the backup failed or the run was cancelled; none when the run folder existed.
    QList<FirebirdLogEntry> logEntries(const FirebirdTranslator &tr = {}) const;
};

// Runs one Firebird backup without any window. run() works on the calling thread; start() runs it
// on a thread of its own: line() and progress() then come from that thread (queued to receivers
// elsewhere) and finished() from the engine's own thread once the work is over.
class FirebirdBackup : public QObject {
    Q_OBJECT
public:
    explicit FirebirdBackup(const FirebirdBackupJob &job, QObject *parent = nullptr);
    ~FirebirdBackup() override; // cancels and waits for a running backup

    const FirebirdBackupJob &job() const { return m_job; }
    // The texts of statusText() go through this translation (identity when none).
    void setTranslator(const FirebirdTranslator &tr) { m_tr = tr; }

    FirebirdBackupResult run();
    // false when a backup is already running.
    bool start();
    bool isRunning() const { return m_thread != nullptr; }
    // Any thread: stops the backup at its next output line (within about a second).
    void cancel() { m_cancel.store(true); }

    // The result of the last finished run.
    const FirebirdBackupResult &result() const { return m_result; }

signals:
    void line(const QString &text); // one verbose output line of the server
    void progress(int lines);       // output lines so far
    // ok = BackupComplete; statusText as FirebirdBackupResult::statusText; targetFile = HedefDosya.
    void finished(bool ok, const QString &statusText, const QString &targetFile);

private:
    void secondCopy(FirebirdBackupResult &result) const;

    FirebirdBackupJob m_job;
    FirebirdTranslator m_tr;
    FirebirdBackupResult m_result;
    std::atomic_bool m_cancel{false};
    QThread *m_thread = nullptr;
};

} // namespace zb::backup
