#pragma once

// What a folder or zip restore keeps written down while it works, so that what a killed program
// left in the target folder is removed afterwards: its unfinished files under hidden temporary
// names, and an empty file that claimed a restored file's name and was never replaced by it.

#include "KillClaim.h"
#include "RunFolder.h" // ClaimSteps
#include "RunResult.h"
#include "TargetDisk.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace zb::backup {

// The reason of the log line of a restore that a killed program left.
inline const QString kFileRestoreCutShort = QStringLiteral("Geri yükleme sonuçlanmadan sona erdi.");

// The record of one folder or zip restore at work: a file "FileRestore-<pid>-<token>.zbfilerestore"
// in the record folder (the program folder by default), readable by its owner only and locked while
// the restore works, so a record nobody holds is one a killed program left. It names the restore's
// source and target folder and the restore's token, which every temporary file of the restore
// carries in its name; then, before the restore makes anything, each folder it makes temporary
// files in and each name it claims with an empty file, together with the temporary file that is to
// replace the claim. It is made under a name the settling does not look at, locked, written and
// then named, so no record is ever seen unlocked and empty. The restore removes it when it ends in
// any way of its own (its failures remove what they made).
class FileRestoreRecord {
public:
    // The record goes with the object: the restore has ended and has removed what it made itself.
    FileRestoreRecord() = default;
    FileRestoreRecord(const FileRestoreRecord &) = delete;
    FileRestoreRecord &operator=(const FileRestoreRecord &) = delete;

    // Makes the record (recordFolder empty: the program folder). Without a record folder that can
    // be written the restore still works as before; only the clean-up after a kill is lost.
    void create(const QString &recordFolder, bool zip, const QString &source, const QString &target);
    bool isOpen() const { return m_claim.held(); }

    // The start of the name of every temporary file of this restore (".zbrestore-<token>-").
    QByteArray temporaryPrefix() const { return m_prefix; }
    // Writes down the folder (levels below the target folder; none: the target folder itself)
    // before the restore makes its first temporary file there.
    void noteFolder(const QStringList &levels);
    // What a claim of the file at `levels` (`name` in the open folder `folder`) by an empty file is
    // told (RunFolder.h): the name and the temporary file `temporary` that is to replace it are
    // written down just before the claim is made, while nothing has the name.
    ClaimSteps claimSteps(const QStringList &levels, int folder, const QByteArray &name,
                          const QByteArray &temporary);

    // Called in every restore of the process when a restored file (at `levels`) is whole under its
    // temporary name and about to take its own: after the claim of the name by an empty file where
    // one is made, or before a rename that replaces the name (overwrite). Tests hold a restore there
    // (and kill it) with it.
    static void setRenameHold(std::function<void(const QStringList &levels)> hold);
    // The moment above, for a rename that replaces the name.
    void beforeReplacingRename(const QStringList &levels);

private:
    void append(const QByteArray &key, const QByteArray &value);

    KillClaim m_claim;
    QByteArray m_prefix = ".zbrestore-";
    QSet<QString> m_folders;
};

// A folder or zip restore a killed program left, as it was put right.
struct LeftFileRestore {
    bool zip = false;
    QString source;               // the backup folder or the archive
    QString target;               // the target folder
    RunLogEntry logEntry() const; // a restore that ended without its result
};

// Puts right what folder and zip restores of killed programs left, by the records in the record
// folder (empty: the program folder): the temporary files of such a restore are removed from the
// folders it wrote down, and a name it claimed is removed while it is still the empty claim, which
// its temporary file beside it shows (never a file the restore did not claim, never one that a
// restored file has replaced). A record whose restore still works (in this or another program) is
// left alone; a record whose target folder cannot be opened now, or lies on a disk that is not there
// (absentDiskOf by `mounts`), stays for the next time. Each restore is given once.
QList<LeftFileRestore> settleCutShortFileRestores(const QString &recordFolder = {},
                                                  const MountTables &mounts = {});

} // namespace zb::backup
