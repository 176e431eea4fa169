#pragma once

#include "BackupRunner.h"
#include "LocalFirebirdServer.h"
#include "RunEnvironment.h"
#include "RunFolderSteps.h"
#include "ServerBackupSupport.h"
#include "Translator.h"

#include <QList>
#include <QString>

#include <memory>

namespace zb::backup {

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
// the extension (from the part's last ".") replaced by ".fbk"; a part without an extension is taken
// unchanged (the file lands in the run folder, never beside the database). A source that ends in a
// separator names no file: its backup is ".fbk", so that the target is still a file.
QString firebirdBackupFileName(const QString &kaynakDosya);
// HedefDosya: the run folder (a "/" is added when missing) + firebirdBackupFileName.
QString firebirdBackupTarget(const QString &runFolder, const QString &kaynakDosya);

// The status texts of the Firebird log lines and of the popup, untranslated.
namespace fbstatus {
using status::kBasarili;
using status::kBasarisiz;
using status::kHedefMevcut;
} // namespace fbstatus

// What one Firebird backup run is given.
struct FirebirdBackupJob {
    QString kaynakDosya;     // KAYNAK_DOSYA as stored, with any server part
    QString userName;        // USERNAME
    QString password;        // USERPWD: goes to the server only, never into a text of the run
    QString hedefDizin;      // the run folder
    QString hedefDizin2;     // the second run folder; empty when there is no second target
    bool uzerineYaz = false; // UZERINE_YAZ: reuse an existing run folder, overwrite the second copy
    // The run's folders as the run queue made them for the run (their paths are hedefDizin and
    // hedefDizin2).
    std::shared_ptr<RunFolderSteps> runFolders;

    // The job with the run folders named from HEDEF_DIZIN and HEDEFDIZIN2 and the run-folder name
    // of this run.
    static FirebirdBackupJob fromJob(const JobRecord &record, const QString &runFolderName);
    // The job of a run as the run queue started it, with the run's folders.
    static FirebirdBackupJob forRun(const RunContext &context);
};

// A Firebird backup has Succeeded when the whole stream arrived, the service ended without an error
// and the file was stored under its name.
using FirebirdBackupOutcome = ServerBackupOutcome;

// What one Firebird backup ends with; its database is the path without the server part.
struct FirebirdBackupResult : ServerBackupResult {
    QString server;      // the server the backup went to
    qint64 bytes = 0;    // bytes of the backup file received
    bool byTool = false; // the Firebird utilities' backup program made it (else the services stream)
};

// The Firebird utilities' backup program ("gbak") where it is installed; empty when it is not.
QString firebirdBackupTool();

// Runs one Firebird backup on the calling thread, without any window. The backup comes to this
// program as a stream and this program writes it into the run folder: first under a temporary name
// beside the target, renamed to the target once the backup has ended without an error. The stream
// comes from the backup program `backupTool` (the Firebird utilities' "gbak", firebirdBackupTool())
// run as a child process (it reads the database over the client protocol several times faster than
// the server hands a backup out through its services manager), or, where that program is not given
// or fails before any byte, from the services manager itself. So the run folder and the file are
// the user's own, wherever the server runs and whichever user it runs as. A backup that fails
// leaves nothing behind: the temporary file goes, and the run folder too when this run made it.
// The run stops at its next output line (within about a second) once env's cancel flag is set; the
// bytes received so far are reported at most ten times a second, and once at the end.
FirebirdBackupResult backUpFirebird(const FirebirdBackupJob &job, const QString &backupTool,
                                    const RunEnvironment &env);

} // namespace zb::backup
