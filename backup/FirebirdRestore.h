#pragma once

#include "EngineTexts.h"
#include "LocalFirebirdServer.h"
#include "RunEnvironment.h"
#include "RunFolder.h"
#include "RunResult.h"
#include "Translator.h"

#include <QList>
#include <QString>

namespace zb::backup {

// What one Firebird restore is given.
struct FirebirdRestoreJob {
    QString kaynakDosya;    // the backup file (".fbk"), read by this program and sent to the server
    QString hedefDosya;     // the database file to create or replace
    QString kullaniciAdi;   // Firebird user
    QString kullaniciSifre; // its password: goes to the server only, never into a text of the run
    // The services manager that restores. The local server by default: on this platform a
    // database must be created by the server process itself to be usable by it.
    QString server = kLocalFirebirdServer;
    bool replace = true;  // replace an existing database (the dialog has asked); else only create
    bool verbose = false; // have the server report each step as an output line
};

// What the Firebird restore popup says once the database has been restored.
namespace fbrestorestatus {
inline const QString kTamamlandi = QStringLiteral("Geri Yükleme İşlemi Tamamlandı...");
} // namespace fbrestorestatus

enum class FirebirdRestoreOutcome { Succeeded, Failed, Cancelled };

struct FirebirdRestoreResult {
    FirebirdRestoreOutcome outcome = FirebirdRestoreOutcome::Failed;
    QString backupFile; // KaynakDosya
    QString database;   // HedefDosya
    QString message;    // the server's text when the restore failed; empty on success
    QString statement;  // the statement that leads it (EngineTexts.h), untranslated; may be empty
    int lineCount = 0;
    qint64 bytes = 0; // bytes of the backup file sent

    bool ok() const { return outcome == FirebirdRestoreOutcome::Succeeded; }
    // The popup's text: empty on success (the popup's own completion text), otherwise why: the
    // statement, then the message.
    QString statusText() const { return ok() ? QString() : logEntry().why().translatedText(); }
    // The restore log line, untranslated: the backup file, the database, and success or a failure
    // whose reason is the statement and the server's message. A failed restore is never logged as
    // a success.
    RunLogEntry logEntry() const;
};

// The run's result of a Firebird restore, as every run ends: a whole restore whose popup text is
// fbrestorestatus::kTamamlandi, or a failure ("Başarısız." with the statement and the server's
// message) that made nothing; either way with its restore log line (logEntry).
RunResult restoreRunResult(const FirebirdRestoreResult &result);

// The server writes a restored database itself, as the user it runs as, so the target folder must
// be one that user may write into.

// Where a local Firebird server keeps its databases, told without a login: the data folder of the
// Debian layout (/var/lib/firebird/<version>/data, the newest version); empty when there is none.
QString localServerDataFolder();
// The same, from the path of the server's security database as the server gives it: the "data"
// folder beside the "system" folder of the Debian layout, otherwise the security database's folder.
QString serverDataFolder(const QString &securityDatabase);

// The user a server runs as (RunFolder.h): the owner of a folder the server made itself (its
// lock-file folder).
ServerAccount serverAccountOf(const QString &folderMadeByServer);

enum class ServerAccess {
    Yes,
    No,
    Unknown, // a folder on the way cannot be looked at by this program's user
};
// Whether `account` can write a file into `folder`. A folder that does not exist yet is judged as
// this program would make it (makeServerFolder: owned by this program's user, with the permission
// bits of the folder it is made in). Every folder on the way must let the account through.
ServerAccess serverCanWrite(const QString &folder, const ServerAccount &account);

// What the local server says about a restore target: its data folder and whether it can write into
// the target's folder, judged on the folder as the restore makes it (made for the check, as
// makeServerFolder makes it for the server, and removed again). Unknown access when the server
// cannot be asked or the way cannot be looked at (the restore then tells why).
struct ServerTargetCheck {
    QString dataFolder; // empty when the server did not tell
    QString accountName;
    ServerAccess access = ServerAccess::Unknown;
    QString makeError; // why the folder could not be made (access No); empty otherwise
};
ServerTargetCheck checkServerTarget(const QString &server, const QString &userName, const QString &password,
                                    const QString &folder);

// Runs one Firebird restore on the calling thread, without any window: opens the backup file,
// attaches to the server, creates the folder of the database (with its parents, as
// makeServerFolder makes them for the server's user; a failure shows in the server's answer), then
// sends the file to the server's restore service, which reads it as its standard input. Any backup
// file this program's user can read restores, whoever the server runs as. A restore that fails or
// is cancelled removes the database file it made (one that was not there before, or that replaced
// the one that was: the server drops the old database as a replace starts) and the folders it
// made; a database the server left as it was stays. Each output line of the server is reported as env's
// progress (the lines so far, no maximum), the bytes of the backup file sent so far as env's received (at
// most ten times a second, and once at the end); the restore stops once env's cancel flag is set.
FirebirdRestoreResult restoreFirebird(const FirebirdRestoreJob &job, const RunEnvironment &env = {});

} // namespace zb::backup
