#pragma once

// The run folder of one run: made under a temporary name, committed under its own name when the
// run is done, discarded with what it made when the run made nothing; and the folders a database
// server writes into.

#include "FileIO.h"
#include "KillClaim.h"
#include "TargetDisk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include <sys/types.h>

namespace zb::backup {

// The user a database server runs as: the owner of a folder the server made itself (its lock-file
// folder, serverAccountOf in FirebirdRestore.h).
struct ServerAccount {
    bool known = false;
    unsigned uid = 0;
    unsigned gid = 0;
    QList<unsigned> groups; // its groups, the main one included
    QString name;           // its user name, or the number when it has none
};

// Creates a folder with its missing parents. Each level created takes the permission bits of the
// folder it is made in, so that a database server running as another user may write where the
// user let it write into the parent (the server writes restored databases and MS SQL backup files
// itself). A level made in a folder of the server's own user (`server`, when known), or in a level
// made so, takes that folder's group with group access, as a set-group-id folder would give it,
// when the server belongs to that group: the server then writes into it through its group. Nothing
// is opened to other users. True when the folder exists afterwards; otherwise the reason in
// *error. `created` receives the levels this call made, outermost first.
bool makeServerFolder(const QString &path, QString *error = nullptr, QStringList *created = nullptr,
                      const ServerAccount &server = {});
// Whether a level makeServerFolder makes in a folder of this owner and group (parentMadeSo: a level
// it made so itself) takes the folder's group with group access: the folder is the server's own
// (or such a level), the server belongs to its group and this program's user may give it.
bool takesServerGroup(const ServerAccount &server, unsigned parentOwner, unsigned parentGroup,
                      bool parentMadeSo);

// Whether a target base folder (HEDEF_DIZIN, HEDEFDIZIN2) names a folder here: an empty or relative
// path (such as "D:\Yedek" from an old Windows job) would put run folders below whatever the
// working folder is.
bool isUsableTarget(const QString &baseFolder);

// What a run folder's name carries while its run works: a folder so named is no backup (its run
// did not end) and is removed at the job's next run.
inline const QString kPartialRunSuffix = QStringLiteral(".zbpart");

// Why a run does not work in a run folder whose name another job's run folders carry as well.
inline const QString kRunFolderOfAnotherJob =
    QStringLiteral("Aynı yedek klasörü adını kullanan başka bir yedekleme var ve bu klasör zaten var ya da "
                   "yapılıyor; içine yazılmadı.");

// What marks the name of a run folder that a run makes under its unfinished name: the file
// "<run folder>.zblock" beside it, made only where none exists, locked while its run lives and
// naming its owner (the computer, its boot, the process and when the process started). Through it
// a program tells a run of its own or of another live program (two users, two computers writing to
// one share) from one that a kill or a power cut left, also where the file system has no rename
// that refuses to replace a name.
inline const QString kRunClaimSuffix = QStringLiteral(".zblock");

// Removes what a run that no longer lives left of a run folder (an absolute path without a trailing
// slash): its unfinished folder, the empty folder it claimed the name with and its claim. Nothing
// goes while a live run, of this program or of another, holds the claim; a claim another computer
// made is left to that computer. Returns the folders removed.
QStringList removeLeftRun(const QString &runFolder);

// Holds a folder that a run works in, or that a deletion removes, for as long as `held` stays open:
// another program's run neither works in it nor removes it meanwhile. Busy when a live run of
// another program (or another run of this one) holds it, Failed when it cannot be opened; Held also
// where the file system cannot tell.
enum class FolderHold { Held, Busy, Failed };
FolderHold holdFolder(const QString &folder, FileDescriptor &held);

// The run folder of one run, and what its making created. A run that has not ended works in the
// folder under a temporary name (the run folder's name + ".zbpart", readable by the user alone)
// and commit() gives it the run folder's name once the run is done, so only a completed run ever
// carries a run folder's name. A run folder that exists already (a second run of the same minute
// that may overwrite) is worked in as it is, unless another job's run folders share its name or a
// run of another program works in it. Between the programs that may write into one target, a run
// claims its run folder's name before it makes its unfinished folder (kRunClaimSuffix) and holds the
// folder it works in, so no run takes, fills or removes a folder another live run works in. A run that made
// nothing leaves nothing behind: discard() removes the folder it worked in with everything in it when this
// run created it, and the parents it created when they are empty; a folder that existed before is never
// touched.
//
// What the run wrote is on the disk before the folder takes its name, and the name is on the disk
// before commit() returns (so before the job is stamped and old backups are cleaned up): after a
// power cut a folder that carries a run folder's name never holds empty or short files. One
// syncfs() of the folder's file system does it, which on a tree of many small files costs a
// fraction of an fsync() of each file; the folder is held open from its making on, so that a
// write-back error of the run's files is reported then.
//
// A process that has to end at once while a run still works in its temporary folder (see
// EngineThread::beginEnding) removes that folder first: the temporary folders that exist are known
// until they are committed or discarded. Everything the runs make in them goes through the calls
// below (makeInRunFolder and the others), which the removal waits for and which fail once it has
// begun, so no worker of a run that is still going can leave anything behind it.
class RunFolder {
public:
    explicit RunFolder(QString path = {}) : m_path(std::move(path)) {}
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;
    const QString &path() const { return m_path; }
    // Where the run writes: the temporary folder until commit(), the run folder itself after it
    // (or when it existed, or for a server's folder).
    const QString &workPath() const { return m_work.isEmpty() ? m_path : m_work; }
    bool existed() const { return m_existed; }
    // Another job's run folders may carry this folder's name (names that share a run-folder key,
    // and a target): a folder of this name, or its unfinished one, that exists already may be that
    // job's backup or its work in progress, which cannot be told from one of this job's. make()
    // then neither works in it nor removes it, and fails.
    void setNameShared(bool shared) { m_nameShared = shared; }
    // Where the system says which disks are mounted: a run folder on a disk that is not there is
    // not made (on the system disk below its empty mount folder).
    void setMounts(MountTables mounts) { m_mounts = std::move(mounts); }
    // Whether a run folder of the name that exists when make() makes it is worked in as it stands
    // (the run may overwrite: a run of the same minute made it before). Otherwise such a folder is
    // another run's (one that gave it its name after this run looked for it): make() fails with
    // kRunFolderOfAnotherJob and makes and removes nothing.
    void setMayReuse(bool mayReuse) { m_mayReuse = mayReuse; }
    // What copies cut short left in a run folder of the name that exists and is worked in as it
    // stands goes when make() takes it: nothing, its own files, or its whole tree.
    enum class LeftTemporaries { None, Files, Tree };
    void setLeftTemporaries(LeftTemporaries left) { m_leftTemporaries = left; }
    // Makes the folder with its parents; forServer: as makeServerFolder, under the run folder's
    // own name (a database server that runs as another user writes into it and names it), else
    // under the temporary name, readable by the user alone, after claiming the name. What a run
    // that no longer lives left of the name is removed first; a name a live run has claimed, or a
    // folder a live run works in, fails with kRunFolderOfAnotherJob. A folder on a disk that is not
    // mounted fails with kTargetDiskAbsent and nothing is made.
    bool make(bool forServer, QString *error);
    // Puts what the run wrote into the folder on the disk (done by commit() when not done before);
    // false with the reason when the system reports that it could not. Nothing after it may write
    // into the folder.
    bool flush(QString *error);
    // Puts what the run wrote on the disk and gives the temporary folder the run folder's name, then
    // puts the name on the disk; false with the reason when it cannot (a folder that took its name
    // and whose name could not be put on the disk is then the run's own to discard). Nothing is done
    // for a folder that make() did not make.
    bool commit(QString *error);
    void discard();

