#pragma once

// The copy of a run's one backup file (a database server's backup file, a folder job's archive)
// into the run's second run folder, the same for every kind that makes one file.

#include "RunFolder.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace zb::backup {

// What the copy of the backup file into the second run folder came to.
struct SecondCopy {
    // Where it stopped; each kind words its log line from it.
    enum class Failure {
        None,
        InvalidTarget, // the second run folder is relative: nothing made
        NoFile,        // the file is not here (a server on another computer wrote it elsewhere)
        FolderNotMade, // the second run folder could not be made
        Kept,          // a file of the name is there and overwriting is off: it stays as it was
        NotCopied,     // the copy failed or was cancelled
        NotOnDisk,     // the copy could not be put on the disk
        NotNamed,      // the second run folder could not take its name
    };

    bool attempted = false; // the run has a second run folder
    bool ok = false;
    Failure failure = Failure::None;
    QString target; // the copied file's path
    QString error;  // why it failed: a path and the system's message
};

// Copies the backup file into the second run folder (the run's own, RunFolderSteps::second()),
// keeping its modification time; an existing file of the name is replaced only with `overwrite`
// (otherwise it is Kept). The folder is made under its unfinished name and the copy put on the
// disk; nameSecondFolder() gives the folder its own name once the first run folder has taken its
// own, so the second copy is on the disk before the first run folder is named and named after it.
// The copy stops once *cancel is set; progress, when given, is called with (0, 1) before the copy
// and (1, 1) after it. Nothing is attempted when the run has no second run folder; a relative one
// is refused ("Hedef dizin geçersiz." and the folder). A second run folder this call created is
// removed again when the copy failed.
SecondCopy copyToSecondFolder(const QString &file, RunFolder &secondFolder, bool overwrite,
                              const std::atomic_bool *cancel = nullptr,
                              const std::function<void(qint64 done, qint64 total)> &progress = {});
// The second run folder of a copy that succeeded takes its own name; when it cannot, the copy
// failed after all and the folder goes again.
void nameSecondFolder(SecondCopy &copy, RunFolder &secondFolder);

} // namespace zb::backup
