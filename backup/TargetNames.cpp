/*
 * Keeps, for each folder key, the names that were in the folder when the run entered it and the
 * names the run wrote there, all under one mutex. enter() must come before the run writes into a
 * folder, and wrote() records each name as it is written. holderOf() uses both sets to tell
 * whether a taken name belongs to something older or to another of the run's own names. For a name
 * found in neither set, it asks nameTakenFor(), which makes the name inside a fresh probe folder
 * and looks each older name up there.
 */
#include "TargetNames.h"

#include "FileIO.h"
#include "SystemErrorText.h"

#include <QRandomGenerator>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {
namespace {

// The names a folder holds now ("." and ".." aside).
QSet<QByteArray> namesIn(int folderFd) {
    QSet<QByteArray> names;
    // "." is opened again from folderFd so that a descriptor opened with O_PATH can still be
    // listed. A folder that cannot be opened or listed gives no names.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    // Only a successful fdopendir takes over fd, so closedir() closes it later; on failure the
    // descriptor is still this function's to close.
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *de = ::readdir(dir)) {
        const char *n = de->d_name;
        // Only the entries "." and ".." are skipped; names such as ".x" or "..x" are kept.
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
            names.insert(QByteArray(n));
    }
    ::closedir(dir);
    return names;
}

} // namespace

void TargetNames::enter(const QByteArray &folder, int folderFd, bool made) {
    {
        const std::lock_guard hold(m_lock);
        // A folder already entered returns before its listing is read, so it is never read twice.
        if (m_folders.contains(folder))
            return;
    }
    // Read outside the lock: the run writes into the folder only after it was entered.
    Folder entered;
    // A folder the run made holds nothing older, so `before` stays empty, and holderOf() then
    // never starts the file-system probe for it.
    if (!made)
        entered.before = namesIn(folderFd);
    const std::lock_guard hold(m_lock);
    m_folders.insert(folder, std::move(entered)); // kept as first entered when it was meanwhile
}

void TargetNames::wrote(const QByteArray &folder, const QByteArray &name) {
    const std::lock_guard hold(m_lock);
    // operator[] makes an entry with an empty `before` for a folder that was never entered.
    m_folders[folder].written.insert(name);
}

NameHolder TargetNames::holderOf(int folderFd, const QByteArray &folder, const QByteArray &name, bool claim) {
    const std::lock_guard hold(m_lock);
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return NameHolder::Earlier; // not a folder of the run's: as any existing name
    Folder &f = it.value();
    // A name the run itself already wrote or claimed takes the rules for an existing name.
    if (f.written.contains(name))
        return NameHolder::Earlier;
    QByteArray earlier;
    if (f.before.contains(name)) {
        earlier = name;
    } else if (!f.before.isEmpty()) {
        // Held under another name: one that was there before, or one of the run's. Asked of the
        // file system only here, where names meet, so a run whose names never do pays nothing.
        bool failed = false;
        // If the probe cannot be made, `earlier` stays empty and the answer is RunsOwn. Example on
        // a case-blind disk: with before={"Foto"}, a query for "foto" probes and finds "Foto", so
        // the answer is Earlier.
        earlier = nameTakenFor(folderFd, name, f.before, &failed);
    }
    if (earlier.isEmpty())
        return NameHolder::RunsOwn;
    // Continuing the example, a claim moves "Foto" out of `before` and puts "foto" into `written`,
    // so a later query for "foto" stops at the `written` check.
    if (claim) {
        f.before.remove(earlier);
        f.written.insert(name);
    }
    return NameHolder::Earlier;
}

QByteArray nameTakenFor(int folderFd, const QByteArray &name, const QSet<QByteArray> &candidates,
                        bool *failed) {
    // `*failed` is cleared only once the name has been made inside the probe folder.
    if (failed)
        *failed = true;
    QByteArray probe;
    // Up to 100 random probe names are tried. EEXIST tries another name; any other error gives up
    // with an empty result.
    for (int attempt = 0; attempt < 100; ++attempt) {
        probe = ".zbcase-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (::mkdirat(folderFd, probe.constData(), 0700) == 0)
            break;
        if (errno != EEXIST)
            return {};
        probe.clear();
    }
    if (probe.isEmpty())
        return {};
    QByteArray found;
    {
        FileDescriptor folder(
            ::openat(folderFd, probe.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        FileDescriptor made(folder.valid()
                                ? ::openat(folder.get(), name.constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                : -1);
        if (made.valid()) {
            // Only the file's existence matters, so it is closed at once.
            made.reset();
            if (failed)
                *failed = false;
            struct stat st {};
            for (const QByteArray &candidate : candidates) {
                // The probe folder holds only `name`, so a candidate is found there only when the
                // file system folds it onto `name`. `name` itself is skipped.
                if (candidate != name &&
                    ::fstatat(folder.get(), candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    found = candidate;
                    break;
                }
            }
            ::unlinkat(folder.get(), name.constData(), 0);
        }
    }
    ::unlinkat(folderFd, probe.constData(), AT_REMOVEDIR);
    return found;
}

QString caseTwinReason(int folderFd, const QByteArray &name) {
    struct stat st {};
    // The link is not followed, so a symbolic link or a missing name gets the file statement.
    const bool folder =
        ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    return statementWithSystemText(folder ? kCaseTwinFolderStatement : kCaseTwinFileStatement,
                                   systemOwnText(EEXIST));
}

} // namespace zb::backup