    // Any thread: when the run's window has gone while the run works (the program is ending), the
    // run's result is logged without waiting for it, and the folder must not take its name behind
    // that line. True when commit() has done its work already (the run made its backup); otherwise
    // every later commit() fails.
    bool refuseLateCommit();

    // Removes every temporary run folder of this process that is neither committed nor discarded;
    // for the end of a process that cannot wait for its runs. Any thread; the folders' runs cannot
    // commit afterwards, and nothing can be made in them any more.
    static void removeUnfinished();

private:
    void forgetWork();
    void dropClaim();
    // The two ways make() makes the folder: under its own name (one that exists and is worked in as
    // it stands, or one made for a server), or under its unfinished name after claiming the name.
    bool makeUnderItsName(const QString &absolute, QString *error);
    bool makeUnfinished(const QString &absolute, QString *error);
    // Fails with kRunFolderOfAnotherJob.
    bool refuseShared(QString *error) const;

    QString m_path;
    QString m_work;
    QStringList m_created;
    bool m_existed = false;
    bool m_nameShared = false;
    bool m_mayReuse = true;
    MountTables m_mounts;
    LeftTemporaries m_leftTemporaries = LeftTemporaries::None;
    // The claim of the run folder's name while the run works under the unfinished name.
    KillClaim m_claim;
    bool m_forServer = false;
    bool m_made = false;    // made by make() and neither committed nor discarded since
    bool m_flushed = false; // what the run wrote is on the disk
    // The folder worked in, open and held from its making on, for the flush.
    FileDescriptor m_folderFile;
    // Guarded by the lock of the unfinished folders, since another thread may ask.
    bool m_committed = false;
    bool m_refused = false;
};

// The calls that make a name in a run's folders (a file, a folder, a rename into a name): they
// wait while the program's end removes the unfinished run folders and fail with ECANCELED once it
// has begun. Otherwise as the system's own calls.
int openInRunFolder(const char *path, int flags, mode_t mode);
int openAtInRunFolder(int folder, const char *name, int flags, mode_t mode); // openat
int makeDirInRunFolder(const char *path, mode_t mode);
int makeTempInRunFolder(char *pattern, int flags); // mkostemp
// renameat2; with RENAME_NOREPLACE as renameNoReplaceAt where the file system has no such rename.
int renameInRunFolder(const char *from, const char *to, unsigned flags = 0);

// Gives `from` (a file or a folder) the name `to` unless `to` exists: renameat2 with RENAME_NOREPLACE
// where the file system has it, and the same guarantee another way where it refuses it (exFAT and
// NTFS through FUSE, NFS and other FUSE file systems): an existing name is never replaced, also not
// one that appears meanwhile. A folder claims its name with mkdir and then replaces the empty folder
// so claimed; a file takes the name as a second link and drops the first, or where the file system
// has no links, claims the name with an empty file it then replaces. What the claim made goes again
// when the rename fails. The kernel refuses the flag for such a file system at once, without asking
// it, so the no-replace rename is tried first every time. 0, or -1 with errno (EEXIST when the name
// exists).
//
// A claim by an empty file is told to the caller: `before` just before the empty file is made,
// `made` once it stands and the rename is still to come (a kill in between leaves the empty file
// under the name, which only a caller that wrote down what it claims can tell from a real file).
struct ClaimSteps {
    std::function<void()> before;
    std::function<void()> made;
};
int renameNoReplaceAt(int fromFolder, const char *from, int toFolder, const char *to,
                      const ClaimSteps &steps = {});

// Removes the temporary files ("<name>.zbtmp-" and six letters or digits) that copies cut short
// left in a run folder a later run of the same minute works in as it stands (with overwrite): such
// a folder carries a run folder's name, so what was left there would stay in the backup. With
// subFolders the whole tree below it; symbolic links are not followed. Returns the files removed.
QStringList removeLeftTemporaries(const QString &runFolder, bool subFolders);

} // namespace zb::backup
