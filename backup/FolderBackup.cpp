#include "FolderBackup.h"

#include "CaseFold.h"
#include "DataSet.h"
#include "FileMask.h"
#include "NativeFileName.h"
#include "ParallelZipWriter.h"
#include "SystemErrorText.h"
#include "ZbDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStringEncoder>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zb::backup {
namespace {

// ---------------------------------------------------------------------------------------------
// Masks

// A mask folded once and matched against many names.
struct Mask {
    QString folded;
    bool matches(const QString &foldedName) const { return foldedMaskMatches(folded, foldedName); }
};

// The source as walked: no trailing "/" (the root folder stays "/"), no doubled separators.
QString cleanFolder(const QString &path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QString joinPath(const QString &folder, const QString &name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The absolute path with every symbolic link of its existing part resolved; the missing tail is
// appended as written.
QString resolvedPath(const QString &path) {
    if (path.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QStringList tail;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return absolute;
        tail.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
    QString result = QFileInfo(existing).canonicalFilePath();
    if (result.isEmpty())
        return absolute;
    for (const QString &part : std::as_const(tail))
        result = joinPath(result, part);
    return result;
}

bool isInside(const QString &child, const QString &parent) {
    return child.size() > parent.size() && child.startsWith(parent) &&
           (parent.endsWith(u'/') || child.at(parent.size()) == u'/');
}

// ---------------------------------------------------------------------------------------------
// Walk

// File systems whose files the kernel makes up as they are read (process and kernel state,
// terminals, control files): their sizes say nothing (0, or the size of the address space) and
// some read without end. A device file system (devtmpfs) holds device nodes, which are never
// backed up anyway.
bool isPseudoFileSystem(long type) {
    constexpr long kConfigfs = 0x62656570, kFusectl = 0x65735543, kMqueue = 0x19800202;
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case kConfigfs:
    case kFusectl:
    case kMqueue:
        return true;
    default:
        return false;
    }
}

struct Walker {
    bool altDizin = false;
    bool hiddenFolders = false;
    std::vector<Mask> masks;
    QSet<QString> excluded;                // resolved paths
    std::vector<RelativePathList> buckets; // per mask, in walk order
    FileListing *out = nullptr;
    // The file system of the source: a pseudo file system below it (a /proc mounted or bound
    // somewhere in the tree, a link to a file of one) is never walked or read; the source itself
    // is what the user chose.
    long rootFsType = 0;

    struct Entry {
        QString name;
        QString folded;
        qint64 size = 0;
        bool isDir = false;
    };

    bool foreignPseudo(long type) const { return type != rootFsType && isPseudoFileSystem(type); }

    // Whether a file that lies on another device than its folder (a link's target, a file bound
    // onto this name) belongs to a pseudo file system.
    bool onForeignPseudo(const QByteArray &folder, const char *name) const {
        struct statfs fs {};
        return ::statfs((folder + '/' + name).constData(), &fs) == 0 && foreignPseudo(long(fs.f_type));
    }

    enum class Read { Whole, Failed, PseudoFileSystem };

    // Reads one folder completely and closes it before going deeper, so the depth of the tree
    // never holds open descriptors. `root`: the source itself.
    Read readFolder(const QString &folder, bool root, std::vector<Entry> &files, std::vector<Entry> &dirs) {
        const QByteArray native = nativeFileName(folder);
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            out->errors << folder + QStringLiteral(": ") + systemMessage(errno);
            return Read::Failed;
        }
        struct statfs fs {};
        struct stat folderStat {};
        if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &folderStat) != 0) {
            out->errors << folder + QStringLiteral(": ") + systemMessage(errno);
            ::close(fd);
            return Read::Failed;
        }
        if (root) {
            rootFsType = long(fs.f_type);
        } else if (foreignPseudo(long(fs.f_type))) {
            ::close(fd);
            return Read::PseudoFileSystem;
        }
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            out->errors << folder + QStringLiteral(": ") + systemMessage(errno);
            ::close(fd);
            return Read::Failed;
        }
        int readErr = 0;
        for (;;) {
            errno = 0;
            const dirent *de = ::readdir(dir);
            if (!de) {
                readErr = errno;
                break;
            }
            const char *raw = de->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            unsigned char type = de->d_type;
            struct stat st {};
            bool haveStat = false;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveStat = true;
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISREG(st.st_mode) ? DT_REG
                       : S_ISLNK(st.st_mode) ? DT_LNK
                                             : 0;
            }
            Entry e;
            e.name = fileNameFromNative(raw);
            e.folded = foldAZ(e.name);
            if (type == DT_DIR) {
                e.isDir = true;
                dirs.push_back(std::move(e));
                continue;
            }
            if (type != DT_REG && type != DT_LNK)
                continue; // devices, pipes and sockets are not files to back up
            if (!std::any_of(masks.begin(), masks.end(), [&](const Mask &m) { return m.matches(e.folded); }))
                continue;
            if (type == DT_LNK) {
                // A link counts as the file it names; links to folders are never followed and
                // links that lead nowhere are not files.
                if (::fstatat(fd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode))
                    continue;
            } else if (!haveStat && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            // A file of another device (a link's target, a file bound onto this name) may be a
            // kernel-made one, such as /proc/self/pagemap: its size is no size, its reading may
            // not end.
            if (st.st_dev != folderStat.st_dev && onForeignPseudo(native, raw))
                continue;
            e.size = qint64(st.st_size);
            files.push_back(std::move(e));
        }
        ::closedir(dir);
        if (readErr != 0) {
            out->errors << folder + QStringLiteral(": ") + systemMessage(readErr);
            return Read::Failed;
        }
        return Read::Whole;
    }

    // `relative` is the folder's path below the listing's root (empty for the root itself). False
    // when the folder is not walked at all (a pseudo file system).
    bool walk(const QString &folder, const QString &resolvedFolder, const QString &relative) {
        std::vector<Entry> files, dirs;
        if (readFolder(folder, relative.isEmpty(), files, dirs) == Read::PseudoFileSystem)
            return false;
        const auto byName = [](const Entry &a, const Entry &b) {
            return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
        };
        std::sort(files.begin(), files.end(), byName);
        std::sort(dirs.begin(), dirs.end(), byName);
        for (const Entry &f : files) {
            for (size_t m = 0; m < masks.size(); ++m) {
                if (masks[m].matches(f.folded)) {
                    buckets[m].append(relative.isEmpty() ? f.name : relative + u'/' + f.name);
                    out->dosyaSayisi += 1;
                    out->toplamBoyut += double(f.size);
                    break;
                }
            }
        }
        if (!altDizin)
            return true;
        for (const Entry &d : dirs) {
            if (d.name.startsWith(u'.') && !hiddenFolders)
                continue;
            const QString resolvedChild = joinPath(resolvedFolder, d.name);
            if (excluded.contains(resolvedChild))
                continue;
            if (walk(joinPath(folder, d.name), resolvedChild,
                     relative.isEmpty() ? d.name : relative + u'/' + d.name))
                out->klasorSayisi += 1;
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Copy

constexpr size_t kChunk = 1 << 20;
// Files copied at once: past this the disk, not the processors, sets the pace.
constexpr int kCopyThreads = 8;
constexpr qint64 kLargeFile = qint64(8) << 20;

// Streams `size` bytes, the size the file had when it was opened: a file that grows meanwhile is
// copied as it was then, and a file whose reading does not end where its size says (the kernel's
// own files report 0 and may read on without end) gives no more than that size. A file that
// shrank gives what it still holds. copy_file_range lets the kernel move the data (or share
// extents); plain reads and writes of one fixed buffer take over where the file systems do not
// support it.
bool streamData(int in, int out, qint64 size, const std::atomic_bool *cancel, QString *error) {
    bool kernelCopy = true;
    qint64 copied = 0;
    std::unique_ptr<char[]> buffer;
    while (copied < size) {
        if (cancel && *cancel) {
            *error = status::kIptal;
            return false;
        }
        const qint64 left = size - copied;
        if (kernelCopy) {
            const ssize_t n =
                ::copy_file_range(in, nullptr, out, nullptr, size_t(std::min<qint64>(left, kChunk * 8)), 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n == 0) {
                // Some file systems report 0 where they cannot copy; finish with plain reads.
                kernelCopy = false;
                continue;
            }
            if (errno == EINTR)
                continue;
            if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                                errno == EPERM || errno == EBADF)) {
                kernelCopy = false;
                continue;
            }
            *error = systemMessage(errno);
            return false;
        }
        if (!buffer)
            buffer = std::make_unique<char[]>(kChunk);
        const ssize_t n = ::read(in, buffer.get(), size_t(std::min<qint64>(left, kChunk)));
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = systemMessage(errno);
            return false;
        }
        if (!writeAll(out, buffer.get(), n, error))
            return false;
        copied += n;
    }
    return true;
}

