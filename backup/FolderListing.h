#pragma once

// The walk of a folder job's source: which files its masks take, listed compactly, and the paths
// they are worked on by.

#include "NativeFileName.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace zb::backup {

// The source as walked: no trailing "/" (the root folder stays "/"), no doubled separators.
QString cleanFolder(const QString &path);
// folder + "/" + name, without doubling a "/" that ends folder.
QString joinPath(const QString &folder, const QString &name);
// Whether child lies below parent (not parent itself); both as resolvedPath (FileIO.h) gives them.
bool isInside(const QString &child, const QString &parent);

// Paths relative to a listing's root, each kept once as the file system's bytes (see
// NativeFileName.h: a name that is not UTF-8 stays exactly what it is) in one block of memory with
// the end of every path beside it: a tree of hundreds of thousands of files costs little more
// than the bytes of its names, where a list of strings would cost several times that.
class RelativePathList {
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QString at(qsizetype i) const { return fileNameFromNative(bytesAt(i)); }
    QByteArrayView bytesAt(qsizetype i) const {
        const qsizetype begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[size_t(i)] - begin);
    }
    void append(const QString &path);
    // folder + "/" + name (name alone for an empty folder), both as the file system's bytes.
    void append(QByteArrayView folder, QByteArrayView name);
    void append(const RelativePathList &other);
    void squeeze();
    bool operator==(const RelativePathList &other) const = default;

    // What a listed symbolic link said when it was listed (a link to a regular file counts as that
    // file, read through what the link says). Only links carry it; a path without it was a plain
    // file.
    // Marks the path appended last as a link that says `target`.
    void markLastAsLink(QByteArray target);
    // What a listed link said; nullptr for a plain file.
    const QByteArray *linkTarget(qsizetype i) const;

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
    std::vector<std::pair<qsizetype, QByteArray>> m_links; // by index, ascending
};

// What a listing found: every file once, by its path below the source folder, the counters the
// popup shows, and the folders that could not be read. The absolute source and target paths are
// made from the roots when a file is worked on.
struct FileListing {
    QString root;       // the source folder as walked: no trailing "/" (except the root folder "/")
    QString targetRoot; // the folder the files are listed for, no trailing "/"
    RelativePathList files;
    double klasorSayisi = 0; // sub-folders walked (1 when sub-folders are off)
    double dosyaSayisi = 0;
    double toplamBoyut = 0; // bytes
    QStringList errors;     // "<folder>: <reason>" for every folder that could not be read

    bool complete() const { return errors.isEmpty(); }
    qsizetype size() const { return files.size(); }
    bool isEmpty() const { return files.isEmpty(); }
    QString relativePath(qsizetype i) const { return files.at(i); }
    QString sourcePath(qsizetype i) const;
    // The file's path below `folder` (by default the target the listing was made for).
    QString targetPath(qsizetype i) const { return targetPath(i, targetRoot); }
    QString targetPath(qsizetype i, const QString &folder) const;
    // Every source or target path at once, for the few callers that show or return whole lists.
    QStringList kaynakListesi() const;
    QStringList hedefListesi() const;
};

// Opens the files of a listing as the listing saw them, for reading, one after the other (one
// opener per thread): every folder below the listing's root is opened one level at a time without
// following a link (openFolderBeneath), the folder of consecutive files of one folder once; a file
// listed as a plain file is opened without following a link, a listed link to a file only when it
// still names the file it named when listed; no open waits (openSourceFile). So nothing outside
// what the listing took is read, whatever became of the source's names since: a folder that became
// a link, a file that became a link, a FIFO or a device fail by name. The root itself is opened by
// its path, the user's choice, as the listing did.
class ListedFileOpener {
public:
    explicit ListedFileOpener(const FileListing &listing);
    ~ListedFileOpener();
    ListedFileOpener(const ListedFileOpener &) = delete;
    ListedFileOpener &operator=(const ListedFileOpener &) = delete;

    // Opens the folder of file i (kept open for the next files of that folder): its descriptor, or
    // -1 with "<file>: <reason>" in *error.
    int folderOf(qsizetype i, QString *error);
    // Opens file i: a descriptor of a regular file with its state in *st, or -1 with
    // "<file>: <reason>" in *error.
    int open(qsizetype i, struct stat *st, QString *error);

private:
    const FileListing &m_listing;
    int m_root = -1;
    int m_rootError = 0;
    QByteArray m_folder; // relative path of the open folder
    int m_folderFd = -1;
    int m_folderError = 0;
    bool m_haveFolder = false;
};

// A test's hold on the reading of a listing: called before each file is opened by a
// ListedFileOpener (on the thread that opens it) with the listing and the file's index, so a test
// changes the source at a moment of its choosing. Empty in the program.
struct ListedFileTestHooks {
    std::function<void(const FileListing &listing, qsizetype index)> beforeOpen;
};
ListedFileTestHooks &listedFileTestHooks();

// Lists the files of `kaynak` that match any of the non-empty masks, each file once: those of the
// first mask first, then those of the second mask not yet listed, and so on; within a mask a
// folder's own files (sorted by name) come before those of its sub-folders. Hidden files are
// listed. With `altDizin` the walk enters every sub-folder whose name does not begin with "."
// (with `hiddenFolders` those too, as a zip archive takes them) and that is not a symbolic link; files that
// are symbolic links to regular files are listed, other special files are not. Below the source nothing
// of a pseudo file system (proc, sysfs, devpts, cgroup and the like: a /proc mounted in the tree, a link to
// a file of one) is entered or listed. Folders in `excludedFolders` (compared after resolving symbolic
// links) are never entered. A trailing "/" on `kaynak` changes nothing. Names are kept as the file
// system's bytes, also those that are not UTF-8; masks match their lossless decoding.
// Target paths are `hedef` + "/" + the path below `kaynak`. A missing `kaynak` or a folder that cannot be
// read is recorded in `errors`; the walk goes on with the rest.
FileListing DosyaListesiOlustur(bool altDizin, const QString &kaynak, const QString &hedef,
                                const QStringList &maskeler, const QStringList &excludedFolders = {},
                                bool hiddenFolders = false);
// The same with the lists and counters passed by reference (they are emptied first); false when a
// folder could not be read.
bool DosyaListesiOlustur(bool AltDizin, const QString &Kaynak, const QString &Hedef,
                         const QStringList &Maskeler, QStringList &KaynakListesi, QStringList &HedefListesi,
                         double &KlasorSayisi, double &DosyaSayisi, double &ToplamBoyut);

// The size of one regular file (a symbolic link counts as the file it names); 0, and *found false,
// when the path names no regular file.
qint64 DosyaBoyutu(const QString &path, bool *found = nullptr);

} // namespace zb::backup
