/*
 * Restores a backup folder into a target folder and turns the outcome into a run's result.
 * FolderRestorePlan::prepare lists the backup with one mask. restoreFolder then opens each listed
 * file through a ListedFileOpener and gives a copying writer to RestoreTarget::placeFile, which
 * makes the file's folders level by level below the open root and writes under a temporary name
 * before renaming. FileRestoreResult gathers counters and failures as the loop runs, conclude
 * settles its outcome once, and restoreRunResult maps it onto a RunResult with its log line.
 * openFolder and placeFile share the RestoreTarget's name table through keys built the same way
 * from the relative path.
 */
#include "FolderRestore.h"

#include "BackupStamp.h" // BackSlash
#include "FileIO.h"
#include "FileRestoreRecord.h"
#include "FolderCopy.h" // copyFileData
#include "NativeFileName.h"
#include "RunFolder.h" // renameNoReplaceAt
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {
namespace {

// A level of a relative path that stays where it is put.
bool plainLevel(const QString &level) {
    // A rejected level would climb out of the folder (".."), stay where it is ("."), split into
    // several levels ("/") or be cut short by a NUL once made a C string; "a/b" as one level fails
    // where {"a","b"} passes.
    return !level.isEmpty() && level != QLatin1String(".") && level != QLatin1String("..") &&
           !level.contains(u'/') && !level.contains(QChar(0));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RestoreTarget

RestoreTarget::RestoreTarget(const QString &root) : m_rootPath(withoutTrailingSlash(root)) {
    // Opened by path, so the root itself may be reached through a link; every level below it is
    // reached from this descriptor alone.
    m_root = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On failure the reason is kept for error() and for later openFolder calls. On success the
    // root is entered in the name table under the empty key, as not made by this restore.
    if (m_root < 0)
        m_error = root + QStringLiteral(": ") + systemMessage(errno);
    else
        m_names.enter({}, m_root, false);
}

RestoreTarget::~RestoreTarget() {
    if (m_root >= 0)
        ::close(m_root);
}

// Walks the levels from the root, making each missing folder and opening it relative to the one
// before. An empty list gives a fresh descriptor of the root itself, and the caller closes
// whatever is returned.
int RestoreTarget::openFolder(const QStringList &levels, QString *error) {
    if (m_root < 0) {
        *error = m_error;
        return -1;
    }
    // A duplicate, so the walk's descriptor can be replaced level by level without closing m_root.
    FileDescriptor current(::dup(m_root));
    QString shown = m_rootPath;
    QByteArray key; // the folder's key among the restore's names
    for (const QString &level : levels) {
        shown += u'/' + level;
        if (!plainLevel(level)) {
            *error = shown + QStringLiteral(": ") + systemMessage(EINVAL);
            return -1;
        }
        const QByteArray name = nativeFileName(level);
        const QByteArray parentKey = key;
        // For levels {"a","b"} the key becomes "a", then "a/b": the same form placeFile builds as
        // folderKey, so both look up the same entries.
        key = key.isEmpty() ? name : key + '/' + name;
        // The mode 0777 is narrowed by the process umask. EEXIST means some entry of that name is
        // already there; the openat below decides whether it is a folder.
        const bool made = ::mkdirat(current.get(), name.constData(), 0777) == 0;
        if (!made && errno != EEXIST) {
            *error = shown + QStringLiteral(": ") + targetErrorText(errno, shown);
            return -1;
        }
        // A folder of the name that is another of the restore's own is not entered: the two would
        // be one.
        if (!made && m_names.holderOf(current.get(), parentKey, name, true) == NameHolder::RunsOwn) {
            *error = shown + QStringLiteral(": ") + caseTwinReason(current.get(), name);
            return -1;
        }
        // O_NOFOLLOW: a link in place of a folder is refused, never entered.
        const int next =
            ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            *error = shown + QStringLiteral(": ") + systemMessage(errno);
            return -1;
        }
        // The folder is recorded under its key with whether this restore made it, and its name is
        // recorded as written in its parent, so later names are checked against both.
        m_names.enter(key, next, made);
        m_names.wrote(parentKey, name);
        current.reset(next);
    }
    // The last level's descriptor passes to the caller.
    return current.release();
}

bool RestoreTarget::makeFolder(const QStringList &relative, QString *error) {
    const int fd = openFolder(relative, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Checks the name, opens its folder, then refuses or keeps an existing entry. Otherwise it writes
// a temporary file, gives it its mode and time, closes it and renames it to the name; each failure
// after the temporary file exists unlinks it.
RestoreTarget::Placed RestoreTarget::placeFile(const QStringList &relative, const Writer &write,
                                               bool overwrite, int mode, const struct timespec *mtime,
                                               QString *error) {
    const QString shown = m_rootPath + u'/' + relative.join(u'/');
    auto fail = [&](const QString &why) {
        *error = shown + QStringLiteral(": ") + why;
        return Placed::Failed;
    };
    // An empty path, or a last level such as "..", is refused before any folder is made.
    if (relative.isEmpty() || !plainLevel(relative.last()))
        return fail(systemMessage(EINVAL));
    FileDescriptor folder(openFolder(relative.mid(0, relative.size() - 1), error));
    if (!folder.valid())
        return Placed::Failed;
    const QByteArray name = nativeFileName(relative.last());
    // Built like openFolder's key: {"a","b","f.txt"} gives folderKey "a/b" and name "f.txt".
    QByteArray folderKey;
    for (qsizetype i = 0; i + 1 < relative.size(); ++i)
        folderKey += (i > 0 ? "/" : "") + nativeFileName(relative.at(i));
    // A name taken by another name this restore wrote (its letter-case twin) stays as it is.
    const auto takenByTwin = [&] {
        return m_names.holderOf(folder.get(), folderKey, name, overwrite) == NameHolder::RunsOwn;
    };

    struct stat existing {};
    // Without following a link, a link at the name is the entry itself and is never taken for a
    // folder; with overwrite the rename replaces the link instead of writing through it.
    const bool exists = ::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // A twin is reported as such even when it is a folder or overwriting is off, because this
    // check comes first.
    if (exists && takenByTwin())
        return fail(caseTwinReason(folder.get(), name));
    if (exists && S_ISDIR(existing.st_mode))
        return fail(systemMessage(EISDIR));
    // The existing entry is left untouched and nothing is written.
    if (exists && !overwrite)
        return Placed::Kept;

    QByteArray temp;
    FileDescriptor out;
    if (m_record)
        m_record->noteFolder(relative.mid(0, relative.size() - 1));
    // When a record is kept, it learns the folder before a temporary file exists there, and its
    // prefix names that file.
    const QByteArray tempPrefix = m_record ? m_record->temporaryPrefix() : QByteArray(".zbrestore-");
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        // Random base-36 names with O_EXCL: a clash (EEXIST) tries another name, up to 100 times,
        // and any other error ends the file at once. Mode 0600 keeps the half-written file from
        // others.
        temp = tempPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        out.reset(::openat(folder.get(), temp.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST)
            return fail(targetErrorText(errno, shown));
    }
    if (!out.valid())
        return fail(systemMessage(EEXIST));
    auto abandon = [&](const QString &why) {
        out.reset();
        ::unlinkat(folder.get(), temp.constData(), 0);
        return fail(why);
    };

    QString why;
    if (!write(out.get(), &why))
        return abandon(why);
    ::fchmod(out.get(), mode_t(mode >= 0 ? (mode & 0777) : 0644));
    if (mtime) {
        const struct timespec times[2] = {{0, UTIME_NOW}, *mtime};
        if (::futimens(out.get(), times) != 0)
            return abandon(systemMessage(errno));
    }
    // The close is checked because a write error may only show here; the temporary file is then
    // removed and the name is untouched.
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlinkat(folder.get(), temp.constData(), 0);
        return fail(systemMessage(err));
    }

    int renamed = 0;
    // With overwrite, one rename replaces whatever holds the name, so the old file and the new one
    // never mix. The record is told just before.
    if (overwrite) {
        if (m_record)
            m_record->beforeReplacingRename(relative);
        renamed = ::renameat(folder.get(), temp.constData(), folder.get(), name.constData());
    } else {
        // No replacement even if the name appeared meanwhile, on every file system.
        renamed = renameNoReplaceAt(folder.get(), temp.constData(), folder.get(), name.constData(),
                                    m_record ? m_record->claimSteps(relative, folder.get(), name, temp)
                                             : ClaimSteps{});
        // The name appeared after the fstatat above. It is kept as an existing entry would be,
        // unless it is a twin of a name this restore wrote.
        if (renamed != 0 && errno == EEXIST) {
            ::unlinkat(folder.get(), temp.constData(), 0);
            if (takenByTwin())
                return fail(caseTwinReason(folder.get(), name));
            return Placed::Kept;
        }
    }
    if (renamed != 0) {
        const int err = errno;
        ::unlinkat(folder.get(), temp.constData(), 0);
        return fail(targetErrorText(err, shown));
    }
    // Recorded only after the rename, so the twin checks of later files see only names actually
    // placed.
    m_names.wrote(folderKey, name);
    return Placed::Written;
}

// ---------------------------------------------------------------------------------------------
// Results

bool FileRestoreResult::logged() const {
    // TargetExists and NothingToRestore are left out: they write no log line.
    return outcome == FileRestoreOutcome::Success || outcome == FileRestoreOutcome::Failed ||
           outcome == FileRestoreOutcome::Cancelled;
}

QString FileRestoreResult::shortStatusText(const Translator &tr) const {
    if (ok())
        return translated(tr, status::kBasarili);
    return translated(tr, status::kBasarisiz) + translated(tr, reason);
}

QString FileRestoreResult::statusText(const Translator &tr) const {
    const QString text = shortStatusText(tr);
    if (ok() || detail.isEmpty())
        return text;
    return text + u' ' + translateSystemStatements(detail, tr);
}

// Only the first call sets reason and detail. Each call with a non-empty what adds to errors, the
// list conclude counts.
void FileRestoreResult::fail(const QString &why, const QString &what) {
    if (reason.isEmpty()) {
        reason = why;
        detail = what;
    }
    if (!what.isEmpty())
        errors << what;
}

void FileRestoreResult::conclude(bool cancelled) {
    // Without a cancel the outcome rests on errors alone: one failed file among many makes the
    // whole restore Failed.
    if (!cancelled) {
        outcome = errors.isEmpty() ? FileRestoreOutcome::Success : FileRestoreOutcome::Failed;
        return;
    }
    // A cancel overrides failures already seen: the reason becomes the cancel's text and the
    // detail is dropped, while errors keeps every failure.
    outcome = FileRestoreOutcome::Cancelled;
    reason = status::kIptal;
    detail.clear();
}

RunResult restoreRunResult(const FileRestoreResult &result) {
    RunResult run;
    run.targetPath = result.target;
    run.handOver = false; // a restore hands nothing over
    // NothingToRestore and TargetExists set only a status; the run's outcome stays as RunResult
    // starts it.
    switch (result.outcome) {
    case FileRestoreOutcome::Success:
        run.outcome = RunOutcome::Whole;
        run.status = restorestatus::kTamamlandi;
        break;
    case FileRestoreOutcome::NothingToRestore:
        run.status = restorestatus::kTamamlandi;
        break;
    case FileRestoreOutcome::TargetExists:
        run.status = restorestatus::kHedefMevcut;
        break;
    case FileRestoreOutcome::Failed:
    case FileRestoreOutcome::Cancelled:
        // Whether any file was written decides between a partial and a failed run; kept files do
        // not count.
        run.outcome = runOutcome(result.filesDone > 0, false);
        run.status = status::kBasarisiz;
        run.reason = {result.reason, result.detail};
        break;
    }
    // The log line carries a reason and detail only when the restore did not succeed.
    if (result.logged())
        run.logEntries << RunLogEntry{result.source, result.target, result.ok(),
                                      result.ok() ? QString() : result.reason,
                                      result.ok() ? QString() : result.detail};
    return run;
}

// ---------------------------------------------------------------------------------------------
// Folder restore

FolderRestorePlan FolderRestorePlan::prepare(const FolderRestoreJob &job) {
    FolderRestorePlan plan;
    plan.job = job;
    // The listing's target paths are built without a trailing "/", while the plan keeps the target
    // with one.
    const QString hedef = withoutTrailingSlash(job.hedefDizin);
    plan.hedefDizin = BackSlash(hedef);
    // The target is passed as the folder to exclude, so a target inside the backup folder is never
    // walked.
    plan.listing = DosyaListesiOlustur(job.altDizin, job.kaynakDizin, hedef, QStringList{job.maske}, {hedef});
    return plan;
}

FileRestoreResult restoreFolder(const FolderRestorePlan &plan, const RunEnvironment &env) {
    FileRestoreResult result;
    result.source = plan.job.kaynakDizin;
    result.target = plan.hedefDizin;
    const FileListing &listing = plan.listing;
    const auto cancelled = [&env] { return env.cancelled(); };

    // A missing source fails before the target is touched. QFileInfo follows a link here, so a
    // source reached through one is accepted.
    if (!QFileInfo(plan.job.kaynakDizin).isDir()) {
        result.fail(status::kKaynakYok, plan.job.kaynakDizin + QStringLiteral(": ") + systemMessage(ENOENT));
        return result;
    }
    // What a killed restore left is gone before the target is looked at: its empty claims would
    // otherwise stand for restored files.
    settleCutShortFileRestores();
    // Any existing entry at the target, folder or not, stops the restore when overwriting is off.
    // Nothing is written and no reason is set.
    if (QFileInfo::exists(plan.hedefDizin) && !plan.job.uzerineYaz) {
        result.outcome = FileRestoreOutcome::TargetExists;
        return result;
    }
    QString why;
    if (!makeFolderPath(plan.hedefDizin, &why)) {
        result.fail(status::kHedefOlusturulamadi, why);
        return result;
    }
    // Folders that could not be read count as failures, yet the files that were listed are still
    // restored.
    for (const QString &e : listing.errors)
        result.fail(status::kKlasorOkunamadi, e);
    // A mask matching nothing with no read errors ends as NothingToRestore; the same with one
    // unreadable folder ends as Failed.
    const qsizetype count = listing.size();
    if (count == 0) {
        result.outcome =
            result.errors.isEmpty() ? FileRestoreOutcome::NothingToRestore : FileRestoreOutcome::Failed;
        return result;
    }
    // Opened only after makeFolderPath made the target, so failing here means the target cannot be
    // opened, not that it is missing.
    RestoreTarget target(plan.hedefDizin);
    if (!target.isOpen()) {
        result.fail(status::kHedefOlusturulamadi, target.error());
        return result;
    }
    // The record is handed to the target before the first file and outlives every placeFile call,
    // since both live until this function returns.
    FileRestoreRecord record;
    record.create({}, false, plan.job.kaynakDizin, plan.hedefDizin);
    target.keepRecord(&record);

    env.reportProgress(0, int(count));
    // The backup's files are read as the listing saw them: never through a folder or a file that
    // became a link since, never waiting on a FIFO put where a file was.
    ListedFileOpener sources(listing);
    for (qsizetype i = 0; i < count; ++i) {
        if (cancelled())
            break;
        // Listing paths use "/" between levels, so "a/b/f" gives {"a","b","f"}, the levels
        // placeFile expects.
        const QStringList relative = listing.relativePath(i).split(u'/');
        struct stat st {};
        QString openError;
        // st is the file's state at opening: its size bounds the copy, and its mode and
        // modification time go to the restored file.
        FileDescriptor in(sources.open(i, &st, &openError));
        if (!in.valid()) {
            result.fail(restorestatus::kDosyaGeriYuklenemedi, openError);
            env.reportProgress(int(i + 1), int(count));
            continue;
        }
        qint64 written = 0;
        // No more than the size the file has now: a file that grows meanwhile is restored as it
        // was; the holes of a sparse file stay holes.
        const auto copy = [&](int out, QString *error) {
            QString reason;
            bool sourceFailed = false;
            if (!copyFileData(in.get(), out, st, env.cancelFlag, &reason, &sourceFailed)) {
                // A read of the backup names the backup's file; a write is the restored file's, whose
                // path the placing gives.
                *error = sourceFailed ? listing.sourcePath(i) + QStringLiteral(": ") + reason : reason;
                return false;
            }
            struct stat copied {};
            // The bytes counted are the restored file's size after the copy; if fstat fails, the
            // size seen at opening is used instead.
            written = ::fstat(out, &copied) == 0 ? qint64(copied.st_size) : qint64(st.st_size);
            return true;
        };
        QString error;
        // Only the permission bits pass on: the mask 0777 drops setuid, setgid and sticky bits.
        switch (target.placeFile(relative, copy, plan.job.uzerineYaz, int(st.st_mode & 0777), &st.st_mtim,
                                 &error)) {
        case RestoreTarget::Placed::Written:
            ++result.filesDone;
            result.bytesDone += written;
            break;
        case RestoreTarget::Placed::Kept:
            ++result.filesKept;
            break;
        case RestoreTarget::Placed::Failed:
            if (cancelled())
                continue; // reported as a cancel after the loop
            result.fail(restorestatus::kDosyaGeriYuklenemedi, error);
            break;
        }
        env.reportProgress(int(i + 1), int(count));
    }
    // Checked again here, so a cancel set during the last file still ends as Cancelled.
    result.conclude(cancelled());
    return result;
}

QString restoreMegabytes(double bytes) {
    // Turkish grouping and decimal comma, whatever the system locale is.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text = turkish.toString(bytes / 1024.0 / 1024.0, 'f', 2);
    const QString point = turkish.decimalPoint();
    // Zeros are trimmed only after a decimal point: 1294467072 bytes gives "1.234,50", then
    // "1.234,5 MB"; 0 bytes gives "0,00", then "0 MB".
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text + QStringLiteral(" MB");
}

} // namespace zb::backup
