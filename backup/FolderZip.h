#pragma once

// The zip side of the folder backup: a listing packed into one archive, and the checks and
// passwords of archives.

#include "FolderListing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace zb::backup {

// The bytes of a zip password: Windows-1254 (what the archives of the original Windows tools use)
// when every character fits, else UTF-8. ASCII passwords are the same either way.
QByteArray zipPasswordBytes(const QString &password);

// Whether an archive exists, passes libzip's consistency check and holds `expectedEntries`
// entries (-1: any number); the reason when not.
bool verifyZipArchive(const QString &path, qint64 expectedEntries, QString *error = nullptr);

// What a listing packed into an archive gave.
struct ListingZip {
    QString targetPath; // the archive, once it was written (also when its check failed)
    qint64 entries = 0; // entries of the archive
    qint64 bytesIn = 0; // bytes of the files packed
};

// Packs every file of `listing` into `archive`, every entry encrypted with `password` (as
// zipPasswordBytes gives it), files of packed formats stored as they are; a file that cannot be read is left
// out and named in `failures`. The archive is made readable by the user alone and checked record by record.
// progress(done, total) is called as the bytes go in. False when the archive could not be written (nothing of
// it is left), was cancelled or failed its check (the reason leads `failures`).
bool zipListing(const FileListing &listing, const QString &archive, const QString &password,
                const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                ListingZip &zipped, QStringList &failures);

} // namespace zb::backup
