#include "FileRestoreRecord.h"

#include "FileIO.h"
#include "KillClaim.h"
#include "NativeFileName.h"
#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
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

std::function<void(const QStringList &)> &renameHold() {
    static std::function<void(const QStringList &)> hold;
    return hold;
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

RecordLines recordLinesOf(const QByteArray &text) {
    RecordLines record;
    for (const auto &[key, value] : zb::claimLines(text))
        record.lines.append({key, QByteArray::fromPercentEncoding(value)});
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

Settled settleRecord(const RecordLines &record, const MountTables &mounts) {
    const QString target = QString::fromUtf8(record.value(kTarget));
    const QByteArray token = record.value(kToken);
    if (target.isEmpty() || token.isEmpty() || token.contains('/'))
        return Settled::Done; // nothing a restore could be put right by (a record cut by a kill)
    const QByteArray prefix = ".zbrestore-" + token + '-';
    // A target on a disk that is not there now (a restore into a USB disk's mount point, the disk
    // unplugged): its empty mount folder opens, but what the restore left is on the disk, and is
    // put right once the disk is back.
    if (!absentDiskOf(target, mounts).isEmpty())
        return Settled::NotReachable;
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

} // namespace

// ---------------------------------------------------------------------------------------------
// FileRestoreRecord

void FileRestoreRecord::setRenameHold(std::function<void(const QStringList &levels)> hold) {
    renameHold() = std::move(hold);
}

void FileRestoreRecord::beforeReplacingRename(const QStringList &levels) {
    if (const auto &hold = renameHold())
        hold(levels);
}

void FileRestoreRecord::create(const QString &recordFolder, bool zip, const QString &source,
                               const QString &target) {
    if (m_claim.held())
        return;
    const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QString base = recordFolderOf(recordFolder) + QLatin1String(kRecordPrefix) +
                         QString::number(::getpid()) + u'-' + QString::fromLatin1(token);
    const QByteArray head = recordLine(kKind, zip ? kZip : kFolder) + recordLine(kSource, source.toUtf8()) +
                            recordLine(kTarget, target.toUtf8()) + recordLine(kToken, token);
    int error = 0;
    if (KillClaim::make(base + QLatin1String(kMakingSuffix), base + QLatin1String(kRecordSuffix), head,
                        m_claim, &error) != KillClaim::Outcome::Taken)
        return;
    m_prefix = ".zbrestore-" + token + '-';
}

void FileRestoreRecord::append(const QByteArray &key, const QByteArray &value) {
    // One write of a whole line, on the disk before the step it describes: a kill leaves it whole
    // or without its line end, never another line's piece in it.
    m_claim.append(recordLine(key, value));
}

void FileRestoreRecord::noteFolder(const QStringList &levels) {
    const QString key = levels.join(u'/');
    if (!m_claim.held() || m_folders.contains(key))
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
    steps.made = [levels] {
        if (const auto &hold = renameHold())
            hold(levels);
    };
    return steps;
}

// ---------------------------------------------------------------------------------------------
// Settling

RunLogEntry LeftFileRestore::logEntry() const {
    return {source, target, false, kFileRestoreCutShort, {}};
}

QList<LeftFileRestore> settleCutShortFileRestores(const QString &recordFolder, const MountTables &mounts) {
    QList<LeftFileRestore> left;
    const QString folder = recordFolderOf(recordFolder);
    KillClaim::removeLeftMakings(folder, QLatin1String(kRecordPrefix) + u'*' + QLatin1String(kMakingSuffix),
                                 [](int, const QByteArray &path) { ::unlink(path.constData()); });
    const QStringList names = QDir(folder).entryList(
        QStringList{QLatin1String(kRecordPrefix) + u'*' + QLatin1String(kRecordSuffix)},
        QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // Otherwise its restore still works, or the record went (another start settled it).
        FoundClaim found = FoundClaim::judge(folder + name);
        if (found.state() != FoundClaim::State::Gone)
            continue;
        const RecordLines record = recordLinesOf(found.text());
        LeftFileRestore restore;
        restore.zip = record.value(kKind) == kZip;
        restore.source = QString::fromUtf8(record.value(kSource));
        restore.target = QString::fromUtf8(record.value(kTarget));
        const bool given = record.value(kLogged) == "1";
        if (settleRecord(record, mounts) == Settled::Done)
            found.remove();
        else if (!given)
            found.append(recordLine(kLogged, "1"));
        if (!given && !restore.target.isEmpty())
            left << restore;
    }
    return left;
}

} // namespace zb::backup
