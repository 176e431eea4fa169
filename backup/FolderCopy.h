#pragma once

// The copies of the folder backup: one file kept whole or not at all, and a listing copied by a
// pool of threads.

#include "FolderListing.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include <sys/stat.h>

namespace zb::backup {

enum class CopyOutcome { Copied, Kept, Failed };

// Into a folder that the running backup made itself and that counts as no backup until the run
// commits it (RunOwned: a ".zbpart" run folder), the copy is created under the target's name at
// once; a failed copy is removed and a run cut short leaves only its unfinished run folder.
enum class CopyTarget { Anywhere, RunOwned };

// Copies one regular file keeping its modification time and permission bits; no more than the size
// the file has when it is opened is copied (a growing file, or a kernel-made one that reads on
// past the size it reports); the holes of a sparse file stay holes. The source is opened without
// waiting and must be a regular file (a link to one counts as that file); a FIFO or a device fails
// with "normal bir dosya değil". Paths may hold names that are not UTF-8 (NativeFileName.h). An existing
// target is replaced only with `overwrite`; otherwise it is kept (Kept). Data is streamed in the kernel or in
// fixed-size chunks, never read whole, into a temporary file beside the target
// ("<target>.zbtmp-XXXXXX") that takes the target's name only when complete: a copy cut short
// never leaves a partial file under the target's name, and a failed copy leaves nothing.
CopyOutcome copyFileKeepingTime(const QString &source, const QString &target, bool overwrite,
                                QString *error = nullptr, const std::atomic_bool *cancel = nullptr,
                                qint64 *bytes = nullptr, CopyTarget into = CopyTarget::Anywhere);

// Copies the data of the open regular file `in` (whose state, as fstat gave it when it was opened,
// is `st`) into the empty file `out` at the same offsets: no more than the size it had then (a file
// that grows is copied as it was, a file that shrank gives what it still holds), the holes of a
// sparse file kept as holes as cp -a keeps them. Stops with status::kIptal in *error once *cancel
// is set; otherwise false with the system's message.
// A failure sets *sourceFailed (when given) when it was the source's, not the copy's.
bool copyFileData(int in, int out, const struct stat &st, const std::atomic_bool *cancel, QString *error,
                  bool *sourceFailed = nullptr);

// What a copy of a listing did.
struct ListingCopyCounts {
    int copied = 0;   // files copied
    int kept = 0;     // existing target files kept because overwriting is off
    qint64 bytes = 0; // bytes copied
};

// Copies every file of `listing` below `targetRoot` (into and overwrite as for
// copyFileKeepingTime): first the folders, in the listing's order, then the files on several
// threads, each taking runs of up to 256 files of one folder, a few threads in one folder at most,
// files of 8 MB or more one at a time. The folders take the permission bits of the source
// folders they mirror once the copy is done. progress(done, total) is called on the calling thread
// while the copy runs, and with the whole count at the end. The failures are appended to `failures`
// in the listing's order. The source's files are read as the listing saw them (ListedFileOpener):
// a folder or file that became a link, a FIFO or a device since fails by name, and nothing outside
// the source is read. A file or folder whose name the target takes for another name this copy
// wrote (names that differ only in letter case where the file system folds it, TargetNames.h)
// fails by name, a folder with each of its files: it neither replaces nor joins the other. A file
// that cannot be read is named by its source path, one that cannot be written by its target path.
// False, with nothing counted or appended, when *cancel is set.
bool copyListing(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                 const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                 ListingCopyCounts &counts, QStringList &failures);

} // namespace zb::backup
