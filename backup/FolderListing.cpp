#include "FolderListing.h"

#include "CaseFold.h"
#include "EngineTexts.h"
#include "FileIO.h"
#include "FileMask.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zb::backup {

QString cleanFolder(const QString &path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QString joinPath(const QString &folder, const QString &name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool isInside(const QString &child, const QString &parent) {
    return child.size() > parent.size() && child.startsWith(parent) &&
           (parent.endsWith(u'/') || child.at(parent.size()) == u'/');
}

namespace {

// ---------------------------------------------------------------------------------------------
// Masks

// A mask folded once and matched against many names.
struct Mask {
    QString folded;
    bool matches(const QString &foldedName) const { return foldedMaskMatches(folded, foldedName); }
};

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

    // One name of a folder read: its bytes lie in the folder's block of names, so a folder of
    // hundreds of thousands of files costs little more than its names while it is sorted.
    struct Entry {
        qsizetype offset = 0; // in the block of names
        qint64 size = 0;
        int mask = 0;       // the first mask that takes the file
        quint16 length = 0; // a name has at most 255 bytes
        bool ascii = false; // every byte below 0x80: compared without decoding
        bool link = false;  // a link to a regular file, whose text follows
        QByteArray linkText;
    };
    struct Names {
        QByteArray bytes;
        std::vector<Entry> entries;

        QByteArrayView at(const Entry &e) const {
            return QByteArrayView(bytes.constData() + e.offset, e.length);
        }
        // Sorted by name: A-Z folded to a-z first, then exactly, as the names compare decoded.
        void sort() {
            std::sort(entries.begin(), entries.end(), [this](const Entry &a, const Entry &b) {
                const QByteArrayView x = at(a), y = at(b);
                if (a.ascii && b.ascii) {
                    const qsizetype n = std::min(x.size(), y.size());
                    for (qsizetype i = 0; i < n; ++i) {
                        const char cx = x[i] >= 'A' && x[i] <= 'Z' ? char(x[i] + 32) : x[i];
                        const char cy = y[i] >= 'A' && y[i] <= 'Z' ? char(y[i] + 32) : y[i];
                        if (cx != cy)
                            return cx < cy;
                    }
                    if (x.size() != y.size())
                        return x.size() < y.size();
                    return x.compare(y) < 0;
                }
                const QString nx = fileNameFromNative(x), ny = fileNameFromNative(y);
                const QString fx = foldAZ(nx), fy = foldAZ(ny);
                return fx != fy ? fx < fy : nx < ny;
            });
        }
        void release() {
            bytes = QByteArray();
            entries = std::vector<Entry>();
        }
    };

    bool foreignPseudo(long type) const { return type != rootFsType && isPseudoFileSystem(type); }

    // Whether a file that lies on another device than its folder (a link's target, a file bound
    // onto this name) belongs to a pseudo file system.
    bool onForeignPseudo(const QByteArray &folder, const char *name) const {
        struct statfs fs {};
        return ::statfs((folder + '/' + name).constData(), &fs) == 0 && foreignPseudo(long(fs.f_type));
    }

    enum class Read { Whole, Failed, PseudoFileSystem };

    // The source folder, open while the walk goes: every folder below it is opened from it, one
    // level at a time and never through a link, so a folder that became a link since its parent
    // was read is not walked (it fails by name).
    int rootFd = -1;

    // Reads one folder completely and closes it before going deeper, so the depth of the tree
    // never holds open descriptors. `relative`: its path below the source (empty: the source).
    Read readFolder(const QString &folder, const QString &relative, Names &files, Names &dirs) {
        const bool root = relative.isEmpty();
        const QByteArray native = nativeFileName(folder);
        const int fd = root ? ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0)
                            : openFolderBeneath(rootFd, nativeFileName(relative), O_RDONLY);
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
            const QByteArrayView rawName(raw);
            Entry e;
            e.length = quint16(rawName.size());
            e.ascii = std::all_of(rawName.begin(), rawName.end(), [](char c) { return uchar(c) < 0x80; });
            if (type == DT_DIR) {
                e.offset = dirs.bytes.size();
                dirs.bytes += rawName;
                dirs.entries.push_back(e);
                continue;
            }
            if (type != DT_REG && type != DT_LNK)
                continue; // devices, pipes and sockets are not files to back up
            const QString folded = foldForMask(fileNameFromNative(rawName));
            const auto taken =
                std::find_if(masks.begin(), masks.end(), [&](const Mask &m) { return m.matches(folded); });
            if (taken == masks.end())
                continue;
            e.mask = int(taken - masks.begin());
            if (type == DT_LNK) {
                // A link counts as the file it names; links to folders are never followed and
                // links that lead nowhere are not files. What the link says is what the listing
                // saw: a link pointed elsewhere since is told by its text, while the file it names
                // may be saved anew meanwhile.
                char text[4096];
                const ssize_t n = ::readlinkat(fd, raw, text, sizeof text);
                if (n <= 0 || n == ssize_t(sizeof text) || ::fstatat(fd, raw, &st, 0) != 0 ||
                    !S_ISREG(st.st_mode))
                    continue;
                e.link = true;
                e.linkText = QByteArray(text, n);
            } else if (!haveStat && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            // A file of another device (a link's target, a file bound onto this name) may be a
            // kernel-made one, such as /proc/self/pagemap: its size is no size, its reading may
            // not end.
            if (st.st_dev != folderStat.st_dev && onForeignPseudo(native, raw))
                continue;
            e.size = qint64(st.st_size);
            e.offset = files.bytes.size();
            files.bytes += rawName;
            files.entries.push_back(e);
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
        Names files, dirs;
        if (readFolder(folder, relative, files, dirs) == Read::PseudoFileSystem)
            return false;
        files.sort();
        const QByteArray nativeRelative = nativeFileName(relative);
        for (const Entry &f : files.entries) {
            buckets[size_t(f.mask)].append(nativeRelative, files.at(f));
            if (f.link)
                buckets[size_t(f.mask)].markLastAsLink(f.linkText);
            out->dosyaSayisi += 1;
            out->toplamBoyut += double(f.size);
        }
        files.release(); // before going deeper
        if (!altDizin)
            return true;
        dirs.sort();
        for (const Entry &d : dirs.entries) {
            if (dirs.at(d).startsWith('.') && !hiddenFolders)
                continue;
            const QString name = fileNameFromNative(dirs.at(d));
            const QString resolvedChild = joinPath(resolvedFolder, name);
            if (excluded.contains(resolvedChild))
                continue;
            if (walk(joinPath(folder, name), resolvedChild,
                     relative.isEmpty() ? name : relative + u'/' + name))
                out->klasorSayisi += 1;
        }
        return true;
    }
};

} // namespace

// -------------------------------------------------------------------------------------------------
// Listing

void RelativePathList::append(const QString &path) {
    m_bytes += nativeFileName(path);
    m_ends.push_back(m_bytes.size());
}

void RelativePathList::append(QByteArrayView folder, QByteArrayView name) {
    if (!folder.isEmpty()) {
        m_bytes += folder;
        m_bytes += '/';
    }
    m_bytes += name;
    m_ends.push_back(m_bytes.size());
}

void RelativePathList::append(const RelativePathList &other) {
    const qsizetype base = m_bytes.size();
    const qsizetype first = size();
    for (const auto &[index, target] : other.m_links)
        m_links.emplace_back(first + index, target);
    m_bytes += other.m_bytes;
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    for (const qsizetype end : other.m_ends)
        m_ends.push_back(base + end);
}

void RelativePathList::squeeze() {
    m_bytes.squeeze();
    m_ends.shrink_to_fit();
    m_links.shrink_to_fit();
}

void RelativePathList::markLastAsLink(QByteArray target) {
    if (!isEmpty())
        m_links.emplace_back(size() - 1, std::move(target));
}

const QByteArray *RelativePathList::linkTarget(qsizetype i) const {
    const auto it = std::lower_bound(m_links.begin(), m_links.end(), i,
                                     [](const auto &link, qsizetype index) { return link.first < index; });
    return it != m_links.end() && it->first == i ? &it->second : nullptr;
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
            walker.masks.push_back(Mask{foldForMask(trimmed)});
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
    // The source itself is the user's choice, also when it is reached through a link.
    walker.rootFd = ::open(nativeFileName(listing.root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (walker.rootFd < 0) {
        listing.errors << listing.root + QStringLiteral(": ") + systemMessage(errno);
        return listing;
    }
    walker.walk(listing.root, resolvedPath(listing.root), QString());
    ::close(walker.rootFd);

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

// -------------------------------------------------------------------------------------------------
// Reading what was listed

ListedFileOpener::ListedFileOpener(const FileListing &listing) : m_listing(listing) {}

ListedFileOpener::~ListedFileOpener() {
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    if (m_root >= 0)
        ::close(m_root);
}

int ListedFileOpener::folderOf(qsizetype i, QString *error) {
    const QByteArrayView path = m_listing.files.bytesAt(i);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArrayView folder = slash < 0 ? QByteArrayView() : path.first(slash);
    if (!m_haveFolder || folder != QByteArrayView(m_folder)) {
        if (m_root < 0 && m_rootError == 0) {
            m_root = ::open(nativeFileName(m_listing.root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_root < 0)
                m_rootError = errno;
        }
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folder = folder.toByteArray();
        m_folderFd = m_root < 0 ? -1 : openFolderBeneath(m_root, folder, O_PATH);
        m_folderError = m_root < 0 ? m_rootError : m_folderFd < 0 ? errno : 0;
        m_haveFolder = true;
    }
    if (m_folderFd < 0)
        *error = m_listing.sourcePath(i) + QStringLiteral(": ") + systemMessage(m_folderError);
    return m_folderFd;
}

ListedFileTestHooks &listedFileTestHooks() {
    static ListedFileTestHooks hooks;
    return hooks;
}

int ListedFileOpener::open(qsizetype i, struct stat *st, QString *error) {
    if (const auto &hook = listedFileTestHooks().beforeOpen)
        hook(m_listing, i);
    const int folder = folderOf(i, error);
    if (folder < 0)
        return -1;
    const QByteArrayView path = m_listing.files.bytesAt(i);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = (slash < 0 ? path : path.sliced(slash + 1)).toByteArray();
    const QByteArray *listed = m_listing.files.linkTarget(i);
    QString reason;
    int fd = -1;
    if (!listed) {
        fd = openSourceFile(folder, name.constData(), false, st, &reason);
    } else {
        // A listed link is read only while it says what it said then, and through that text: a
        // link pointed elsewhere since (at a file outside the source, at a secret) is not followed
        // there.
        char target[4096];
        const ssize_t n = ::readlinkat(folder, name.constData(), target, sizeof target);
        if (n < 0 || QByteArrayView(target, n) != *listed) {
            *error = m_listing.sourcePath(i) + QStringLiteral(": ") +
                     statementWithSystemText(kLinkChangedStatement,
                                             n > 0 ? QStringLiteral("-> ") +
                                                         fileNameFromNative(QByteArrayView(target, n))
                                                   : QStringLiteral("no longer a symbolic link"));
            return -1;
        }
        fd = openSourceFile(folder, listed->constData(), true, st, &reason);
    }
    if (fd < 0) {
        *error = m_listing.sourcePath(i) + QStringLiteral(": ") + reason;
        return -1;
    }
    return fd;
}

qint64 DosyaBoyutu(const QString &path, bool *found) {
    struct stat st {};
    const bool ok =
        !path.isEmpty() && ::stat(nativeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (found)
        *found = ok;
    return ok ? qint64(st.st_size) : 0;
}

} // namespace zb::backup
