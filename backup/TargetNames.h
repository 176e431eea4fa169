#pragma once

// The names one copy or restore writes into the folders of its target, to tell apart, where the
// target's file system takes two names for one (letter case on exFAT, FAT and Windows shares, also
// "Ş" and "ş"; case-folding folders of ext4), a name that is taken by a file or folder that was
// there before the run from one taken by another name the run wrote itself: a file of a run never
// replaces, and a folder of a run never joins, another the same run wrote. Which names are one is
// asked of the file system itself, never of a table of letters.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

namespace zb::backup {

// What holds a name the run found taken in a folder of its target.
enum class NameHolder {
    Earlier, // a file or folder that was there before the run, or this very name written by the
             // run already: the rules for an existing name apply
    RunsOwn, // another name the run wrote there, which the file system takes for this one
};

// Safe to use from several threads at once. Folders are named by keys of the caller's choice (the
// same key for the same folder every time), such as their paths.
class TargetNames {
public:
    // Before the run writes into `folder` (open as folderFd, O_PATH will do): whether the run made
    // it (nothing in it is older than the run) or found it (what it holds now was there before the
    // run, and is read now). A folder entered already stays as it was entered.
    void enter(const QByteArray &folder, int folderFd, bool made);
    // The run wrote `name` into `folder`: a file, or a folder it made or entered.
    void wrote(const QByteArray &folder, const QByteArray &name);
    // `name` is taken in `folder` (open as folderFd): by what. `claim`: the run is about to put its
    // own in place of what was there (a file it overwrites, a folder it enters), which from then on
    // counts as the run's. A folder never entered counts as found without anything of the run's.
    NameHolder holderOf(int folderFd, const QByteArray &folder, const QByteArray &name, bool claim);

private:
    struct Folder {
        QSet<QByteArray> before;  // names that were there when the run entered it, not claimed since
        QSet<QByteArray> written; // names the run wrote or claimed
    };
    std::mutex m_lock;
    QHash<QByteArray, Folder> m_folders;
};

// Why `name` in the folder open as folderFd fails when the name is taken by another name the run
// wrote (NameHolder::RunsOwn): the file or folder statement by what holds it, with the system's
// words for a name that exists.
QString caseTwinReason(int folderFd, const QByteArray &name);

// The name among `candidates` that the file system of the folder open as folderFd takes for
// `name`, asked of the file system: `name` is made in a hidden folder of the run's own made in that
// folder (it folds names as its parent does), and each candidate looked for there. Empty when none
// is; `failed` is set when the file system could not be asked.
QByteArray nameTakenFor(int folderFd, const QByteArray &name, const QSet<QByteArray> &candidates,
                        bool *failed = nullptr);

} // namespace zb::backup
