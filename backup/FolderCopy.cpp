#include "FolderCopy.h"

#include "EngineTexts.h"
#include "FileIO.h"
#include "NativeFileName.h"
#include "RunFolder.h"
#include "WorkerPool.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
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
            if (makeDirInRunFolder(nativeFileName(targets.at(i)).constData(), 0700) != 0 && errno != EEXIST)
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
        FileDescriptor out(openInRunFolder(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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
    FileDescriptor out(makeTempInRunFolder(written.data(), O_CLOEXEC));
    if (!out.valid())
        return fail(target + QStringLiteral(": ") + systemMessage(errno));
    if (!fillCopy(in.get(), out, st, target, cancel, &reason)) {
        out.reset();
        ::unlink(written.constData());
        return fail(reason);
    }
    const int renamed =
        renameInRunFolder(written.constData(), dst.constData(), overwrite ? 0 : RENAME_NOREPLACE);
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

bool copyListing(const FileListing &listing, const QString &targetRoot, CopyTarget into, bool overwrite,
                 const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                 ListingCopyCounts &counts, QStringList &failures) {
    const auto cancelled = [cancel] { return cancel && *cancel; };
    const qsizetype count = listing.size();
    progress(0, count);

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
    std::vector<std::pair<qsizetype, QString>> failed;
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
