#include "FolderCopy.h"

#include "EngineTexts.h"
#include "FileIO.h"
#include "NativeFileName.h"
#include "RunFolder.h"
#include "SystemErrorText.h"
#include "TargetNames.h"
#include "WorkerPool.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {
namespace {

constexpr size_t kChunk = 1 << 20;
// Files copied at once: past this the disk, not the processors, sets the pace.
constexpr int kCopyThreads = 8;
constexpr qint64 kLargeFile = qint64(8) << 20;

// Copies the bytes [from, to) of `in` to the same offsets of `out`. copy_file_range lets the kernel
// move the data (or share extents); plain reads and writes of one fixed buffer take over where the
// file systems do not support it. *end is where the source ended if it ended before `to` (it
// shrank), otherwise `to`. A failure sets *sourceFailed when it was the source's.
bool copyRange(int in, int out, qint64 from, qint64 to, bool &kernelCopy, std::unique_ptr<char[]> &buffer,
               const std::atomic_bool *cancel, qint64 *end, QString *error, bool *sourceFailed) {
    qint64 at = from;
    while (at < to) {
        if (cancel && *cancel) {
            *error = status::kIptal;
            return false;
        }
        const qint64 left = to - at;
        if (kernelCopy) {
            loff_t inAt = at, outAt = at;
            const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt,
                                                size_t(std::min<qint64>(left, qint64(kChunk) * 8)), 0);
            if (n > 0) {
                at += n;
                continue;
            }
            if (n == 0) {
                // Some file systems report 0 where they cannot copy; finish with plain reads.
                kernelCopy = false;
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EPERM || errno == EBADF) {
                kernelCopy = false;
                continue;
            }
            // The kernel's copy does not say which side failed: a full or read-only disk is the
            // copy's; anything else is tried again with plain reads and writes, which tell.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS) {
                *error = systemMessage(errno);
                return false;
            }
            kernelCopy = false;
            continue;
        }
        if (!buffer)
            buffer = std::make_unique<char[]>(kChunk);
        const ssize_t n = ::pread(in, buffer.get(), size_t(std::min<qint64>(left, kChunk)), off_t(at));
        if (n == 0) {
            *end = at;
            return true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *sourceFailed = true;
            *error = systemMessage(errno);
            return false;
        }
        if (!writeAllAt(out, buffer.get(), n, at, error))
            return false;
        at += n;
    }
    *end = to;
    return true;
}

} // namespace

// Streams the file's data up to `size`, the size the file had when it was opened: a file that
// grows meanwhile is copied as it was then, and a file whose reading does not end where its size
// says (the kernel's own files report 0 and may read on without end) gives no more than that size.
// A file that shrank gives what it still holds. The holes of a sparse file (a disk image, a
// preallocated database) stay holes in the copy, as cp -a keeps them: only the data the file
// system says the file holds (SEEK_DATA / SEEK_HOLE) is copied, and the copy is given the file's
// size at the end.
bool copyFileData(int in, int out, const struct stat &st, const std::atomic_bool *cancel, QString *error,
                  bool *sourceFailed) {
    bool sourceSide = false;
    if (!sourceFailed)
        sourceFailed = &sourceSide;
    *sourceFailed = false;
    const qint64 size = qint64(st.st_size);
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    qint64 end = 0;
    // A file with as many blocks as its size needs has no holes: copied straight, without asking.
    if (qint64(st.st_blocks) * 512 >= size)
        return copyRange(in, out, 0, size, kernelCopy, buffer, cancel, &end, error, sourceFailed);
    qint64 at = 0;
    while (at < size) {
        const off_t data = ::lseek(in, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // no data after `at`: a hole up to the end, or the file ended
            if (errno != EINVAL && errno != EOPNOTSUPP) {
                *sourceFailed = true;
                *error = systemMessage(errno);
                return false;
            }
            // A file system that cannot tell: the rest as it reads.
            if (!copyRange(in, out, at, size, kernelCopy, buffer, cancel, &end, error, sourceFailed))
                return false;
            if (end < size) // shrank: it holds what was read
                return true;
            at = size;
            break;
        }
        if (qint64(data) >= size)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            hole = off_t(size);
        const qint64 stop = std::min<qint64>(qint64(hole), size);
        if (!copyRange(in, out, qint64(data), stop, kernelCopy, buffer, cancel, &end, error, sourceFailed))
            return false;
        if (end < stop) { // shrank while it was read
            at = end;
            break;
        }
        at = stop;
    }
    // The holes at the end, and no more than the file still holds if it shrank.
    struct stat now {};
    qint64 length = size;
    if (::fstat(in, &now) == 0)
        length = std::min<qint64>(length, qint64(now.st_size));
    if (at > length)
        length = at;
    if (::ftruncate(out, off_t(length)) != 0) {
        *error = systemMessage(errno);
        return false;
    }
    return true;
}

