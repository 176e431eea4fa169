#pragma once

#include "EngineTexts.h"
#include "LocalFirebirdServer.h"
#include "RunEnvironment.h"
#include "RunResult.h"
#include "Translator.h"

#include <QList>
#include <QString>

#include <functional>

namespace zb::backup {

// How a restore keeps an old database until the new one is whole, and keeps a half database from
// the target's name.
enum class FirebirdRestoreWay {
    // Chosen by the target: InFolder where this program may rename files in the target's folder on
    // the local server, otherwise SaveOldFirst.
    Auto,
    // The server restores under a temporary name in the target's folder; only a whole database
    // takes the target's name (an old database, for a replace, is dropped by the server just
    // before, and stays when it is in use). A restore that ends any other way drops the temporary
    // database.
    InFolder,
    // For a target this program cannot rename in (a folder of the server's own, a server on another
    // computer): a replace first backs the old database up through the server into the record
    // folder (0600, a folder no start clears) and restores it back when the replace does not end
    // whole. The server restores under the target's name itself. Whether the old database stayed,
    // and whether a database under the target's name is the half one this restore made, is told by
    // the database's creation time the server reports, never by the file's inode.
    SaveOldFirst,
};

// What one Firebird restore is given.
struct FirebirdRestoreJob {
    QString kaynakDosya;    // the backup file (".fbk"), read by this program and sent to the server
    QString hedefDosya;     // the database file to create or replace
    QString kullaniciAdi;   // Firebird user
    QString kullaniciSifre; // its password: goes to the server only, never into a text of the run
    // The services manager that restores (empty: the local server). The local server by default: on this
    // platform a database must be created by the server process itself to be usable by it.
    QString server = kLocalFirebirdServer;
    bool replace = true;  // replace an existing database (the dialog has asked); else only create
    bool verbose = false; // have the server report each step as an output line
    FirebirdRestoreWay way = FirebirdRestoreWay::Auto;
    // Where the record of a restore at work is kept until it ends (empty: the program folder), so
    // that what a killed program left is found again (settleCutShortFirebirdRestores).
    QString recordFolder;
};

// What the Firebird restore popup says once the database has been restored.
namespace fbrestorestatus {
inline const QString kTamamlandi = QStringLiteral("Geri Yükleme İşlemi Tamamlandı...");
// A restore that a killed program left, told at the next start or restore; also any restore that
// ended without its result (its window closed while it worked).
inline const QString kYarimKaldi = QStringLiteral("Geri yükleme sonuçlanmadan sona erdi.");
// The same, when the old database it was replacing may be lost: its backup is named after it.
inline const QString kYarimEskiYedekte =
    QStringLiteral("Geri yükleme sonuçlanmadan sona erdi. Eski veritabanının yedeği:");
// A replace that failed and whose old database could not be restored back: its backup is named
// after it.
inline const QString kEskiGeriYuklenemedi =
    QStringLiteral("Geri yükleme başarısız; eski veritabanı da geri yüklenemedi. Yedeği:");
// What became of the old database of a replace that failed or was cut short, after the reason.
inline const QString kEskiKorundu = QStringLiteral("Eski veritabanı olduğu gibi korundu.");
inline const QString kEskiGeriYuklendi =
    QStringLiteral("Eski veritabanı, geri yükleme başlamadan alınan yedeğinden geri yüklendi.");
// A database under the target's name that this program cannot show to be the half one it made
// (the user's own, made since): it is never dropped.
inline const QString kBaskaVeritabani =
    QStringLiteral("Hedefteki veritabanı bu geri yüklemenin yaptığı değil; olduğu gibi bırakıldı.");
// A cut-short restore through the server that could not be put right yet (the server could not be
// reached): it is tried again.
inline const QString kYenidenDenenecek = QStringLiteral(
    "Yarım kalan veritabanı henüz düzeltilemedi; sonraki başlangıçta ve her Firebird geri yüklemesinde "
    "yeniden denenecek.");
} // namespace fbrestorestatus

enum class FirebirdRestoreOutcome { Succeeded, Failed, Cancelled };

// What became of the database a failed or cut-short replace was to replace.
enum class OldDatabaseFate {
    None,        // nothing to tell: no old database, or the restore succeeded
    Kept,        // it stayed as it was
    BroughtBack, // it was restored back from its saved backup
    SavedOnly,   // it could not be brought back: its saved backup is named
    LeftAlone,   // what is under the target's name is not this restore's, and stays; backup named
};

struct FirebirdRestoreResult {
    FirebirdRestoreOutcome outcome = FirebirdRestoreOutcome::Failed;
    QString backupFile; // KaynakDosya
    QString database;   // HedefDosya
    QString message;    // the server's text when the restore failed; empty on success
    QString statement;  // the statement that leads it (EngineTexts.h), untranslated; may be empty
    int lineCount = 0;
    qint64 bytes = 0;                                  // bytes of the backup file sent
    FirebirdRestoreWay way = FirebirdRestoreWay::Auto; // the way the restore took
    OldDatabaseFate old = OldDatabaseFate::None;       // what became of the old database
    QString savedOld; // SavedOnly, LeftAlone: where the old database's backup is kept
    // What the failed restore left could not be put right yet (the server did not answer): the next
    // start and restore try again.
    bool tryAgain = false;