// Whether a folder holds no entry at all, whatever its entries' names (Qt's listing passes over
// names that are not UTF-8).
bool folderIsEmpty(const QString &folder) {
    DIR *dir = ::opendir(nativeFileName(folder).constData());
    if (!dir)
        return !QFileInfo::exists(folder);
    bool empty = true;
    while (const dirent *de = ::readdir(dir)) {
        const char *n = de->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// Files of formats that are packed already go into an archive stored, not compressed again.
bool isPackedFormat(const QString &path) {
    static const QSet<QString> packed = {
        QStringLiteral("zip"),  QStringLiteral("7z"),   QStringLiteral("rar"),  QStringLiteral("gz"),
        QStringLiteral("tgz"),  QStringLiteral("bz2"),  QStringLiteral("xz"),   QStringLiteral("zst"),
        QStringLiteral("lz"),   QStringLiteral("lzma"), QStringLiteral("cab"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("webp"),
        QStringLiteral("mp3"),  QStringLiteral("mp4"),  QStringLiteral("m4a"),  QStringLiteral("mkv"),
        QStringLiteral("avi"),  QStringLiteral("mov"),  QStringLiteral("ogg"),  QStringLiteral("flac"),
        QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("jar"),  QStringLiteral("apk"),  QStringLiteral("fbk")};
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return false;
    return packed.contains(foldAZ(path.mid(dot + 1)));
}

// A short form of a list of failures for the log line: the first one and how many more.
QString firstOf(const QStringList &failures) {
    if (failures.isEmpty())
        return {};
    QString text = failures.first();
    if (failures.size() > 1)
        text += QStringLiteral(" (+%1)").arg(failures.size() - 1);
    return text;
}

RunLogEntry okLine(const QString &source, const QString &target) {
    return {source, target, true, {}, {}};
}
RunLogEntry failLine(const QString &source, const QString &target, const QString &reason,
                     const QString &detail = {}) {
    return {source, target, false, reason, detail};
}

// The folders of a copy: made as the copy goes (readable by the user alone while it runs) and
// given the permission bits of the source folders they mirror once the copy is done, as cp -a
// does, so a private source folder stays private in the backup. The owner always keeps full
// access, so the cleanup can delete the backup later.
struct FolderMirror {
    QString sourceRoot;
    QString targetRoot;
    std::vector<std::pair<QString, QString>> made; // target folder, source folder

    bool ensure(const QString &targetFolder, const QString &sourceFolder) {
        QStringList targets, sources;
        QString t = targetFolder, src = sourceFolder;
        struct stat st {};
        while (t.size() > targetRoot.size() && ::lstat(nativeFileName(t).constData(), &st) != 0) {
            targets.prepend(t);
            sources.prepend(src);
            t = t.left(t.lastIndexOf(u'/'));
            src = src.left(src.lastIndexOf(u'/'));
        }
        for (qsizetype i = 0; i < targets.size(); ++i) {
            if (::mkdir(nativeFileName(targets.at(i)).constData(), 0700) != 0 && errno != EEXIST)
                return false;
            made.emplace_back(targets.at(i), sources.at(i));
        }
        return true;
    }

    void applyModes() {
        // Deepest first: a folder that becomes read-only no longer matters to what is below it.
        std::sort(made.begin(), made.end(),
                  [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        for (const auto &[target, source] : made) {
            struct stat st {};
            if (::stat(nativeFileName(source).constData(), &st) == 0)
                ::chmod(nativeFileName(target).constData(), (st.st_mode & 07777) | S_IRWXU);
        }
        made.clear();
    }
};

} // namespace

// -------------------------------------------------------------------------------------------------

void RelativePathList::append(const QString &path) {
    m_bytes += nativeFileName(path);
    m_ends.push_back(m_bytes.size());
}

void RelativePathList::append(const RelativePathList &other) {
    const qsizetype base = m_bytes.size();
    m_bytes += other.m_bytes;
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    for (const qsizetype end : other.m_ends)
        m_ends.push_back(base + end);
}

void RelativePathList::squeeze() {
    m_bytes.squeeze();
    m_ends.shrink_to_fit();
}

QString FileListing::sourcePath(qsizetype i) const {
    return joinPath(root, files.at(i));
}

QString FileListing::targetPath(qsizetype i, const QString &folder) const {
    return joinPath(folder, files.at(i));
}

QStringList FileListing::kaynakListesi() const {
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        paths << sourcePath(i);
    return paths;
}

QStringList FileListing::hedefListesi() const {
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        paths << targetPath(i);
    return paths;
}

bool maskMatches(const QString &mask, const QString &name) {
    return Mask{foldAZ(mask)}.matches(foldAZ(name));
}

FileListing DosyaListesiOlustur(bool altDizin, const QString &kaynak, const QString &hedef,
                                const QStringList &maskeler, const QStringList &excludedFolders,
                                bool hiddenFolders) {
    FileListing listing;
    listing.root = cleanFolder(kaynak);
    listing.targetRoot = cleanFolder(hedef);
    Walker walker;
    walker.altDizin = altDizin;
    walker.hiddenFolders = hiddenFolders;
    walker.out = &listing;
    for (const QString &mask : maskeler) {
        const QString trimmed = mask.trimmed();
        if (!trimmed.isEmpty())
            walker.masks.push_back(Mask{foldAZ(trimmed)});
    }
    walker.buckets.resize(walker.masks.size());
    for (const QString &folder : excludedFolders)
        if (!folder.isEmpty())
            walker.excluded.insert(resolvedPath(folder));
    if (!altDizin)
        listing.klasorSayisi = 1;
    if (listing.root.isEmpty()) {
        listing.errors << QStringLiteral(": ") + systemMessage(ENOENT);
        return listing;
    }
    if (walker.masks.empty())
        return listing;
    walker.walk(listing.root, resolvedPath(listing.root), QString());

    // One mask (the usual case) hands its list over; more are joined mask by mask.
    if (walker.buckets.size() == 1) {
        listing.files = std::move(walker.buckets.front());
    } else {
        for (RelativePathList &bucket : walker.buckets) {
            listing.files.append(bucket);
            bucket = {};
        }
    }
    listing.files.squeeze();
    return listing;
}

bool DosyaListesiOlustur(bool AltDizin, const QString &Kaynak, const QString &Hedef,
                         const QStringList &Maskeler, QStringList &KaynakListesi, QStringList &HedefListesi,
                         double &KlasorSayisi, double &DosyaSayisi, double &ToplamBoyut) {
    FileListing listing = DosyaListesiOlustur(AltDizin, Kaynak, Hedef, Maskeler);
    KaynakListesi = listing.kaynakListesi();
    HedefListesi = listing.hedefListesi();
    KlasorSayisi = listing.klasorSayisi;
    DosyaSayisi = listing.dosyaSayisi;
    ToplamBoyut = listing.toplamBoyut;
    return listing.complete();
}

qint64 DosyaBoyutu(const QString &path, bool *found) {
    struct stat st {};
    const bool ok =
        !path.isEmpty() && ::stat(nativeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (found)
        *found = ok;
    return ok ? qint64(st.st_size) : 0;
}

namespace {

// Fills a created copy from the source: the data, the permission bits and the times, then closes
// it. False with "<target>: <reason>" (or the cancel text) in *error; the caller removes the file.
bool fillCopy(int in, FileDescriptor &out, const struct stat &st, const QString &target,
              const std::atomic_bool *cancel, QString *error) {
    QString reason;
    if (!streamData(in, out.get(), qint64(st.st_size), cancel, &reason)) {
        *error = reason == status::kIptal ? reason : target + QStringLiteral(": ") + reason;
        return false;
    }
    ::fchmod(out.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0 || ::close(out.release()) != 0) {
        *error = target + QStringLiteral(": ") + systemMessage(errno);
        return false;
    }
    return true;
}

// copyFileKeepingTime; with largeFileLane, files of kLargeFile bytes or more are copied while
// holding it, one at a time.
CopyOutcome copyOne(const QString &source, const QString &target, bool overwrite, QString *error,
                    const std::atomic_bool *cancel, qint64 *bytes, CopyTarget into,
                    std::mutex *largeFileLane) {
    QString reason;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return CopyOutcome::Failed;
    };
    const QByteArray src = nativeFileName(source);
    const QByteArray dst = nativeFileName(target);
    FileDescriptor in(::open(src.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return fail(source + QStringLiteral(": ") + systemMessage(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return fail(source + QStringLiteral(": ") + systemMessage(errno));
    if (!S_ISREG(st.st_mode))
        return fail(source + QStringLiteral(": ") + systemMessage(EINVAL));
    // Several long streams at once would make a spinning disk seek between them all the time;
    // small files gain from company, large ones do not.
    std::unique_lock<std::mutex> lane;
    if (largeFileLane && st.st_size >= kLargeFile)
        lane = std::unique_lock(*largeFileLane);

    // In a folder of the run's own nothing counts as a backup before the run commits it, and a
    // run cut short leaves the whole folder to be removed: the copy may take its name at once.
    if (into == CopyTarget::RunOwned) {
        FileDescriptor out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.valid()) {
            if (!fillCopy(in.get(), out, st, target, cancel, &reason)) {
                out.reset();
                ::unlink(dst.constData());
                return fail(reason);
            }
            if (bytes)
                *bytes = qint64(st.st_size);
            return CopyOutcome::Copied;
        }
        if (errno != EEXIST)
            return fail(target + QStringLiteral(": ") + systemMessage(errno));
        // The name is taken already: the rules for existing targets below apply.
    }

    // The data goes to a temporary file beside the target that takes the target's name only when
    // complete, so a copy cut short (a kill, a full disk) never leaves a file that looks finished.
    // Without overwrite an existing target is kept: it is looked for first, and the final rename
    // never replaces one that appeared meanwhile.
    struct stat existing {};
    if (!overwrite && ::lstat(dst.constData(), &existing) == 0)
        return CopyOutcome::Kept;
    QByteArray written = dst + ".zbtmp-XXXXXX";
    FileDescriptor out(::mkostemp(written.data(), O_CLOEXEC));
    if (!out.valid())
        return fail(target + QStringLiteral(": ") + systemMessage(errno));
    if (!fillCopy(in.get(), out, st, target, cancel, &reason)) {
        out.reset();
        ::unlink(written.constData());
        return fail(reason);
    }
    const int renamed =
        overwrite ? ::rename(written.constData(), dst.constData())
                  : ::renameat2(AT_FDCWD, written.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
    if (renamed != 0) {
        const int err = errno;
        ::unlink(written.constData());
        if (!overwrite && err == EEXIST)
            return CopyOutcome::Kept;
        return fail(target + QStringLiteral(": ") + systemMessage(err));
    }
    if (bytes)
        *bytes = qint64(st.st_size);
    return CopyOutcome::Copied;
}

} // namespace

CopyOutcome copyFileKeepingTime(const QString &source, const QString &target, bool overwrite, QString *error,
                                const std::atomic_bool *cancel, qint64 *bytes, CopyTarget into) {
    return copyOne(source, target, overwrite, error, cancel, bytes, into, nullptr);
}

QByteArray zipPasswordBytes(const QString &password) {
    QStringEncoder encoder("windows-1254", QStringEncoder::Flag::Stateless);
    if (encoder.isValid()) {
        QByteArray bytes = encoder.encode(password);
        if (!encoder.hasError())
            return bytes;
    }
    return password.toUtf8();
}

bool verifyZipArchive(const QString &path, qint64 expectedEntries, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(systemMessage(ENOENT));
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return fail(zipLibraryMessage(err, errno)); // the library leaves the system's error in errno
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_discard(za);
    if (expectedEntries >= 0 && count != expectedEntries)
        return fail(QStringLiteral("%1 / %2").arg(count).arg(expectedEntries));
    return true;
}

// -------------------------------------------------------------------------------------------------

FolderJob FolderJob::fromJob(const JobRecord &record) {
    FolderJob job;
    job.yedekAdi = record.name();
    job.kaynakDizin = record.source();
    job.hedefDizin = record.targetFolder();
    job.hedefDizin2 = record.secondTargetFolder();
    job.uzerineYaz = record.overwrite();
    job.altDizin = record.subFolders();
    job.zipYedekle = record.zip();
    job.zipParola1 = record.zipPassword();
    job.dosyaTurleri = record.fileMasks();
    return job;
}

QString FolderBackupResult::statusText(const Translator &tr) const {
    // Nothing was attempted: there is nothing to report.
    if (outcome == FolderBackupOutcome::TargetExists || outcome == FolderBackupOutcome::NothingToBackUp)
        return {};
    for (const RunLogEntry &line : logLines)
        if (!line.success)
            return line.statusText(tr);
    if (!BackupComplete) {
        if (!errors.isEmpty())
            return translated(tr, status::kBasarisiz) + u' ' + translateSystemStatements(errors.first(), tr);
        return translated(tr, status::kBasarisiz);
    }
    return translated(tr, status::kBasarili);
}

FolderBackupPlan FolderBackupPlan::prepare(const FolderJob &job, const QDate &date, const QTime &time) {
    FolderBackupPlan plan;
    plan.job = job;
    plan.runFolderName = zb::backup::runFolderName(job.yedekAdi, date, time);
    plan.kaynakDizin = cleanFolder(job.kaynakDizin);
    if (!job.hedefDizin.isEmpty())
        plan.HedefDizin = QDir::cleanPath(BackSlash(job.hedefDizin) + plan.runFolderName);
    if (!job.hedefDizin2.isEmpty())
        plan.HedefDizin2 = QDir::cleanPath(BackSlash(job.hedefDizin2) + plan.runFolderName);

    plan.archiveBaseName = QFileInfo(plan.kaynakDizin).fileName();
    if (plan.archiveBaseName.isEmpty()) // the source is the root folder
        plan.archiveBaseName = runFolderPrefix(job.yedekAdi).chopped(1);
    if (plan.archiveBaseName.isEmpty())
        plan.archiveBaseName = QStringLiteral("Yedek");

    // Targets inside the source are never walked: the run folders themselves, a base folder
    // below the source (earlier runs would be backed up again and again), and, when a base folder
    // is the source itself, the run folders of its job in it. The same for every other job's
    // base folders: jobs that back up one tree into folders inside it leave each other's
    // backups out.
    if (!plan.kaynakDizin.isEmpty() && QDir::isAbsolutePath(plan.kaynakDizin)) {
        const QString source = resolvedPath(plan.kaynakDizin);
        for (const QString &runFolder : {plan.HedefDizin, plan.HedefDizin2})
            if (!runFolder.isEmpty() && isInside(resolvedPath(runFolder), source))
                plan.excludedFolders << resolvedPath(runFolder);
        const auto excludeBase = [&](const QString &base, const QString &jobName) {
            if (base.trimmed().isEmpty() || !QDir::isAbsolutePath(base))
                return;
            const QString resolvedBase = resolvedPath(base);
            if (isInside(resolvedBase, source)) {
                plan.excludedFolders << resolvedBase;
            } else if (resolvedBase == source) {
                for (const QString &stamp : YedekListesiOlustur(base, jobName))
                    plan.excludedFolders << joinPath(resolvedBase, runFolderPrefix(jobName) + stamp);
            }
        };
        for (const QString &base : {job.hedefDizin, job.hedefDizin2})
            excludeBase(base, job.yedekAdi);
        for (const JobTarget &other : job.otherTargets)
            excludeBase(other.folder, other.jobName);
        plan.excludedFolders.removeDuplicates();
    }
    if (plan.kaynakDizin.isEmpty() || !QDir::isAbsolutePath(plan.kaynakDizin)) {
        // A relative path (such as a Windows path from an old job file) would be walked below
        // whatever the working folder is; it names no folder here.
        plan.listing.root = plan.kaynakDizin;
        plan.listing.klasorSayisi = job.altDizin ? 0 : 1;
        plan.listing.errors << plan.kaynakDizin + QStringLiteral(": ") + systemMessage(ENOENT);
        return plan;
    }
    // A zip archive takes the sub-folders whose name begins with "." too (what an archiver given
    // the folder with recursion and hidden files packs); copies skip them.
    plan.listing = DosyaListesiOlustur(job.altDizin, plan.kaynakDizin, plan.HedefDizin, job.dosyaTurleri,
                                       plan.excludedFolders, job.zipYedekle);
    return plan;
}

QString FolderBackupEngine::archiveFileName(const FolderBackupPlan &plan) {
    return plan.archiveBaseName + QStringLiteral(".Zip");
}

QString FolderBackupPlan::archivePath() const {
    return HedefDizin.isEmpty() ? QString() : joinPath(HedefDizin, archiveBaseName + QStringLiteral(".Zip"));
}

QString FolderBackupPlan::archivePath2() const {
    return HedefDizin2.isEmpty() ? QString()
                                 : joinPath(HedefDizin2, archiveBaseName + QStringLiteral(".Zip"));
}

// -------------------------------------------------------------------------------------------------

FolderBackupEngine::FolderBackupEngine(QObject *parent) : QObject(parent) {
    qRegisterMetaType<zb::backup::FolderBackupResult>();
    qRegisterMetaType<zb::backup::RunResult>();
}

FolderBackupEngine::~FolderBackupEngine() {
    m_worker.stopAndWait();
}

bool FolderBackupEngine::start(const FolderBackupPlan &plan) {
    return m_worker.start([this, plan] { return work(plan); },
                          [this, zip = plan.job.zipYedekle](const FolderBackupResult &result) {
                              m_result = result;
                              emit finished(folderRunResult(result, zip));
                          },
                          QStringLiteral("FolderBackup"));
}

void FolderBackupEngine::reportProgress(qint64 done, qint64 total) {
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 100;
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    emit progressChanged(percent);
}

bool FolderBackupEngine::copyList(const FileListing &listing, const QString &targetRoot, CopyTarget into,
                                  bool overwrite, FolderBackupResult &result, QStringList &failures,
                                  bool countInResult) {
    m_lastPercent = -1;
    const qsizetype count = listing.size();
    reportProgress(0, count);

    // The folders first, in the listing's order, so the copies below never wait on each other.
    FolderMirror mirror{listing.root, targetRoot, {}};
    const auto modes = qScopeGuard([&mirror] { mirror.applyModes(); });
    {
        QSet<QString> madeFolders;
        for (qsizetype i = 0; i < count && !cancelled(); ++i) {
            const QString relative = listing.relativePath(i);
            const qsizetype slash = relative.lastIndexOf(u'/');
            const QString folder = slash < 0 ? QString() : relative.left(slash);
            if (madeFolders.contains(folder))
                continue;
            madeFolders.insert(folder);
            if (!folder.isEmpty())
                mirror.ensure(joinPath(targetRoot, folder), joinPath(listing.root, folder));
        }
    }

    // Then the files on several threads: most of a small file's time is spent waiting on the file
    // system (open, create, rename), which several files can do at once. Failures are reported in
    // the listing's order whatever order the threads end in.
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::atomic<int> copied{0}, kept{0};
    std::atomic<qint64> copiedBytes{0};
    std::mutex lock;
    std::mutex largeFileLane;
    std::condition_variable allDone;
    int running = 0;
    std::vector<std::pair<qsizetype, QString>> failed;
    const std::atomic_bool *cancel = m_worker.cancelFlag();
    const auto copyFiles = [&] {
        for (;;) {
            const qsizetype i = next.fetch_add(1);
            if (i >= count || (cancel && *cancel))
                break;
            QString error;
            qint64 bytes = 0;
            switch (copyOne(listing.sourcePath(i), listing.targetPath(i, targetRoot), overwrite, &error,
                            cancel, &bytes, into, &largeFileLane)) {
            case CopyOutcome::Copied:
                ++copied;
                copiedBytes += bytes;
                break;
            case CopyOutcome::Kept:
                ++kept;
                break;
            case CopyOutcome::Failed: {
                const std::lock_guard guard(lock);
                failed.emplace_back(i, error);
                break;
            }
            }
            ++done;
        }
        const std::lock_guard guard(lock);
        if (--running == 0)
            allDone.notify_all();
    };
    const int threadCount =
        int(std::clamp<qsizetype>(count, 1, std::min(availableProcessors(), kCopyThreads)));
    std::vector<std::thread> threads;
    threads.reserve(size_t(threadCount));
    {
        const std::lock_guard guard(lock);
        running = threadCount;
    }
    for (int t = 0; t < threadCount; ++t) {
        try {
            threads.emplace_back(copyFiles);
        } catch (const std::system_error &) {
            // No more threads to be had: the ones that started share the work.
            const std::lock_guard guard(lock);
            running -= threadCount - t;
            break;
        }
    }
    if (threads.empty()) {
        running = 1;
        copyFiles();
    }
    {
        std::unique_lock wait(lock);
        while (running > 0) {
            allDone.wait_for(wait, std::chrono::milliseconds(100));
            wait.unlock();
            reportProgress(done.load(), count);
            wait.lock();
        }
    }
    for (std::thread &t : threads)
        t.join();

    if (cancelled())
        return false;
    if (countInResult) {
        result.filesDone += copied.load();
        result.filesKept += kept.load();
        result.bytesDone += copiedBytes.load();
    }
    std::sort(failed.begin(), failed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[index, error] : failed)
        failures << std::move(error);
    reportProgress(count, count);
    return true;
}

bool FolderBackupEngine::zipList(const FolderBackupPlan &plan, const QString &archive,
                                 FolderBackupResult &result, QStringList &failures) {
    const FileListing &listing = plan.listing;
    ZipWriteOptions options;
    options.password = zipPasswordBytes(plan.job.zipParola1);
    options.storeUncompressed = [](const QString &path) { return isPackedFormat(path); };
    options.cancel = m_worker.cancelFlag();
    options.totalBytes = qint64(plan.listing.toplamBoyut);
    options.progress = [this](qint64 done, qint64 total) { reportProgress(done, total); };
    m_lastPercent = -1;
    reportProgress(0, 100);
    // Unreadable files are left out and reported one by one; the archive holds the rest.
    const ZipWriteResult written = writeZipArchive(archive,
                                                   {listing.size(),
                                                    [&](qsizetype i, QString &path, QString &name) {
                                                        name = listing.relativePath(i);
                                                        path = joinPath(listing.root, name);
                                                    }},
                                                   options);
    failures << written.failures;
    if (!written.ok) {
        if (!written.cancelled && !cancelled())
            failures.prepend(written.error);
        return false; // nothing of a half-written archive is left
    }
    // The archive holds the user's files: readable by the user alone.
    ::chmod(QFile::encodeName(archive).constData(), 0600);
    if (cancelled()) {
        QFile::remove(archive);
        return false;
    }
    QString verifyError;
    // A check that reads the directory record by record: memory stays flat however many files.
    if (!checkZipArchive(archive, written.entries, &verifyError)) {
        result.targetPath = archive;
        failures.prepend(verifyError);
        return false;
    }
    reportProgress(100, 100);
    result.targetPath = archive;
    result.filesDone = int(written.entries);
    result.bytesDone = written.bytesIn;
    return true;
}

FolderBackupResult FolderBackupEngine::run(const FolderBackupPlan &plan) {
    if (m_worker.isRunning()) {
        // One job at a time: the running one owns the cancel flag and the progress.
        FolderBackupResult busy;
        busy.errors << QStringLiteral("busy");
        return busy;
    }
    m_worker.resetCancel();
    return work(plan);
}

FolderBackupResult FolderBackupEngine::work(const FolderBackupPlan &plan) {
    FolderBackupResult result;
    const FolderJob &job = plan.job;
    const QString kaynak = job.kaynakDizin;

    // 1. The source must be there.
    if (plan.kaynakDizin.isEmpty() || !QDir::isAbsolutePath(plan.kaynakDizin) ||
        !QFileInfo(plan.kaynakDizin).isDir()) {
        result.outcome = FolderBackupOutcome::SourceMissing;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kKaynakYok);
        result.errors << kaynak + QStringLiteral(": ") + status::kKaynakYok;
        return result;
    }
    // 2. A target that is not an absolute folder would land somewhere below the working folder.
    if (plan.HedefDizin.isEmpty() || !QDir::isAbsolutePath(plan.HedefDizin)) {
        result.outcome = FolderBackupOutcome::Failed;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefGecersiz, job.hedefDizin);
        result.errors << status::kHedefGecersiz + u' ' + job.hedefDizin;
        return result;
    }
    // 3. A run of the same minute exists and may not be overwritten: nothing to do.
    if (QFileInfo::exists(plan.HedefDizin) && !job.uzerineYaz) {
        result.outcome = FolderBackupOutcome::TargetExists;
        return result;
    }
    // 4. Nothing matched and nothing failed: no run folder, no line; the job stays due.
    if (plan.listing.isEmpty() && plan.listing.complete()) {
        result.outcome = FolderBackupOutcome::NothingToBackUp;
        return result;
    }
    // What killed runs of this job left (folders of runs that did not end, deletions that did not
    // end) goes first; not where another job's run folders carry the same names.
    if (job.sharedBy.isEmpty()) {
        removeLeftRunFolders(job.hedefDizin, job.yedekAdi);
        if (!job.hedefDizin2.isEmpty())
            removeLeftRunFolders(job.hedefDizin2, job.yedekAdi);
        // A run folder of this minute that is worked in again as it stands.
        if (job.uzerineYaz) {
            removeLeftTemporaries(plan.HedefDizin, true);
            if (!plan.HedefDizin2.isEmpty())
                removeLeftTemporaries(plan.HedefDizin2, true);
        }
    }

    // 5. The run folder, under a temporary name until the run is done; a run that makes nothing
    // removes it again when it made it.
    RunFolder runFolder(plan.HedefDizin);
    RunFolder runFolder2(plan.HedefDizin2);
    const auto madeNothing = [&](FolderBackupOutcome outcome) {
        result.outcome = outcome;
        result.BackupComplete = false;
        result.targetPath.clear();
        result.secondTargetPath.clear();
        runFolder2.discard();
        runFolder.discard();
        return result;
    };
    QString folderError;
    if (!runFolder.make(false, &folderError)) {
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefOlusturulamadi, folderError);
        result.errors << plan.HedefDizin + QStringLiteral(": ") + status::kHedefOlusturulamadi;
        return madeNothing(FolderBackupOutcome::Failed);
    }
    const QString work = withoutTrailingSlash(runFolder.workPath());
    const QString workArchive = joinPath(work, archiveFileName(plan));

    // 6. The backup itself.
    QStringList failures;
    bool made = false; // something exists in the first target that the second may receive
    if (job.zipYedekle) {
        made = zipList(plan, workArchive, result,
                       failures); // an archive that fails the check is never copied on
    } else {
        copyList(plan.listing, work, runFolder.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                 job.uzerineYaz, result, failures, true);
        result.targetPath = plan.HedefDizin;
        // A run folder into which no file could be copied holds no backup.
        made = !cancelled() && (result.filesDone > 0 || result.filesKept > 0);
    }
    result.errors << plan.listing.errors << failures;

    if (cancelled()) {
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kIptal);
        return madeNothing(FolderBackupOutcome::Cancelled);
    }
    bool allOk = true;
    if (!plan.listing.complete()) {
        allOk = false;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kKlasorOkunamadi,
                                    firstOf(plan.listing.errors));
    } else if (job.zipYedekle && !made) {
        allOk = false;
        const bool unreadable = !result.targetPath.isEmpty();
        result.logLines << failLine(kaynak, plan.HedefDizin,
                                    unreadable ? status::kArsivOkunamiyor : status::kArsivOlusturulamadi,
                                    firstOf(failures));
    } else if (!failures.isEmpty()) {
        allOk = false;
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kDosyaKopyalanamadi, firstOf(failures));
    } else {
        result.logLines << okLine(kaynak, plan.HedefDizin);
    }
    if (!made) {
        if (allOk) // nothing listed could be read, yet nothing said so
            result.logLines << failLine(kaynak, plan.HedefDizin, status::kDosyaKopyalanamadi,
                                        firstOf(failures));
        return madeNothing(FolderBackupOutcome::Failed);
    }

    // 7. The second target gets what the first one holds.
    bool secondMade = false;
    if (made && !plan.HedefDizin2.isEmpty()) {
        QStringList failures2;
        QString second;
        QString error2;
        if (!QDir::isAbsolutePath(plan.HedefDizin2)) {
            failures2 << status::kHedefGecersiz + u' ' + job.hedefDizin2;
        } else if (!runFolder2.make(false, &error2)) {
            failures2 << status::kHedefOlusturulamadi + u' ' + error2;
        } else if (job.zipYedekle) {
            second = plan.archivePath2();
            m_lastPercent = -1;
            reportProgress(0, 1);
            QString error;
            if (copyFileKeepingTime(
                    workArchive, joinPath(withoutTrailingSlash(runFolder2.workPath()), archiveFileName(plan)),
                    job.uzerineYaz, &error, m_worker.cancelFlag(), nullptr,
                    runFolder2.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned) ==
                CopyOutcome::Failed)
                failures2 << error;
            reportProgress(1, 1);
        } else {
            second = plan.HedefDizin2;
            const QString work2 = withoutTrailingSlash(runFolder2.workPath());
            // The fresh run folder is the source, so the second target holds what the first got.
            const FileListing again =
                DosyaListesiOlustur(job.altDizin, work, work2, job.dosyaTurleri, {work2});
            failures2 << again.errors;
            copyList(again, work2, runFolder2.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned,
                     job.uzerineYaz, result, failures2, false);
        }
        if (cancelled()) {
            result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIptal);
            return madeNothing(FolderBackupOutcome::Cancelled);
        }
        result.errors << failures2;
        if (failures2.isEmpty()) {
            secondMade = true;
            result.secondTargetPath = second;
            result.logLines << okLine(plan.HedefDizin, plan.HedefDizin2);
        } else {
            allOk = false;
            // A second run folder made for a copy that brought nothing into it goes again.
            if (folderIsEmpty(runFolder2.workPath()))
                runFolder2.discard();
            else
                secondMade = true;
            result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIkinciHedef,
                                        firstOf(failures2));
        }
    }

    // 8. The run is done: its folders take their run folders' names, and only now count as backups.
    QString commitError;
    if (!runFolder.commit(&commitError)) {
        result.logLines.clear();
        result.logLines << failLine(kaynak, plan.HedefDizin, status::kHedefOlusturulamadi, commitError);
        result.errors << commitError;
        return madeNothing(FolderBackupOutcome::Failed);
    }
    if (job.zipYedekle)
        result.targetPath = plan.archivePath();
    if (secondMade && !runFolder2.commit(&commitError)) {
        allOk = false;
        result.secondTargetPath.clear();
        result.errors << commitError;
        result.logLines << failLine(plan.HedefDizin, plan.HedefDizin2, status::kIkinciHedef, commitError);
        runFolder2.discard();
    }

    // A backup was made: the run is stamped, whole or not. The run queue cleans up old backups after
    // a whole one when the run closes, as it does for every kind.
    result.outcome = allOk ? FolderBackupOutcome::Success : FolderBackupOutcome::Partial;
    result.BackupComplete = true;
    return result;
}

} // namespace zb::backup