namespace {

// The folders of a copy: made as the copy goes (readable by the user alone while it runs) and
// given the permission bits of the source folders they mirror once the copy is done, as cp -a
// does, so a private source folder stays private in the backup. The owner always keeps full
// access, so the cleanup can delete the backup later. A folder whose name the target holds under
// the name of another folder this copy made or entered (Docs and docs where letter case is folded)
// is not entered: its files would join the other's.
struct FolderMirror {
    QByteArray sourceRoot; // the file system's bytes, no trailing "/"
    QByteArray targetRoot;
    TargetNames &names;
    std::vector<std::pair<QByteArray, QByteArray>> made; // target folder, source folder
    QHash<QByteArray, QString> known;                    // relative folder: empty, or why it is not entered

    static QByteArray below(const QByteArray &root, QByteArrayView relative) {
        if (relative.isEmpty())
            return root;
        return (root.endsWith('/') ? root : root + '/') + relative.toByteArray();
    }
    QByteArray targetOf(QByteArrayView relative) const { return below(targetRoot, relative); }

    enum class Level { Ready, NotEntered, Failed };
    // Makes the missing levels of the folder at `relative` below the target, level by level. A
    // level that is not entered gives NotEntered with the reason in *why; one that cannot be made
    // Failed, and its files fail with their own reason.
    Level ensure(QByteArrayView relative, QString *why) {
        qsizetype at = 0;
        while (at < relative.size()) {
            qsizetype slash = relative.indexOf('/', at);
            if (slash < 0)
                slash = relative.size();
            const QByteArrayView parentPart = relative.first(at > 0 ? at - 1 : 0);
            const QByteArrayView level = relative.sliced(at, slash - at);
            const QByteArray prefix = relative.first(slash).toByteArray();
            at = slash + 1;
            if (const auto it = known.constFind(prefix); it != known.cend()) {
                if (!it.value().isEmpty()) {
                    *why = it.value();
                    return Level::NotEntered;
                }
                continue;
            }
            const QByteArray parent = targetOf(parentPart);
            const QByteArray path = targetOf(prefix);
            const QByteArray name = level.toByteArray();
            if (makeDirInRunFolder(path.constData(), 0700) == 0) {
                made.emplace_back(path, below(sourceRoot, prefix));
                names.enter(path, -1, true);
                names.wrote(parent, name);
                known.insert(prefix, {});
                continue;
            }
            if (errno != EEXIST)
                return Level::Failed;
            const FileDescriptor parentFolder(::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parentFolder.valid())
                return Level::Failed;
            if (names.holderOf(parentFolder.get(), parent, name, true) == NameHolder::RunsOwn) {
                *why = caseTwinReason(parentFolder.get(), name);
                known.insert(prefix, *why);
                return Level::NotEntered;
            }
            const FileDescriptor folder(
                ::open(path.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder.valid())
                return Level::Failed; // a file of the name: the files below fail by themselves
            names.enter(path, folder.get(), false);
            names.wrote(parent, name);
            known.insert(prefix, {});
        }
        return Level::Ready;
    }

    void applyModes() {
        // Deepest first: a folder that becomes read-only no longer matters to what is below it.
        std::sort(made.begin(), made.end(),
                  [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        for (const auto &[target, source] : made) {
            struct stat st {};
            if (::stat(source.constData(), &st) == 0)
                ::chmod(target.constData(), (st.st_mode & 07777) | S_IRWXU);
        }
        made.clear();
    }
};

// Where a copy's file goes, for a copy that asks which name holds it when it is taken: the folder
// by the key the copy's names know it by (its path) and the file's name there.
struct NameCheck {
    TargetNames &names;
    QByteArray folder;
    QByteArray name;
};

// Fills a created copy from the source: the data, the permission bits and the times, then closes
// it. False with the cancel text, or "<file>: <reason>" in *error: a failed read names the source
// file (sourcePath()), a failed write the copy (targetPath()), each path asked for only then; the
// caller removes the file.
template <typename SourcePath, typename TargetPath>
bool fillCopy(int in, FileDescriptor &out, const struct stat &st, const SourcePath &sourcePath,
              const TargetPath &targetPath, const std::atomic_bool *cancel, QString *error) {
    QString reason;
    bool sourceFailed = false;
    if (!copyFileData(in, out.get(), st, cancel, &reason, &sourceFailed)) {
        if (reason == status::kIptal)
            *error = reason;
        else
            *error = (sourceFailed ? sourcePath() : targetPath()) + QStringLiteral(": ") + reason;
        return false;
    }
    ::fchmod(out.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0 || ::close(out.release()) != 0) {
        *error = targetPath() + QStringLiteral(": ") + systemMessage(errno);
        return false;
    }
    return true;
}

// The copy of an open source file (`in`, a regular file whose state is `st`, read from `source`) to
// `target` by its path, as copyFileKeepingTime words it; with largeFileLane, files of kLargeFile
// bytes or more are copied while holding it, one at a time. With a name check, a target name that
// is taken by another name the copy wrote (names that differ only in letter case where the file
// system folds it) fails with that reason: it neither replaces nor is kept for that file.
CopyOutcome copyOpen(int in, const struct stat &st, const QString &source, const QString &target,
                     bool overwrite, QString *error, const std::atomic_bool *cancel, qint64 *bytes,
                     CopyTarget into, std::mutex *largeFileLane, const NameCheck *check = nullptr) {
    QString reason;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return CopyOutcome::Failed;
    };
    const auto sourcePath = [&] { return source; };
    const auto targetPath = [&] { return target; };
    const QByteArray dst = nativeFileName(target);
    // Whether the taken name is held by another name of the copy's (then `reason` says so); asked
    // once, since the answer claims the name for the copy where it overwrites.
    bool asked = false, twin = false;
    const auto takenByTwin = [&] {
        if (!check || asked)
            return twin;
        asked = true;
        const FileDescriptor folder(::open(check->folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid() && check->names.holderOf(folder.get(), check->folder, check->name, overwrite) ==
                                  NameHolder::RunsOwn) {
            twin = true;
            reason = target + QStringLiteral(": ") + caseTwinReason(folder.get(), check->name);
        }
        return twin;
    };
    // Several long streams at once would make a spinning disk seek between them all the time;
    // small files gain from company, large ones do not.
    std::unique_lock<std::mutex> lane;
    if (largeFileLane && st.st_size >= kLargeFile)
        lane = std::unique_lock(*largeFileLane);

    // In a folder of the run's own nothing counts as a backup before the run commits it, and a
    // run cut short leaves the whole folder to be removed: the copy may take its name at once.
    if (into == CopyTarget::RunOwned) {
        FileDescriptor out(openInRunFolder(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.valid()) {
            if (!fillCopy(in, out, st, sourcePath, targetPath, cancel, &reason)) {
                out.reset();
                ::unlink(dst.constData());
                return fail(reason);
            }
            if (bytes)
                *bytes = qint64(st.st_size);
            return CopyOutcome::Copied;
        }
        if (const int err = errno; err != EEXIST)
            return fail(target + QStringLiteral(": ") + targetErrorText(err, target));
        // The name is taken already: the rules for existing targets below apply.
        if (takenByTwin())
            return fail(reason);
    }

    // The data goes to a temporary file beside the target that takes the target's name only when
    // complete, so a copy cut short (a kill, a full disk) never leaves a file that looks finished.
    // Without overwrite an existing target is kept: it is looked for first, and the final rename
    // never replaces one that appeared meanwhile; nor, with a name check, does it replace a name
    // that was free when it was looked for.
    struct stat existing {};
    const bool taken = ::lstat(dst.constData(), &existing) == 0;
    if (taken && takenByTwin())
        return fail(reason);
    if (taken && !overwrite)
        return CopyOutcome::Kept;
    QByteArray written = dst + ".zbtmp-XXXXXX";
    FileDescriptor out(makeTempInRunFolder(written.data(), O_CLOEXEC));
    if (const int err = errno; !out.valid())
        return fail(target + QStringLiteral(": ") + targetErrorText(err, target));
    if (!fillCopy(in, out, st, sourcePath, targetPath, cancel, &reason)) {
        out.reset();
        ::unlink(written.constData());
        return fail(reason);
    }
    const bool replace = overwrite && (taken || !check);
    int renamed = renameInRunFolder(written.constData(), dst.constData(), replace ? 0 : RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST && !replace) {
        // Taken meanwhile: by another name of the copy's, or by a name overwriting may replace.
        if (takenByTwin()) {
            ::unlink(written.constData());
            return fail(reason);
        }
        if (overwrite)
            renamed = renameInRunFolder(written.constData(), dst.constData(), 0);
        else
            errno = EEXIST;
    }
    if (renamed != 0) {
        const int err = errno;
        ::unlink(written.constData());
        if (!overwrite && err == EEXIST)
            return CopyOutcome::Kept;
        return fail(target + QStringLiteral(": ") + targetErrorText(err, target));
    }
    if (bytes)
        *bytes = qint64(st.st_size);
    return CopyOutcome::Copied;
}

// The copy of file `index` of `listing`, open as `in`, into a run folder by its name within the run
// folder's mirror of its folder (open, known to `names` as folderKey); as copyOpen, to which it
// leaves a name that is taken by anything but another name of the copy's.
CopyOutcome copyInRunFolder(int in, const struct stat &st, int targetFolder, const char *name,
                            const FileListing &listing, qsizetype index, const QString &targetRoot,
                            bool overwrite, QString *error, const std::atomic_bool *cancel, qint64 *bytes,
                            std::mutex *largeFileLane, TargetNames &names, const QByteArray &folderKey) {
    std::unique_lock<std::mutex> lane;
    if (st.st_size >= kLargeFile)
        lane = std::unique_lock(*largeFileLane);
    const auto sourcePath = [&] { return listing.sourcePath(index); };
    const auto targetPath = [&] { return listing.targetPath(index, targetRoot); };
    FileDescriptor out(openAtInRunFolder(targetFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) {
        if (const int err = errno; err != EEXIST) {
            const QString target = targetPath();
            *error = target + QStringLiteral(": ") + targetErrorText(err, target);
            return CopyOutcome::Failed;
        }
        // The name is taken already: by another name of this copy's (a letter-case twin where the
        // file system folds letter case), which stays as it is, or the rules for existing targets
        // apply.
        if (names.holderOf(targetFolder, folderKey, name, overwrite) == NameHolder::RunsOwn) {
            *error = targetPath() + QStringLiteral(": ") + caseTwinReason(targetFolder, name);
            return CopyOutcome::Failed;
        }
        lane = {};
        return copyOpen(in, st, sourcePath(), targetPath(), overwrite, error, cancel, bytes,
                        CopyTarget::RunOwned, largeFileLane);
    }
    if (!fillCopy(in, out, st, sourcePath, targetPath, cancel, error)) {
        out.reset();
        ::unlinkat(targetFolder, name, 0);
        return CopyOutcome::Failed;
    }
    *bytes = qint64(st.st_size);
    return CopyOutcome::Copied;
}

} // namespace

CopyOutcome copyFileKeepingTime(const QString &source, const QString &target, bool overwrite, QString *error,
                                const std::atomic_bool *cancel, qint64 *bytes, CopyTarget into) {
    struct stat st {};
    QString reason;
    FileDescriptor in(openSourceFile(AT_FDCWD, nativeFileName(source).constData(), true, &st, &reason));
    if (!in.valid()) {
        if (error)
            *error = source + QStringLiteral(": ") + reason;
        return CopyOutcome::Failed;
    }
    return copyOpen(in.get(), st, source, target, overwrite, error, cancel, bytes, into, nullptr);
}

namespace {

// A run: files that follow each other in the listing and lie in one folder, copied by one worker.
struct FileRun {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype folder = 0; // index into the folders of the copy
};

// Files a worker takes at once: enough that taking them costs nothing against copying them.
constexpr qsizetype kRunLength = 256;
// Workers in one folder at once. Files created side by side in one folder wait on that folder's
// lock in the kernel, and eight workers waiting there burn the processors (twice the time of cp -a
// on a folder of many small files); one worker alone loses what reading side by side gains when
// the data is not cached (the copy of a large folder is then no faster than cp -a). Three keep
// most of the one and little of the other.
constexpr int kWorkersPerFolder = 3;

// The runs handed to the workers: different folders are copied side by side, a folder by at most
// kWorkersPerFolder workers at a time. Runs are handed out in the listing's order, skipping those
// whose folder is busy; a worker with nothing to take waits for one to end.
class RunQueue {
public:
    RunQueue(std::vector<FileRun> runs, qsizetype folders, const std::atomic_bool *cancel)
        : m_runs(std::move(runs)), m_taken(m_runs.size(), 0), m_busy(size_t(folders), 0), m_cancel(cancel) {}

    // The next run, or nullptr when all are taken (or the copy is cancelled).
    const FileRun *take() {
        std::unique_lock hold(m_lock);
        for (;;) {
            if (m_cancel && *m_cancel)
                return nullptr;
            while (m_first < m_runs.size() && m_taken[m_first])
                ++m_first;
            if (m_first == m_runs.size())
                return nullptr;
            for (size_t r = m_first; r < m_runs.size(); ++r) {
                if (!m_taken[r] && m_busy[size_t(m_runs[r].folder)] < kWorkersPerFolder) {
                    m_taken[r] = 1;
                    ++m_busy[size_t(m_runs[r].folder)];
                    return &m_runs[r];
                }
            }
            // Every run left is in a folder being worked in; one ends soon. The timeout lets a
            // cancel be seen without anyone telling.
            m_freed.wait_for(hold, std::chrono::milliseconds(50));
        }
    }

    void done(const FileRun &run) {
        {
            const std::lock_guard hold(m_lock);
            --m_busy[size_t(run.folder)];
        }
        m_freed.notify_all();
    }

private:
    std::vector<FileRun> m_runs;
    std::vector<char> m_taken;
    std::vector<int> m_busy;
    size_t m_first = 0;
    const std::atomic_bool *m_cancel;
    std::mutex m_lock;
    std::condition_variable m_freed;
};

// The name part of a relative path.
QByteArrayView baseName(QByteArrayView relative) {
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? relative : relative.sliced(slash + 1);
}

// The folder part of a relative path ("" for the root).
QByteArrayView folderPart(QByteArrayView relative) {
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? QByteArrayView() : relative.first(slash);
}

} // namespace

bool copyListing(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                 const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                 ListingCopyCounts &counts, QStringList &failures) {
    const auto cancelled = [cancel] { return cancel && *cancel; };
    const qsizetype count = listing.size();
    progress(0, count);

    // The folders first, in the listing's order, so the copies below never wait on each other; and
    // the runs of files, each within one folder.
    // The names the copy writes, so that a name the target takes for another of the copy's (letter
    // case where the file system folds it) never replaces nor joins it: everything in a run folder
    // the run made is the run's, what an existing one held was there before.
    TargetNames names;
    FolderMirror mirror{nativeFileName(withoutTrailingSlash(listing.root)),
                        nativeFileName(withoutTrailingSlash(targetRoot)),
                        names,
                        {},
                        {}};
    {
        const FileDescriptor root(::open(mirror.targetRoot.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        names.enter(mirror.targetRoot, root.get(), into == CopyTarget::RunOwned);
    }
    const auto modes = qScopeGuard([&mirror] { mirror.applyModes(); });
    std::vector<QByteArray> folders; // relative, as the file system's bytes
    std::vector<QString> notEntered; // by folder: why its files are not copied, or empty
    std::vector<FileRun> runs;
    {
        QHash<QByteArrayView, qsizetype> known;
        for (qsizetype i = 0; i < count && !cancelled(); ++i) {
            const QByteArrayView folder = folderPart(listing.files.bytesAt(i));
            if (!runs.empty() && runs.back().end == i && runs.back().end - runs.back().begin < kRunLength &&
                folders[size_t(runs.back().folder)] == folder) {
                ++runs.back().end;
                continue;
            }
            auto it = known.find(folder);
            if (it == known.end()) {
                folders.emplace_back(folder.toByteArray());
                it = known.insert(QByteArrayView(folders.back()), qsizetype(folders.size() - 1));
                QString why;
                if (mirror.ensure(folder, &why) != FolderMirror::Level::NotEntered)
                    why.clear();
                notEntered.push_back(why);
            }
            runs.push_back(FileRun{i, i + 1, it.value()});
        }
    }

    // Then the files on several threads, a run at a time: most of a small file's time is spent
    // waiting on the file system (open, create), which several files in different folders can do
    // at once. Into a run folder a run's files are opened by name within their two folders, opened
    // once per run, so no file's whole path is looked up twice. Failures are reported in the
    // listing's order whatever order the threads end in.
    RunQueue queue(std::move(runs), qsizetype(folders.size()), cancel);
    std::atomic<qsizetype> done{0};
    std::atomic<int> copied{0}, kept{0};
    std::atomic<qint64> copiedBytes{0};
    std::mutex lock;
    std::mutex largeFileLane;
    std::vector<std::pair<qsizetype, QString>> failed;
    // The source's files are read only as the listing saw them: each run's folder opened once,
    // level by level below the source and never through a link (ListedFileOpener), so a folder
    // swapped for a link meanwhile leads nowhere outside the source, and no file open waits.
    const auto copyRun = [&](const FileRun &run) {
        ListedFileOpener sources(listing);
        const QByteArray folderKey = mirror.targetOf(folders[size_t(run.folder)]);
        const QString &folderNotEntered = notEntered[size_t(run.folder)];
        FileDescriptor targetFolder;
        if (into == CopyTarget::RunOwned && folderNotEntered.isEmpty())
            targetFolder.reset(::open(folderKey.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        std::string name;
        for (qsizetype i = run.begin; i < run.end; ++i) {
            if (cancelled())
                return;
            QString error;
            qint64 bytes = 0;
            CopyOutcome outcome = CopyOutcome::Failed;
            struct stat st {};
            const QByteArrayView base = baseName(listing.files.bytesAt(i));
            name.assign(base.data(), size_t(base.size()));
            if (!folderNotEntered.isEmpty()) {
                // Its folder would join another of the copy's: the file is named, not copied.
                error = listing.targetPath(i, targetRoot) + QStringLiteral(": ") + folderNotEntered;
                outcome = CopyOutcome::Failed;
            } else if (FileDescriptor in(sources.open(i, &st, &error)); !in.valid()) {
                outcome = CopyOutcome::Failed;
            } else if (targetFolder.valid()) {
                outcome =
                    copyInRunFolder(in.get(), st, targetFolder.get(), name.c_str(), listing, i, targetRoot,
                                    overwrite, &error, cancel, &bytes, &largeFileLane, names, folderKey);
            } else {
                const NameCheck check{names, folderKey, QByteArray(name.data(), qsizetype(name.size()))};
                outcome = copyOpen(in.get(), st, listing.sourcePath(i), listing.targetPath(i, targetRoot),
                                   overwrite, &error, cancel, &bytes, into, &largeFileLane, &check);
            }
            switch (outcome) {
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
    };
    const auto copyFiles = [&] {
        while (const FileRun *run = queue.take()) {
            copyRun(*run);
            queue.done(*run);
        }
    };
    {
        WorkerPool workers(
            int(std::clamp<qsizetype>(count, 1, std::min(availableProcessors(), kCopyThreads))), copyFiles);
        if (workers.empty())
            copyFiles();
        while (!workers.finished()) {
            workers.waitFor(std::chrono::milliseconds(100));
            progress(done.load(), count);
        }
    }

    if (cancelled())
        return false;
    counts.copied = copied.load();
    counts.kept = kept.load();
    counts.bytes = copiedBytes.load();
    std::sort(failed.begin(), failed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[index, error] : failed)
        failures << std::move(error);
    progress(count, count);
    return true;
}

} // namespace zb::backup
