#include "FileRestoreRecord.h"

#include "FileIO.h"
#include "NativeFileName.h"
#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {
namespace {

constexpr auto kRecordPrefix = "FileRestore-";
constexpr auto kRecordSuffix = ".zbfilerestore";
constexpr auto kMakingSuffix = ".zbfilerestore-making";

const QByteArray kKind = "kind";
const QByteArray kSource = "source";
const QByteArray kTarget = "target";
const QByteArray kToken = "token";
const QByteArray kFolder = "folder";
const QByteArray kClaim = "claim";
const QByteArray kLogged = "logged";
const QByteArray kZip = "zip";

QString recordFolderOf(const QString &folder) {
    return folder.isEmpty() ? programFolder() : withSlash(folder);
}

QByteArray levelsText(const QStringList &levels) {
    QByteArray text;
    for (const QString &level : levels) {
        if (!text.isEmpty())
            text += '/';
        text += nativeFileName(level);
    }
    return text;
}

QByteArray recordLine(const QByteArray &key, const QByteArray &value) {
    return key + '=' + value.toPercentEncoding() + '\n';
}

// A restore waits here, between the claim of a name and its rename, when a test names a FIFO in
// ZB_TEST_HOLD_RESTORE_CLAIM: it writes the claimed name into it, then waits until the test writes
// to it (or ends the process, as a kill at that moment would).
void holdAtClaimForTests(const QStringList &levels) {
    const QByteArray fifo = qgetenv("ZB_TEST_HOLD_RESTORE_CLAIM");
    if (fifo.isEmpty())
        return;
    const QByteArray said = levelsText(levels) + '\n';
    int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    QString ignored;
    writeAll(fd, said.constData(), said.size(), &ignored);
    ::close(fd);
    fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char c = 0;
    while (::read(fd, &c, 1) > 0) {
    }
    ::close(fd);
}

struct RecordLines {
    QList<std::pair<QByteArray, QByteArray>> lines;
    QByteArray value(const QByteArray &key) const {
        for (const auto &[k, v] : lines)
            if (k == key)
                return v;
        return {};
    }
    QList<QByteArray> values(const QByteArray &key) const {
        QList<QByteArray> out;
        for (const auto &[k, v] : lines)
            if (k == key)
                out << v;
        return out;
    }
};

// Only whole lines: a kill while a line was written leaves a piece without its line end.
RecordLines parseRecord(const QByteArray &bytes) {
    RecordLines record;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            record.lines.append({line.left(eq), QByteArray::fromPercentEncoding(line.mid(eq + 1))});
    }
    return record;
}

bool isPlainName(const QByteArray &name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The folder at `relative` below root without following a link on the way; -1 when it is not there.
int openBelow(int root, const QByteArray &relative) {
    if (relative.isEmpty())
        return ::dup(root);
    for (const QByteArray &level : relative.split('/'))
        if (!isPlainName(level))
            return -1;
    return openFolderBeneath(root, relative, O_RDONLY);
}

bool regularFile(int folder, const char *name, struct stat *st) {
    return ::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode);
}

// A claim is removed only while it is the empty file the restore made and its temporary file, which
// the rename would have taken away with the claim, is still beside it.
void removeLeftClaim(int root, const QByteArray &claim, const QByteArray &prefix) {
    const qsizetype space = claim.indexOf(' ');
    if (space <= 0)
        return;
    const QByteArray path = QByteArray::fromPercentEncoding(claim.left(space));
    const QByteArray temporary = QByteArray::fromPercentEncoding(claim.mid(space + 1));
    if (!temporary.startsWith(prefix) || !isPlainName(temporary))
        return;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (!isPlainName(name))
        return;
    FileDescriptor folder(openBelow(root, slash < 0 ? QByteArray() : path.left(slash)));
    if (!folder.valid())
        return;
    struct stat claimed {};
    struct stat waiting {};
    if (!regularFile(folder.get(), temporary.constData(), &waiting) ||
        !regularFile(folder.get(), name.constData(), &claimed) || claimed.st_size != 0 ||
        (claimed.st_dev == waiting.st_dev && claimed.st_ino == waiting.st_ino))
        return;
    ::unlinkat(folder.get(), name.constData(), 0);
    ::unlinkat(folder.get(), temporary.constData(), 0);
}

// Removes the restore's temporary files (and only they carry its token) from one folder.
void removeLeftTemporaries(int root, const QByteArray &relative, const QByteArray &prefix) {
    const int fd = openBelow(root, relative);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            names << name;
    }
    for (const QByteArray &name : names) {
        struct stat st {};
        if (regularFile(::dirfd(dir), name.constData(), &st))
            ::unlinkat(::dirfd(dir), name.constData(), 0);
    }
    ::closedir(dir);
}

enum class Settled { Done, NotReachable };

