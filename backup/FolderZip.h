#pragma once

// The zip side of the folder backup: a listing packed into one archive, and the passwords of
// archives.

#include "FolderListing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace zb::backup {

// The bytes a zip password is written with: UTF-8, what the zip tools of this platform (unzip -P,
// 7z -p, file managers) make of a password typed in the user's terminal or dialog.
QByteArray zipPasswordBytes(const QString &password);
// The bytes the previous version wrote a password with: Windows-1254 when every character fits
// it; empty when one does not (that version wrote such a password as UTF-8).
QByteArray legacyZipPasswordBytes(const QString &password);
// The forms a restore tries, in order: the UTF-8 form, then the Windows-1254 form when it differs
// (a password with Turkish letters in an archive of the previous version). ASCII passwords have
// one form.
QList<QByteArray> zipPasswordForms(const QString &password);

// What a listing packed into an archive gave.
struct ListingZip {
    QString targetPath; // the archive, once it was written (also when its check failed)
    qint64 entries = 0; // entries of the archive
    qint64 bytesIn = 0; // bytes of the files packed
};

// Packs every file of `listing` into `archive`, every entry encrypted with `password` (as
// zipPasswordBytes gives it), files of packed formats stored as they are; a file that cannot be read is left
// out and named in `failures`, as is one that is no longer what the listing saw (read as
// ListedFileOpener reads: never through a link made since, never waiting on a FIFO). The archive is made
// readable by the user alone and checked record by record. progress(done, total) is called as the bytes go
// in. False when the archive could not be written (nothing of it is left), was cancelled or failed its check
// (the reason leads `failures`).
bool zipListing(const FileListing &listing, const QString &archive, const QString &password,
                const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                ListingZip &zipped, QStringList &failures);

} // namespace zb::backup
