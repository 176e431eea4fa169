#pragma once

// Writes a password-protected zip archive of many files on every core: worker threads read,
// deflate and encrypt whole entries (a large file in blocks), one writer appends the finished
// entries to the archive in the order they were given. The archive is an ordinary zip file with
// traditional PKWARE encryption on every entry, data descriptors, UTF-8 names (a file name that
// is not UTF-8 is stored as its bytes, without the UTF-8 flag) and zip64 records where sizes,
// offsets or the entry count need them; Info-ZIP, 7-Zip and libzip read it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

#include <sys/stat.h>

namespace zb::backup {

// The files to pack, in archive order. entry() is called once per index, from the writer's
// thread, shortly before the file is read; it fills the file's path on disk and its name in the
// archive ("/"-separated, relative).
struct ZipEntryList {
    qsizetype count = 0;
    std::function<void(qsizetype index, QString &sourcePath, QString &entryName)> entry;
    // Opens the file of an entry for reading, called once right after entry(): a descriptor of a
    // regular file with its state in st, or -1 with "<file>: <reason>" in error (the entry is then
    // left out). Empty: the source path is opened as it stands (openSourceFile, following a link).
    // Every block of the entry is read from that one descriptor.
    std::function<int(qsizetype index, struct stat &st, QString &error)> open = nullptr;
};

struct ZipWriteOptions {
    QByteArray password;     // the bytes the keys are made from; every entry is encrypted (also with "")
    int level = 6;           // deflate level
    int threads = 0;         // workers; 0: one per processor this process may run on
    qsizetype blockSize = 0; // a larger file is deflated in blocks of this size; 0: 512 KiB
    // The bound on memory: file bytes read but not yet in the archive, and entries in flight.
    // 0: derived from the number of workers.
    qsizetype maxBytesInFlight = 0;
    int maxEntriesInFlight = 0;
    // Entries whose data is stored without compression whatever deflate would do (packed formats).
    std::function<bool(const QString &sourcePath)> storeUncompressed;
    const std::atomic_bool *cancel = nullptr;
    // Called on the writer's thread after each piece written: bytes of file data in the archive so
    // far and `totalBytes` (the caller's estimate, such as the listing's byte count).
    qint64 totalBytes = 0;
    std::function<void(qint64 done, qint64 total)> progress;
    // Write zip64 sizes for every entry, however small. Readers must cope either way; tests use it
    // to exercise the zip64 records without writing gigabytes.
    bool forceZip64 = false;
};

struct ZipWriteResult {
    bool ok = false;        // the archive was written completely and is at its path
    bool cancelled = false; // stopped on request: no archive is left
    QString error;          // why no archive was made: "<path>: <reason>"
    QStringList failures;   // "<file>: <reason>" for each file that could not be packed (left out)
    qint64 entries = 0;     // entries in the archive
    qint64 bytesIn = 0;     // file bytes packed
    qint64 archiveSize = 0;
};

// Packs the listed files into a new archive at `archivePath`. The archive is written under a
// temporary name beside it and takes its name only when complete, so a failed or cancelled run
// leaves neither a partial archive nor any change to a file already there. A file that cannot be
// read (missing, not a regular file, unreadable, shorter than when it was looked at) is left out
// and reported in `failures`; the archive holds the rest.
ZipWriteResult writeZipArchive(const QString &archivePath, const ZipEntryList &entries,
                               const ZipWriteOptions &options);

// Checks a written archive without holding its directory in memory: the end records, then every
// central directory record in turn against its local header (signature, name, and the data lying
// before the directory). False with "<path>: <reason>" when something does not fit or the archive
// holds another number of entries than `expectedEntries` (-1: any number).
bool checkZipArchive(const QString &path, qint64 expectedEntries, QString *error = nullptr);

} // namespace zb::backup