    bool ok() const { return outcome == FirebirdRestoreOutcome::Succeeded; }
    // The popup's text: empty on success (the popup's own completion text), otherwise why: the
    // statement, then the message.
    QString statusText() const { return ok() ? QString() : logEntry().why().translatedText(); }
    // The restore log line, untranslated: the backup file, the database, and success or a failure
    // whose reason is the statement and the server's message, with what became of the old database
    // as its note. A failed restore is never logged as a success.
    RunLogEntry logEntry() const;
};

// The run's result of a Firebird restore, as every run ends: a whole restore whose popup text is
// fbrestorestatus::kTamamlandi, or a failure ("Başarısız." with the statement and the server's
// message) that made nothing; either way with its restore log line (logEntry).
RunResult restoreRunResult(const FirebirdRestoreResult &result);

// A restore a killed program left, as it was put right: its backup file and database, and whether
// its database was whole and now has the target's name (the program was killed as it named it), or
// the restore was cut short: its half database is gone. Through the server (SaveOldFirst) the
// record keeps the server's login (the record is 0600 and wiped when it goes), so the start drops
// the half database (only when the server's creation time shows it is the one the restore made)
// and brings the old one back; a server that cannot be reached is tried again at each later start
// and each Firebird restore, and the line says so.
struct LeftRestore {
    QString backupFile;
    QString database;
    bool whole = false;
    QString savedOld; // where the old database's backup is kept; empty: none is left
    OldDatabaseFate old = OldDatabaseFate::None;
    bool tryAgain = false; // not yet put right: tried again later
    RunLogEntry logEntry() const;
};

// What tests hand in to bring on, at will, the moments a restore must get through (unset: none).
struct FirebirdRestoreTestHooks {
    // This computer's clock, in milliseconds (unset: the system's monotonic clock). A restore reads
    // it only for the time between two readings in one run of the program, never across a start.
    std::function<qint64()> clock;
    // Asked before each attempt at a restore into a temporary database (counted from 1): true has the
    // attempt refused as the server refuses a database held by another engine instance.
    std::function<bool(int attempt)> refuseAttempt;
    // Called between the look at a cut-short restore's target and the drop of what is there.
    std::function<void(const QString &target)> beforeDrop;
    // Asked before the database made to tell the server's clock is dropped: true has the drop
    // refused as the server refuses a database held by another engine instance.
    std::function<bool()> refuseClockDrop;
};
FirebirdRestoreTestHooks &firebirdRestoreTestHooks();

} // namespace zb::backup