Settled settleRecord(const RecordLines &record) {
    const QString target = QString::fromUtf8(record.value(kTarget));
    const QByteArray token = record.value(kToken);
    if (target.isEmpty() || token.isEmpty() || token.contains('/'))
        return Settled::Done; // nothing a restore could be put right by (a record cut by a kill)
    const QByteArray prefix = ".zbrestore-" + token + '-';
    FileDescriptor root(::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A target folder that is not there now may be on a disk that is not plugged in (its mount
    // folder empty): what the restore left there is put right another time.
    if (!root.valid())
        return Settled::NotReachable;
    for (const QByteArray &claim : record.values(kClaim))
        removeLeftClaim(root.get(), claim, prefix);
    for (const QByteArray &folder : record.values(kFolder))
        removeLeftTemporaries(root.get(), folder, prefix);
    return Settled::Done;
}

// Removes the records a program was killed while making (FileRestoreRecord::create).
void removeLeftMakings(const QString &folder) {
    removeLeftRecordMakings(folder, QLatin1String(kRecordPrefix) + u'*' + QLatin1String(kMakingSuffix),
                            [](int, const QByteArray &path) { ::unlink(path.constData()); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FileRestoreRecord

FileRestoreRecord::~FileRestoreRecord() {
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

void FileRestoreRecord::create(const QString &recordFolder, bool zip, const QString &source,
                               const QString &target) {
    if (m_fd >= 0)
        return;
    const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QString base = recordFolderOf(recordFolder) + QLatin1String(kRecordPrefix) +
                         QString::number(::getpid()) + u'-' + QString::fromLatin1(token);
    const QByteArray making = QFile::encodeName(base + QLatin1String(kMakingSuffix));
    const int fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray head = recordLine(kKind, zip ? kZip : kFolder) + recordLine(kSource, source.toUtf8()) +
                            recordLine(kTarget, target.toUtf8()) + recordLine(kToken, token);
    QString ignored;
    const QString path = base + QLatin1String(kRecordSuffix);
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, head.constData(), head.size(), &ignored) ||
        ::fdatasync(fd) != 0 || ::rename(making.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(making.constData());
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_path = path;
    m_prefix = ".zbrestore-" + token + '-';
}

void FileRestoreRecord::append(const QByteArray &key, const QByteArray &value) {
    if (m_fd < 0)
        return;
    // One write of a whole line: a kill leaves it whole or without its line end, never another
    // line's piece in it.
    const QByteArray line = recordLine(key, value);
    QString ignored;
    writeAll(m_fd, line.constData(), line.size(), &ignored);
}

void FileRestoreRecord::noteFolder(const QStringList &levels) {
    const QString key = levels.join(u'/');
    if (m_fd < 0 || m_folders.contains(key))
        return;
    m_folders.insert(key);
    append(kFolder, levelsText(levels));
}

ClaimSteps FileRestoreRecord::claimSteps(const QStringList &levels, int folder, const QByteArray &name,
                                         const QByteArray &temporary) {
    ClaimSteps steps;
    steps.before = [this, levels, folder, name, temporary] {
        // A name that has appeared since the restore looked (the user's file) is not claimed: the
        // claim fails on it, and it is never written down as one.
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return;
        append(kClaim, levelsText(levels).toPercentEncoding() + ' ' + temporary.toPercentEncoding());
    };
    steps.made = [levels] { holdAtClaimForTests(levels); };
    return steps;
}

// ---------------------------------------------------------------------------------------------
// Settling

RunLogEntry LeftFileRestore::logEntry() const {
    return {source, target, false, kFileRestoreCutShort, {}};
}

QList<LeftFileRestore> settleCutShortFileRestores(const QString &recordFolder) {
    QList<LeftFileRestore> left;
    const QString folder = recordFolderOf(recordFolder);
    removeLeftMakings(folder);
    const QStringList names = QDir(folder).entryList(
        QStringList{QLatin1String(kRecordPrefix) + u'*' + QLatin1String(kRecordSuffix)},
        QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(folder + name);
        FileDescriptor fd(::open(path.constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
        if (!fd.valid())
            continue;
        struct stat opened {};
        struct stat named {};
        // Otherwise its restore still works, or the record went (another start settled it) or
        // another file has its name now, while this waited for it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &opened) != 0 ||
            opened.st_nlink == 0 || ::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
            named.st_ino != opened.st_ino)
            continue;
        QFile file;
        QByteArray bytes;
        if (file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = file.readAll();
        file.close();
        const RecordLines record = parseRecord(bytes);
        LeftFileRestore restore;
        restore.zip = record.value(kKind) == kZip;
        restore.source = QString::fromUtf8(record.value(kSource));
        restore.target = QString::fromUtf8(record.value(kTarget));
        const bool given = record.value(kLogged) == "1";
        if (settleRecord(record) == Settled::Done) {
            ::unlink(path.constData());
        } else if (!given) {
            const QByteArray line = recordLine(kLogged, "1");
            QString ignored;
            writeAll(fd.get(), line.constData(), line.size(), &ignored);
        }
        if (!given && !restore.target.isEmpty())
            left << restore;
    }
    return left;
}

} // namespace zb::backup
